#include "game/network/player_budgets.h"

#include <algorithm>

#include "game/network/net_message.h"

namespace {

// A talker sends a voice frame every 20 ms (50 a second); the budget lets a late bunch of two
// seconds through. Push-to-talk and the voice capability change when a key is pressed or a setting
// changed; a join of the running battle, a jump-in and a console line are asked for now and then.
// Chat is typed: a line or two a second, a few in a row. Ships and devices are bought and sold by a
// click each. Orders come from the battle screen's clicks and keys, one per ship (and per weapon)
// of the selection, so they have one generous budget together.
constexpr MessageBudget Budgets[] = {
    {msg::PlayerInfo, 1.0f, 3.0f},
    {msg::VoiceMute, 5.0f, 20.0f},
    {msg::PushToTalk, 10.0f, 20.0f},
    {msg::VoiceConnect, 1.0f, 5.0f},
    {msg::VoiceData, 60.0f, 120.0f},
    {msg::Team, 2.0f, 5.0f},
    {2011, 5.0f, 15.0f},  // a ship added or removed
    {2015, 5.0f, 15.0f},  // a device bought or sold
    {2018, 2.0f, 5.0f},
    {msg::ConsoleLine, 1.0f, 5.0f},
    {msg::Option, 1.0f, 5.0f},
    {msg::JoinBattle, 1.0f, 3.0f},
    {msg::Chat, 2.0f, 10.0f},
    {3002, 2.0f, float(MaxNavigationPoints)},
    {3003, 100.0f, 400.0f},  // every order
};

}  // namespace

uint16_t BudgetFamily(uint16_t type)
{
    if (type == 2060 || (type >= 3003 && type <= 3199))
        return 3003;
    if (type == 2012)
        return 2011;
    if (type == 2016)
        return 2015;
    return type;
}

const MessageBudget* FindMessageBudget(uint16_t type)
{
    const uint16_t family = BudgetFamily(type);
    for (const MessageBudget& b : Budgets)
        if (b.Type == family)
            return &b;
    return nullptr;
}

PlayerBudgets::Verdict PlayerBudgets::Take(uint32_t player, uint16_t type, double received)
{
    const MessageBudget* budget = FindMessageBudget(type);
    if (!budget)
        return Verdict::Taken;
    auto [it, made] = Buckets.try_emplace({player, budget->Type});
    Bucket& b = it->second;
    if (made)
        b.Left = budget->Burst;
    else if (received > b.Stamp)
        b.Left = std::min(budget->Burst, b.Left + float(received - b.Stamp) * budget->PerSecond);
    b.Stamp = std::max(b.Stamp, received);
    if (b.Left < 1.0f)
        return Refuse(player, received);
    b.Left -= 1.0f;
    return Verdict::Taken;
}

PlayerBudgets::Verdict PlayerBudgets::Refuse(uint32_t player, double received)
{
    auto [it, made] = Excesses.try_emplace(player);
    Excess& e = it->second;
    if (made || received - e.Last > ExcessGap) {
        e.Since = e.Struck = received;
    }
    e.Last = std::max(e.Last, received);
    if (received - e.Since >= ExcessGrace && received - e.Struck >= 1.0) {
        e.Struck = received;
        return Verdict::Strike;
    }
    return Verdict::Refused;
}

void PlayerBudgets::Forget(uint32_t player)
{
    for (auto it = Buckets.lower_bound({player, 0}); it != Buckets.end() && it->first.first == player;)
        it = Buckets.erase(it);
    Excesses.erase(player);
}

bool TenfoldCount(int count)
{
    if (count < 1)
        return false;
    while (count % 10 == 0)
        count /= 10;
    return count == 1;
}
