// The multiplayer rule functions (see multiplayer_functions.h): they read and write the replicated
// session block of the running network session; the server sends what changed to its clients.
#include "game/script/multiplayer_functions.h"

#include <bit>
#include <cmath>

#include "basic/app/dapplication.h"
#include "game/network/net_base.h"
#include "game/network/server.h"
#include "game/network/session_block.h"
#include "script/core/expr_node.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"

namespace {

// The running session's block, or null (logged) without a network session.
SessionBlock* BlockFor(const cExprNode* call)
{
    // Each function below goes through this check before it touches the session, either directly
    // or through TeamArg and PlayerArg.
    if (!NetGame) {
        RefuseCall(call, "no network game is running");
        return nullptr;
    }
    // The pointer leads into the live session, so a write through it changes the session at once.
    // It must not be kept beyond the call, since the session can be deleted.
    return &NetGame->Block;
}

// The team record of argument i (0..3), or null (logged) for another number or without a session.
TeamDesc* TeamArg(const cExprNode* call, int i, cScriptObject* context)
{
    // The argument is read before the session is looked for, so a call nested in it runs even when
    // there is no session.
    const int32_t team = IntArg(call, i, context);
    SessionBlock* block = BlockFor(call);
    if (!block)
        return nullptr;
    // Guards the array access below. With the script's first argument at 4 the log reads "argument
    // 1: team 4 is outside 0..3", since i counts from 0 and the text from 1.
    if (team < 0 || team >= TeamCount) {
        RefuseCall(call, "argument %d: team %d is outside 0..%d", i + 1, team, TeamCount - 1);
        return nullptr;
    }
    return &block->Game.Teams[team];
}

// A player value carries the player ID in its bits.
uint32_t PlayerIdOf(float value) { return std::bit_cast<uint32_t>(value); }
// Copies the bits, not the number: ID 1 becomes the tiny float 1.4e-45 and PlayerIdOf turns it
// back into 1. A numeric conversion would lose IDs above 2^24, where a float no longer holds every
// integer.
float PlayerValue(uint32_t id) { return std::bit_cast<float>(id); }

// The slot in use of the player named by argument i, or null (logged).
PlayerSlot* PlayerArg(const cExprNode* call, int i, cScriptObject* context)
{
    // Taken as a raw float, because reading it as an integer argument would round away the ID in
    // its bits.
    const uint32_t id = PlayerIdOf(EvalArg(call->Arg(i), context));
    SessionBlock* block = BlockFor(call);
    if (!block)
        return nullptr;
    // ID 0 is refused without a search, so a slot with no ID cannot match it. The state is tested
    // as well, so an ID left behind in a free slot names nobody.
    if (id != 0)
        for (PlayerSlot& slot : block->Slots)
            if (slot.PlayerId == id && slot.State != SlotFree)
                return &slot;
    RefuseCall(call, "argument %d names no player (ID %08x)", i + 1, unsigned(id));
    return nullptr;
}

// The macro gives the class, the name scripts call it by, the number of arguments and the type of
// each. This function only shortens the game's duration, so the game is still running when the
// call returns.
SCRIPT_FUNCTION(FnMpGameOver, "mpGameOver", 0);
float FnMpGameOver::Call(const cExprNode* call, cScriptObject*)
{
    SessionBlock* block = BlockFor(call);
    if (!block)
        return 0.0f;
    // The server ends the game once the remaining time runs out after the preparation phase.
    block->Game.Duration = 0.001f;
    return 1.0f;
}

// A nonzero hold is stored in the session and stays there until another call changes it.
SCRIPT_FUNCTION(FnMpHoldPrepare, "mpHoldPrepare", 1, ArgNumeric);
float FnMpHoldPrepare::Call(const cExprNode* call, cScriptObject* context)
{
    const bool hold = FlagArg(call, 0, context);
    SessionBlock* block = BlockFor(call);
    if (!block)
        return 0.0f;
    block->Game.PrepareHold = hold;
    return 1.0f;
}

SCRIPT_FUNCTION(FnMpGetWinningCondition, "mpGetWinningCondition", 0);
float FnMpGetWinningCondition::Call(const cExprNode* call, cScriptObject*)
{
    SessionBlock* block = BlockFor(call);
    // A result of 0 can mean a condition of 0 or no session; in the second case there is a log
    // line.
    return block ? float(block->Game.WinningCondition) : 0.0f;
}

SCRIPT_FUNCTION(FnMpGetWinningConditionParam, "mpGetWinningConditionParam", 0);
float FnMpGetWinningConditionParam::Call(const cExprNode* call, cScriptObject*)
{
    SessionBlock* block = BlockFor(call);
    return block ? float(block->Game.WinningConditionParam) : 0.0f;
}

SCRIPT_FUNCTION(FnMpIsIndividual, "mpIsIndividual", 0);
float FnMpIsIndividual::Call(const cExprNode* call, cScriptObject*)
{
    SessionBlock* block = BlockFor(call);
    if (!block)
        return 0.0f;
    // Team 1 answers for the whole game: its record alone is read. A number of 0 marks a disabled
    // team, whose flag does not count.
    const TeamDesc& first = block->Game.Teams[1];
    return first.Number != 0 && first.Individual ? 1.0f : 0.0f;
}

SCRIPT_FUNCTION(FnMpGetTeamRace, "mpGetTeamRace", 1, ArgNumeric);
float FnMpGetTeamRace::Call(const cExprNode* call, cScriptObject* context)
{
    TeamDesc* team = TeamArg(call, 0, context);
    return team ? float(team->Race) : 0.0f;
}

// The nine arguments are the team, the point (1 to 3), the smallest and largest radius (4 and 5)
// and the facing (6 to 8).
SCRIPT_FUNCTION(FnMpSpawnPoint, "mpSpawnPoint", 9, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric,
                ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnMpSpawnPoint::Call(const cExprNode* call, cScriptObject* context)
{
    TeamDesc* team = TeamArg(call, 0, context);
    const Vec3 point = VectorAt(call, 1, context);
    const float minRadius = FiniteArg(call, 4, context);
    const float maxRadius = FiniteArg(call, 5, context);
    const Vec3 facing = VectorAt(call, 6, context);
    // Tested after the other arguments have been read, so calls nested in them run whether or not
    // the team is valid.
    if (!team)
        return 0.0f;
    // One test covers three components, because an infinity or NaN in any of them makes the sum
    // infinite or NaN. Finite values so large that their sum overflows, such as 3e38 twice, are
    // refused too.
    if (!std::isfinite(point.x + point.y + point.z) || !std::isfinite(facing.x + facing.y + facing.z))
        return RefuseCall(call, "the spawn point or facing is not a finite vector");
    // Writing starts after the checks, so a refused call leaves the old spawn data whole.
    team->SpawnPoint[0] = point.x;
    team->SpawnPoint[1] = point.y;
    team->SpawnPoint[2] = point.z;
    team->SpawnMinRadius = minRadius;
    team->SpawnMaxRadius = maxRadius;
    team->SpawnFacing[0] = facing.x;
    team->SpawnFacing[1] = facing.y;
    team->SpawnFacing[2] = facing.z;
    return 1.0f;
}

SCRIPT_FUNCTION(FnMpEnableJumpIn, "mpEnableJumpIn", 2, ArgNumeric, ArgNumeric);
float FnMpEnableJumpIn::Call(const cExprNode* call, cScriptObject* context)
{
    TeamDesc* team = TeamArg(call, 0, context);
    const bool on = FlagArg(call, 1, context);
    if (!team)
        return 0.0f;
    // The record holds the opposite of the script's flag: switching jump-in on stores 0, switching
    // it off stores 1.
    team->RefuseShips = on ? 0 : 1;
    return 1.0f;
}

SCRIPT_FUNCTION(FnMpEnableJumpOut, "mpEnableJumpOut", 2, ArgNumeric, ArgNumeric);
float FnMpEnableJumpOut::Call(const cExprNode* call, cScriptObject* context)
{
    TeamDesc* team = TeamArg(call, 0, context);
    const bool on = FlagArg(call, 1, context);
    if (!team)
        return 0.0f;
    // Stored as given, unlike the inverted flag of mpEnableJumpIn.
    team->JumpOutEnabled = on;
    return 1.0f;
}

SCRIPT_FUNCTION(FnMpGetTeamKills, "mpGetTeamKills", 1, ArgNumeric);
float FnMpGetTeamKills::Call(const cExprNode* call, cScriptObject* context)
{
    TeamDesc* team = TeamArg(call, 0, context);
    return team ? float(team->Kills) : 0.0f;
}

SCRIPT_FUNCTION(FnMpGetTeamGain, "mpGetTeamGain", 1, ArgNumeric);
float FnMpGetTeamGain::Call(const cExprNode* call, cScriptObject* context)
{
    TeamDesc* team = TeamArg(call, 0, context);
    return team ? team->Gain : 0.0f;
}

// Replaces the gain and does not add to it: to award 100 to a team that has 250 the script passes
// 350, for example as mpGetTeamGain plus 100.
SCRIPT_FUNCTION(FnMpSetTeamGain, "mpSetTeamGain", 2, ArgNumeric, ArgNumeric);
float FnMpSetTeamGain::Call(const cExprNode* call, cScriptObject* context)
{
    TeamDesc* team = TeamArg(call, 0, context);
    const float gain = FiniteArg(call, 1, context);
    if (!team)
        return 0.0f;
    team->Gain = gain;
    return 1.0f;
}

SCRIPT_FUNCTION(FnMpSetWinnerTeam, "mpSetWinnerTeam", 1, ArgNumeric);
float FnMpSetWinnerTeam::Call(const cExprNode* call, cScriptObject* context)
{
    TeamDesc* team = TeamArg(call, 0, context);
    // A team record also proves that a session runs, so NetGame is used below without a second
    // check.
    if (!team)
        return 0.0f;
    // The team record's own number: 0 for a disabled team.
    NetGame->Block.Game.WinnerTeam = team->Number;
    return 1.0f;
}

SCRIPT_FUNCTION(FnMpGetPlayerCount, "mpGetPlayerCount", 0);
float FnMpGetPlayerCount::Call(const cExprNode* call, cScriptObject*)
{
    SessionBlock* block = BlockFor(call);
    if (!block)
        return 0.0f;
    int32_t count = 0;
    // A slot in any state but SlotFree counts, so a player marked SlotDead is still included.
    for (const PlayerSlot& slot : block->Slots)
        count += slot.State != SlotFree;
    return float(count);
}

// Counts from 1 in slot order: with the first and third slots in use, n = 2 gives the third slot's
// player. The numbering shifts when an earlier slot is freed or taken, so a script should keep the
// returned value, not n.
SCRIPT_FUNCTION(FnMpGetPlayer, "mpGetPlayer", 1, ArgNumeric);
float FnMpGetPlayer::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t n = IntArg(call, 0, context);
    SessionBlock* block = BlockFor(call);
    if (!block)
        return 0.0f;
    // The count grows just for slots in use, because the state is tested first. The 1.0f for "no
    // such player" has the bits 3f800000 when read back as an ID.
    int32_t count = 0;
    for (const PlayerSlot& slot : block->Slots)
        if (slot.State != SlotFree && ++count == n)
            return PlayerValue(slot.PlayerId);
    // No n-th player (also for n of 0 or less).
    return 1.0f;
}

SCRIPT_FUNCTION(FnMpIsPlayerValid, "mpIsPlayerValid", 1, ArgNumeric);
float FnMpIsPlayerValid::Call(const cExprNode* call, cScriptObject* context)
{
    // Searches by itself instead of through PlayerArg, because an unknown player is an ordinary
    // answer here and should not be logged.
    const uint32_t id = PlayerIdOf(EvalArg(call->Arg(0), context));
    SessionBlock* block = BlockFor(call);
    if (!block || id == 0)
        return 0.0f;
    for (const PlayerSlot& slot : block->Slots)
        if (slot.PlayerId == id && slot.State != SlotFree)
            return 1.0f;
    return 0.0f;
}

SCRIPT_FUNCTION(FnMpSetDead, "mpSetDead", 1, ArgNumeric);
float FnMpSetDead::Call(const cExprNode* call, cScriptObject* context)
{
    PlayerSlot* slot = PlayerArg(call, 0, context);
    if (!slot)
        return 0.0f;
    // On the server every ship of the player leaves the battle first; the slot's state reaches the
    // clients with the next regular send of the session state.
    if (NetServer && static_cast<GNetBase*>(NetServer) == NetGame) {
        // The player is passed by ID; the server finds the slot itself.
        NetServer->RemovePlayerShips(slot->PlayerId, false);
        // The server changes the state, and its refusal reaches the script as 0.
        return NetServer->SetPlayerDead(slot->PlayerId) ? 1.0f : 0.0f;
    }
    // Reached when the running session is not this machine's server: the local slot is marked and
    // no ships are removed.
    slot->State = SlotDead;
    return 1.0f;
}

SCRIPT_FUNCTION(FnMpGetPlayerKills, "mpGetPlayerKills", 1, ArgNumeric);
float FnMpGetPlayerKills::Call(const cExprNode* call, cScriptObject* context)
{
    PlayerSlot* slot = PlayerArg(call, 0, context);
    return slot ? float(slot->Kills) : 0.0f;
}

SCRIPT_FUNCTION(FnMpGetPlayerGain, "mpGetPlayerGain", 1, ArgNumeric);
float FnMpGetPlayerGain::Call(const cExprNode* call, cScriptObject* context)
{
    PlayerSlot* slot = PlayerArg(call, 0, context);
    return slot ? slot->Gain : 0.0f;
}

// Overwrites the player's gain, as mpSetTeamGain does for a team; the team's own gain is not
// adjusted.
SCRIPT_FUNCTION(FnMpSetPlayerGain, "mpSetPlayerGain", 2, ArgNumeric, ArgNumeric);
float FnMpSetPlayerGain::Call(const cExprNode* call, cScriptObject* context)
{
    PlayerSlot* slot = PlayerArg(call, 0, context);
    const float gain = FiniteArg(call, 1, context);
    if (!slot)
        return 0.0f;
    slot->Gain = gain;
    return 1.0f;
}

SCRIPT_FUNCTION(FnMpSetWinnerPlayer, "mpSetWinnerPlayer", 1, ArgNumeric);
float FnMpSetWinnerPlayer::Call(const cExprNode* call, cScriptObject* context)
{
    PlayerSlot* slot = PlayerArg(call, 0, context);
    if (!slot)
        return 0.0f;
    // Stores the player's ID, not a slot index. The winning team is a separate field, and setting
    // one leaves the other as it was.
    NetGame->Block.Game.WinnerPlayer = slot->PlayerId;
    return 1.0f;
}

}  // namespace

// Follows the order of the definitions above. A new function needs its own line here as well as
// its SCRIPT_FUNCTION, or scripts will not know it.
void RegisterMultiplayerFunctions()
{
    REGISTER_SCRIPT_FUNCTION(FnMpGameOver);
    REGISTER_SCRIPT_FUNCTION(FnMpHoldPrepare);
    REGISTER_SCRIPT_FUNCTION(FnMpGetWinningCondition);
    REGISTER_SCRIPT_FUNCTION(FnMpGetWinningConditionParam);
    REGISTER_SCRIPT_FUNCTION(FnMpIsIndividual);
    REGISTER_SCRIPT_FUNCTION(FnMpGetTeamRace);
    REGISTER_SCRIPT_FUNCTION(FnMpSpawnPoint);
    REGISTER_SCRIPT_FUNCTION(FnMpEnableJumpIn);
    REGISTER_SCRIPT_FUNCTION(FnMpEnableJumpOut);
    REGISTER_SCRIPT_FUNCTION(FnMpGetTeamKills);
    REGISTER_SCRIPT_FUNCTION(FnMpGetTeamGain);
    REGISTER_SCRIPT_FUNCTION(FnMpSetTeamGain);
    REGISTER_SCRIPT_FUNCTION(FnMpSetWinnerTeam);
    REGISTER_SCRIPT_FUNCTION(FnMpGetPlayerCount);
    REGISTER_SCRIPT_FUNCTION(FnMpGetPlayer);
    REGISTER_SCRIPT_FUNCTION(FnMpIsPlayerValid);
    REGISTER_SCRIPT_FUNCTION(FnMpSetDead);
    REGISTER_SCRIPT_FUNCTION(FnMpGetPlayerKills);
    REGISTER_SCRIPT_FUNCTION(FnMpGetPlayerGain);
    REGISTER_SCRIPT_FUNCTION(FnMpSetPlayerGain);
    REGISTER_SCRIPT_FUNCTION(FnMpSetWinnerPlayer);
}
