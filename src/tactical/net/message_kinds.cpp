#include "tactical/net/message_kinds.h"

#include <algorithm>
#include <array>

namespace {

using enum MessageWay;
using enum MessageReader;

// Sorted by type.
constexpr MessageKind Kinds[] = {
    {1, 0, Both, Session},  // a batch of messages (walked before any reader)
    // The session's notices, queued by the machine's own handlers.
    {100, 10, Local, Session},  // a player was admitted: slot, player
    {110, 6, Local, Session},  // a player left
    {120, 7, Local, Session},  // the own player's voice capability
    // The session, server to client.
    {1000, 4, ToClient, Session},  // the result of a request
    {1005, 6, ToClient, Session},  // welcome: the player's identifier
    {1006, 3, ToClient, Session},  // disconnected: the reason
    {1007, 54, ToClient, Session},  // a player joined or left
    {1008, 2, ToClient, Session},  // the game was cancelled
    {1010, 103, ToClient, Session},  // a console line for the player
    {1020, 2, ToClient, Session},  // the session block starts afresh
    {1021, 0, ToClient, Session},  // a run of the session block
    {1025, 54, ToClient, Session},  // a player race's name
    {1030, 0, ToClient, Session},  // a relayed voice frame
    // The battle, server to client.
    {1050, 2, ToClient, Replica},
    {1051, 36, ToClient, Replica},
    {1052, 115, ToClient, Replica},
    {1054, 44, ToClient, Battle},
    {1060, 64, ToClient, Replica},
    {1061, 65, ToClient, Replica},
    {1062, 41, ToClient, Replica},
    {1064, 13, ToClient, Replica},
    {1076, 55, ToClient, Replica},
    {1077, 8, ToClient, Replica},
    {1078, 5, ToClient, Replica},
    {1079, 4, ToClient, Replica},
    {1080, 75, ToClient, Replica},
    {1081, 4, ToClient, Battle},
    {1082, 56, ToClient, Replica},
    {1088, 9, ToClient, Replica},
    {1090, 7, ToClient, Replica},
    {1100, 5, ToClient, Replica},
    {1105, 4, ToClient, Replica},
    {1110, 5, ToClient, Replica},
    {1112, 28, ToClient, Motion},
    {1120, 29, ToClient, Motion},
    {1121, 28, ToClient, Motion},
    {1122, 4, ToClient, Motion},
    {1123, 13, ToClient, Motion},
    {1124, 21, ToClient, Motion},
    {1125, 22, ToClient, Motion},
    {1130, 8, ToClient, Replica},
    {1140, 8, ToClient, Replica},
    {1160, 8, ToClient, Replica},
    {1170, 8, ToClient, Replica},
    {1171, 8, ToClient, Replica},
    {1172, 4, ToClient, Replica},
    {1173, 4, ToClient, Replica},
    {1174, 4, ToClient, Replica},
    {1190, 8, ToClient, Replica},
    {1191, 4, ToClient, Replica},
    {1200, 24, ToClient, Motion},
    {1201, 17, ToClient, Motion},
    {1210, 16, ToClient, Motion},
    {1211, 191, ToClient, Motion},
    {1220, 21, ToClient, Motion},
    {1221, 16, ToClient, Battle},
    {1222, 30, ToClient, Battle},
    {1224, 5, ToClient, Replica},
    {1228, 5, ToClient, Replica},
    {1230, 7, ToClient, Replica},
    {1240, 6, ToClient, Replica},
    {1250, 6, ToClient, Replica},
    {1260, 6, ToClient, Replica},
    {1265, 5, ToClient, Replica},
    {1270, 29, ToClient, Battle},
    {1271, 10, ToClient, Battle},
    {1272, 7, ToClient, Battle},
    {1273, 6, ToClient, Battle},
    {1274, 6, ToClient, Battle},
    {1280, 4, ToClient, Battle},
    {1290, 7, ToClient, Replica},
    {1300, 4, ToClient, Replica},
    {1310, 4, ToClient, Replica},
    {1320, 4, ToClient, Replica},
    {1330, 4, ToClient, Replica},
    {1340, 4, ToClient, Replica},
    {1350, 7, ToClient, Replica},
    {1360, 4, ToClient, Replica},
    {1370, 4, ToClient, Replica},
    {1380, 8, ToClient, Battle},
    {1381, 8, ToClient, Battle},
    {1382, 8, ToClient, Battle},
    // The session, client to server.
    {2000, 60, ToServer, Session},  // the player's name, face, language and voice
    {2002, 11, ToServer, Session},  // mute or hear another player
    {2004, 7, ToServer, Session},  // push to talk
    {2005, 7, ToServer, Session},  // the player's voice capability
    {2006, 0, ToServer, Session},  // a voice frame
    {2010, 7, ToServer, Session},  // a team
    {2011, 12, ToServer, Session},  // add a ship
    {2012, 12, ToServer, Session},  // remove a ship
    {2015, 11, ToServer, Session},  // buy a device
    {2016, 8, ToServer, Session},  // sell a device
    {2018, 6, ToServer, Session},  // jump in
    {2020, 107, ToServer, Session},  // a console line
    {2030, 7, ToServer, Session},  // the console option
    {2050, 6, ToServer, Session},  // join the running battle
    {2060, 37, ToServer, Order},  // a HUD group of the player's race
    // Both ways.
    {3000, 0, Both, Session},  // a chat line
    {3002, 86, Both, Spawn},  // a spawned ship (a client's request has number 0)
    {3003, 4, ToServer, Order},
    {3008, 6, Both, Order},
    {3010, 6, Both, Order},
    {3020, 8, Both, Order},
    {3030, 8, Both, Order},
    {3040, 16, Both, Order},
    {3050, 4, Both, Order},
    {3055, 6, ToClient, Order},
    {3056, 6, Both, Order},
    {3060, 5, Both, Order},
    {3062, 5, Both, Order},
    {3070, 6, Both, Order},
    {3080, 5, Both, Order},
    {3090, 6, Both, Order},
    {3100, 7, Both, Order},
    {3110, 39, Both, Order},
    {3111, 6, Both, Order},
    {3120, 6, Both, Order},
};

constexpr bool Sorted()
{
    for (size_t i = 1; i < std::size(Kinds); ++i)
        if (Kinds[i - 1].Type >= Kinds[i].Type)
            return false;
    return true;
}
static_assert(Sorted(), "the message kinds are sorted by type, each type once");

}  // namespace

std::span<const MessageKind> MessageKinds() { return Kinds; }

const MessageKind* FindMessageKind(uint16_t type)
{
    const auto* it = std::lower_bound(std::begin(Kinds), std::end(Kinds), type,
                                      [](const MessageKind& k, uint16_t t) { return k.Type < t; });
    return it != std::end(Kinds) && it->Type == type ? it : nullptr;
}

size_t MessageKindSize(uint16_t type, MessageReader reader)
{
    const MessageKind* kind = FindMessageKind(type);
    return kind && kind->Reader == reader ? kind->Size : 0;
}

bool TravelsToServer(uint16_t type)
{
    const MessageKind* kind = FindMessageKind(type);
    return kind && (kind->Way == MessageWay::ToServer || kind->Way == MessageWay::Both);
}

bool TravelsToClient(uint16_t type)
{
    const MessageKind* kind = FindMessageKind(type);
    return kind && (kind->Way == MessageWay::ToClient || kind->Way == MessageWay::Both);
}
