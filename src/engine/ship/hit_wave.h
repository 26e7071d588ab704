#pragma once
// SHitWave: a wave of light that runs over a model's hull from the point where a heavy hit struck
// (scene node kind 93, a child of the model). Its front is a sphere round the centre that grows with
// the wave's age; the hull glows in a band where the sphere cuts it, brightest at the front, with a
// tail that fades behind it by the decay value every sixth of a band width. The band's colour runs from the first
// light colour in the tail to the second at the front; its brightness follows the strength, which the
// owner lowers until it removes the wave.
//
// The wave draws the parts of the model again, additively, with a one-dimensional band texture whose
// coordinate at each vertex is the vertex's distance from the centre measured against the front, so
// the band stays sharp across large triangles.
#include <cstdint>
#include <vector>

#include "basic/math/color.h"
#include "basic/math/vector.h"
#include "engine/scene/scene_object.h"

class DTexture;
class SMeshObject;

namespace NodeKind {
inline constexpr int32_t HitWave = 93;
}  // namespace NodeKind

class SHitWave : public SObject {
public:
    // The front runs this many model radii a second.
    static constexpr float FrontSpeed = 0.6f;
    // The tail falls by the decay value this many times per band width...
    static constexpr float TailSteps = 6.0f;
    // ... and the band texture covers it for this many band widths behind the front, and one ahead.
    static constexpr float TailWidths = 15.0f;
    static constexpr int32_t BandTexels = 512;
    // The strength at which the band shows at full brightness: the heaviest hits on the largest hulls.
    // Waves of several hits add up, so the usual ones stay well below it.
    static constexpr float FullStrength = 2200.0f;

    // Leaves the owner's list and releases the band texture.
    ~SHitWave() override;

    // A child of the model with the two light colours, the decay of the tail per band width (0..1) and
    // the strength. False without a scene or model, or when the band texture cannot be made.
    bool Init(SMeshObject* model, const ColorF& colorA, const ColorF& colorB, float decay, float strength);

    // The band's brightness (0..1) at a signed distance x from the front, in band widths: 1 - x ahead
    // of the front up to one width, decay^(-x TailSteps) behind it.
    float Profile(float x) const;
    // The model's radius in world units (its box radius under the model's scale).
    float WorldRadius() const;
    // The front's distance from the centre in world units: FrontSpeed model radii a second.
    float FrontRadius() const;

    // The age grows by dt.
    void Update(float dt) override;
    // Visible while the model is shown in full (not as a point) and the wave has some strength.
    void PreRender() override;
    void Render() override;

    SMeshObject* Model = nullptr;
    SHitWave* NextWave = nullptr;  // link in the owner's list of waves
    // The owner's list; a wave that is deleted leaves it, whoever deletes it.
    SObjList<SHitWave, &SHitWave::NextWave>* List = nullptr;
    ColorF Colors[2]{};
    float Decay = 0.0f;
    float Strength = 0.0f;
    // The band's width in model radii.
    float Width = 0.1f;
    float Age = 0.0f;
    // Where the hit struck and the direction it came from, in the model's frame (kept by the owner)...
    Vec3 LocalCentre{};
    Vec3 LocalDirection{};
    // ... and in world space, where the wave is drawn.
    Vec3 Centre{};
    Vec3 Direction{};
    DTexture* Band = nullptr;

private:
    // Position and the band coordinate (u; v is always 0.5).
    struct WaveVertex {
        Vec3 Position;
        float U, V;
    };
    bool MakeBand();
    std::vector<WaveVertex> Scratch;
};
