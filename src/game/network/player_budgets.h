#pragma once
// The server's budgets for what a player may repeat: every kind a client sends has a budget of its
// own per player (a family of kinds may share one: every order, buying and selling a ship), a burst
// at once and a rate near what a person does, refilled on the time the messages were received (the
// network thread's stamp), not on the game's frame step: a stall of the server's frame does not
// bunch up what arrived during it.
//
// A message past its budget is refused. Only a sustained excess is counted against the player: a
// backlog that reaches the server at once after a stall of the whole process (a paused server) is
// refused past the burst and forgiven, while a player who stays over a budget for more than
// ExcessGrace seconds gets a strike for every further second of it.
//
// The count of navigation points a player may hold is a cap, not a rate: see MaxNavigationPoints.
#include <cstdint>
#include <map>
#include <utility>

// A budget of one kind of message (or of the family the kind heads): Burst messages at once,
// refilled at PerSecond.
struct MessageBudget {
    uint16_t Type = 0;
    float PerSecond = 0.0f;
    float Burst = 0.0f;
};

// The kind whose budget a kind shares: every order (a HUD group and 3003 to 3199) shares that of
// 3003, the removal of a ship that of its addition (2011), the sale of a device that of its purchase
// (2015); any other kind has its own.
uint16_t BudgetFamily(uint16_t type);
// The budget of a kind's family; none for the kinds a player may send at any rate (a batch, which
// is walked message by message).
const MessageBudget* FindMessageBudget(uint16_t type);

// Navigation points a player may hold in the battle at once: the battle screen lets a player place
// fewer than ten for his race.
inline constexpr int MaxNavigationPoints = 10;

// A player over a budget for longer than this (on the receive clock) is in sustained excess; gaps
// of less than ExcessGap between refusals keep one excess going.
inline constexpr double ExcessGrace = 2.0;
inline constexpr double ExcessGap = 1.0;

class PlayerBudgets {
public:
    enum class Verdict {
        Taken,  // within the budget
        Refused,  // past the budget: refused without a strike
        Strike,  // past the budget in sustained excess: refused, and a strike
    };
    // Takes one message of the kind, received at the time given (seconds on the receive clock),
    // from the player's budget. A kind without a budget is always taken.
    Verdict Take(uint32_t player, uint16_t type, double received);
    // The player left: his budgets go with him.
    void Forget(uint32_t player);

private:
    struct Bucket {
        float Left = 0.0f;
        double Stamp = 0.0;  // when Left was counted
    };
    struct Excess {
        double Since = 0.0;  // the first refusal of this excess
        double Last = 0.0;  // the latest refusal
        double Struck = 0.0;  // the latest strike, or Since
    };
    Verdict Refuse(uint32_t player, double received);

    std::map<std::pair<uint32_t, uint16_t>, Bucket> Buckets;
    std::map<uint32_t, Excess> Excesses;
};

// True for the counts 1, 10, 100, ...: a refusal a peer may repeat at will is logged at these
// counts only, so that a flood of them stays a few lines.
bool TenfoldCount(int count);
