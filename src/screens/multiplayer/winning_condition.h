#pragma once
// What ends a network game, in the words the players read: the game options offer the winning
// conditions by their captions, the lobby shows every player the condition of the game that runs
// ("Kills limit: 1"), and the results say who reached it once the game is over ("Cyd reached 1
// kill"). The mission script of each game decides the winner by its condition; these texts only name
// it. A condition's value is the number the first captain (or team) has to reach; the last condition
// has none.
#include <cstdint>
#include <string>

struct GameDesc;
struct GameResults;
struct SessionBlock;

enum : int32_t { WinByPoints = 0, WinByKills = 1, WinLastStanding = 2 };

// Whether the condition takes a value (the game options enable the winning value for it).
bool WinningConditionHasValue(int32_t condition);
// The condition's caption, as the game options list it; empty for a condition they do not offer.
std::string WinningConditionCaption(int32_t condition);
// The condition of the game with its value ("Kills limit: 1", "Last team standing"); empty without a
// game or for a condition the options do not offer.
std::string WinningConditionLine(const GameDesc& game);
// The line of the results: while the game runs its condition; once it is over, who reached it ("Cyd
// reached 1 kill", "Ember is the last standing": the winning player the mission declared, else the
// winning team) or "No winner"; empty without a game. A winner who has left the session since is
// named from the results kept at the game's end (`ended`, when they are that game's).
std::string GameOutcomeLine(const SessionBlock& block, const ::GameResults* ended);
