#pragma once
// APlanet: the visible surface of a planet or moon of the star-system view. It draws a sphere with
// up to three textures named after the body's "Mesh" value (the day map of that name, a night map with
// "__night" and a normal map with "__bump" appended), or, when a mesh of that name exists, that mesh.
// It is lit by the system's stars with their eclipses, gets one specular spot per star, and may carry
// a ring, an auxiliary model and an atmosphere glow; during a battle on its surface it throws flashes
// into the tactical scene. Geometry exists only while its detail is on, textures only while it is
// visible and larger than a point.
//
// APlanetRing: the body's ring, a flat textured annulus in the body's equator plane.
#include <cstdint>
#include <string>

#include "basic/device/dlight.h"
#include "basic/math/color.h"
#include "engine/scene/mesh_object.h"

class ASystemScene;
class ABody;
class APlanetRing;
class DMesh;
class DTexture;
class SScene;
class DFlareSet;
class UEntity;

namespace NodeKind {
inline constexpr int32_t Planet = 63;
inline constexpr int32_t PlanetRing = 64;
inline constexpr int32_t PlanetAux = 10;
}  // namespace NodeKind

// The longest surface texture or model name a planet keeps.
inline constexpr size_t PlanetTextureNameMax = 51;

// The tactical scene that surface-battle flashes go into, and the battle's own flare set that draws
// them from the star-system view's eye (both set by the battle while it runs; none outside battles;
// without the set the flashes take the scene's).
extern SScene* SurfaceBattleScene;
extern DFlareSet* SurfaceBattleFlares;

class APlanet : public SMeshObject {
public:
    // Segments of the procedural sphere around the equator and from pole to pole.
    static constexpr uint32_t SphereSegments = 48;
    static constexpr uint32_t SphereRows = 24;

    // Switches the detail off (dropping geometry and textures) and deletes the ring.
    ~APlanet() override;

    // The surface of the body node: a child of kind 63 that starts with its detail on. Always true.
    bool Init(ABody* body);
    // Builds (on) or drops (off) the sphere, the spot sphere and the auxiliary model.
    void SetDetail(bool on);
    // Shows another surface: the name, or the body's current "Mesh" value for none or "".
    void SetTexture(const char* name);
    // Loads (on) or releases (off) the day, bump and night textures.
    void LoadTextures(bool on);
    // The texture matrix of one star's specular spot.
    void SpotMatrix(Matrix& out, const Vec3& starPosition);
    // The atmosphere glow disc around the silhouette (the view has set the glow's buffers and states).
    void DrawGlow();

    void Update(float dt) override;
    void PreRender() override;
    void Render() override;

    // Which passes Render takes (for the tests): the single shader pass with a normal map, else the
    // fixed-function surface passes, with spots when the surface is specular.
    enum class Path { Model, Shader, Surface, SpotsAndSurface };
    Path RenderPath() const;

    ASystemScene* OwnerScene = nullptr;
    UEntity* BodyObject = nullptr;
    ABody* BodyNode = nullptr;
    std::string TextureName;
    APlanetRing* Ring = nullptr;
    SMeshObject* AuxMesh = nullptr;
    float Radius = 0.0f;
    bool SurfBattle = false;
    bool ModelMesh = false;
    DMesh* SpotSphere = nullptr;
    std::string BumpName;
    std::string NightName;
    DTexture* DayTexture = nullptr;
    DTexture* BumpTexture = nullptr;
    DTexture* NightTexture = nullptr;
    float SurfBattleTimer = 0.0f;

private:
    void DrawSphere(DMesh* mesh);
    void SurfaceBattleFlash();
};

class APlanetRing : public SMeshObject {
public:
    static constexpr uint32_t Segments = 50;

    // Releases the texture and leaves the planet.
    ~APlanetRing() override;

    // The ring of the planet's body: a child of the body node of kind 64, translucent. Always true
    // unless the ring mesh cannot be made.
    bool Init(APlanet* planet);
    void SetDetail(bool on);
    // The material's diffuse: the body's "RingColor", its alpha at most 0.99.
    void UpdateColor();

    void Update(float dt) override;
    void PreRender() override;
    void Render() override;

    ASystemScene* OwnerScene = nullptr;
    UEntity* BodyObject = nullptr;
    ABody* BodyNode = nullptr;
    APlanet* Planet = nullptr;
    float InnerRadius = 0.0f;
    float OuterRadius = 0.0f;
    DTexture* RingTexture = nullptr;
    gfx::Material RingMaterial{};
};
