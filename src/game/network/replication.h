#pragma once
// The server's replication of the battle's ships and devices as a client applies it to its own copy
// of the battle: ship creation (1061), device states (1064, 1090, 1170, 1171, 1260, 1265) and the
// ship's state (1076, 1077, 1100, 1110, 1130, 1140, 1160, 1190, 1224, 1230, 1240, 1250). Each message is checked
// against its size, its objects and the ranges of its values; a refused one changes nothing.
#include <cstddef>
#include <cstdint>

class GNetBase;
class TScene;

enum class ReplicaOutcome { Applied, NotReplication, Refused };

// The session resolves player identifiers (the owner of a created ship) to its player records.
ReplicaOutcome ApplyReplication(TScene* scene, GNetBase& session, const uint8_t* message, size_t size);
