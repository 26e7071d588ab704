// Game definition files: the MULTIPLAYER block with starred keys, teams and copies, the errors of a
// bad block, and the server's game list from a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "basic/files/files_fixture.h"
#include "basic/files/in_file.h"
#include "game/network/game_definitions.h"
#include "game/network/server.h"

using namespace files_test;

namespace {

// Game definition texts are written to a temporary file chain, read back through ReadServerInfo or
// ReadGameDesc, and the resulting description or input error is compared with the text. The Duel
// text serves both the field by field check and the game list check. Bad texts go through
// InputErrorOf, which hands back the error as a string to search. The last test works a level
// higher: a server fills its list from folders, then one entry's settings are saved, altered in
// memory and loaded again.
const char* const Duel = R"(; a duel
MULTIPLAYER
  *GameType mp_type_duel
  GameName mp_duel
  *SceneRadius 4000
  PrepareTime 20
  *WinningCondition 2 5
  Music 3
  TEAM 1
    Name mp_team_red
    *Civilization 2
    Individual
    ShipTypes 10 11 ;
    DevTypeStock 5 7/3 ;
    AvailShipValue 1000
    DestroyedShipValueRet 50
    SpawnPoint 1 2 3 100 200 0 0 1
  END
  TEAM 2
    Copy 1
    *Name mp_team_blue
    Teamed
  END
END
Mission follows here
)";

}  // namespace

TEST(GameDefinitions, BlockFillsTheDescription)
{
    LooseChain chain("game_definitions");
    CatchInputErrors catcher;
    auto f = chain.OpenText("universe\\multiplayer\\duel.mpgame", Duel);
    ASSERT_TRUE(f);
    ServerInfo entry;
    ASSERT_TRUE(ReadServerInfo(*f, entry));
    const GameDesc& d = entry.Desc;
    EXPECT_STREQ(d.GameType, "mp_type_duel");  // unknown IDs stand for themselves
    EXPECT_STREQ(d.GameName, "mp_duel");
    EXPECT_STREQ(d.GameDescr, "-mp_duel");  // no GameDescr: the text of "-" and the name's ID
    EXPECT_EQ(d.SceneRadius, 4000.0f);
    EXPECT_EQ(d.PrepareTime, 20.0f);
    // The text has no JumpInTime, so this is the value a missing key leaves.
    EXPECT_EQ(d.JumpInTime, NeverTime);
    // One key fills two fields: "2 5" gives the condition 2 and its parameter 5.
    EXPECT_EQ(d.WinningCondition, 2);
    EXPECT_EQ(d.WinningConditionParam, 5);
    EXPECT_EQ(d.Music, 3);
    // The mask is compared whole, so an unstarred key such as PrepareTime must leave no bit. The
    // single star on WinningCondition sets two bits, and stars inside teams land in this same
    // mask: Civilization from team 1, Name from team 2.
    EXPECT_EQ(d.StarredKeys, starred::GameType | starred::SceneRadius | starred::WinningCondition |
                                 starred::WinningConditionParam | starred::Civilization | starred::Name);

    const TeamDesc& red = d.Teams[1];
    EXPECT_EQ(red.Number, 1);
    EXPECT_STREQ(red.Name, "mp_team_red");
    EXPECT_EQ(red.Civilization, 2);
    EXPECT_EQ(red.Individual, 1);
    EXPECT_EQ(red.MaxShips, 16);  // the individual default
    ASSERT_EQ(red.ShipTypeCount, 2);
    EXPECT_EQ(red.ShipTypes[1], 11);
    // An entry without a slash stocks one device, while "7/3" stocks three of type 7.
    EXPECT_EQ(red.DevTypeStock[5], 1);
    EXPECT_EQ(red.DevTypeStock[7], 3);
    EXPECT_EQ(red.AvailShipValue, 1000);
    // The file gives a percentage and the record keeps a fraction: 50 becomes 0.5.
    EXPECT_FLOAT_EQ(red.DestroyedShipValueRet, 0.5f);
    // The eight numbers of SpawnPoint spread over several fields: the first three are the point,
    // the fifth is the maximum radius and the last three are the facing.
    EXPECT_EQ(red.SpawnPoint[2], 3.0f);
    EXPECT_EQ(red.SpawnMaxRadius, 200.0f);
    EXPECT_EQ(red.SpawnFacing[2], 1.0f);

    // Team 2 is team 1's record with its own number, name and kind.
    const TeamDesc& blue = d.Teams[2];
    EXPECT_EQ(blue.Number, 2);
    EXPECT_STREQ(blue.Name, "mp_team_blue");
    // Teamed comes after Copy in the text and so overrides the Individual copied from team 1.
    EXPECT_EQ(blue.Individual, 0);
    EXPECT_EQ(blue.ShipTypeCount, 2);
    EXPECT_EQ(blue.DevTypeStock[7], 3);
    EXPECT_EQ(blue.MaxShips, 16);  // copied, already set
    // A team the text never declares keeps number 0.
    EXPECT_EQ(d.Teams[3].Number, 0);

    // The mission starts right after the block.
    char word[64];
    f->Seek(entry.MissionPosition);
    EXPECT_STREQ(f->ReadIdent(word, sizeof word), "Mission");
}

// A character that begins no token, met while the reader looks for the block, is an input error
// instead of a search that never moves on.
TEST(GameDefinitions, AStrayCharacterBeforeTheBlockIsAnInputError)
{
    LooseChain chain("game_definitions_stray");
    // The third text has an ordinary word first and no block at all, so the search must step over
    // "x" and still stop at the control character.
    for (const char* text : {"// a duel\n\xED MULTIPLAYER END", "\\ MULTIPLAYER END", "x \x01"}) {
        const std::string error = InputErrorOf(chain, "universe\\multiplayer\\stray.mpgame", text, [](InFile& f) {
            ServerInfo entry;
            ReadServerInfo(f, entry);
        });
        EXPECT_NE(error.find("Description: Invalid keyword"), std::string::npos) << error;
    }
}

TEST(GameDefinitions, BadBlocksAreInputErrors)
{
    LooseChain chain("game_definitions_bad");
    struct Case {
        const char* Name;
        const char* Block;
        const char* Description;
    };
    // These texts start inside the block, without MULTIPLAYER, because ReadGameDesc is called
    // directly. The ship type list holds at most ten entries, so the eleventh is the one refused.
    const Case cases[] = {
        {"team out of range", "TEAM 4 END", "Invalid team ID"},
        {"copy of itself", "TEAM 1 Copy 1 END", "Invalid team ID"},
        {"copy of an undefined team", "TEAM 1 Copy 2 END", "Invalid team ID"},
        {"civilization", "TEAM 1 Civilization 10 END", "Invalid civilization ID"},
        {"eleven ship types", "TEAM 1 ShipTypes 1 2 3 4 5 6 7 8 9 10 11 ; END", "Too many shiptypes"},
        {"ship type out of range", "TEAM 1 ShipTypes 400 ; END", "Invalid shiptype"},
        {"device type out of range", "TEAM 1 DevTypeStock 500 ; END", "Invalid device type"},
        {"unclosed list", "TEAM 1 ShipTypes 1 2 END", "Unexpected word"},
        {"unknown keyword", "GameTitle x", "Invalid keyword"},
        {"unknown team keyword", "TEAM 1 Colour 3 END", "Invalid keyword"},
        {"no end", "GameType x", "Unexpected end of file"},
    };
    for (const Case& c : cases) {
        const std::string text = InputErrorOf(chain, "universe\\multiplayer\\bad.mpgame", c.Block, [](InFile& f) {
            GameDesc d;
            ResetGameDesc(d);
            ReadGameDesc(f, d);
        });
        // InputErrorOf returns this placeholder when the read raises nothing, so a bad block that
        // is accepted fails here under its case name.
        EXPECT_NE(text, "(no input error)") << c.Name;
        EXPECT_NE(text.find(std::string("Description: ") + c.Description), std::string::npos) << c.Name << ": " << text;
    }
}

TEST(GameDefinitions, ServerListsTheGamesOfItsFolders)
{
    LooseChain chain("game_list");
    chain.Write("universe\\multiplayer\\duel.mpgame", Duel);
    chain.Write("universe\\multiplayer\\brawl.mpgame", "MULTIPLAYER GameName mp_brawl TEAM 1 END END");
    // A valid block under another extension, which the list must pass over; the next file has the
    // right extension but no block.
    chain.Write("universe\\multiplayer\\notes.txt", "MULTIPLAYER END");
    chain.Write("universe\\multiplayer\\plain.mpgame", "no block here");
    chain.Write("universe\\skirmish\\solo.skgame", "MULTIPLAYER GameName mp_solo END");
    CatchInputErrors catcher;
    GServer server;
    // Set before loading, since the entries' settings paths are built from it, as in
    // "save\duel.mpgcfg".
    server.SaveFolder = "save\\";
    ASSERT_TRUE(server.LoadGameList("universe\\multiplayer\\", ".mpgame"));
    ASSERT_EQ(server.GameList.size(), 2u);
    std::vector<std::string> names;
    for (const ServerInfo& e : server.GameList)
        names.push_back(e.Name);
    // Sorted so that the check doesn't depend on the order in which the folder is listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"brawl", "duel"}));
    for (const ServerInfo& e : server.GameList)
        EXPECT_EQ(e.SettingsPath, "save\\" + e.Name + ".mpgcfg");
    // A second load adds to the list instead of replacing it: two games and one more make three.
    ASSERT_TRUE(server.LoadGameList("universe\\skirmish\\", ".skgame"));
    EXPECT_EQ(server.GameList.size(), 3u);

    // The settings of a game go to its file and come back over the definition's values.
    ServerInfo& duel = server.GameList[0].Name == "duel" ? server.GameList[0] : server.GameList[1];
    // Points the settings file into the test's own directory instead of the save folder.
    duel.SettingsPath = (chain.Dir / "duel.mpgcfg").string();
    duel.Desc.PrepareTime = 99.0f;
    ASSERT_TRUE(server.SaveGameSettings(duel));
    // Memory now holds 1 and the definition says 20, so the 99 expected below can only come from
    // the saved file.
    duel.Desc.PrepareTime = 1.0f;
    ASSERT_TRUE(server.LoadGameSettings(duel));
    EXPECT_EQ(duel.Desc.PrepareTime, 99.0f);
    EXPECT_STREQ(duel.Desc.Teams[2].Name, "mp_team_blue");
}
