// The player's identifiers: keyed hashes of a secret key that is drawn at random on first use and kept
// in the settings file, so the same on the next start, another for another player (on the same path
// too), one for each server's key, and never the key itself.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "basic/core/settings.h"
#include "game/network/master_client.h"
#include "platform/system/settings_store.h"
#include "support/test_paths.h"

namespace {

// Two servers' public keys.
platform::crypto::PublicKey KeyA()
{
    platform::crypto::PublicKey k;
    k.fill(0xA1);
    return k;
}
platform::crypto::PublicKey KeyB()
{
    platform::crypto::PublicKey k = KeyA();
    k[31] = 0xA2;
    return k;
}

bool HasIdentifierForm(const std::string& id)
{
    if (id.size() != 21 || id.compare(0, 5, "ULVX-") != 0)
        return false;
    for (size_t i = 5; i < id.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(id[i])))
            return false;
    return true;
}

class PlayerIdentifier : public testing::Test {
protected:
    void SetUp() override
    {
        Saved = Settings;
        if (const char* env = std::getenv("ULVAX_PLAYER_ID"))
            SavedEnv = env;
        unsetenv("ULVAX_PLAYER_ID");
        Path = ulvax::test::ScratchDir("player_identifier") / "settings.ini";
        std::filesystem::remove(Path);
        SetSettingsPath(Path.c_str());
    }
    void TearDown() override
    {
        SetSettingsPath(nullptr);
        if (!SavedEnv.empty())
            setenv("ULVAX_PLAYER_ID", SavedEnv.c_str(), 1);
        Settings = Saved;
    }
    SettingsRecord Saved{};
    std::string SavedEnv;
    std::filesystem::path Path;
};

}  // namespace

TEST_F(PlayerIdentifier, IsDrawnOnceKeptInTheSettingsAndNeverTheKey)
{
    ASSERT_FALSE(Settings.Load());
    const std::string player = PlayerIdentifierFor(KeyA());
    EXPECT_TRUE(HasIdentifierForm(player)) << player;
    EXPECT_EQ(PlayerIdentifierFor(KeyA()), player);

    // The key is in the file, and the identifiers do not show it.
    platform::SettingsStore store;
    ASSERT_TRUE(store.Load(Path.string()));
    std::vector<uint8_t> key;
    ASSERT_TRUE(store.GetBinary("Multiplay_PlayerKey", key));
    ASSERT_EQ(key.size(), 16u);
    char hex[40] = {};
    for (size_t i = 0; i < 8; ++i)
        std::snprintf(hex + 2 * i, 3, "%02X", key[i]);
    EXPECT_EQ(player.find(std::string(hex, 16)), std::string::npos);

    // The next start reads the same key; a change of the other settings keeps it.
    Settings.Load();
    EXPECT_EQ(PlayerIdentifierFor(KeyA()), player);
    Settings.Multiplay_DirectPort = 4000;
    ASSERT_TRUE(Settings.Save(false, false, false, true));
    ASSERT_TRUE(Settings.Load());
    EXPECT_EQ(PlayerIdentifierFor(KeyA()), player);

    // Another player on the very same path (a fresh settings file) is another identifier: nothing of
    // it follows from the path.
    std::filesystem::remove(Path);
    ASSERT_FALSE(Settings.Load());
    const std::string other = PlayerIdentifierFor(KeyA());
    EXPECT_TRUE(HasIdentifierForm(other)) << other;
    EXPECT_NE(other, player);
}

// Each server's key gets its own identifier (keys a bit apart too), and the identifier a browser's
// master connection gives is another again. With $ULVAX_PLAYER_ID in place of the key they stay one
// for each server, and the same text gives the same player on another machine's settings.
TEST_F(PlayerIdentifier, IsOneForEachServersKey)
{
    ASSERT_FALSE(Settings.Load());
    const auto identifiers = [&] {
        const std::set<std::string> seen = {PlayerIdentifierFor(KeyA()), PlayerIdentifierFor(KeyB()),
                                            MasterBrowserIdentifier(NetAddress{"127.0.0.1", 2442})};
        EXPECT_EQ(seen.size(), 3u) << "one for each server and for the master";
        for (const std::string& id : seen)
            EXPECT_TRUE(HasIdentifierForm(id)) << id;
        EXPECT_EQ(PlayerIdentifierFor(CurrentPlayerSecret(), KeyA()), PlayerIdentifierFor(KeyA()));
        return seen;
    };
    const auto fromKey = identifiers();

    setenv("ULVAX_PLAYER_ID", "a tester", 1);
    const auto fromText = identifiers();
    EXPECT_NE(fromText, fromKey);
    std::filesystem::remove(Path);
    ASSERT_FALSE(Settings.Load());
    EXPECT_EQ(identifiers(), fromText) << "the text alone names the player";
    unsetenv("ULVAX_PLAYER_ID");
}
