#pragma once
// The server's replication of the battle's ships and devices as a client applies it to its own copy
// of the battle: effect areas and obstacles (1051, 1052), ships waiting outside the battle and in it
// (1060, 1061), entering and leaving it (1078, 1079, 1080, 1100), devices (1064, 1088, 1090, 1105,
// 1170 to 1174, 1260, 1265), the ship's state (1076, 1077, 1110, 1130, 1140, 1160, 1190, 1224, 1230,
// 1240, 1250), what it reveals (1228), its model parts (1082), its docking steps (1191, 1290 to 1370),
// crafts out of their launchers for a joining client (1062) and its motion and movement orders (1112,
// 1120 to 1125, 1200, 1201, 1210, 1211, 1220).
// Each message is checked against its size, its objects and the ranges of its values; a refused one
// changes nothing.
#include <cstddef>
#include <cstdint>

class GNetBase;
class GPlayerRecord;
class TScene;

enum class ReplicaOutcome { Applied, NotReplication, Refused };

// The session resolves player identifiers (the owner of a created ship) to its player records.
ReplicaOutcome ApplyReplication(TScene* scene, GNetBase& session, const uint8_t* message, size_t size);

// A player who left the session takes his ships with him: every ship of the client's battle bound to
// his record (in the battle or waiting outside it) is released from it and leaves at the frame's end,
// so that no list shows it and no later player of his slot inherits it. The server's deletion of the
// same ships that follows finds them gone.
void ForgetDepartedPlayerShips(TScene* scene, const GPlayerRecord* player);
