#include "screens/multiplayer/winning_condition.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "basic/core/visible_text.h"
#include "game/network/net_base.h"
#include "game/network/session_block.h"
#include "newgui/windows/mission_dialog_wnd.h"
#include "screens/multiplayer/mp_common.h"
#include "script/text/text_table.h"

namespace {

bool Offered(int32_t condition) { return condition >= WinByPoints && condition <= WinLastStanding; }

// Points as the results show them: whole, toward zero (none for a value that is no number).
int64_t WholePoints(float points)
{
    return std::isfinite(points) ? int64_t(std::clamp(std::trunc(double(points)), -1e15, 1e15)) : 0;
}

// The winning player's name and what he holds of the condition's measure (kills, or whole points):
// from his slot, or from the results kept at the game's end once he has left.
bool WinnerOf(const SessionBlock& block, const GameResults* ended, std::string& name, int64_t& held)
{
    const uint32_t player = block.Game.WinnerPlayer;
    if (player == 0)
        return false;
    const bool kills = block.Game.WinningCondition == WinByKills;
    for (const PlayerSlot& s : block.Slots)
        if (s.PlayerId == player) {
            name = MpLineText(s.Name);
            held = kills ? s.Kills : WholePoints(s.Gain);
            return true;
        }
    if (!ended || ended->GameName != MpFieldText(block.Game.GameName))
        return false;
    for (const GameResults::Player& p : ended->Players)
        if (p.PlayerId == player) {
            name = p.Name;
            MakePlainLine(name.data(), name.size());
            held = kills ? p.Kills : WholePoints(p.Gain);
            return true;
        }
    return false;
}

// The name the results give a winning team: its own, else "Team A" or "Team B".
std::string TeamName(const GameDesc& game, int32_t team)
{
    const std::string own = MpLineText(game.Teams[team].Name);
    if (!own.empty())
        return own;
    return TextTable.Find(team == 2 ? "mpcap_lob_TeamB" : "mpcap_lob_TeamA");
}

// "<who> reached <n> kills" (or points, or a single one); the number is the condition's value, or
// what the winner holds when the game set none.
std::string Reached(int32_t condition, const std::string& who, int64_t value)
{
    const bool kills = condition == WinByKills;
    const char* id = kills ? (value == 1 ? "mpcap_gr_ReachedKill" : "mpcap_gr_ReachedKills")
                           : (value == 1 ? "mpcap_gr_ReachedPoint" : "mpcap_gr_ReachedPoints");
    return FillNameAndRole(TextTable.Find(id), who, std::to_string(value));
}

}  // namespace

bool WinningConditionHasValue(int32_t condition) { return condition != WinLastStanding; }

std::string WinningConditionCaption(int32_t condition)
{
    static const char* const captions[3] = {"mpcap_go_WinCnd_1", "mpcap_go_WinCnd_2", "mpcap_go_WinCnd_3"};
    return Offered(condition) ? TextTable.Find(captions[condition]) : std::string();
}

std::string WinningConditionLine(const GameDesc& game)
{
    if (MpFieldText(game.GameName).empty() || !Offered(game.WinningCondition))
        return {};
    std::string line = WinningConditionCaption(game.WinningCondition);
    if (WinningConditionHasValue(game.WinningCondition))
        line += ": " + std::to_string(game.WinningConditionParam);
    return line;
}

std::string GameOutcomeLine(const SessionBlock& block, const GameResults* ended)
{
    const GameDesc& game = block.Game;
    if (game.GameState != GameFinished)
        return game.GameState == GameRunning ? WinningConditionLine(game) : std::string();
    const int32_t condition = game.WinningCondition;
    std::string who;
    int64_t held = 0;  // what the winner holds of the condition's measure
    // A game of two teams is won by a team (its best captain may be declared too); a game of one
    // team by a captain.
    const bool team = game.WinnerTeam >= 1 && game.WinnerTeam < TeamCount && game.Teams[game.WinnerTeam].Number != 0;
    const bool byTeam = team && game.Teams[2].Number != 0;
    if ((byTeam || !WinnerOf(block, ended, who, held)) && team) {
        const TeamDesc& t = game.Teams[game.WinnerTeam];
        who = TeamName(game, game.WinnerTeam);
        held = condition == WinByKills ? t.Kills : WholePoints(t.Gain);
    }
    if (who.empty() || !Offered(condition))
        return who.empty() ? TextTable.Find("mpcap_gr_NoWinner") : who;
    if (condition == WinLastStanding)
        return FillNameAndRole(TextTable.Find("mpcap_gr_LastStanding"), who, "");
    return Reached(condition, who, game.WinningConditionParam > 0 ? game.WinningConditionParam : held);
}
