// The transmission link between two ships (see transmission.h) and its script function.
#include "tactical/display/transmission.h"

#include "basic/core/log.h"
#include "basic/math/random.h"
#include "engine/fx/engine_fx.h"
#include "engine/sound/sound_table.h"
#include "script/core/expr_node.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/script_args.h"
#include "tactical/ship/tship.h"

TTransmission::~TTransmission()
{
    PlaySound(EndSound);
    // The pointer is cleared only while it still names this link, so a link another transmission
    // has stored there survives. For a ship linked to itself the second test finds null.
    if (ShipA && ShipA->Transmission == this)
        ShipA->Transmission = nullptr;
    if (ShipB && ShipB->Transmission == this)
        ShipB->Transmission = nullptr;
}

void TTransmission::PlaySound(int32_t sound) const
{
    // Scene stays null until Connect has got past its checks, so deleting a node that never
    // connected makes no sound.
    if (Scene && Scene->Owner && Scene->Owner->Sounds)
        Scene->Owner->Sounds->Play3D(Vec3{}, sound, 0, 0.6f);
}

bool TTransmission::Connect(TShip* a, TShip* b, float duration)
{
    if (!a || !b || !a->Scene) {
        LogPrint("transmission: it needs two ships in the battle; nothing is shown\n");
        return false;
    }
    if (!SStrandBeam::Init(a->Scene, NodeKind::Transmission))
        return false;
    Scene = a->Scene;
    ShipA = a;
    ShipB = b;
    // A ship's earlier transmission goes first (for a ship linked to itself, once).
    if (a->Transmission && a->Transmission != this)
        delete a->Transmission;
    // Deleting the old link ran its destructor, which cleared both of its ships. If a and b were
    // already linked to each other, b's pointer is now null and the same object is not deleted
    // twice.
    a->Transmission = this;
    if (b->Transmission && b->Transmission != this)
        delete b->Transmission;
    b->Transmission = this;
    // The beam: short strands close round the source, red-violet colours, flickering toward pink.
    HalfLength = 0.9f;
    StrandRadius = 0.4f;
    Fade = 1.0f;
    TargetRadius = 0.9f;
    Core = ColorF{0.05f, 0.0f, 0.0f, 1.0f};
    Inner = ColorF{0.1f, 0.0f, 0.02f, 1.0f};
    Outer = ColorF{0.1f, 0.02f, 0.05f, 1.0f};
    Flicker = ColorF{0.7f, 0.5f, 0.7f, 1.0f};
    Flickering = false;
    SObject::Enabled = true;
    Remaining = duration;
    PlaySound(StartSound);
    // Flickering starts off, so the first toggle, after one second, turns it on.
    FlickerTimer = 1.0f;
    return true;
}

void TTransmission::Update(float dt)
{
    Remaining -= dt;
    if (!(Remaining > 0.0f)) {
        // No member may be touched after this, hence the immediate return.
        delete this;
        return;
    }
    FlickerTimer -= dt;
    if (FlickerTimer <= 0.0f) {
        Flickering = !Flickering;
        PlaySound(Flickering ? OnSound : OffSound);
        // On phases last longer than off phases: a draw of 0.5 gives 0.85 s on or 0.3 s off.
        FlickerTimer = Flickering ? 0.7f + VisualRandUnit() * 0.3f : 0.2f + VisualRandUnit() * 0.2f;
    }
    if (ShipA && ShipB) {
        // Only A's position is taken, not its rotation, and it is set before the base update so
        // that the beam works from this frame's places.
        Local = MatrixTranslation(ShipA->WorldPos);
        World = Local;
        WorldPos = ShipA->WorldPos;
        Target = ShipB->World;
    }
    SStrandBeam::Update(dt);
}

namespace {

SCRIPT_FUNCTION(FnTransmission, "transmission", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnTransmission::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* a = ShipArg(call, 0, context);
    TShip* b = ShipArg(call, 1, context);
    const float duration = EvalArg(call->Arg(2), context);
    // A connected link is not kept here: it deletes itself when its time runs out, or a later
    // Connect replaces it.
    auto* t = new TTransmission();
    if (!t->Connect(a, b, duration))
        delete t;
    return 1.0f;
}

}  // namespace

void RegisterTransmissionFunction()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    REGISTER_SCRIPT_FUNCTION(FnTransmission);
}
