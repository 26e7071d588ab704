// The files a host's server reads name themselves in the log by their places on disk: the server that
// the start-server screen starts, in a program folder whose name has capitals, tells of its ban list
// beside its settings and of the chosen game's settings in the save folder with the paths a player
// finds them under, not with the game's own backslash form of them.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "battle_game_fixture.h"
#include "game/network/mp_files.h"
#include "game/network/server.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/option/gui_check_box.h"
#include "screens/multiplayer/startserver/gsmp_start_server.h"
#include "support/loopback_server.h"

namespace {

class HostLogPaths : public BattleGameTest {
protected:
    HostLogPaths() { StartLine = "/c mpserver"; }
};

// The path a log line names after its prefix, up to the ": " that follows it.
std::vector<std::string> PathsAfter(const std::string& log, const std::string& prefix)
{
    std::vector<std::string> paths;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(prefix);
        if (at == std::string::npos)
            continue;
        const size_t start = at + prefix.size();
        const size_t end = line.find(": ", start);
        paths.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    return paths;
}

TEST_F(HostLogPaths, TheServersFilesAreNamedInTheLogByTheirPlacesOnDisk)
{
    ASSERT_NE(TheGameState, nullptr);
    ASSERT_EQ(TheGameState->Mode, ModeStartServer);
    GSMP_StartServer* start = StartServerScreen;
    ASSERT_NE(start, nullptr);
    Settings.Multiplay_HostInternet = 0;
    const int port = ulvax::test::FreeUdpPort();
    ASSERT_GT(port, 0);
    start->mPort->mCheckBox->SetTicked(true);
    start->mPort->SetValue(port);
    start->OnMenuItem(0);
    for (int i = 0; i < 10; ++i)
        game->Update(0.02f);
    ASSERT_NE(NetServer, nullptr);
    ASSERT_EQ(TheGameState->Mode, ModeGames);

    std::ifstream in(LogPath);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();

    // No ban list yet: the log says so with the file's path beside the settings.
    const std::vector<std::string> bans = PathsAfter(log, "Ban list: ");
    ASSERT_EQ(bans.size(), 1u) << log;
    EXPECT_EQ(bans[0], (Root / "settings_bannedplayers.dat").string()) << log;
    // The chosen game has no stored settings yet: the log names where they would be.
    const std::vector<std::string> settings = PathsAfter(log, "Game settings: ");
    ASSERT_FALSE(settings.empty()) << log;
    for (const std::string& path : settings) {
        EXPECT_EQ(path.find('\\'), std::string::npos) << path;
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(path).parent_path())) << path;
    }
}

}  // namespace
