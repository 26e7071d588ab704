// The start-server screen in the running game when its server cannot start: another program holds the
// UDP port the player typed, or the server's key file is damaged. The player is told in a box which it
// was (the port by its number; the key file by its place, what is wrong with it and what to do), stays
// on the screen with what he typed, and no server runs; with the port free again, or the damaged file
// deleted, the same button hosts and leads on to the game options.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "battle_game_fixture.h"
#include "game/network/server.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/option/gui_check_box.h"
#include "screens/multiplayer/startserver/gsmp_start_server.h"
#include "screens/popups/campaign_popups.h"
#include "support/loopback_server.h"

namespace {

std::vector<std::string> Told;
int32_t Record(const char* text, int32_t)
{
    Told.emplace_back(text ? text : "");
    return 1;
}

// A UDP socket bound to a port the system hands out on every address, as another program holding it.
struct HeldPort {
    int Socket = -1;
    int Port = 0;
    HeldPort()
    {
        Socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t size = sizeof a;
        if (Socket >= 0 && bind(Socket, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(Socket, reinterpret_cast<sockaddr*>(&a), &size) == 0)
            Port = ntohs(a.sin_port);
    }
    ~HeldPort() { Free(); }
    void Free()
    {
        if (Socket >= 0)
            close(Socket);
        Socket = -1;
    }
};

class HostStartFailure : public BattleGameTest {
protected:
    HostStartFailure() { StartLine = "/c mpserver"; }
    void TearDown() override
    {
        CampaignAsk = nullptr;
        BattleGameTest::TearDown();
    }
};

TEST_F(HostStartFailure, APortHeldByAnotherProgramIsToldInABoxAndTheScreenStays)
{
    ASSERT_NE(TheGameState, nullptr);
    ASSERT_EQ(TheGameState->Mode, ModeStartServer);
    GSMP_StartServer* screen = StartServerScreen;
    ASSERT_NE(screen, nullptr);
    CampaignAsk = Record;
    HeldPort held;
    ASSERT_GT(held.Port, 0);

    // The player types the held port and presses the start button.
    screen->mPort->mCheckBox->SetTicked(true);
    screen->mPort->SetValue(held.Port);
    screen->OnMenuItem(0);
    game->Update(0.02f);
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_NE(Told[0].find("PORT " + std::to_string(held.Port) + " IS IN USE BY ANOTHER PROGRAM"), std::string::npos)
        << Told[0];
    EXPECT_EQ(Told[0].find("KEY"), std::string::npos) << "the port alone: " << Told[0];
    EXPECT_EQ(NetServer, nullptr);
    EXPECT_EQ(TheGameState->Mode, ModeStartServer);
    EXPECT_EQ(StartServerScreen, screen);
    EXPECT_EQ(screen->mPort->Value(), held.Port);

    // The other program lets the port go: the same press hosts there and opens the game options.
    held.Free();
    Told.clear();
    screen->OnMenuItem(0);
    game->Update(0.02f);
    EXPECT_TRUE(Told.empty());
    ASSERT_NE(NetServer, nullptr);
    EXPECT_EQ(int(NetServer->Net.Port()), held.Port);
    EXPECT_EQ(TheGameState->Mode, ModeGames);
}

TEST_F(HostStartFailure, ADamagedKeyFileIsNamedInTheBoxWithWhatIsWrongAndWhatToDo)
{
    ASSERT_NE(TheGameState, nullptr);
    GSMP_StartServer* screen = StartServerScreen;
    ASSERT_NE(screen, nullptr);
    CampaignAsk = Record;
    const std::filesystem::path key = Root / "settings_server.key";
    ASSERT_EQ(DefaultServerKeyPath(), key.string());
    std::ofstream(key, std::ios::binary) << std::string(40, 'k');

    screen->mPort->mCheckBox->SetTicked(true);
    screen->mPort->SetValue(ulvax::test::FreeUdpPort());
    screen->OnMenuItem(0);
    game->Update(0.02f);
    ASSERT_EQ(Told.size(), 1u);
    // The file's place as it is on disk, in its own case.
    for (const std::string& says :
         {std::string("THE SERVER COULD NOT BE STARTED: "), key.string() + " holds 40 bytes where a key file holds 72",
          std::string("put the file back from a copy, or delete it to start afresh")})
        EXPECT_NE(Told[0].find(says), std::string::npos) << Told[0];
    EXPECT_EQ(Told[0].find("PORT"), std::string::npos) << "the key alone: " << Told[0];
    EXPECT_EQ(NetServer, nullptr);
    EXPECT_EQ(TheGameState->Mode, ModeStartServer);
    EXPECT_EQ(std::filesystem::file_size(key), 40u) << "the file is left as it was";

    // Deleted, it is made afresh and the server hosts.
    std::filesystem::remove(key);
    Told.clear();
    screen->OnMenuItem(0);
    game->Update(0.02f);
    EXPECT_TRUE(Told.empty());
    ASSERT_NE(NetServer, nullptr);
    EXPECT_EQ(TheGameState->Mode, ModeGames);
    EXPECT_EQ(std::filesystem::file_size(key), 72u);
}

}  // namespace
