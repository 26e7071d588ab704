// The server's key as the game keeps it: made at its first start beside its settings file (named after
// it), readable by its user alone, the same identity at every start and shown when it hosts; a damaged
// key file stops the start with a message that names it and says how to start afresh, and is left as
// it was; a key that cannot be made asks for a folder the server may write, not for a file that is not
// there.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game/network/listed_identifier.h"
#include "net_fixture.h"
#include "platform/crypto/key_file.h"

using ServerKey = NetFixture;

namespace {

std::vector<char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST_F(ServerKey, IsMadeBesideTheSettingsOnceAndAShownIdentityHoldsAcrossStarts)
{
    SetSettingsPath((Dir + "alpha.ini").c_str());
    const std::string keyPath = Dir + "alpha_server.key";
    std::filesystem::remove(keyPath);
    EXPECT_EQ(DefaultServerKeyPath(), keyPath);
    NetReportToOutput = true;
    testing::internal::CaptureStdout();
    auto start = [&] {
        auto s = std::make_unique<GServer>();
        s->BindHost = "127.0.0.1";
        s->AnyPort = true;
        s->Dedicated = true;
        s->BanListPath = Dir + "bans.dat";
        EXPECT_TRUE(s->Start(false));
        return s;
    };
    std::string first, second;
    {
        auto s = start();
        first = s->Identity;
        EXPECT_EQ(first, ListedIdentifier(s->Key->Public()));
        EXPECT_STREQ(s->Published.Identifier, first.c_str());
    }
    {
        auto s = start();
        second = s->Identity;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    NetReportToOutput = false;
    SetSettingsPath(nullptr);
    EXPECT_EQ(second, first) << "the key file's identity again";
    EXPECT_NE(out.find("a new key for this server is kept in " + keyPath), std::string::npos) << out;
    EXPECT_NE(out.find(" as " + first), std::string::npos) << "the terminal shows the identity: " << out;
    struct stat st { };
    ASSERT_EQ(stat(keyPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ServerKey, ADamagedKeyFileStopsTheStartByNameAndIsLeftAsItWas)
{
    const std::string keyPath = Dir + "damaged_server.key";
    {
        std::ofstream out(keyPath, std::ios::binary | std::ios::trunc);
        out << "ULVXKEY1 but cut short";
    }
    const std::vector<char> before = ReadAll(keyPath);
    NetReportToOutput = true;
    testing::internal::CaptureStdout();
    GServer s;
    s.BindHost = "127.0.0.1";
    s.AnyPort = true;
    s.KeyPath = keyPath;
    s.BanListPath = Dir + "bans.dat";
    const bool started = s.Start(false);
    const std::string out = testing::internal::GetCapturedStdout();
    NetReportToOutput = false;
    EXPECT_FALSE(started);
    EXPECT_FALSE(s.Net.IsHosting());
    EXPECT_NE(out.find("the server's key file " + keyPath + " holds 22 bytes"), std::string::npos) << out;
    EXPECT_NE(out.find("delete it to start afresh under a new key"), std::string::npos) << out;
    EXPECT_EQ(ReadAll(keyPath), before);
    EXPECT_EQ(LastServerStartFailure().What, ServerStartFailure::Cause::Key);
    EXPECT_NE(out.find(LastServerStartFailure().Text), std::string::npos) << "the screens show what the log has";
}

// No key file yet, and none can be written where it belongs (/proc takes no files, also from root):
// the host is told to make the folder writable, not to put back or delete a file that is not there.
TEST_F(ServerKey, AKeyThatCannotBeMadeAsksForAWritableFolder)
{
    NetReportToOutput = true;
    testing::internal::CaptureStdout();
    GServer s;
    s.BindHost = "127.0.0.1";
    s.AnyPort = true;
    s.KeyPath = "/proc/ulvax_server_key_test_server.key";
    s.BanListPath = Dir + "bans.dat";
    const bool started = s.Start(false);
    const std::string out = testing::internal::GetCapturedStdout();
    NetReportToOutput = false;
    EXPECT_FALSE(started);
    EXPECT_NE(out.find("the server's key file " + s.KeyPath + " cannot be written"), std::string::npos) << out;
    EXPECT_NE(out.find("make the folder /proc/ writable"), std::string::npos) << out;
    EXPECT_EQ(out.find("put the file back"), std::string::npos) << out;
    EXPECT_EQ(out.find("delete it"), std::string::npos) << out;
}
