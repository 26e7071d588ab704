#pragma once
// The cosmic background: the sky centred on the eye, of nebula mist clouds, point stars and flare
// stars. The system view, the galaxy and zoom scenes and the intro draw their far surroundings with
// it. ACosmicBackground holds what every use shares; ASystemBackground is the spinning sky of the star
// system view (and the intro).
#include <cstdint>
#include <memory>
#include <vector>

#include "astron/sky/mist.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

class ByteReader;
class DFlareItem;
class DDynVertexBuffer;

namespace NodeKind {
inline constexpr int32_t GalaxyModel = 31;
inline constexpr int32_t GalaxyBand = 32;
inline constexpr int32_t StarCloud = 33;
inline constexpr int32_t SystemBackground = 34;
}  // namespace NodeKind

// Display option bits of the sky (Settings.Display_Flags).
inline constexpr uint32_t DisplayStars = 0x20;
inline constexpr uint32_t DisplayMist = 0x40;

// The radius of the sky sphere around the eye.
inline constexpr float SkyRadius = 1000.0f;

class ACosmicBackground : public SObject {
public:
    // Releases the mist, the star buffer and the flare items back to the scene's flare set.
    ~ACosmicBackground() override;

    // Binds the node, makes an empty mist (which needs its texture) when asked and takes flareCount items of the scene's flare
    // set (drawn without an occlusion test). False when the node, the mist or an item cannot be made.
    bool Init(SScene* scene, bool withMist, int32_t flareCount, int32_t kind);
    // The sky from colours (four temperatures, then their four brightnesses): the generated mist sky
    // (with star-field patches for a positive starCount) keeping the mist's own nebula patches, and,
    // for a negative starCount, -starCount point stars.
    bool BuildSky(const float colours[8], int32_t starCount);
    // Reads the node's mist from a mist stream (false without a mist or on a bad stream).
    bool ReadMist(ByteReader& in);
    // The sky's transform for an eye: the sky sphere (stretched toward LightDirection by StretchLevel)
    // moved to the eye.
    Matrix SkyTransform(const Vec3& eye) const;

    bool HideMist = false;
    bool HideStars = false;
    std::unique_ptr<AMist> Mist;
    int32_t StarCount = 0;
    std::vector<ScenePointVertex> StarVertices;
    std::vector<DFlareItem*> FlareItems;
    float Colors[8] = {};
    float StretchLevel = 0.0f;
    Vec3 LightDirection{0.0f, 0.0f, 1.0f};
    float SpinSpeed = 0.0f;
    Matrix SkyMatrix = MatrixIdentity();
    Matrix StarMatrix = MatrixIdentity();

protected:
    // The point stars, additively, when there are any and the stars are to be shown.
    void DrawStars();

private:
    DDynVertexBuffer* StarBuffer = nullptr;
};

class ASystemBackground : public ACosmicBackground {
public:
    // Init with a mist (kind 34), drawn into the environment map too, and BuildSky.
    bool InitSystemBackground(SScene* scene, const float colours[8], int32_t starCount);
    // Turns the sky and the stars by SpinSpeed.
    void Update(float dt) override;
    // Draws the mist and the point stars through the sky transform around the camera.
    void Render() override;
};

// count point stars on the unit sphere, denser toward the galactic plane (y = 0), coloured by
// temperature through the Planck colour table.
std::vector<ScenePointVertex> MakePointStars(int32_t count);
