// Star gates: their block, their hub and their star system (see gate.h).
#include "universe/entities/gate.h"

#include <algorithm>

#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "universe/definitions/definition_reading.h"
#include "universe/entities/gate_hub.h"
#include "universe/entities/star_system.h"
#include "universe/io/indent.h"
#include "universe/universe.h"

// Leaving the hub's list here is also what lets the hub's destructor finish: it deletes the last
// gate until the list is empty.
UGate::~UGate() { SetHub(nullptr); }

bool UGate::InitKind()
{
    // The base sets the location kind and a radius of 10000, so the gate's own values must come
    // after it.
    ULocation::InitKind();
    Kind = KindGate;
    Radius = 4e-7f;
    Vec3 direction;
    RandomUnitVector(direction);
    // Rand() gives 0 to 32767, so the distance runs from 1500 to just under 2000; 16384 gives
    // 1750.
    const float distance = float(Rand()) * 500.0f / 32768.0f + 1500.0f;
    PosInScene = {direction.x * distance, direction.y * distance, direction.z * distance};
    // A negative first number means there is no entry, and Write then leaves the whole line out.
    LockableBy[0] = UnlockableBy[0] = -1;
    return true;
}

void UGate::SetHub(UUlvax* hub)
{
    // The gate leaves its old list before joining the new one, so it never stands in two lists or
    // twice in one. Setting the same hub again moves it to the end of the list.
    if (Hub)
        std::erase(Hub->Gates, this);
    Hub = hub;
    if (Hub)
        Hub->Gates.push_back(this);
}

const char* UGate::Name() const { return Hub ? Hub->EntityName.Text.c_str() : EntityName.Text.c_str(); }

const char* UGate::MapName() const
{
    // Below level 4 the base answers with a label, so the hub's name stays hidden until the gate
    // is well enough detected.
    if (DetectionLevel >= 4 && Hub)
        return Hub->EntityName.Text.c_str();
    return ULocation::MapName();
}

bool UGate::SetParent(UEntity* parent, uint32_t index)
{
    // The system is searched among the new ancestors, so the move has to come first. System
    // becomes null when no star system stands above the gate.
    const bool placed = ULocation::SetParent(parent, index);
    System = static_cast<USystem*>(FindAncestorByKindCode(KindSystem));
    return placed;
}

bool UGate::Read(InFile& file, const char* k)
{
    if (ULocation::Read(file, k))
        return true;
    if (KeyIs(k, "__Ulvax")) {
        char name[TokenBufferSize];
        file.ReadString(name, sizeof name);
        // The hub is found by name in the universe's tree, so it must already hang there when this
        // line is read. Its exact kind is checked before the cast below.
        UEntity* hub = TheUniverse ? TheUniverse->FindObjectByName(name) : nullptr;
        if (!hub || hub->Kind != KindUlvax)
            file.InputError("Ulvax not found");
        SetHub(static_cast<UUlvax*>(hub));
    } else if (KeyIs(k, "LeadsToUlvax")) {
        LeadsToUlvax = 1;
    } else if (KeyIs(k, "PosInScene")) {
        file.ReadVector(&PosInScene.x, false, false);
    } else if (KeyIs(k, "PosInUlvax")) {
        file.ReadVector(&PosInUlvax.x, false, false);
    } else if (KeyIs(k, "Locked")) {
        Locked = 1;
    } else if (KeyIs(k, "LockableBy")) {
        LockableBy[0] = file.ReadInt();
        LockableBy[1] = file.ReadInt();
    } else if (KeyIs(k, "UnlockableBy")) {
        UnlockableBy[0] = file.ReadInt();
        UnlockableBy[1] = file.ReadInt();
    } else if (KeyIs(k, "LockTick")) {
        LockTick = uint32_t(file.ReadInt());
    } else {
        return false;
    }
    return true;
}

bool UGate::Write(OutFile& out, int32_t indent)
{
    // The hub is not named in this block: the hub itself writes the gate inside its "GATE"
    // section, preceded by the "Parent" line.
    ULocation::Write(out, indent);
    const std::string tabs = IndentTabs(indent);
    const char* in = tabs.c_str();
    out.Printf("\n");
    // Scene positions are rounded to whole units, so 1733.6 is written as 1734 and reads back as
    // that.
    out.Printf("%sPosInScene %.0f %.0f %.0f\n", in, double(PosInScene.x), double(PosInScene.y), double(PosInScene.z));
    out.Printf("%sPosInUlvax %.0f %.0f %.0f\n", in, double(PosInUlvax.x), double(PosInUlvax.y), double(PosInUlvax.z));
    if (LeadsToUlvax)
        out.Printf("%sLeadsToUlvax\n", in);
    if (Locked)
        out.Printf("%sLocked\n", in);
    if (LockableBy[0] >= 0)
        out.Printf("%sLockableBy %u %u\n", in, unsigned(LockableBy[0]), unsigned(LockableBy[1]));
    if (UnlockableBy[0] >= 0)
        out.Printf("%sUnlockableBy %u %u\n", in, unsigned(UnlockableBy[0]), unsigned(UnlockableBy[1]));
    if (LockTick != 0)
        out.Printf("%sLockTick %u\n", in, LockTick);
    return true;
}
