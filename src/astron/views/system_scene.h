#pragma once
// ASystemScene: the 3-D view of one star system: its stars, planets, moons and other locations as
// nodes, the system's sky, planet atmospheres, orbit rings, star lights and a screen-wide fog. It is
// the interactive system view of the strategy map and the briefings (focus a body, fly to it, zoom,
// pick with the mouse) and the lit backdrop of a battle: the tactical scene drives one itself, takes
// its star lights and sets a local fog on it. The gate-network hub is shown by the same class as a
// large wormhole with its own star field and one star light.
//
// Close-up: when the camera comes within 0.01 AU of the focused body, the view switches to a frame
// around that body (ScaleFrame) scaled 2000-fold, so that a planet fills the screen with depth
// precision to spare; it switches back as the camera leaves.
#include <cstdint>

#include "astron/bodies/glow_disc.h"
#include "basic/math/color.h"
#include "basic/math/matrix.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene.h"
#include "engine/scene/smooth_mover.h"

class AObjectNode;
class ABody;
class AStarNode;
class ASystemBackground;
class DSpace;
class DTexture;
class DSVertexBuffer;
class DSIndexBuffer;
class EngineFx;
class SObject;
class Sprite;
class UEntity;

// Display option bit of the planets' atmospheres (Settings.Display_Flags).
inline constexpr uint32_t DisplayAtmospheres = 0x4000;

// The field of view the view uses when the engine settings give none (rad, horizontal at 4:3).
inline constexpr float DefaultFieldOfView = 1.0471976f;

// Counted while a star-system, galaxy or travel scene builds; shown by the game's loading picture.
extern int32_t ScenesLoading;
// Set by the game: draws the loading picture at once (none in tools and tests).
extern void (*ShowLoadingHook)();

class ASystemScene : public SScene {
public:
    static constexpr int32_t CircleCount = 150;
    static constexpr float CloseUpScale = 2000.0f;

    ASystemScene() = default;
    // Deletes the nodes, the stars, the fog sprite, the ring and glow buffers and the specular texture.
    ~ASystemScene() override;

    // Binds the view to a star system (kind 100) or the gate-network hub (kind 106); see
    // system_scene.cpp. The device is the owner's unless one is given. False when the object is neither
    // or the system's background file does not read.
    bool Init(EngineFx* owner, UEntity* object, DSpace* device = nullptr);

    // ---- nodes ----------------------------------------------------------------------------------------
    // Gives the object (a celestial body or another location) and its location children nodes.
    bool AddObject(UEntity* object, bool checkReady);
    bool AddChildren(UEntity* object, bool checkReady);
    AObjectNode* FindByObject(const UEntity* object) const;
    AObjectNode* FindByName(const char* name) const;
    void DeleteNode(AObjectNode* node);
    void RemoveObject(UEntity* object);
    // PickedNode := the node whose screen rectangle strictly holds the pixel, the smallest one.
    void PickAt(float x, float y);
    // Places every node on the screen again with the view's camera as it is now, so that what is
    // drawn over the view (the strategy map's icons) follows this frame's camera.
    void RefreshNodes();
    void Select(UEntity* object);

    // ---- camera -----------------------------------------------------------------------------------------
    void FocusOn(AObjectNode* node, float time, bool closeUp, bool wide, bool alongSystem);
    bool FocusStar(float time);
    void FocusWhole();
    bool FocusObject(UEntity* object);
    bool FlyToObject(UEntity* object);
    void ZoomToSelected();
    void FocusPointFrom(AObjectNode* node, float time, float distance, const Vec3& angles, bool changed);
    void ResetView(float time);
    bool IsCloseUp() const;
    float SystemRadius() const;

    // ---- detail -----------------------------------------------------------------------------------------
    void DrawOrbits();
    void SetAllDetail();
    void DropFarDetail(AObjectNode* node);
    void ShowNearSurfaces(UEntity* object);

    // ---- star lights ------------------------------------------------------------------------------------
    void ApplyStarLights(float ambient, float diffuse, float specular);
    void DisableStarLights();
    void HideStarFlares();
    // Places every star's light for the viewing position and sums their brightness and colours.
    void UpdateStarLights(const Vec3& position, float minEclipseRadius);

    // ---- frame ------------------------------------------------------------------------------------------
    void Update(float dt) override;
    void Render() override;

    // The node's place before the close-up scaling: the owner's absolute position, or, around a
    // close-up frame, its position relative to the frame (AU).
    Vec3 NodePoint(const AObjectNode* node) const;
    // The node's position in the view's space (scaled around the close-up frame).
    Vec3 NodePosition(const AObjectNode* node) const;

    UEntity* System = nullptr;
    UEntity* Hub = nullptr;
    ColorF AmbientColor{1, 1, 1, 1};
    ColorF LocalFogColor{};
    float LocalFogDensity = 0.0f;
    float LocalFogHiding = 0.0f;
    DTexture* SpecularTexture = nullptr;
    GlowDisc Glow;
    DSVertexBuffer* GlowVertices = nullptr;
    DSIndexBuffer* GlowIndices = nullptr;
    DSVertexBuffer* CircleVertices = nullptr;
    ASystemBackground* Background = nullptr;
    // Every node of the view, in creation order (the nodes add and remove themselves).
    AObjectNode* FirstNode = nullptr;
    AObjectNode* LastNode = nullptr;
    ABody* Bodies = nullptr;
    AStarNode* Stars = nullptr;
    AObjectNode* DustNodes = nullptr;
    ABody* SelectedBody = nullptr;
    AObjectNode* PickedNode = nullptr;
    AObjectNode* SelectedNode = nullptr;
    AObjectNode* Focused = nullptr;
    AObjectNode* PreviousFocused = nullptr;
    AObjectNode* PendingFocus = nullptr;
    AObjectNode* CloseUpNode = nullptr;
    SObject* HubWormhole = nullptr;
    AStarNode* HubStar = nullptr;
    float StarBrightness = 0.0f;
    ColorF StarColorSum{0, 0, 0, 1};
    ColorF StarColor{0, 0, 0, 1};
    Sprite* FogSprite = nullptr;
    float FogDensity = 0.0f;
    float FogHiding = 0.0f;
    bool ExternalRender = false;
    bool CloseUpFocus = false;
    bool SkipEffects = false;
    bool NoEngineFx = false;
    bool NoFlares = false;
    float ZoomScale = 1.0f;
    AObjectNode* ScaleFrame = nullptr;
    Matrix ScaleMatrix = MatrixIdentity();
    bool ExternalView = false;
    SCamera Camera;
    bool BlinkState = false;
    // The mouse wheel and the zoom drag over the view go the other way, ten times as far.
    bool ReverseZoom = false;
    float FieldOfView = 0.0f;
    Matrix BaseProjection = MatrixIdentity();
    SmoothMover ProjectionScale;
    float BlinkTimer = 0.0f;
    // The orbit ring's vertices (kept for the device buffer and for the tests).
    struct CircleVertex {
        Vec3 Position;
        uint32_t Colour;
    };
    CircleVertex Circle[CircleCount] = {};

    // The orbit ring on the unit circle of the x-z plane, fading along it.
    static void BuildCircle(CircleVertex (&out)[CircleCount]);

private:
    bool BuildGlow();
    bool BuildCircleBuffer();
    void UpdateCloseUp();
    void UpdateFog();
    // The radius the camera keeps from the focused node.
    float MinDistanceFor(const AObjectNode* node) const;
    // The target distance of the camera's orbit mover.
    float TargetDistance() const;
    // Focus bookkeeping shared by the focus operations.
    void NotePreviousFocus(AObjectNode* node);
};
