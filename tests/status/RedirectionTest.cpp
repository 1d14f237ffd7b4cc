// Addresses a reply may move the client to: the directory's new server
// (info tag 4 of a 301/RedirectionRequested reply) and a print service's host.
#include "Services/Connectivity/HttpConnectionBase.h"
#include "Services/Connectivity/ServerAddressPolicy.h"
#include "Services/DataModel/Service.h"
#include "Services/Parsers/PPLResponseHeader.h"
#include "tests/status/StatusTestSupport.h"

namespace lumora::test {
namespace {

// Addresses are checked at three depths: the executor's reaction called directly, a whole task run
// against the simulator, and the two static address functions without any task.
class RedirectionTest : public StatusFixture {
protected:
    // Runs the executor's reaction to a 301/8 reply whose header carries the
    // given info tags, and answers the directory's address afterwards (in the
    // task's context: the move is saved only with the task's data).
    std::optional<std::string> redirect(const std::shared_ptr<LMDirectory>& directory,
                                        const std::vector<std::pair<InfoTagType, std::string>>& tags) {
        auto executor = makeProbe(directory);
        // The executor is never started here: the task's opening hook is called by hand and the
        // reply is built in memory, so the cases can name servers that need not exist.
        executor->task()->onStartingTask();
        auto header = std::make_shared<PPLResponseHeader>();
        header->setStatusCode(PPLResponseStatus::RedirectionRequested);
        // Tags are added in the order given, which the case with two addresses depends on.
        for (const auto& [type, data] : tags) {
            auto tag = std::make_shared<InfoTag>();
            tag->setInfoType(type);
            tag->setInfoData(data);
            header->addInfoTag(tag);
        }
        PPLResponseMessage message;
        message.setStatusCode(301);
        message.setPplHeaders(header);
        // Both answers hold for each case, whether the new address is taken or refused: the pair
        // counts as handled and the task is cancelled with an error. Only the directory's address
        // tells the two apart.
        EXPECT_TRUE(executor->handleHttpPplStatus(message));
        EXPECT_TRUE(executor->cancelWithError());
        return executor->task()->directory()->DirectoryUrl();
    }
};

TEST_F(RedirectionTest, NewServerAddressIsTakenOnlyWhenSafe) {
    using T = InfoTagType;
    const std::string secure = "https://cloud.example.com/ppl";
    const std::string plain = "http://cloud.example.com/ppl";
    struct Case {
        const char* name;
        std::string type;
        std::string current;
        // Decides the step from https to http: a directory whose account has a tag must not make
        // it, one without a tag may.
        std::optional<std::string> userTag;
        std::vector<std::pair<InfoTagType, std::string>> tags;
        std::string expected;
    };
    // An enterprise address is completed before it is stored, so corp2.example.com ends up with
    // /gd behind it. In the user information case the text before the @ is only a user name, and
    // the host actually reached would be the one after it. Where a case is refused, its expected
    // address repeats the current one.
    const std::vector<Case> cases = {
        {"absolute https address",
         "PPL",
         secure,
         "tag-1",
         {{T::NewServerAddress, "https://new.example.com/ppl"}},
         "https://new.example.com/ppl"},
        {"the last of several tags counts",
         "PPL",
         secure,
         "tag-1",
         {{T::NewServerAddress, "https://a.example.com"}, {T::NewServerAddress, "https://b.example.com"}},
         "https://b.example.com"},
        {"enterprise address gains /gd",
         "ENTERPRISE",
         "https://corp.example.com/gd",
         "tag-1",
         {{T::NewServerAddress, "https://corp2.example.com"}},
         "https://corp2.example.com/gd"},
        {"no tag 4 keeps the address", "PPL", secure, "tag-1", {{T::UserTagExpired, "x"}}, secure},
        {"https to http with a user tag is refused",
         "PPL",
         secure,
         "tag-1",
         {{T::NewServerAddress, "http://new.example.com/ppl"}},
         secure},
        {"https to http without a user tag is allowed",
         "PPL",
         secure,
         std::nullopt,
         {{T::NewServerAddress, "http://new.example.com/ppl"}},
         "http://new.example.com/ppl"},
        {"http to http is allowed",
         "PPL",
         plain,
         "tag-1",
         {{T::NewServerAddress, "http://new.example.com/ppl"}},
         "http://new.example.com/ppl"},
        {"relative address is refused",
         "PPL",
         secure,
         "tag-1",
         {{T::NewServerAddress, "new.example.com/ppl"}},
         secure},
        {"other scheme is refused",
         "PPL",
         secure,
         "tag-1",
         {{T::NewServerAddress, "ftp://new.example.com/"}},
         secure},
        {"user information is refused",
         "PPL",
         secure,
         "tag-1",
         {{T::NewServerAddress, "https://cloud.example.com@evil.example.com/"}},
         secure},
        {"empty address is refused", "PPL", secure, "tag-1", {{T::NewServerAddress, ""}}, secure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto directory = makeDirectory({.type = c.type, .userTag = c.userTag, .url = c.current});
        EXPECT_EQ(redirect(directory, c.tags), c.expected);
    }
}

// The address in the reply is of the kind the cases above accept, yet the task does not go on to
// it: one request is sent and the task fails. An expired tag differs here, since the executor then
// sends the request again itself.
TEST_F(RedirectionTest, ARedirectedRequestIsNotSentAgain) {
    auto directory = makeDirectory({});
    script({reply(301, 8, {{4, "https://new.example.com/ppl"}})});
    auto executor = makeProbe(directory);
    executor->start();
    EXPECT_EQ(sim.requestsTo(kProbePath).size(), 1u);
    EXPECT_TRUE(executor->cancelWithError());
    EXPECT_EQ(probe(executor).count("onCancelingTask"), 1);
    EXPECT_EQ(probe(executor).count("onParsingError"), 0);
    // Nothing is saved on this path: the stored directory keeps its address.
    EXPECT_EQ(stored(directory)->DirectoryUrl(), sim.baseUrl() + "/ppl");
}

// A service's host may be a full address or a bare host, and a bare one borrows the scheme of the
// directory. Whatever is refused yields the directory's own address instead, unchanged.
TEST_F(RedirectionTest, ServiceHostIsFollowedOnlyWhenSafe) {
    struct Case {
        const char* name;
        std::string type;
        std::string directoryUrl;
        std::string host;
        std::string expected;
    };
    const std::string secure = "https://cloud.example.com/ppl";
    // The enterprise suffix goes after the whole path, so :9443/ppl becomes :9443/ppl/gd, unless
    // the path already has /gd. Port 65536 is one above the largest possible. The javascript case
    // has the shape of a host and a port, but alert(1) is no number. A directory without a scheme
    // has none to lend, so even a well-formed bare host is refused.
    const std::vector<Case> cases = {
        {"https host", "PPL", secure, "https://printer.example.com", "https://printer.example.com"},
        {"http host of an http directory", "PPL", "http://cloud.example.com/ppl",
         "http://printer.example.com", "http://printer.example.com"},
        {"http host of an https directory", "PPL", secure, "http://printer.example.com", secure},
        {"bare host takes the https scheme", "PPL", secure, "printer.example.com",
         "https://printer.example.com"},
        {"bare host takes the http scheme", "PPL", "http://cloud.example.com/ppl",
         "printer.example.com:8080/ppl", "http://printer.example.com:8080/ppl"},
        {"bare address literal with a port", "PPL", secure, "[fe80::1]:8443/x", "https://[fe80::1]:8443/x"},
        {"bare host of an enterprise directory gains /gd", "ENTERPRISE", "https://print.corp.example",
         "printer.corp.example:9443/ppl", "https://printer.corp.example:9443/ppl/gd"},
        {"enterprise host that has /gd keeps it", "ENTERPRISE", "https://print.corp.example",
         "printer.corp.example/gd/x", "https://printer.corp.example/gd/x"},
        {"bare host with a user part", "PPL", secure, "user:pw@evil.example.com", secure},
        {"bare host with a blank", "PPL", secure, "printer example.com", secure},
        {"bare host with a header break", "PPL", secure, "printer.example.com\r\nX: 1", secure},
        {"bare host with a bad port", "PPL", secure, "printer.example.com:http", secure},
        {"bare host with a port out of range", "PPL", secure, "printer.example.com:65536", secure},
        {"bare host with an empty name", "PPL", secure, ":8443/ppl", secure},
        {"other scheme", "PPL", secure, "javascript:alert(1)", secure},
        {"other scheme with slashes", "PPL", secure, "ftp://printer.example.com", secure},
        {"directory without a scheme", "PPL", "cloud.example.com/ppl", "printer.example.com",
         "cloud.example.com/ppl"},
        {"no host", "PPL", secure, "", secure},
    };
    // The directories and services made here are not saved; the function under test takes the
    // objects themselves.
    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto directory = context->insertNew<LMDirectory>();
        directory->setType(c.type);
        directory->setDirectoryUrl(c.directoryUrl);
        auto service = context->insertNew<Service>();
        service->setNetworkHost(c.host);
        EXPECT_EQ(HttpConnectionBase::getNetworkAddressFromServiceAndDirectory(service, directory),
                  c.expected);
    }
}

// Having a scheme is not enough to pass: it must be http or https, in capitals or not, a host must
// follow, and user information, blanks and line breaks are refused.
TEST_F(RedirectionTest, AbsoluteHttpAddresses) {
    struct Case {
        const char* address;
        bool absolute;
    };
    // Port 0 is refused and 65535, the largest, passes. A colon with nothing after it is refused
    // as well, though the general URI syntax allows an empty port. An underscore in the host name
    // is refused, and a bracketed address must have its closing bracket.
    for (const auto& c :
         {Case{"https://a.example.com", true}, Case{"HTTP://a.example.com:8080/x?y#z", true},
          Case{"https://[::1]:8443/", true}, Case{"https://", false}, Case{"https:///path", false},
          Case{"https://:443/", false}, Case{"http://a b.example.com", false},
          Case{"http://a.example.com/\r\nX-Injected: 1", false}, Case{"file:///etc/passwd", false},
          Case{"//a.example.com", false}, Case{"https://u:p@a.example.com", false},
          Case{"https://a.example.com:0/", false}, Case{"https://a.example.com:65535/", true},
          Case{"https://a_b.example.com/", false}, Case{"https://[::1/", false},
          Case{"https://a.example.com:/", false}}) {
        EXPECT_EQ(ServerAddressPolicy::isAbsoluteHttpAddress(c.address), c.absolute) << c.address;
    }
}

}  // namespace
}  // namespace lumora::test
