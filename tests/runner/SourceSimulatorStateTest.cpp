// The runner's Dropbox and Box simulators keep their files and the tokens
// they issued in the data root, as the application keeps its sign-in there:
// a second run on the same data root serves the sign-in of the first (a Box
// token renewed after the relaunch works), seeds nothing twice, and the
// kept state holds no token a reader could use. Their announcement says
// what they stand in for, with --cloud too.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "App/Kit/Cloud/CloudStorageHolders.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Services/Facade/LumoraServiceSettings.h"
#include "Simulator/BoxSimulator.h"
#include "Simulator/DropboxSimulator.h"
#include "tests/support/TempDir.h"
#include "tools/lumora-app/RunnerServices.h"

namespace lumora::test {
namespace {

using Json = nlohmann::json;

std::unique_ptr<httplib::SSLClient> clientOf(int port) {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    client->enable_server_certificate_verification(false);
    return client;
}

std::string valueAfter(const std::string& url, const std::string& name) {
    const auto at = url.find(name + "=");
    if (at == std::string::npos) return {};
    const auto start = at + name.size() + 1;
    return url.substr(start, url.find('&', start) - start);
}

struct BoxTokens {
    std::string access;
    std::string refresh;
};

// The Box grant as the application's session asks for it: a code from the
// sign-in page, or a refresh token. Nothing when the service refuses.
std::optional<BoxTokens> boxGrant(sim::BoxSimulator& box, const httplib::Params& grant) {
    httplib::Params form = grant;
    form.emplace("client_id", box.options().clientId);
    form.emplace("client_secret", box.options().clientSecret);
    const auto reply = clientOf(box.port())->Post("/oauth2/token", form);
    if (!reply || reply->status != 200) return std::nullopt;
    const auto json = Json::parse(reply->body);
    return BoxTokens{json.at("access_token").get<std::string>(), json.at("refresh_token").get<std::string>()};
}

BoxTokens boxSignIn(sim::BoxSimulator& box) {
    const auto redirect =
        box.answerSignIn(box.baseUrl() + "/api/oauth2/authorize?client_id=" + box.options().clientId +
                             "&redirect_uri=boxsdk-test://done&response_type=code&state=s1",
                         true);
    EXPECT_TRUE(redirect);
    const auto tokens = boxGrant(
        box, {{"grant_type", "authorization_code"}, {"code", valueAfter(redirect.value_or(""), "code")}});
    EXPECT_TRUE(tokens);
    return tokens.value_or(BoxTokens{});
}

// The names in Box's root folder; nothing when the token is refused.
std::optional<std::vector<std::string>> boxRootNames(sim::BoxSimulator& box, const std::string& access) {
    const auto reply =
        clientOf(box.port())->Get("/2.0/folders/0/items", {{"Authorization", "Bearer " + access}});
    if (!reply || reply->status != 200) return std::nullopt;
    const auto listing = Json::parse(reply->body);
    std::vector<std::string> names;
    for (const auto& entry : listing.at("entries")) names.push_back(entry.at("name"));
    return names;
}

// Dropbox's code flow with its proof key, as the application's session runs it.
std::string dropboxSignIn(sim::DropboxSimulator& dropbox) {
    const std::string verifier(43, 'v');
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr);
    std::string challenge(64, '\0');
    challenge.resize(static_cast<std::size_t>(EVP_EncodeBlock(
        reinterpret_cast<unsigned char*>(challenge.data()), digest, static_cast<int>(length))));
    while (challenge.back() == '=') challenge.pop_back();
    for (auto& c : challenge) c = c == '+' ? '-' : c == '/' ? '_' : c;
    const std::string redirect = "db-" + dropbox.options().appKey + "://2/token";
    const auto answer = dropbox.answerSignIn(
        dropbox.baseUrl() + "/oauth2/authorize?client_id=" + dropbox.options().appKey +
            "&redirect_uri=" + redirect +
            "&response_type=code&code_challenge_method=S256&code_challenge=" + challenge + "&state=s1",
        true);
    EXPECT_TRUE(answer);
    const auto reply =
        clientOf(dropbox.port())
            ->Post("/oauth2/token", httplib::Params{{"grant_type", "authorization_code"},
                                                    {"code", valueAfter(answer.value_or(""), "code")},
                                                    {"client_id", dropbox.options().appKey},
                                                    {"redirect_uri", redirect},
                                                    {"code_verifier", verifier}});
    EXPECT_TRUE(reply && reply->status == 200);
    return reply && reply->status == 200 ? Json::parse(reply->body).at("access_token").get<std::string>()
                                         : "";
}

// The names in Dropbox's root folder; nothing when the token is refused.
std::optional<std::vector<std::string>> dropboxRootNames(sim::DropboxSimulator& dropbox,
                                                         const std::string& token) {
    const auto reply = clientOf(dropbox.port())
                           ->Post("/2/files/list_folder", {{"Authorization", "Bearer " + token}},
                                  R"({"path": ""})", "application/json");
    if (!reply || reply->status != 200) return std::nullopt;
    const auto listing = Json::parse(reply->body);
    std::vector<std::string> names;
    for (const auto& entry : listing.at("entries")) names.push_back(entry.at("name"));
    return names;
}

long countOf(const std::vector<std::string>& names, const std::string& name) {
    return std::count(names.begin(), names.end(), name);
}

int modeOf(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// Runs of the runner's services on one data root, as lumora-app
// --data-root starts them; each run's announcements are kept.
class SourceSimulatorStateTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (services_) app::stopRunnerServices(*services_);
        services_.reset();
        platform::TlsTrustHook::removeAllTrustedCertificates();
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        for (const char* key : {CloudStorageSettings::kDropboxAppKey, CloudStorageSettings::kDropboxAppSecret,
                                CloudStorageSettings::kDropboxBaseAddress, CloudStorageSettings::kBoxClientId,
                                CloudStorageSettings::kBoxClientSecret, CloudStorageSettings::kBoxBaseAddress,
                                LumoraServiceSettings::kCloudBaseAddressKey})
            defaults.removeObjectForKey(key);
        platform::FileManagerPaths::setDataRoot(std::nullopt);
    }

    // Ends the run before, if any, and starts the next.
    void launch(std::optional<std::string> cloud = "https://print.example.test") {
        if (services_) app::stopRunnerServices(*services_);
        services_ = std::make_unique<app::RunnerServices>();
        said_.clear();
        app::RunnerOptions options;
        options.dataRoot = dir_.path();
        options.cloud = std::move(cloud);
        ASSERT_TRUE(app::setUpRunnerDataRoot(options, *services_));
        ASSERT_TRUE(app::setUpRunnerServices(options, *services_,
                                             [this](const std::string& line) { said_.push_back(line); }));
    }
    std::string lineAbout(const std::string& start) const {
        for (const auto& line : said_)
            if (line.rfind(start, 0) == 0) return line;
        return {};
    }

    TempDir dir_{"source-sims"};
    std::unique_ptr<app::RunnerServices> services_;
    std::vector<std::string> said_;
};

TEST_F(SourceSimulatorStateTest, ARelaunchOnOneDataRootKeepsTheBoxAndDropboxSignIn) {
    launch();
    const auto box = boxSignIn(*services_->box);
    const auto dropboxToken = dropboxSignIn(*services_->dropbox);
    // What `sim box add` and `sim dropbox add` give the first run.
    services_->box->addFile("/Kept.pdf", "%PDF-1.4\n% kept\n");
    services_->dropbox->addFile("/Kept.pdf", "%PDF-1.4\n% kept\n");

    launch();
    // The application renews Box's token at start: the kept grant answers.
    const auto renewed =
        boxGrant(*services_->box, {{"grant_type", "refresh_token"}, {"refresh_token", box.refresh}});
    ASSERT_TRUE(renewed) << "the Box sign-in did not outlive the relaunch";
    const auto boxNames = boxRootNames(*services_->box, renewed->access);
    ASSERT_TRUE(boxNames);
    EXPECT_EQ(countOf(*boxNames, "Welcome.pdf"), 1);
    EXPECT_EQ(countOf(*boxNames, "Kept.pdf"), 1);
    // A renewal spends the refresh token it was given, across runs too.
    EXPECT_FALSE(
        boxGrant(*services_->box, {{"grant_type", "refresh_token"}, {"refresh_token", box.refresh}}));
    const auto dropboxNames = dropboxRootNames(*services_->dropbox, dropboxToken);
    ASSERT_TRUE(dropboxNames) << "the Dropbox sign-in did not outlive the relaunch";
    EXPECT_EQ(countOf(*dropboxNames, "Welcome.pdf"), 1);
    EXPECT_EQ(countOf(*dropboxNames, "Kept.pdf"), 1);

    // A third run goes on with the token the second renewed.
    launch();
    const auto third =
        boxGrant(*services_->box, {{"grant_type", "refresh_token"}, {"refresh_token", renewed->refresh}});
    ASSERT_TRUE(third);
    app::stopRunnerServices(*services_);
    services_.reset();

    // Kept as privately as the cloud-service simulator keeps its state, and
    // with no token in it.
    for (const char* folder : {"box-sim", "dropbox-sim"}) {
        SCOPED_TRACE(folder);
        const auto kept = dir_.path() / folder;
        EXPECT_EQ(modeOf(kept), 0700);
        EXPECT_EQ(modeOf(kept / "files"), 0700);
        EXPECT_EQ(modeOf(kept / "state.json"), 0600);
        const auto text = readFile(kept / "state.json");
        for (const auto& secret : {box.access, renewed->access, third->access, third->refresh, dropboxToken})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " is kept: " << text;
    }
}

TEST_F(SourceSimulatorStateTest, TheSourceSimulatorsSayWhatTheyStandInFor) {
    struct Case {
        std::optional<std::string> cloud;
        std::string notFor;  // what the lines add, "" for nothing
    };
    const std::vector<Case> cases = {
        {std::nullopt, ""},
        {"https://print.example.test", ", not for the cloud service at https://print.example.test"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cloud.value_or("the built-in service"));
        launch(c.cloud);
        for (const auto& [name, folder, url] :
             {std::tuple{std::string("Dropbox"), "dropbox-sim", services_->dropbox->baseUrl()},
              std::tuple{std::string("Box"), "box-sim", services_->box->baseUrl()}}) {
            EXPECT_EQ(lineAbout(name + " simulator"),
                      name + " simulator at " + url + ", standing in for " + name + " (the " + name +
                          " source's sign-in and files)" + c.notFor + "; kept in " +
                          (dir_.path() / folder).string() + ", trusted by this run only");
        }
    }
}

// A file added again under its name (`sim box add` of a relaunch, say)
// gets bytes of its own, which the next file added leaves as they are.
TEST_F(SourceSimulatorStateTest, AFileAddedAgainKeepsItsOwnBytes) {
    launch();
    auto& box = *services_->box;
    box.addFile("/Again.txt", "first");
    box.addFile("/Again.txt", "second");
    box.addFile("/Other.txt", "other");
    const auto access = boxSignIn(box).access;
    auto boxClient = clientOf(box.port());
    boxClient->set_follow_location(true);
    const auto boxFile = boxClient->Get("/2.0/files/" + box.idOf("/Again.txt") + "/content",
                                        {{"Authorization", "Bearer " + access}});
    // A file whose bytes were written over ends its body early: no answer.
    EXPECT_EQ(boxFile ? boxFile->body : "(no answer)", "second");

    auto& dropbox = *services_->dropbox;
    dropbox.addFile("/Again.txt", "first");
    dropbox.addFile("/Again.txt", "second");
    dropbox.addFile("/Other.txt", "other");
    const auto token = dropboxSignIn(dropbox);
    const auto dropboxFile =
        clientOf(dropbox.port())
            ->Post("/2/files/download",
                   {{"Authorization", "Bearer " + token}, {"Dropbox-API-Arg", R"({"path": "/Again.txt"})"}},
                   "", "text/plain");
    EXPECT_EQ(dropboxFile ? dropboxFile->body : "(no answer)", "second");
}

// A kept state that cannot be read stops the start, saying where it is and
// how to start afresh, and stays as it was.
TEST_F(SourceSimulatorStateTest, AKeptStateThatIsNoStateStopsTheStart) {
    const std::vector<std::string> texts = {
        "{",
        R"({"version": 9})",
        R"({"version": 1, "nextId": 1000, "nextFile": 1, "entries": [{"id": "1", "type": "file", "name": "a",
            "parentId": "0", "size": 1, "local": "../a", "url": ""}], "accessTokens": [], "refreshTokens": []})",
        R"({"version": 1, "nextFile": 1, "entries": [{"path": "/a/b", "folder": false, "size": 1,
            "local": "f1"}], "tokens": []})",
    };
    const auto folder = dir_.path() / "kept";
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "state.json") << text;
        sim::BoxSimulator::Options boxOptions;
        boxOptions.root = folder / "files";
        boxOptions.stateFile = folder / "state.json";
        sim::BoxSimulator box(boxOptions);
        sim::DropboxSimulator::Options dropboxOptions;
        dropboxOptions.root = folder / "files";
        dropboxOptions.stateFile = folder / "state.json";
        sim::DropboxSimulator dropbox(dropboxOptions);
        for (const auto& error : {box.start() ? std::string("started") : box.startError(),
                                  dropbox.start() ? std::string("started") : dropbox.startError()}) {
            EXPECT_NE(error.find((folder / "state.json").string()), std::string::npos) << error;
            EXPECT_NE(error.find("remove it to start afresh"), std::string::npos) << error;
        }
        EXPECT_EQ(readFile(folder / "state.json"), text);
    }
}

}  // namespace
}  // namespace lumora::test
