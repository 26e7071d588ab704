#pragma once
// SObjectSet: an energy structure (scene node kind 80) shaped like a regular solid (octahedron,
// dodecahedron or icosahedron), drawn with generated effect instances: beams along the solid's edges,
// glows at its corners, beams from the centre through its faces, a central glow and, for the larger
// solids, a light-casting core. It spins slowly, brightens when asked, picks new corner and face items
// every few seconds, and can fly apart, come together or take over the shape of other sets.
#include <cstdint>
#include <vector>

#include "basic/math/color.h"
#include "basic/math/matrix.h"
#include "basic/math/vector.h"
#include "engine/scene/scene_volume.h"

struct EfxDef;
class SEfx;
class SObjectSet;

namespace NodeKind {
inline constexpr int32_t ObjectSet = 80;
}  // namespace NodeKind

// A regular solid: unit vertices and faces of FaceSize vertex numbers each.
struct SolidTemplate {
    int32_t VertexCount;
    int32_t FaceCount;
    int32_t FaceSize;
    Vec3 Vertices[20];
    int32_t Faces[20][5];

    int32_t EdgeCount() const { return FaceCount * FaceSize / 2; }
};
// 0 octahedron, 1 dodecahedron, 2 icosahedron.
inline constexpr int32_t SolidTemplateCount = 3;
extern const SolidTemplate SolidTemplates[SolidTemplateCount];

namespace SetItemKind {
inline constexpr int32_t None = 0;  // not chosen yet
inline constexpr int32_t EdgeBeam = 1;
inline constexpr int32_t CornerGlow = 2;
inline constexpr int32_t FaceBeam = 3;
inline constexpr int32_t CentreGlow = 4;
inline constexpr int32_t Core = 5;
}  // namespace SetItemKind

struct SetItem {
    SObjectSet* Set = nullptr;
    int32_t Kind = SetItemKind::None;
    Vec3 Start{}, End{};  // in the Shape frame
    Vec3 FromStart{}, FromEnd{};  // where the item flies from or to during a fade
    ColorF ColorA{}, ColorB{};
    SEfx* Effect = nullptr;  // held with a reference
};

class SObjectSet : public SVolume {
public:
    // Items beyond the edges: Density x 40, at most this many.
    static constexpr int32_t MaxExtraItems = 400;

    // Deletes every item's effect.
    ~SObjectSet() override;

    // False for a template outside 0..2, or when the node cannot be made.
    bool Init(SScene* scene, float width, float height, int32_t templateIndex, float density, bool swapColours,
              SObject* parent);
    // Raises the intensity to x (at most 1); never lowers it.
    void SetIntensity(float x);
    // The set shows that a craft left or entered through it: its re-pick time runs out, so that its
    // next update brightens it (at least 0.7) and picks new corner and face items.
    void MarkUsed() { RepickTimer = 0.0f; }
    // The items start at the shapes of random sets of the list and move to their own.
    void Randomize(SObjectSet* const* sets, int32_t count);
    // A fade over duration in which the items fly out to scattered places (or, with assemble, come in
    // from them); around the point when one is given.
    void Place(float duration, bool assemble, const Vec3* point);

    void Update(float dt) override;

    // How strongly the set shows at a camera distance, before Visibility: sets seen from closer than
    // six times their width (at most 3000) fade with the 4th power of the distance ratio.
    static float DistanceFactor(float distance, float width);

    float Width = 0.0f, Height = 0.0f;
    float Density = 0.0f;
    float SpinBase = 0.0f;
    float SpinFactor = 0.0f;  // set by owner
    float Visibility = 0.0f;  // set by owner, 0..1
    bool SwapColours = false;
    float PulseDepth = 0.0f;
    const SolidTemplate* Template = nullptr;
    int32_t EdgeCount = 0;
    int32_t ItemCount = 0;
    std::vector<SetItem> Items;
    float SpinSpeed = 0.0f, SpinAngle = 0.0f;
    Matrix Shape{};
    Matrix Current{};
    bool Fading = false;
    bool Assemble = false;
    float Fade = 0.0f;
    float VisibleFactor = 0.0f;
    float Intensity = 0.0f;
    float FadeDuration = 0.0f, FadeTime = 0.0f;
    float RepickTimer = 0.0f;

private:
    bool Fill();
    void Repick();
    Vec3 ShapeVertex(int32_t i) const;
    void Spawn(SetItem& item, const EfxDef& def);
    void MakeEdge(SetItem& item, int32_t i, int32_t j);
    void MakeCorner(SetItem& item, int32_t i);
    void MakeFace(SetItem& item, int32_t f);
    void MakeCentre(SetItem& item);
    void MakeCore(SetItem& item, int32_t i);
    void UpdateItem(SetItem& item);
    // The blue or orange colour pair of an item.
    void PickPair(SetItem& item, bool orange);
};
