#pragma once
// TLRFleet: a ship arriving from long range, or the trail of a departure. While it flies, the arriving
// ship is out of the battle and a glowing trail (effect 30) flies in along the race's long-range
// direction; at the end the ship drops in with a flash (effect 31) far out along that direction and
// decelerates to its place on its long-range drive. A departure trail flies out and vanishes. The
// fleet is a node of the scene graph and deletes itself when its flight ends.
#include <cstdint>

#include "basic/math/vector.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/smooth_mover.h"

class TScene;
class TShip;
class SEfx;
class InFile;
class OutFile;

// The scene graph kind of the long-range fleets.
inline constexpr int32_t LongRangeFleetKind = 107;
// The bytes of the saved flight (the mover as it is in memory).
inline constexpr int32_t LongRangeMoverBytes = 316;

class TLRFleet : public SObject {
public:
    // Leaves the scene's fleet list and lets the trail go.
    ~TLRFleet() override;

    // Starts the flight: with a ship an arrival (the ship leaves the battle until the end), without
    // one a departure trail. Always true.
    bool Init(TScene* scene, const Vec3& direction, const Vec3& direction1, TShip* ship);
    // A saved fleet: joins the scene with its trail; the TLRFLEET block fills the rest.
    bool Restore(TScene* scene);
    void Update(float dt) override;

    // The TLRFLEET block; the reader is entered after its keyword and stops at "END". A ship reference
    // that names nothing or no ship, a bad mover and unknown keywords are input errors.
    void Write(OutFile& out, const char* indent) const;
    void Read(InFile& in);

    // The scene's battle place's entry point along a direction.
    static Vec3 EntryPoint(const TScene* scene, const Vec3& direction);

    TScene* Owner = nullptr;
    Vec3 Direction{};
    TShip* InShip = nullptr;
    SEfx* Trail = nullptr;
    SmoothMover MvPos;
    uint8_t SoundPlayed = 0;

private:
    void MakeTrail();
    // The end of the flight: the ship comes back into the battle.
    void Arrive();
};
