/*
 * Makes the lights on a model's mesh blink, each on its own cycle or all together flashing out a
 * code. SBlinkModel::Init looks for mesh points of type "blink" and makes a light for each part
 * that uses their object; the light takes one flare item per point position from the scene's flare
 * set. Update advances the cycle or the code, and Render copies the outcome into the flare items.
 * Lights enter themselves in the model's Blinks list and leave it when destroyed.
 */
#include "engine/ship/blink_model.h"

#include <cmath>
#include <strings.h>

#include "basic/core/log.h"
#include "basic/device/dspace.h"
#include "basic/math/random.h"
#include "basic/mesh/procedural_mesh.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_set.h"
#include "engine/scene/scene.h"

// The mesh reference is given back after init, so an init that keeps the mesh has to take its own.
// A null or empty name gets the null mesh.
bool InitWithMeshByName(SScene* scene, const char* meshName, const std::function<bool(DMesh*)>& init)
{
    DMesh* mesh = nullptr;
    if (scene && scene->DS)
        mesh = meshName && *meshName ? scene->DS->FindMesh(meshName) : MakeNullMesh(scene->DS);
    if (!mesh) {
        LogPrint("InitByName: the model mesh \"%s\" cannot be had", meshName ? meshName : "");
        return false;
    }
    const bool ok = init(mesh);
    mesh->Release();
    return ok;
}

// ---- one light ----------------------------------------------------------------------------------------

bool SBlink::Init(SBlinkModel* model, SMeshPart* part, DMeshPoint* point)
{
    if (!SObject::Init(model->Scene, model, NodeKind::BlinkLight))
        return false;
    Model = model;
    model->Blinks.Append(this);
    PartNode = part;
    Point = point;
    Color[0] = point->Params[0];
    Color[1] = point->Params[1];
    Color[2] = point->Params[2];
    Alpha = 1.0f;
    OnTime = point->Params[4];
    OffTime = point->Params[5];
    DFlareSet* set = Scene->FlareSet;
    if (set && point->PositionCount > 0) {
        // ItemCount counts only the items obtained, so a set that runs out leaves the light with
        // fewer flares.
        Items = new DFlareItem*[size_t(point->PositionCount)]();
        for (int32_t i = 0; i < point->PositionCount; ++i) {
            DFlareItem* item = set->AddItem();
            if (!item)
                break;
            item->Size = point->Params[3] * 10000.0f;
            item->Active = false;
            Items[ItemCount++] = item;
        }
    }
    // A random start in the cycle, so that the lights of one model do not blink together.
    const float period = OnTime + OffTime;
    Phase = period > 0.0f ? float(VisualRand()) * period / 32768.0f : 0.0f;
    return true;
}

SBlink::~SBlink()
{
    if (Scene && Scene->FlareSet)
        for (int32_t i = 0; i < ItemCount; ++i)
            Scene->FlareSet->FreeItem(Items[i]);
    delete[] Items;
    Items = nullptr;
    ItemCount = 0;
    if (Model)
        Model->Blinks.Remove(this);
}

void SBlink::Update(float dt)
{
    if (!Model->Enabled)
        return;
    // A light without a cycle (both times 0) stays at phase 0: always lit while the model blinks.
    const float period = OnTime + OffTime;
    // With a period of 2, phase 1.9 and a step of 0.3 come to 2.2 and wrap to 0.2.
    Phase = period > 0.0f ? std::fmod(Phase + dt, period) : 0.0f;
}

void SBlink::Render()
{
    const bool visible = Model->Enabled && Model->Visible && !Model->DrawAsPoint;
    // The dark part of the cycle comes first: with OffTime 1.5 and OnTime 0.5 the light is lit
    // from phase 1.5 up to 2. A code overrides both the cycle and BlinkOn.
    const bool on = Model->Code.empty() ? visible && Model->BlinkOn && Phase >= OffTime : visible && Model->CodeLit;
    // A light that has just gone dark passes once more to switch its items off; after that there
    // is nothing to write.
    if (!on && !Lit)
        return;
    Lit = on;
    for (int32_t i = 0; i < ItemCount && i < Point->PositionCount; ++i) {
        DFlareItem* item = Items[i];
        item->Active = on;
        if (!on)
            continue;
        // A part replaced by a new mesh is gone: the light then sits on the model's own frame.
        const Matrix& frame = SObject::IsLive(PartNode) ? PartNode->World : Model->World;
        item->Position = Vec3TransformCoord(Point->Positions[i], frame);
        const float a = Model->Alpha;
        item->ColourA = {Color[0] * a, Color[1] * a, Color[2] * a, 1.0f};
    }
}

// ---- the model ----------------------------------------------------------------------------------------

bool SBlinkModel::Init(SScene* scene, SObject* parent, DMesh* mesh, bool blinkOn, int32_t kind)
{
    if (!SMeshObject::Init(scene, mesh, parent, kind))
        return false;
    // Without blinkOn no lights are made here, so neither setting BlinkOn later nor an inscription
    // has a light to show it.
    if (blinkOn) {
        for (DMeshObject* object = Mesh->Objects.First; object; object = object->Next)
            for (DMeshPoint* point = object->Points.First; point; point = point->Next) {
                if (strcasecmp(point->Type.c_str(), "blink") != 0)
                    continue;
                for (SMeshPart* part = Parts.First; part; part = part->NextPart) {
                    if (part->Frame->Object != object)
                        continue;
                    auto* blink = new SBlink;
                    if (!blink->Init(this, part, point))
                        delete blink;
                }
            }
    }
    BlinkOn = blinkOn;
    return true;
}

bool SBlinkModel::InitByName(SScene* scene, SObject* parent, const char* meshName, bool blinkOn, int32_t kind)
{
    return InitWithMeshByName(scene, meshName, [&](DMesh* mesh) { return Init(scene, parent, mesh, blinkOn, kind); });
}

SBlinkModel::~SBlinkModel() { DeleteBlinks(); }

void SBlinkModel::DeleteBlinks()
{
    // Deleting a light removes it from Blinks, which is what moves this loop on to the next.
    while (SBlink* blink = Blinks.First)
        delete blink;
}

void SBlinkModel::SetInscription(const char* code)
{
    // An empty code would have no step to show: it means no code at all.
    if (!code || !*code) {
        ClearInscription();
        return;
    }
    Code = code;
    CodeLit = false;
    Cursor = 0;
    // With 0 left to wait, the next Update starts the first character.
    Countdown = 0.0f;
}

void SBlinkModel::ClearInscription()
{
    Code.clear();
    CodeLit = false;
    Cursor = 0;
    Countdown = 0.0f;
}

void SBlinkModel::Update(float dt)
{
    SMeshObject::Update(dt);
    if (Code.empty())
        return;
    // Each call takes at most one step however large dt is, and a step sets Countdown afresh, so
    // any overrun is dropped. The code "12" runs short flash, Gap, long flash, Gap, and then
    // starts again.
    Countdown -= dt;
    if (Countdown > 0.0f)
        return;
    if (CodeLit) {
        CodeLit = false;
        Countdown = Gap;
        return;
    }
    const char c = Code[Cursor];
    if (c == '1' || c == '2') {
        CodeLit = true;
        Countdown = c == '1' ? ShortFlash : LongFlash;
    } else {
        Countdown = Pause;
    }
    // The cursor moves on as a flash starts, so once the gap is over the next character is read.
    if (++Cursor >= Code.size())
        Cursor = 0;
}
