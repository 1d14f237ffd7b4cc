// The keyed-archive reader on any bytes, with the secure store's record
// classes (the mail accounts and the store record) registered.
//
// What must hold: no input makes a call throw; whatever the reader gives can
// be archived again (a value it accepts never makes a later save fail), and
// that archive reads back and archives to the same bytes; the same holds for
// the secure store's record.
#include <exception>
#include <string>

#include "App/SecureStore/DataKeychain.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "fuzz/FuzzSupport.h"

namespace lumora::fuzz {
namespace {

std::string textOfData(const platform::Data& data) {
    return std::string(data.begin(), data.end());
}

void checkRoot(std::string_view bytes) {
    const auto root = platform::KeyedUnarchiver::unarchiveObjectWithData(bytes);
    if (!root) return;
    platform::Data again;
    try {
        again = platform::KeyedArchiver::archivedDataWithRootObject(*root);
    } catch (const std::exception& e) {
        fail("a value read from an archive archives again", e.what());
    }
    const auto reread = platform::KeyedUnarchiver::unarchiveObjectWithData(again);
    require(reread.has_value(), "a written archive reads back", textOfData(again));
    require(platform::KeyedArchiver::archivedDataWithRootObject(*reread) == again,
            "archiving again is stable", textOfData(again));
}

void checkScalars(std::string_view bytes) {
    platform::KeyedUnarchiver reader(bytes);
    if (!reader.valid()) return;
    for (const std::string_view key : {"root", "DATA_EMAILS", "count", ""}) {
        (void)reader.containsValueForKey(key);
        (void)reader.decodeBoolForKey(key);
        (void)reader.decodeInt32ForKey(key);
        (void)reader.decodeInt64ForKey(key);
        (void)reader.decodeDoubleForKey(key);
        (void)reader.decodeStringForKey(key);
        (void)reader.decodeDateForKey(key);
        (void)reader.decodeObjectForKey(key);
    }
}

void checkRecord(std::string_view bytes) {
    const platform::Data data(bytes.begin(), bytes.end());
    const auto record = DataKeychain::fromArchivedData(data);
    if (!record) return;
    platform::Data again;
    try {
        again = record->archivedData();
    } catch (const std::exception& e) {
        fail("a record read from the secure store archives again", e.what());
    }
    const auto reread = DataKeychain::fromArchivedData(again);
    require(reread != nullptr, "a written record reads back", textOfData(again));
    require(reread->archivedData() == again, "a record archived again is stable", textOfData(again));
}

}  // namespace
}  // namespace lumora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumora::fuzz;
    const std::string_view bytes = textOf(data, size);
    lumora::DataKeychain::registerArchiveClasses();  // once; every input reads with them
    try {
        checkRoot(bytes);
        checkScalars(bytes);
        checkRecord(bytes);
    } catch (const std::exception& e) {
        fail("reading an archive throws", e.what());
    }
    return 0;
}
