#include "game/network/player_budgets.h"

#include <algorithm>
#include <climits>

#include "game/network/net_message.h"

namespace {

// A talker sends a voice frame every 20 ms (50 a second); the budget lets a late bunch of two
// seconds through. Push-to-talk and the voice capability change when a key is pressed or a setting
// changed; a join of the running battle, a jump-in and a console line are asked for now and then.
constexpr MessageBudget Budgets[] = {
    {msg::VoiceData, 60.0f, 120.0f},          {msg::PushToTalk, 10.0f, 20.0f},
    {msg::VoiceConnect, 1.0f, 5.0f},          {msg::JoinBattle, 1.0f, 3.0f},
    {msg::ConsoleLine, 1.0f, 5.0f},           {2018, 2.0f, 5.0f},
    {3002, 2.0f, float(MaxNavigationPoints)},
};

}  // namespace

const MessageBudget* FindMessageBudget(uint16_t type)
{
    for (const MessageBudget& b : Budgets)
        if (b.Type == type)
            return &b;
    return nullptr;
}

void PlayerBudgets::Advance(float seconds)
{
    if (seconds > 0.0f)
        Clock += seconds;
}

bool PlayerBudgets::Take(uint32_t player, uint16_t type)
{
    const MessageBudget* budget = FindMessageBudget(type);
    if (!budget)
        return true;
    auto [it, made] = Buckets.try_emplace({player, type});
    Bucket& b = it->second;
    if (made)
        b.Left = budget->Burst;
    else
        b.Left = std::min(budget->Burst, b.Left + float(Clock - b.Stamp) * budget->PerSecond);
    b.Stamp = Clock;
    if (b.Left < 1.0f)
        return false;
    b.Left -= 1.0f;
    return true;
}

void PlayerBudgets::Forget(uint32_t player)
{
    for (auto it = Buckets.lower_bound({player, 0}); it != Buckets.end() && it->first.first == player;)
        it = Buckets.erase(it);
}

bool TenfoldCount(int count)
{
    if (count < 1)
        return false;
    while (count % 10 == 0)
        count /= 10;
    return count == 1;
}
