// What the log holds after the flows that handle the user's secrets: the
// sign-up (user tag), the activation (code, Authorization), a print that
// fails on its way out (tag and cookie in the request), the access-control
// release (user name and password) and the secure store. The log says what
// happened, and none of those values.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "App/SecureStore/KeychainAppService.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Net/CookieStore.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Helpers/StringHelper.h"
#include "Services/Tasks/AccessControl/KVACAccessor.h"
#include "Services/Tasks/Accounts/GetUserTagTask.h"
#include "Services/Tasks/Accounts/UserTagActivationRequestTask.h"
#include "Services/Tasks/Accounts/UserTagActivationTask.h"
#include "Services/Tasks/Jobs/PPLCreateJobTask.h"
#include "Services/Tasks/Jobs/PrintArguments.h"
#include "tests/accounts/AccountsFixture.h"

namespace lumora::test {
namespace {

class LogSecretsTest : public AccountsTest {
protected:
    void SetUp() override {
        AccountsTest::SetUp();
        platform::Log::setMinimumLevel(platform::LogLevel::Debug);
        token_ = platform::Log::addObserver([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            text_ += line;
        });
    }
    void TearDown() override {
        platform::Log::removeObserver(token_);
        platform::Log::setMinimumLevel(platform::LogLevel::Info);
        platform::CookieStore::shared().deleteAllCookies();
        AccountsTest::TearDown();
    }
    std::string logged() {
        std::lock_guard lock(mutex_);
        return text_;
    }

    std::mutex mutex_;
    std::string text_;
    int token_ = 0;
};

TEST_F(LogSecretsTest, TheLogNamesWhatHappenedButNoSecret) {
    // Sign-up and activation, with a wrong code first.
    run<GetUserTagTask>(ofType("PPL"));
    const auto account = ofType("PPL")->UserAccount();
    ASSERT_TRUE(account && account->UserTag());
    const std::string tag = *account->UserTag();
    run<UserTagActivationRequestTask>(ofType("PPL"),
                                      [](UserTagActivationRequestTask& t) { t.setEmail("ann@example.org"); });
    std::string code;
    {
        std::lock_guard lock(sim.state().mutex);
        code = sim.state().accountsByTag[tag].activationCode;
    }
    ASSERT_FALSE(code.empty());
    const std::string wrongCode = "W7R0NG-C0DE";
    run<UserTagActivationTask>(ofType("PPL"),
                               [&](UserTagActivationTask& t) { t.setActivationTag(wrongCode); });
    run<UserTagActivationTask>(ofType("PPL"), [&](UserTagActivationTask& t) { t.setActivationTag(code); });
    EXPECT_EQ(ofType("PPL")->UserAccount()->IsActivated(), true);

    // A print whose request (carrying the tag and a cookie) cannot be sent.
    const std::string cookieValue = "C00KIE-VALUE-4711";
    platform::Cookie cookie;
    cookie.name = "session";
    cookie.value = cookieValue;
    cookie.domain = "127.0.0.1";
    platform::CookieStore::shared().setCookie(cookie);
    {
        auto context = newContext();
        ppl(context)->setDirectoryUrl("http://127.0.0.1:1/ppl");
        ASSERT_TRUE(context->save());
    }
    auto args = std::make_shared<PrintArguments>();
    args->setDirectory(ofType("PPL"));
    auto create = Task::taskExecutorForThisTask<PPLCreateJobTask>();
    create->taskAs<PPLCreateJobTask>()->setDirectory(ofType("PPL"));
    create->taskAs<PPLCreateJobTask>()->setArgs(args);
    create->taskAs<PPLCreateJobTask>()->setArguments(args);
    create->start();
    EXPECT_TRUE(create->cancelWithError());

    // The access-control release, refused and then accepted.
    std::string user;
    std::string password;
    {
        std::lock_guard lock(sim.state().mutex);
        user = sim.state().accessControl.username;
        password = sim.state().accessControl.password;
    }
    const std::string wrongPassword = "Wr0ng-Pa55word";
    for (const auto& attempt : {wrongPassword, password}) {
        KVACAccessor accessor;
        accessor.authenticateUsernamePasswordAuthenticationComplete(sim.baseUrl(), user, attempt,
                                                                    [](const auto&, const auto&) {});
    }

    // The secure store keeps them, gives them back and forgets them.
    ASSERT_TRUE(KeychainAppService::saveKVACserverWithUsernameAndPassword(sim.baseUrl(), user, password));
    std::optional<std::string> server, storedUser, storedPassword;
    KeychainAppService::getKVACserverWithUsernameAndPassword(server, storedUser, storedPassword);
    EXPECT_EQ(storedPassword, password);
    EXPECT_TRUE(KeychainAppService::clearKVACCredentials());

    const std::string text = logged();
    // The log is not silent about what went on ...
    EXPECT_NE(text.find("[accounts] directory lumoraPPL: UserTagActivated"), std::string::npos) << text;
    EXPECT_NE(text.find("PPLCreateJobTask failed: "), std::string::npos) << text;
    // ... and holds none of the values.
    const std::vector<std::string> secrets = {
        tag,
        code,
        wrongCode,
        StringHelper::base64StringFromData(std::string_view(tag + ":" + code)),
        StringHelper::base64StringFromData(std::string_view(tag + ":" + wrongCode)),
        cookieValue,
        password,
        wrongPassword,
        StringHelper::base64StringFromData(std::string_view(user + ":" + password)),
        StringHelper::base64StringFromData(std::string_view(user + ":" + wrongPassword)),
    };
    for (const auto& secret : secrets) {
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in\n" << text;
    }
}

}  // namespace
}  // namespace lumora::test
