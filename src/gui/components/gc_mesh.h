#pragma once
// GcMesh ("MESH"): a 3-D mesh turning inside the component's rectangle, shown through a mesh view.
// GcNpc ("NPC"): the animated face of an NPC on a bulging grid mesh, optionally opening with 0.3
// seconds of black-and-white static, with random idle frame runs.
//
// The old GUI lies below the 3-D engine and the face cache, so it reaches them through two hooks the
// game sets at start-up: GcMesh::MakeView makes a mesh view (GcMeshView) for a device, and
// GcNpc::FaceSource hands out the frames of an NPC's face. Without them a mesh component is not made
// and a portrait finds no face (it shows nothing).
#include <cstdint>
#include <memory>

#include "basic/math/value_ramp.h"
#include "gui/core/gc_component.h"

class DGridMesh;
class DSpace;
class DTexture;

// What a mesh component asks of its view; the view draws in back-buffer pixels, converting the
// rectangle from GUI units with the device's scale.
class GcMeshView {
public:
    virtual ~GcMeshView() = default;
    // Shows the mesh of that name (none for an empty name, after the old one went); false when it
    // cannot be shown.
    virtual bool SetMeshByName(const char* name, int32_t option) = 0;
    // Replaces the shown mesh's first texture (none gives it back its own).
    virtual void SetTexture(DTexture* texture) = 0;
    // Turns the mesh by TurnRate x dt and places its camera, light and projection; clip (GUI units)
    // narrows the projection to what is seen of the rectangle.
    virtual void Render(float dt, const GcViewport* clip) = 0;
    // Draws the mesh into its rectangle, clipped to clip (GUI units).
    virtual void Draw(const GcViewport* clip) = 0;

    float Rect[4] = {};  // x, y, width, height (GUI units)
    float TurnRate = 30.0f;  // degrees a second
    float EyeDir[3] = {0.0f, 0.5f, -1.0f};  // from the mesh to the eye
    float EyeDistance = 4.0f;
    bool DistanceBySize = true;  // the eye's distance is times the mesh's radius
};

struct MeshSettings {
    char MeshName[128] = {};
    float TurnRate = 30.0f;
    float LightDir[3] = {0.0f, 0.5f, -1.0f};
    float LightScale = 4.0f;
    bool LightBySize = true;
};

class GcMesh : public GcComponent {
public:
    // Makes a mesh view for the device; none when the device cannot show one.
    static inline GcMeshView* (*MakeView)(DSpace* device) = nullptr;

    explicit GcMesh(GcDesktop* desktop) : GcComponent(desktop) { }
    ~GcMesh() override;
    // A "MESH" block is its header alone (no keywords, no "END"); none when no view can be made.
    static GcComponent* Read(GcDesktop* desktop, const char* name, InFile* file);
    static GcMesh* Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                          const MeshSettings& settings);

    bool Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                const ColorF& addColor) override;
    bool Draw(const GcViewport* viewport) override;
    bool OnInput(int32_t, int32_t, uint32_t, int32_t) override { return false; }
    void FreeResources() override { SetMesh("", 3); }
    GcComponent* Clone() const override;

    // Shows the mesh of that name (nothing when it is shown already, compared without regard to case).
    void SetMesh(const char* name, int32_t flags);
    // Replaces the mesh's own texture (not owned; none gives it back).
    void SetTexture(DTexture* texture);

    MeshSettings Settings;
    std::unique_ptr<GcMeshView> View;
    DTexture* Texture = nullptr;

private:
    bool Setup(const char* name, const MeshSettings& settings);
};

// The frames of an NPC's face: frames[i] is frame i (none where it is missing).
struct GcNpcFace {
    DTexture* const* Frames = nullptr;
    int32_t FrameCount = 0;
};

struct NpcSettings {
    bool Shape = false;
    int32_t Efx = 0;  // 1: the static opening
};

class GcNpc : public GcComponent {
public:
    static constexpr float StaticTime = 0.3f;
    static constexpr int32_t NoiseSize = 128;
    // The grid mesh every portrait shows its face through.
    static constexpr int32_t GridRows = 30, GridColumns = 3;
    // A portrait weighs what it keeps and fills: a component's worth for every 512 bytes.
    static constexpr int64_t BytesPerUnit = 512;
    static constexpr float FramesPerSecond = 12.0f;

    // The face of an NPC, or false when it has none (the game's face cache).
    static inline bool (*FaceSource)(int32_t npc, GcNpcFace& face) = nullptr;

    explicit GcNpc(GcDesktop* desktop);
    ~GcNpc() override;
    static GcComponent* Read(GcDesktop* desktop, const char* name, InFile* file);
    static GcNpc* Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                         const NpcSettings& settings);

    // Starts the static opening again.
    void PlayShowAnim() override { StaticTimer = 0.0f; }
    bool Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                const ColorF& addColor) override;
    bool Draw(const GcViewport* viewport) override;
    bool OnInput(int32_t x, int32_t y, uint32_t message, int32_t param) override;
    GcComponent* Clone() const override;
    int64_t Weight() const override;
    // What the static noise of a portrait of these settings adds to its weight in a read budget.
    static int64_t NoiseWeight(const NpcSettings& settings);
    // What every portrait's grid mesh adds to its weight.
    static int64_t MeshWeight();

    // Shows the component and runs the NPC's face frames from..to (cut to its frame count) at 12 a
    // second; state 1 runs upwards; a single frame (from equal to) stops there, else end is the ramp's
    // end behaviour.
    void ShowFace(int32_t npcIndex, int32_t from, int32_t to, int32_t layer, int32_t state, int32_t end);
    // The texture the portrait shows this frame (the noise during the static opening).
    DTexture* ShownTexture() const;
    bool StaticRunning() const { return Settings.Efx == 1 && StaticTimer <= StaticTime; }

    NpcSettings Settings;
    int32_t NpcIndex = 0;
    bool HasFace = false;
    GcNpcFace Face;
    float FaceFrame = 0.0f;  // the face frame shown
    std::unique_ptr<DGridMesh> Portrait;
    int32_t IdleMode = 0;  // 0 none, 1 or 2: random frame runs
    int32_t Layer = 0;
    bool Paused = false;
    ValueRamp FaceRamp;
    DTexture* NoiseTex = nullptr;  // owned, with Efx 1
    float StaticTimer = 0.0f;
    int32_t NoiseFills = 0;  // how often the noise was drawn anew

private:
    bool Setup(const char* name, const NpcSettings& settings);
    void FillNoise();
};
