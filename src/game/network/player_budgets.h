#pragma once
// The server's budgets for the messages whose cost grows with their count or rate: a voice frame is
// decoded by every team mate who hears it, an answer to a battle join holds the whole scene, a
// console line or a refused jump-in writes a line to the log. Each player has a budget of his own
// for each such kind: a few at once, refilled at the rate an honest client needs, on the game's
// clock. A message past its budget is refused (the server counts it against the player).
//
// The count of navigation points a player may hold is a cap, not a rate: see MaxNavigationPoints.
#include <cstdint>
#include <map>
#include <utility>

// A budget of one message kind: Burst messages at once, refilled at PerSecond.
struct MessageBudget {
    uint16_t Type = 0;
    float PerSecond = 0.0f;
    float Burst = 0.0f;
};

// The budget of a kind; none for the kinds a player may send at any rate.
const MessageBudget* FindMessageBudget(uint16_t type);

// Navigation points a player may hold in the battle at once: the battle screen lets a player place
// fewer than ten for his race.
inline constexpr int MaxNavigationPoints = 10;

class PlayerBudgets {
public:
    // The game's clock moves on: every budget refills.
    void Advance(float seconds);
    // Takes one message of the kind from the player's budget: false when it is spent. A kind
    // without a budget always passes.
    bool Take(uint32_t player, uint16_t type);
    // The player left: his budgets go with him.
    void Forget(uint32_t player);

private:
    struct Bucket {
        float Left = 0.0f;
        double Stamp = 0.0;  // the clock when Left was counted
    };
    double Clock = 0.0;
    std::map<std::pair<uint32_t, uint16_t>, Bucket> Buckets;
};

// True for the counts 1, 10, 100, ...: a refusal a peer may repeat at will is logged at these
// counts only, so that a flood of them stays a few lines.
bool TenfoldCount(int count);
