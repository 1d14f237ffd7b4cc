/*
 * Gives a fuzz process its own temporary data directory and a way to stop on a broken property.
 * Setup creates the directory, exports its path in LUMORA_DATA_ROOT and registers its removal for
 * normal exit.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "Platform/Runtime/Runtime.h"

namespace lumora::fuzz {
namespace {

std::filesystem::path makeRoot() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::string pattern = (base / "lumora-fuzz.XXXXXX").string();
    // mkdtemp fills in the X's in place, so pattern then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make a data root", pattern);
    return pattern;
}

std::filesystem::path& root() {
    static std::filesystem::path path;
    return path;
}

}  // namespace

void setUpProcess() {
    // A non-empty root marks setup as done, so a repeated call changes nothing.
    if (!root().empty()) return;
    platform::Runtime::adoptMainThread();
    root() = makeRoot();
    ::setenv("LUMORA_DATA_ROOT", root().c_str(), 1);
    // root()'s static was constructed above, so it is destroyed only after this handler runs.
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(root(), ec);
    });
}

const std::filesystem::path& dataRoot() {
    return root();
}

void fail(std::string_view what, std::string_view detail) {
    std::fprintf(stderr, "fuzz property broken: %.*s\n", static_cast<int>(what.size()), what.data());
    if (!detail.empty()) {
        std::fprintf(stderr, "  detail (%zu bytes): ", detail.size());
        for (const char c : detail.substr(0, 400)) {
            // Unsigned, so 0xE9 prints as \xe9; a negative char would print as \xffffffe9.
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x20 && byte < 0x7f)
                std::fputc(byte, stderr);
            else
                std::fprintf(stderr, "\\x%02x", byte);
        }
        std::fputc('\n', stderr);
    }
    // abort skips the atexit handler, so the data directory outlives a failure.
    std::abort();
}

}  // namespace lumora::fuzz

// libFuzzer calls this once before the first input, in every target.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    lumora::fuzz::setUpProcess();
    return 0;
}
