/*
 * Exercises sealed storage on real files in a temporary directory: content round trips, file
 * modes, authentication, key handling and failed writes. file() builds a new SecureStoreFile over
 * the same two paths on each call, so what one call wrote reaches the next only through the disk.
 * raw() and putRaw() go past the class to look at the stored bytes or damage them. write() and
 * create() return an optional error that is empty on success, so a success reads as
 * ASSERT_FALSE(...has_value()).
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Security/SecureStoreFile.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

class SecureStoreFileTest : public ::testing::Test {
protected:
    // The hook is static state. An ASSERT that fails while it is installed leaves the test body
    // early, so clearing it here keeps it from failing writes in later tests.
    void TearDown() override { AtomicFile::setBeforeRenameHookForTesting({}); }

    std::filesystem::path storePath() const { return dir_.path() / "Library" / "store"; }
    std::filesystem::path keyPath() const { return dir_.path() / "Keys" / "store.key"; }
    SecureStoreFile file() const { return SecureStoreFile(storePath(), keyPath()); }

    // Only the store's folder is made here. The key's folder is left for the first write to
    // create, so the 0700 checked below is the mode that write gave it.
    void SetUp() override { std::filesystem::create_directories(storePath().parent_path()); }

    static Data raw(const std::filesystem::path& path) { return dataFromString(*AtomicFile::read(path)); }
    // Overwrites in place, without the temporary file and rename of a normal write. The stream is
    // a temporary that closes at the end of the statement, so the next read sees all the bytes.
    static void putRaw(const std::filesystem::path& path, const Data& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static mode_t modeOf(const std::filesystem::path& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        // Drops the file type bits but keeps setuid, setgid and sticky, so a stray special bit
        // fails the comparison with 0600 too.
        return st.st_mode & 07777;
    }

    lumora::test::TempDir dir_{"lumora-sealed"};
};

TEST_F(SecureStoreFileTest, ContentComesBackAndTheDiskHoldsNoPlainText) {
    const Data secret = dataFromString("password=hunter2 and more");
    EXPECT_EQ(file().read().status, SecureStoreFile::ReadStatus::Missing);
    ASSERT_FALSE(file().write(secret).has_value());

    const auto back = file().read();
    ASSERT_EQ(back.status, SecureStoreFile::ReadStatus::Read);
    EXPECT_EQ(back.bytes, secret);
    const std::string disk = stringFromData(raw(storePath()));
    EXPECT_EQ(disk.find("hunter2"), std::string::npos);

    // Each write seals with a fresh nonce: the same content never gives the
    // same bytes twice.
    const Data first = raw(storePath());
    ASSERT_FALSE(file().write(secret).has_value());
    EXPECT_NE(raw(storePath()), first);
    ASSERT_FALSE(file().write(Data{}).has_value());
    EXPECT_EQ(file().read().bytes, Data{});
}

TEST_F(SecureStoreFileTest, FileKeyAndKeyFolderArePrivate) {
    ASSERT_FALSE(file().write(dataFromString("x")).has_value());
    EXPECT_EQ(modeOf(storePath()), 0600u);
    EXPECT_EQ(modeOf(keyPath()), 0600u);
    EXPECT_EQ(modeOf(keyPath().parent_path()), 0700u);
    EXPECT_EQ(std::filesystem::file_size(keyPath()), SecureStoreKey::kSize);
    // The key is made once and kept.
    const Data key = raw(keyPath());
    ASSERT_FALSE(file().write(dataFromString("y")).has_value());
    EXPECT_EQ(raw(keyPath()), key);
}

TEST_F(SecureStoreFileTest, AnyChangedByteFailsAuthentication) {
    const Data plain = dataFromString("some record bytes");
    ASSERT_FALSE(file().write(plain).has_value());
    const Data sealed = raw(storePath());
    // header, version, nonce, ciphertext, tag (first and last byte).
    const std::size_t positions[] = {
        0, 4, 5, 16, 17, 17 + plain.size() - 1, 17 + plain.size(), sealed.size() - 1};
    // The plain text is 17 bytes long, so the ciphertext fills offsets 17 to 33 and the tag starts
    // at 34. The nonce is the 12 bytes from 5 to 16.
    for (const std::size_t at : positions) {
        SCOPED_TRACE(at);
        Data tampered = sealed;
        // Flipping a bit changes the byte whatever its value, while storing a constant could
        // happen to leave it as it was.
        tampered[at] ^= 0x01;
        putRaw(storePath(), tampered);
        const auto result = file().read();
        EXPECT_EQ(result.status, SecureStoreFile::ReadStatus::Unreadable);
        EXPECT_TRUE(result.bytes.empty());
        ASSERT_TRUE(result.error.has_value());
    }
    // These change the length or the whole form instead of one bit. The 20-byte cut keeps the 17
    // bytes up to the end of the nonce and only three after them.
    const struct {
        const char* what;
        Data bytes;
    } shapes[] = {
        {"empty file", Data{}},
        {"cut short", Data(sealed.begin(), sealed.begin() + 20)},
        {"one byte missing", Data(sealed.begin(), sealed.end() - 1)},
        {"one byte added",
         [&] {
             Data d = sealed;
             d.push_back(0);
             return d;
         }()},
        {"plain text", dataFromString("some record bytes")},
    };
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.what);
        putRaw(storePath(), s.bytes);
        EXPECT_EQ(file().read().status, SecureStoreFile::ReadStatus::Unreadable);
    }
}

TEST_F(SecureStoreFileTest, AFileUnderAnotherKeyOrWithoutItsKeyIsUnreadable) {
    ASSERT_FALSE(file().write(dataFromString("mine")).has_value());

    const SecureStoreFile otherKey(storePath(), dir_.path() / "OtherKeys" / "k");
    const auto foreign = otherKey.read();
    EXPECT_EQ(foreign.status, SecureStoreFile::ReadStatus::Unreadable)
        << "a missing key does not mean a missing file";

    // Writing a second store through the same key path creates a key there. The next read of the
    // first store therefore meets a well-formed key that is the wrong one, no longer an absent
    // one.
    ASSERT_FALSE(SecureStoreFile(dir_.path() / "Library" / "other", dir_.path() / "OtherKeys" / "k")
                     .write(dataFromString("theirs"))
                     .has_value());
    EXPECT_EQ(otherKey.read().status, SecureStoreFile::ReadStatus::Unreadable) << "wrong key";

    std::filesystem::remove(keyPath());
    EXPECT_EQ(file().read().status, SecureStoreFile::ReadStatus::Unreadable);
    putRaw(keyPath(), Data(31, 7));
    EXPECT_EQ(file().read().status, SecureStoreFile::ReadStatus::Unreadable) << "a short key file";
    // A new key in place of the damaged one would make everything sealed under the old key
    // unreadable for good, so the write has to fail and leave the key file as it is.
    EXPECT_TRUE(file().write(dataFromString("x")).has_value()) << "a spoilt key file is never replaced";
    EXPECT_EQ(raw(keyPath()), Data(31, 7));
}

TEST_F(SecureStoreFileTest, SomethingThatCannotBeReadIsNotMissing) {
    // Puts a folder at the store's own path, so reading it fails with EISDIR. Reported as Missing,
    // it could lead a caller to start a new store.
    std::filesystem::create_directories(storePath());
    const auto result = file().read();
    EXPECT_EQ(result.status, SecureStoreFile::ReadStatus::Unreadable);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->code, EISDIR);
}

TEST_F(SecureStoreFileTest, AFailedWriteLeavesThePreviousFile) {
    ASSERT_FALSE(file().write(dataFromString("previous")).has_value());
    // Returning false makes the write fail at its last step, when the new content is prepared but
    // has not yet taken the store's name.
    AtomicFile::setBeforeRenameHookForTesting([](const std::filesystem::path&) { return false; });
    EXPECT_TRUE(file().write(dataFromString("next")).has_value());
    AtomicFile::setBeforeRenameHookForTesting({});
    EXPECT_EQ(file().read().bytes, dataFromString("previous"));
    // The key lives in another folder, so the store is the one entry expected here.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(storePath().parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file stays behind";
}

TEST_F(SecureStoreFileTest, CreateNeverReplacesAnExistingFile) {
    ASSERT_FALSE(file().create(dataFromString("first")).has_value());
    const auto second = file().create(dataFromString("second"));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->code, EEXIST);
    EXPECT_EQ(file().read().bytes, dataFromString("first"));
    EXPECT_EQ(modeOf(storePath()), 0600u);
}

TEST_F(SecureStoreFileTest, ErrorTextsCarryNeitherKeyNorContent) {
    ASSERT_FALSE(file().write(dataFromString("secret-content")).has_value());
    Data sealed = raw(storePath());
    // The last byte belongs to the tag, so authentication fails and yields an error text to
    // inspect.
    sealed.back() ^= 1;
    putRaw(storePath(), sealed);
    const auto result = file().read();
    ASSERT_TRUE(result.error.has_value());
    const Data key = raw(keyPath());
    const std::string text = result.error->description;
    EXPECT_EQ(text.find("secret-content"), std::string::npos);
    // Looks for the first eight key bytes only, so a text that quotes just the start of the key is
    // caught as well. A result of end() means they were not found.
    EXPECT_EQ(std::search(text.begin(), text.end(), key.begin(), key.begin() + 8), text.end());
}

}  // namespace
}  // namespace platform
