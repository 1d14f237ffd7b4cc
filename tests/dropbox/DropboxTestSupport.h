/*
 * Records what a Dropbox file client and a session report, and gives each test a simulated server
 * to talk to. A test builds its session from configuration(), hands over the recorder as delegate,
 * starts a request and turns the main loop with runUntil until the recorder shows the expected
 * report. Client results and authorization failures land in the same list, so their relative order
 * can be checked.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CloudStorage/Dropbox/DropboxRestClient.h"
#include "Platform/CloudStorage/Dropbox/DropboxSession.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Platform/Runtime/RunLoop.h"
#include "Simulator/DropboxSimulator.h"
#include "tests/support/ManualClockFixture.h"

namespace lumora::test {

using namespace lumora::sim;

// Everything a file client and a session reported, in order.
struct DropboxRecorder : platform::DropboxRestClientDelegate, platform::DropboxSessionDelegate {
    // Each handler that pushes a label stores its payload first and the label last, so a wait on
    // this list finds the matching fields already filled.
    std::vector<std::string> events;
    platform::DropboxMetadataPtr folder;
    platform::DropboxMetadataPtr item;
    // Shared by the metadata, file and thumbnail failures: a later one overwrites it, and the
    // label in events tells which request failed.
    std::optional<platform::Error> error;
    // Progress adds no label to events, so an exact comparison of that list does not depend on how
    // many progress reports arrive.
    std::vector<double> progress;
    std::string destPath;
    std::string userId;

    void restClientLoadedMetadata(platform::DropboxRestClient&,
                                  const platform::DropboxMetadataPtr& m) override {
        folder = m;
        events.push_back("metadata");
    }
    void restClientLoadMetadataFailedWithError(platform::DropboxRestClient&,
                                               const platform::Error& e) override {
        error = e;
        events.push_back("metadata failed");
    }
    void restClientLoadedFile(platform::DropboxRestClient&, const std::string& dest, const std::string&,
                              const platform::DropboxMetadataPtr& m) override {
        destPath = dest;
        item = m;
        events.push_back("file");
    }
    void restClientLoadProgress(platform::DropboxRestClient&, double f, const std::string&) override {
        progress.push_back(f);
    }
    void restClientLoadFileFailedWithError(platform::DropboxRestClient&, const platform::Error& e) override {
        error = e;
        events.push_back("file failed");
    }
    void restClientLoadedThumbnail(platform::DropboxRestClient&, const std::string& dest,
                                   const platform::DropboxMetadataPtr& m) override {
        destPath = dest;
        item = m;
        events.push_back("thumbnail");
    }
    void restClientLoadThumbnailFailedWithError(platform::DropboxRestClient&, const platform::Error& e,
                                                const std::string&) override {
        error = e;
        events.push_back("thumbnail failed");
    }
    void sessionDidReceiveAuthorizationFailure(platform::DropboxSession&, const std::string& user) override {
        userId = user;
        events.push_back("authorization failure");
    }
};

// The simulator with its sample tree, trusted for the test's length.
class DropboxSimulatorFixture : public ManualClockFixture {
protected:
    // The sample tree is in place before the server starts, so even the first request sees it. A
    // failed assertion here makes GoogleTest skip the test body but still run TearDown.
    void SetUp() override {
        ManualClockFixture::SetUp();
        sim_.seedSample();
        ASSERT_TRUE(sim_.start());
        ASSERT_TRUE(platform::TlsTrustHook::addTrustedCertificatesPem(sim_.certificatePem()));
    }
    void TearDown() override {
        sim_.stop();
        // The trusted certificates are held behind static calls and would outlive this fixture;
        // clearing them keeps one test's certificate out of the next test.
        platform::TlsTrustHook::removeAllTrustedCertificates();
        ManualClockFixture::TearDown();
    }
    platform::DropboxSession::Configuration configuration() const {
        platform::DropboxSession::Configuration c;
        // Taken from the simulator's own options, so the key the session sends and the key the
        // server knows cannot drift apart.
        c.appKey = sim_.options().appKey;
        c.appSecret = "lumorasimsecret";
        c.baseAddress = sim_.baseUrl();
        return c;
    }
    // Turns the main loop until `done` holds (reports arrive through it).
    static bool runUntil(const std::function<bool()>& done) {
        // The loop's answer is passed on unchecked, so a test should assert it before reading the
        // recorder.
        return platform::RunLoop::main().runUntil(done, platform::seconds(120));
    }

    // GoogleTest builds a new fixture object for each test, so changes to the simulated tree do
    // not carry over.
    DropboxSimulator sim_;
};

}  // namespace lumora::test
