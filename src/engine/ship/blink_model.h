#pragma once
// SBlinkModel: a mesh object with blinking position lights. Every named point of the mesh whose type is
// "blink" becomes one SBlink node (kind 71) under the model, which shows a lens-flare item of the
// scene's flare set at each of the point's positions. The lights blink on their own cycle (dark for
// the point's off time, then lit for its on time, each light starting at a random phase) or, while
// the model has a blink code, all together after the code: "1" a short flash, "2" a long flash, any
// other character a pause.
#include <cstdint>
#include <functional>
#include <string>

#include "basic/mesh/mesh.h"
#include "engine/scene/mesh_object.h"

class DFlareItem;
class SBlinkModel;

// Finds the mesh of a model by name as SMeshObject::InitByName does (an empty name: the null mesh),
// runs init on it and drops the finder's reference. False, with a log line, when the mesh cannot be
// had; otherwise init's result.
bool InitWithMeshByName(SScene* scene, const char* meshName, const std::function<bool(DMesh*)>& init);

class SBlink : public SObject {
public:
    // Returns the flare items to the flare set and leaves the model's list.
    ~SBlink() override;
    // A child of the model (kind 71) for one point as the part's frame shows it.
    bool Init(SBlinkModel* model, SMeshPart* part, DMeshPoint* point);

    // Advances the phase while the model is enabled.
    void Update(float dt) override;
    // Switches the items on or off and places them on the part.
    void Render() override;

    SBlinkModel* Model = nullptr;
    SBlink* NextBlink = nullptr;
    SMeshPart* PartNode = nullptr;
    DMeshPoint* Point = nullptr;
    float Color[3] = {};
    float Alpha = 0.0f;
    float OffTime = 0.0f;
    float OnTime = 0.0f;
    DFlareItem** Items = nullptr;
    int32_t ItemCount = 0;
    float Phase = 0.0f;
    bool Lit = false;
};

class SBlinkModel : public SMeshObject {
public:
    // Seconds a code step lasts: a short flash, a long flash, a pause, the gap after a flash.
    static constexpr float ShortFlash = 0.15f;
    static constexpr float LongFlash = 0.5f;
    static constexpr float Pause = 1.0f;
    static constexpr float Gap = 0.15f;

    // Deletes the lights, then the mesh object goes.
    ~SBlinkModel() override;

    // The mesh object and, with blinkOn, one light per "blink" point and part that shows its object.
    // False only when the mesh object cannot be made.
    bool Init(SScene* scene, SObject* parent, DMesh* mesh, bool blinkOn, int32_t kind);
    // The mesh by name as SMeshObject::InitByName finds it (an empty name: the null mesh).
    bool InitByName(SScene* scene, SObject* parent, const char* meshName, bool blinkOn, int32_t kind);

    // Makes the lights follow the code; an empty text (or none) clears the code.
    void SetInscription(const char* code);
    // The lights return to their cycles.
    void ClearInscription();

    // The mesh object's update, then the code's clock.
    void Update(float dt) override;

    SObjList<SBlink, &SBlink::NextBlink> Blinks;
    bool BlinkOn = false;
    // The blink code; empty while the lights follow their cycles.
    std::string Code;
    bool CodeLit = false;
    size_t Cursor = 0;
    float Countdown = 0.0f;

private:
    void DeleteBlinks();
};
