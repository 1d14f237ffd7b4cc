// The secure store's readers: the sealed file on any bytes, and the stand-in
// keychain on any sealed content.
//
// What must hold: bytes that were not sealed under the key, or a sealed file
// with one byte changed, read as nothing (Unreadable) and are never replaced
// by a write; a sealed content that is not a keychain document reads as no
// item and is never replaced either; on a readable document, adding an item
// keeps every other item as it was and the new item reads back.
#include <fuzzer/FuzzedDataProvider.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "Platform/Foundation/Data.h"
#include "Platform/Security/KeychainItemStore.h"
#include "Platform/Security/SecureStoreFile.h"
#include "Platform/Security/SecureStoreKey.h"
#include "fuzz/FuzzSupport.h"

namespace lumora::fuzz {
namespace {

std::filesystem::path storeFile() {
    return dataRoot() / "Keychain" / "generic-passwords";
}

const platform::SecureStoreKey& key() {
    static const auto loaded =
        platform::SecureStoreKey::loadOrCreate(platform::SecureStoreKey::defaultKeyFile());
    require(loaded.has_value(), "the key is made");
    return *loaded;
}

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeRaw(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

platform::KeychainItem newItem() {
    platform::KeychainItem item;
    item.identifier = "fuzz.new-item";
    item.account = "account";
    item.service = "service";
    item.valueData = platform::dataFromString("secret");
    return item;
}

// A file that is not ours reads as nothing and survives a write.
void checkUnreadable(std::string_view what) {
    const platform::SecureStoreFile file(storeFile());
    const auto before = fileBytes(storeFile());
    const auto result = file.read();
    require(result.status == platform::SecureStoreFile::ReadStatus::Unreadable && result.bytes.empty(),
            "a file not sealed under the key reads as nothing", what);
    const platform::KeychainItemStore store(storeFile());
    require(!store.find(newItem().identifier), "an unreadable keychain finds nothing");
    require(store.put(newItem()).has_value(), "an unreadable keychain refuses a change");
    require(fileBytes(storeFile()) == before, "an unreadable file is never replaced", what);
}

void checkForeignBytes(const std::string& bytes) {
    require(!platform::SecureStoreFile::open(platform::dataFromString(bytes), key()),
            "bytes not sealed under the key do not open", bytes);
    writeRaw(storeFile(), bytes);
    checkUnreadable(bytes);
}

void checkDamagedSeal(const std::string& plain, std::size_t at, std::uint8_t flip) {
    auto sealed = platform::SecureStoreFile::seal(platform::dataFromString(plain), key());
    require(platform::SecureStoreFile::open(sealed, key()) == platform::dataFromString(plain),
            "a sealed text opens");
    sealed[at % sealed.size()] ^= flip == 0 ? 1 : flip;
    require(!platform::SecureStoreFile::open(sealed, key()), "a damaged seal does not open", plain);
    writeRaw(storeFile(), platform::viewOfData(sealed));
    checkUnreadable(plain);
}

void checkKeychainDocument(const std::string& plain) {
    const platform::SecureStoreFile file(storeFile());
    require(!file.write(platform::dataFromString(plain)).has_value(), "the sealed content is written");
    const platform::KeychainItemStore store(storeFile());

    // The items a reader of the document should find.
    std::vector<std::pair<std::string, std::optional<platform::KeychainItem>>> before;
    const auto document = nlohmann::json::parse(plain, nullptr, false);
    if (!document.is_discarded() && document.is_object() && document.contains("items") &&
        document["items"].is_object()) {
        for (const auto& [identifier, value] : document["items"].items()) {
            before.emplace_back(identifier, store.find(identifier));
        }
    }
    const auto added = newItem();
    const auto failed = store.put(added);
    if (failed) {
        require(file.read().bytes == platform::dataFromString(plain),
                "a keychain that refused a change is unchanged", plain);
        return;
    }
    require(store.find(added.identifier) == added, "an added item reads back", plain);
    for (const auto& [identifier, item] : before) {
        if (identifier == added.identifier) continue;
        require(store.find(identifier) == item, "adding an item keeps the others", identifier);
    }
}

}  // namespace
}  // namespace lumora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumora::fuzz;
    FuzzedDataProvider in(data, size);
    // Each input starts from the empty folder the keychain writes into.
    std::error_code ec;
    std::filesystem::remove(storeFile(), ec);
    std::filesystem::create_directories(storeFile().parent_path());
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: {
            const auto at = in.ConsumeIntegral<std::size_t>();
            const auto flip = in.ConsumeIntegral<std::uint8_t>();
            checkDamagedSeal(in.ConsumeRemainingBytesAsString(), at, flip);
            break;
        }
        case 1:
            checkForeignBytes(in.ConsumeRemainingBytesAsString());
            break;
        default:
            checkKeychainDocument(in.ConsumeRemainingBytesAsString());
            break;
    }
    return 0;
}
