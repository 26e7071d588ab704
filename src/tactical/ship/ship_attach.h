#pragma once
// The attachment tables of a tactical ship, read from its model's dummies at set-up: where a
// station's modules sit on the station's main ship (module blocks), where each device is mounted and
// in which direction it works (model slots), where other ships dock at or breach the ship (guides),
// and where a station carries the scene's jump gate (stargate anchor).
#include <cstdint>
#include <string>
#include <vector>

#include "basic/math/matrix.h"
#include "basic/math/vector.h"

class DMesh;
class TShip;

inline constexpr int MaxModuleBlocks = 10;
inline constexpr int ModelSlotCount = 25;  // model slot numbers 1..24; 0 is never filled
inline constexpr int MaxSlotMatrices = 8;
inline constexpr int MaxSlotPoints = 20;
inline constexpr int MaxShipGuides = 30;
inline constexpr int GuideNameSize = 12;

// Kind 2: a point on the ship's bounding sphere where a drain craft fastens itself to a hull shield.
enum GuideType : int32_t { GuideDock = 0, GuideBreach = 1, GuideShield = 2 };

// A place on a station's main ship that holds one module of the station.
struct ModuleBlock {
    int32_t Number = 0;  // the dummy's parameter
    Matrix Frame{};  // the mount frame of its triple
    bool Occupied = false;
};

// A mount point: a position and a unit direction, in model space.
struct MountPoint {
    Vec3 Position{};
    Vec3 Direction{};
};

// The mounts of one model slot.
struct ModelSlot {
    int32_t Type = 0;  // the slot dummy's type word
    int32_t MatrixCount = 0;
    int32_t PointCount = 0;
    Matrix Matrices[MaxSlotMatrices]{};
    MountPoint Points[MaxSlotPoints]{};
    float ArcCos = 0.0f;  // the cosine of half the slot's arc
};

// A dock or breach guide of a ship.
struct ShipGuide {
    int32_t Type = GuideDock;
    Vec3 Inner{};
    Vec3 Outer{};
    Vec3 OutRot0{};  // heading and pitch of the direction from Inner to Outer, and 0
    char Name[GuideNameSize] = {};  // "dock<n>" for the first dock guide of a dock number
    ShipGuide* Link = nullptr;  // the first guide of the same dock name
    int32_t Open = 0;
    TShip* Ship = nullptr;  // the ship at the guide
    int32_t Breached = 0;
};

// A model dummy as the set-up reads it: the kind word (the leading letters of its stored name), the
// parameter text (the rest), the type word (the fifth word of its header) and its points.
struct ShipDummy {
    std::string Kind;
    std::string Param;
    int32_t TypeWord = 0;
    std::vector<Vec3> Points;
};

// The dummies of a mesh in frame order and, within a frame, in dummy order (the points of each frame's
// object; an object shown by several frames is read once).
std::vector<ShipDummy> CollectShipDummies(const DMesh* mesh);

// The mount frame of a point triple: the inverse of the look-at matrix with eye p0, target p2 and up
// (p2 - p0) x (p1 - p0); the identity when that look-at matrix is exactly the identity.
Matrix MountFrame(const Vec3& p0, const Vec3& p1, const Vec3& p2);

// The decimal number at the start of a dummy's parameter text; false when it holds none.
bool DummyNumber(const std::string& param, int32_t& number);
