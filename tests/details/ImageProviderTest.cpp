// Directory images: keys and placeholders, one fetch per key at a time, the
// cache, the minute's wait after a failure (on the test clock) and the
// clean-up at sign-out.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "Platform/Foundation/MainBundle.h"
#include "Platform/Graphics/Image.h"
#include "Services/Facade/ImageProvider.h"
#include "tests/details/DetailsFixture.h"
#include "tests/support/ManualClockFixture.h"
#include "tests/support/TempDir.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using sim::SimFault;
using test::DetailsFixture;
using test::makePng;

// Drives an ImageProvider against the simulator: a request for an image answers at once with a
// cached picture, a placeholder from the resources folder or an empty image, and may queue a fetch
// on the facade's image queue. Tests call settle() to let that queue run dry before they look at
// the request log, the listener's notices or the cache. The queue belongs to the shared facade, so
// the teardown must leave it running and empty for the next test. Time comes from a manual clock,
// which moves when a test advances it.
class ImageProviderTest : public DetailsFixture {
protected:
    void SetUp() override {
        DetailsFixture::SetUp();
        // Moved only by hand, so the minute's wait is exact.
        clock_ = std::make_unique<test::ScopedManualClock>(false);
        // The placeholders are 2 and 3 pixels wide and the served pictures have other widths, so
        // pixelWidth() tells which image came back.
        writeResource("enterprise_a1", makePng(2, 2));
        writeResource("ppl_a1", makePng(3, 3));
        platform::MainBundle::setResourcesFolder(resources_.path());
        provider = std::make_shared<ImageProvider>(facade());
    }
    void TearDown() override {
        // A fatal assertion can end a test while the queue is still suspended. Resuming it comes
        // first, since settle() would otherwise wait for operations that cannot start.
        facade().imageSyncQueue().setSuspended(false);
        // Queued fetches finish here, while the provider, the resources folder, the clock and the
        // simulator they may use still exist.
        settle();
        provider.reset();
        platform::MainBundle::setResourcesFolder(std::nullopt);
        clock_.reset();
        DetailsFixture::TearDown();
    }

    void writeResource(const std::string& name, const std::string& bytes) {
        std::ofstream(resources_.path() / (name + ".png"), std::ios::binary) << bytes;
    }
    // Registers the bytes under "directoryId/name", for example "ent3/a1". The simulator's mutex
    // is held because its state is shared with the running server.
    void serveImage(const std::string& directoryId, const std::string& name, std::string bytes) {
        std::lock_guard lock(sim.state().mutex);
        sim.state().directoryImages[directoryId + "/" + name] = std::move(bytes);
    }
    static void settle() { facade().imageSyncQueue().waitUntilAllOperationsAreFinished(); }
    std::size_t fetchesOf(const std::string& pathPrefix) const { return sim.requestsTo(pathPrefix).size(); }
    platform::ManualClock& clock() { return clock_->clock(); }

    // Holds the cache and the record of failures, so a test that needs neither from an earlier
    // step replaces it.
    std::shared_ptr<ImageProvider> provider;

private:
    std::unique_ptr<test::ScopedManualClock> clock_;
    test::TempDir resources_{"details-resources"};
};

TEST_F(ImageProviderTest, KeysAndPlaceholderNamesFollowTheDirectoryType) {
    struct Case {
        const char* type;
        const char* directoryId;
        int image;
        const char* key;
        const char* placeholder;
    };
    // The type is matched without regard to case. A partner's key carries its lower-cased
    // identifier, so AbC gives partnerabc_a1, while its placeholder is the public ppl_a1. An
    // enterprise key leaves the identifier out, so all enterprise directories share enterprise_a1.
    // Number 50 has no image name and leaves the bare prefix; WIFI and LUMORA get empty strings.
    const Case cases[] = {
        {"ENTERPRISE", "E1", 0, "enterprise_a1", "enterprise_a1"},
        {"enterprise", "E1", 48, "enterprise_i1", "enterprise_i1"},
        {"PPL", "lumoraPPL", 5, "ppl_b1", "ppl_b1"},
        {"Partner", "AbC", 0, "partnerabc_a1", "ppl_a1"},
        {"PARTNER", "AbC", 37, "partnerabc_f11", "ppl_f11"},
        {"ENTERPRISE", "E1", 50, "enterprise_", "enterprise_"},
        {"WIFI", "lumoraWIFI", 0, "", ""},
        {"LUMORA", "L1", 0, "", ""},
    };
    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.image));
        auto directory = insertDirectory(*context, c.type, c.directoryId);
        EXPECT_EQ(ImageProvider::getImageCacheKeyDirectory(c.image, directory), c.key);
        EXPECT_EQ(ImageProvider::getImageNameDirectory(c.image, directory), c.placeholder);
    }
}

TEST_F(ImageProviderTest, EnterpriseImageIsFetchedOnceThenServedFromTheCache) {
    const auto directoryId = unique("ent");
    serveImage(directoryId, "a1", makePng(4, 4));
    auto directory = makeDirectory("ENTERPRISE", directoryId);

    // Holding the queue keeps the first fetch pending, so the second call surely meets it. Without
    // this the fetch might finish in between and the count of one would prove nothing.
    facade().imageSyncQueue().setSuspended(true);
    auto first = provider->getImageDirectory(0, directory);
    auto second = provider->getImageDirectory(0, directory);
    EXPECT_EQ(facade().imageSyncQueue().operationCount(), 1u);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->resourceName(), "enterprise_a1");
    EXPECT_EQ(second->resourceName(), "enterprise_a1");
    facade().imageSyncQueue().setSuspended(false);
    settle();

    EXPECT_EQ(fetchesOf("/gd/service/graphic/" + directoryId + "/a1"), 1u);
    const auto images = listener->images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_TRUE(images[0].success);
    EXPECT_EQ(images[0].imageType, 0);
    ASSERT_TRUE(images[0].directory);
    EXPECT_EQ(images[0].directory->DirectoryId(), directoryId);

    auto cached = provider->getImageDirectory(0, directory);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->pixelWidth(), 4);
    EXPECT_EQ(cached->scale(), platform::Image::mainScreenScale());
    // An empty resource name shows that this is the fetched picture and not the placeholder.
    EXPECT_TRUE(cached->resourceName().empty());
    settle();
    // Counts requests to any path, so a second fetch caused by the cached read would show up here.
    EXPECT_EQ(sim.requests().size(), 1u);
    EXPECT_EQ(provider->cacheIndex(), std::vector<std::string>{"enterprise_a1"});
}

TEST_F(ImageProviderTest, PublicDirectoryImagesComeFromTheResourcesOnly) {
    auto directory = makeDirectory("PPL", unique("ppl"));
    // The second round would reveal a request or a changed picture brought about by the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto image = provider->getImageDirectory(0, directory);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->resourceName(), "ppl_a1");
        EXPECT_EQ(image->pixelWidth(), 3);
    }
    settle();
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_TRUE(listener->images().empty());
}

TEST_F(ImageProviderTest, PartnerImageIsFetchedThroughThePublicAddress) {
    const auto partnerId = unique("ABC");
    serveImage(partnerId, "a1", makePng(5, 5));
    auto partner = makePartnerDirectory(partnerId);
    auto placeholder = provider->getImageDirectory(0, partner);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->resourceName(), "ppl_a1");
    settle();
    // The path keeps the partner identifier's own case, while the cache key checked next has it in
    // lower case.
    EXPECT_EQ(fetchesOf("/ppl/service/graphic/" + partnerId + "/a1"), 1u);
    EXPECT_TRUE(provider->hasCachedImage("partner" + test::asciiLower(partnerId) + "_a1"));
    EXPECT_EQ(provider->getImageDirectory(0, partner)->pixelWidth(), 5);
}

TEST_F(ImageProviderTest, WifiDirectoryGetsAnEmptyImage) {
    auto wifi = makeDirectory("WIFI", unique("wifi"));
    auto image = provider->getImageDirectory(3, wifi);
    // The answer is an image object without content, not a null pointer, so callers can use it
    // without a check.
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isEmpty());
    settle();
    EXPECT_TRUE(sim.requests().empty());
}

// A refused reply and bytes that are no image both start the wait.
TEST_F(ImageProviderTest, FailedImageIsNotFetchedAgainWithinAMinute) {
    struct Case {
        const char* name;
        // Without a value nothing is registered for the directory, and the simulator answers 404.
        std::optional<std::string> served;
    };
    const std::string png = makePng(6, 6);
    // The truncated PNG starts with a valid signature, so a check of the first bytes alone would
    // accept it. The JPEG string needs its explicit length of 10, because it contains a zero byte
    // at which the constructor would otherwise stop.
    for (const auto& c : {Case{"404", std::nullopt}, Case{"not an image", std::string("GIF89a garbage")},
                          Case{"truncated PNG", png.substr(0, png.size() / 2)},
                          Case{"JPEG header only", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10)}}) {
        SCOPED_TRACE(c.name);
        // Enterprise directories share the key enterprise_a1, so the wait begun by one case would
        // block the first fetch of the next. A new provider starts without it.
        provider = std::make_shared<ImageProvider>(facade());
        const auto directoryId = unique("ent");
        if (c.served) serveImage(directoryId, "a1", *c.served);
        auto directory = makeDirectory("ENTERPRISE", directoryId);
        const auto path = "/gd/service/graphic/" + directoryId + "/a1";
        // The listener collects notices over all cases, so each case compares with the count it
        // began with.
        const auto notices = listener->images().size();

        EXPECT_EQ(provider->getImageDirectory(0, directory)->resourceName(), "enterprise_a1");
        settle();
        ASSERT_EQ(listener->images().size(), notices + 1);
        EXPECT_FALSE(listener->images().back().success);

        // The steps add up to 0, 30 and 59 seconds after the failure, and none may cause a second
        // request.
        for (auto step : {0s, 30s, 29s}) {
            clock().advance(step);
            EXPECT_EQ(provider->getImageDirectory(0, directory)->resourceName(), "enterprise_a1");
            settle();
            EXPECT_EQ(fetchesOf(path), 1u);
        }
        // This second completes 60, the first moment at which a new fetch is allowed.
        clock().advance(1s);
        provider->getImageDirectory(0, directory);
        settle();
        EXPECT_EQ(fetchesOf(path), 2u);
    }
}

// Neither an empty image nor a lost connection starts the wait.
TEST_F(ImageProviderTest, EmptyOrLostReplyIsFetchedAgainAtOnce) {
    struct Case {
        const char* name;
        bool emptyBody;
        bool notified;
    };
    // The order matters, as both cases share one provider and the key enterprise_a1. The dropped
    // case ends with a successful fetch that fills the cache; run first, it would keep the
    // empty-body case from fetching at all.
    for (const auto& c : {Case{"empty body", true, true}, Case{"connection dropped", false, false}}) {
        SCOPED_TRACE(c.name);
        const auto directoryId = unique("ent");
        serveImage(directoryId, "a1", c.emptyBody ? std::string() : makePng(8, 8));
        auto directory = makeDirectory("ENTERPRISE", directoryId);
        const auto path = "/gd/service/graphic/" + directoryId + "/a1";
        // The fault covers two attempts, so it is used up by the first fetch and the second one
        // gets the picture.
        if (!c.emptyBody) sim.scriptFault(path, test::droppingEveryAttempt(10));
        const auto notices = listener->images().size();
        provider->getImageDirectory(0, directory);
        settle();
        EXPECT_EQ(listener->images().size(), notices + (c.notified ? 1 : 0));
        if (c.notified) {
            EXPECT_FALSE(listener->images().back().success);
        }
        // Taken after the first fetch, so the number of attempts that one needed does not matter.
        const auto fetched = fetchesOf(path);
        provider->getImageDirectory(0, directory);
        settle();
        EXPECT_EQ(fetchesOf(path), fetched + 1);
    }
}

TEST_F(ImageProviderTest, SigningOutDropsEveryKeyHoldingTheDirectoryPrefix) {
    const auto enterpriseId = unique("ent");
    const auto applePartner = unique("xAppl");  // its key contains "ppl"
    const auto otherPartner = unique("XYZ");
    serveImage(enterpriseId, "a1", makePng(1, 1));
    serveImage(applePartner, "a1", makePng(1, 1));
    serveImage(otherPartner, "a1", makePng(1, 1));
    auto enterprise = makeDirectory("ENTERPRISE", enterpriseId);
    provider->getImageDirectory(0, enterprise);
    provider->getImageDirectory(0, makePartnerDirectory(applePartner));
    provider->getImageDirectory(0, makePartnerDirectory(otherPartner));
    settle();
    ASSERT_EQ(provider->cacheIndex().size(), 3u);

    // This directory never fetched an image; its type alone selects the keys. The prefix is looked
    // for anywhere in a key, so partnerxappl7_a1 would go as well, while partnerxyz8_a1 stays.
    provider->cleanUpDirectoryImages(makeDirectory("PPL", unique("ppl")));
    auto remaining = provider->cacheIndex();
    // Sorted so that the comparison does not depend on the order in which the cache lists its
    // keys.
    std::sort(remaining.begin(), remaining.end());
    EXPECT_EQ(remaining, (std::vector<std::string>{"enterprise_a1",
                                                   "partner" + test::asciiLower(otherPartner) + "_a1"}));
    EXPECT_FALSE(provider->hasCachedImage("partner" + test::asciiLower(applePartner) + "_a1"));

    // Removes enterprise_a1 and leaves the other partner's image as the last entry.
    provider->cleanUpDirectoryImages(enterprise);
    EXPECT_EQ(provider->cacheIndex().size(), 1u);
    // A directory without a key removes nothing.
    provider->cleanUpDirectoryImages(makeDirectory("WIFI", unique("wifi")));
    EXPECT_EQ(provider->cacheIndex().size(), 1u);
}

}  // namespace
}  // namespace lumora
