#pragma once
// SBoosterModel: a blinking-light model with engine boosters. Every mesh stage marked as a booster
// surface and every pair of positions of a "boosters" point becomes one SBoosters node (kind 73) under
// the model. A booster lights up while the ship accelerates along the way its exhaust leaves: a stage
// booster tints its surface with a flickering engine colour, a point booster spawns a flame effect.
// The model also keeps an engine effect (sound and glow) whose strength, the throttle, follows the
// strongest booster and decays slowly when the boosters go dark.
//
// The owner of the model (the tactical ship, a movie actor) sets the members marked "set by owner".
#include <cstdint>

#include "basic/math/color.h"
#include "basic/math/matrix.h"
#include "basic/math/vector.h"
#include "engine/ship/blink_model.h"

struct EfxDef;
class SEfx;
class SBoosterModel;

class SBoosters : public SObject {
public:
    // Releases the flame and leaves the model's list.
    ~SBoosters() override;
    // A child of the model (kind 73); the caller fills in what kind of booster it is.
    bool Init(SBoosterModel* model);

    // Strength from the model's motion; the flame of a point booster, the colour of a stage booster.
    void Update(float dt) override;

    SBoosterModel* Model = nullptr;
    SBoosters* NextBooster = nullptr;
    DMeshStage* Stage = nullptr;  // none for a point booster
    Vec3 Position{};  // model frame (point boosters)
    Vec3 Direction{};  // unit, model frame: the way the exhaust leaves
    float Scale = 0.0f;
    bool Rear = false;
    bool Group = false;
    bool IgnoreVisibility = false;
    ColorF Color{};  // the tint of a stage booster's surface
    const EfxDef* Def = nullptr;
    SEfx* Flame = nullptr;
    bool Restart = false;
    float Delay = 0.0f;
    float FlickerPhase = 0.0f;

private:
    // Dark: no flame, black tint, and a rear flame reignites only after its delay.
    void GoDark();
    void StageColour(float g, float dt);
};

class SBoosterModel : public SBlinkModel {
public:
    // Seconds a rear point booster stays dark after it went out.
    static constexpr float ReigniteDelay = 1.0f;
    // Loss of throttle per second once the boosters no longer hold it up.
    static constexpr float ThrottleDecay = 0.3f;
    // Boosters are dark below this BoosterScale.
    static constexpr float DarkScale = 0.05f;

    // Releases the engine effect and deletes the boosters.
    ~SBoosterModel() override;

    // A root model with its lights (blinkOn) and boosters: stage boosters always, point boosters with
    // boostersOn. False only when the mesh object cannot be made.
    bool Init(SScene* scene, DMesh* mesh, bool blinkOn, bool boostersOn, int32_t kind);
    bool InitByName(SScene* scene, const char* meshName, bool blinkOn, bool boostersOn, int32_t kind);

    // Motion, boost, throttle and the engine effect. The boosters come after the model in the scene's
    // list, so they see this frame's motion and raise the throttle target for the next frame.
    void Update(float dt) override;
    // Stage boosters tint their stages, then the mesh object draws.
    void Render() override;

    SObjList<SBoosters, &SBoosters::NextBooster> Boosters;
    ColorF FlameColorA{};  // set by owner
    ColorF FlameColorB{};  // set by owner
    float Visibility = 0.0f;  // set by owner; 1 = fully present
    float BoosterScale = 0.0f;  // set by owner
    float MaxAccel = 0.0f;  // set by owner
    bool BoosterGroup = false;  // set by owner: which rear group is shown
    float Boost = 0.0f;  // set by owner: seconds of extra flicker, 0..2
    bool ExhaustTrails = false;  // set by owner
    Vec3 TrailVelocity{};  // set by owner
    const EfxDef* FlameDef = nullptr;  // set by owner
    const EfxDef* EngineDef = nullptr;  // set by owner
    float FlameSize = 0.0f;  // set by owner
    float EngineScale = 0.0f;  // set by owner
    bool MainFull = false;  // set by owner
    SEfx* Engine = nullptr;
    int32_t SkipFrames = 0;
    Matrix Orientation{};
    bool TrackMotion = false;  // set by owner
    Vec3 Velocity{};
    Vec3 Acceleration{};
    float ThrottleTarget = 0.0f;
    float Throttle = 0.0f;
    Vec3 PrevPos{};
    Vec3 PrevVelocity{};
    const EfxDef* EngineDefInUse = nullptr;

private:
    void AddStageBoosters();
    void AddPointBoosters();
    void DeleteBoosters();
};

// Gives up an effect held with a reference: the effect ends at once and the pointer becomes none. An
// effect already gone with its scene is only forgotten.
void ReleaseHeldEffect(SEfx*& effect);
