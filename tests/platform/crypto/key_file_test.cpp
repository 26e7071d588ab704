// A server's key file: made once with a fresh key, readable by its user alone, read back as the same
// key; a file that is there but damaged, of another size (named by its size) or no key file at all is
// refused with a message naming it, and is never written over; what is no regular file (a folder, a
// pipe, a device) is refused without being opened for reading, so a pipe does not hold the start.
#include "platform/crypto/key_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_paths.h"

using namespace platform::crypto;

namespace {

std::vector<uint8_t> ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

TEST(KeyFile, IsMadeOnceForItsUserAloneAndReadBackAsTheSameKey)
{
    const auto dir = ulvax::test::ScratchDir("key_file_made");
    const std::filesystem::path path = dir / "deeper" / "server.key";
    std::filesystem::remove_all(dir / "deeper");
    std::optional<SigningKey> made, read;
    std::string error;
    ASSERT_EQ(LoadOrCreateKeyFile(path.string(), made, error), KeyFileOutcome::Created) << error;
    ASSERT_TRUE(made.has_value());
    struct stat st { };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::filesystem::file_size(path), KeyFileSize);
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        EXPECT_EQ(entry.path().filename(), "server.key") << "no temporary file stays";

    ASSERT_EQ(LoadOrCreateKeyFile(path.string(), read, error), KeyFileOutcome::Loaded) << error;
    EXPECT_EQ(read->Public(), made->Public());
    EXPECT_EQ(read->SecretSeed(), made->SecretSeed());

    // Another file is another key.
    std::optional<SigningKey> other;
    ASSERT_EQ(LoadOrCreateKeyFile((dir / "deeper" / "other.key").string(), other, error), KeyFileOutcome::Created);
    EXPECT_NE(other->Public(), made->Public());
}

TEST(KeyFile, ADamagedOrForeignFileIsRefusedByNameAndLeftAsItIs)
{
    const auto dir = ulvax::test::ScratchDir("key_file_damaged");
    Seed seed;
    seed.fill(7);
    const std::vector<uint8_t> sound = KeyFileBytes(SigningKey::FromSeed(seed));
    ASSERT_EQ(sound.size(), KeyFileSize);
    auto changed = [&](size_t at) {
        std::vector<uint8_t> b = sound;
        b[at] ^= 0x20;
        return b;
    };
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Says;
    } cases[] = {
        {"empty", {}, "is empty"},
        {"truncated", std::vector<uint8_t>(sound.begin(), sound.begin() + 40), "holds 40 bytes"},
        {"one byte more",
         [&] {
             std::vector<uint8_t> b = sound;
             b.push_back(0);
             return b;
         }(),
         "holds 73 bytes"},
        {"a long file named by its own size", std::vector<uint8_t>(5000, 'x'),
         "holds 5000 bytes where a key file holds 72"},
        {"a sound key followed by more",
         [&] {
             std::vector<uint8_t> b = sound;
             b.insert(b.end(), sound.begin(), sound.end());
             return b;
         }(),
         "holds 144 bytes"},
        {"another magic", changed(2), "is not a server key file"},
        {"a changed secret", changed(8 + 5), "is damaged"},
        {"a changed public key", changed(KeyFileSize - 1), "is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::filesystem::path path = dir / "server.key";
        WriteAll(path, c.Bytes);
        std::optional<SigningKey> key;
        std::string error;
        EXPECT_EQ(LoadOrCreateKeyFile(path.string(), key, error), KeyFileOutcome::Damaged);
        EXPECT_FALSE(key.has_value());
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.Says), std::string::npos) << error;
        EXPECT_EQ(ReadAll(path), c.Bytes) << "never written over";
    }

    // A path that runs through a file cannot be read.
    std::optional<SigningKey> key;
    std::string error;
    WriteAll(dir / "plain", {1});
    EXPECT_EQ(LoadOrCreateKeyFile((dir / "plain" / "server.key").string(), key, error), KeyFileOutcome::Unreadable);
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

TEST(KeyFile, WhatIsNoRegularFileIsRefusedAtOnceWithoutBeingRead)
{
    const auto dir = ulvax::test::ScratchDir("key_file_not_regular");
    const std::filesystem::path folder = dir / "a_folder.key", pipe = dir / "a_pipe.key", device = dir / "a_device.key";
    std::filesystem::create_directories(folder);
    std::filesystem::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::remove(device);
    std::filesystem::create_symlink("/dev/zero", device);
    for (const std::filesystem::path& place : {folder, pipe, device}) {
        SCOPED_TRACE(place.filename().string());
        // Opening a pipe for reading waits for a writer: the load runs beside the test, which lets it
        // go (opening the pipe's other end) when it did not come back.
        auto load = std::async(std::launch::async, [&] {
            std::optional<SigningKey> key;
            std::string error;
            const KeyFileOutcome outcome = LoadOrCreateKeyFile(place.string(), key, error);
            return std::make_pair(outcome, error);
        });
        if (load.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            const int writer = open(place.c_str(), O_WRONLY | O_NONBLOCK);
            load.wait();
            if (writer >= 0)
                close(writer);
            ADD_FAILURE() << "the load waited on what is in the key file's place";
            continue;
        }
        const auto [outcome, error] = load.get();
        EXPECT_EQ(outcome, KeyFileOutcome::Damaged);
        EXPECT_NE(error.find(place.string() + " is not a regular file"), std::string::npos) << error;
    }
    struct stat st { };
    ASSERT_EQ(lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
}

// Where there is no key file and none can be written (a folder that takes no files: /proc takes none,
// also from root, which any folder of the tests' own would let write), the refusal says so.
TEST(KeyFile, NoneMadeWhereNoneCanBeWritten)
{
    std::optional<SigningKey> key;
    std::string error;
    for (const char* path : {"/proc/ulvax_key_file_test.key", "/proc/ulvax_key_file_test/server.key"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(LoadOrCreateKeyFile(path, key, error), KeyFileOutcome::NotWritable);
        EXPECT_FALSE(key.has_value());
        EXPECT_NE(error.find(std::string("the server's key file ") + path), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}
