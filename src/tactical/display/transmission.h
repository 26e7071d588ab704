#pragma once
// TTransmission: the flickering link shown while one ship transmits to another: a strand beam from
// ship A to ship B whose sparks flicker on and off with radio clicks for a given time. Each ship takes
// part in at most one transmission; a new one of either ship replaces the old, and a ship that leaves
// the scene takes its transmission with it.
#include <cstdint>

#include "engine/flare/strand_beam.h"

class TScene;
class TShip;

namespace NodeKind {
inline constexpr int32_t Transmission = 108;
}  // namespace NodeKind

class TTransmission : public SStrandBeam {
public:
    // Sound 139, both ships forget the transmission, the beam goes.
    ~TTransmission() override;

    // Starts the link in ship A's scene for `duration` seconds. A ship's earlier transmission is deleted
    // first. False, with a log line, when either ship is missing (the node is then unused: delete it).
    bool Connect(TShip* a, TShip* b, float duration);
    // The time runs out (the transmission deletes itself), the stream toggles with its clicks, and the
    // beam follows the ships.
    void Update(float dt) override;

    // Sounds of the link: started, stream off, stream on, ended.
    static constexpr int32_t StartSound = 136;
    static constexpr int32_t OffSound = 137;
    static constexpr int32_t OnSound = 138;
    static constexpr int32_t EndSound = 139;

    TScene* Scene = nullptr;  // hides the node's scene pointer with the tactical scene
    TShip* ShipA = nullptr;
    TShip* ShipB = nullptr;
    float Remaining = 0.0f;
    float FlickerTimer = 0.0f;

private:
    void PlaySound(int32_t sound) const;
};

// Registers the script function "transmission" (ship A, ship B, duration) once (start-up only). It
// links the two ships and answers 1; an argument that names no ship in the battle is a logged no-op.
void RegisterTransmissionFunction();
