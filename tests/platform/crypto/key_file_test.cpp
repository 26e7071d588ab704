// A server's key file: made once with a fresh key, readable by its user alone, read back as the same
// key; a file that is there but damaged, of another size or no key file at all is refused with a
// message naming it, and is never written over.
#include "platform/crypto/key_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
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
        EXPECT_EQ(LoadOrCreateKeyFile(path.string(), key, error), KeyFileOutcome::Refused);
        EXPECT_FALSE(key.has_value());
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.Says), std::string::npos) << error;
        EXPECT_EQ(ReadAll(path), c.Bytes) << "never written over";
    }

    // A folder in the file's place, and a path that runs through a file, cannot be read.
    std::optional<SigningKey> key;
    std::string error;
    std::filesystem::create_directories(dir / "a_folder.key");
    EXPECT_EQ(LoadOrCreateKeyFile((dir / "a_folder.key").string(), key, error), KeyFileOutcome::Refused);
    EXPECT_NE(error.find("is not a file"), std::string::npos) << error;
    WriteAll(dir / "plain", {1});
    EXPECT_EQ(LoadOrCreateKeyFile((dir / "plain" / "server.key").string(), key, error), KeyFileOutcome::Refused);
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}
