#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"

namespace platform {

// One headless chromium, started with its DevTools protocol on a pipe (its
// fd 3 reads our commands, its fd 4 writes replies and events) and never on
// a port. Its profile lives in a private temporary folder that goes with the
// process. The browser and its helpers form a process group of their own,
// so that ending it ends them all.
class BrowserProcess {
public:
    // The program to run: $LUMORA_CHROMIUM when set; else Debian's browser
    // itself (kDebianChromium) where it is installed, not the launcher
    // script that the PATH finds first, which runs a dozen programs before
    // the browser at every start; else "chromium" from the PATH.
    static std::string executable();
    static constexpr const char* kDebianChromium = "/usr/lib/chromium/chromium";

    // Nothing and the reason when the program cannot be started.
    // `trustedKeys`: see flags().
    static std::optional<BrowserProcess> start(std::optional<Error>& error,
                                               const std::vector<std::string>& trustedKeys = {});

    BrowserProcess(BrowserProcess&& other) noexcept;
    BrowserProcess& operator=(BrowserProcess&&) = delete;
    BrowserProcess(const BrowserProcess&) = delete;
    BrowserProcess& operator=(const BrowserProcess&) = delete;
    // Ends the group, reaps the browser and removes the profile folder.
    ~BrowserProcess();

    pid_t pid() const { return pid_; }
    // Our ends of the pipe: commands go to commandFd, replies come from
    // replyFd. Owned here, closed by the destructor.
    int commandFd() const { return commandFd_; }
    int replyFd() const { return replyFd_; }
    const std::filesystem::path& profileFolder() const { return profile_; }

    // The flags the browser runs with (without the profile folder): ours,
    // and those of Debian's launcher script that matter to a headless
    // browser (no pings; shared memory outside a small /dev/shm). Each
    // trusted key is the base64 SHA-256 of a certificate's public key
    // (SubjectPublicKeyInfo): a chain that holds such a key is accepted
    // whatever its other faults; any other certificate error still fails the
    // load. Texts that are not such a hash are left out.
    static std::vector<std::string> flags(const std::vector<std::string>& trustedKeys = {});
    // Whether a text is a base64 SHA-256 hash (44 characters, "=" last).
    static bool isKeyHash(const std::string& text);

    // Ends the group, reaps the browser and removes the profile folder
    // (once; the destructor does it too).
    void end();

private:
    BrowserProcess() = default;

    pid_t pid_ = -1;
    int commandFd_ = -1;
    int replyFd_ = -1;
    std::filesystem::path profile_;
};

}  // namespace platform
