// The player's identifiers: keyed hashes of a secret key that is drawn at random on first use and kept
// in the settings file, so the same on the next start, another for another player (on the same path
// too), one for each use, and never the key itself.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "basic/core/settings.h"
#include "game/network/master_client.h"
#include "platform/system/settings_store.h"
#include "support/test_paths.h"

namespace {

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
    const std::string player = LocalPlayerIdentifier();
    const std::string host = LocalHostIdentifier();
    EXPECT_TRUE(HasIdentifierForm(player)) << player;
    EXPECT_TRUE(HasIdentifierForm(host)) << host;
    EXPECT_NE(player, host) << "one identifier for each use";
    EXPECT_EQ(LocalPlayerIdentifier(), player);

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
    EXPECT_EQ(LocalPlayerIdentifier(), player);
    Settings.Multiplay_DirectPort = 4000;
    ASSERT_TRUE(Settings.Save(false, false, false, true));
    ASSERT_TRUE(Settings.Load());
    EXPECT_EQ(LocalPlayerIdentifier(), player);
    EXPECT_EQ(LocalHostIdentifier(), host);

    // Another player on the very same path (a fresh settings file) is another identifier: nothing of
    // it follows from the path.
    std::filesystem::remove(Path);
    ASSERT_FALSE(Settings.Load());
    const std::string other = LocalPlayerIdentifier();
    EXPECT_TRUE(HasIdentifierForm(other)) << other;
    EXPECT_NE(other, player);
}
