// Long-range arrivals and departure trails (see long_range_fleet.h).
#include "tactical/fleet/long_range_fleet.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "basic/core/log.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "engine/fx/efx_def.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/sefx.h"
#include "engine/ship/drive_glow.h"
#include "engine/sound/sound_table.h"
#include "script/core/script_object.h"
#include "tactical/device/tdevice.h"
#include "tactical/save/scene_save.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/definition_reading.h"
#include "universe/entities/location.h"
#include "universe/entities/ship.h"

static_assert(sizeof(SmoothMover) == LongRangeMoverBytes && std::is_trivially_copyable_v<SmoothMover>,
              "a saved long-range flight holds the mover's bytes");

namespace {

constexpr int32_t TrailEffect = 30;
constexpr int32_t DropInFlash = 31;
constexpr int32_t ArrivalSound = 118;
// Converts a place's size (km) into the entry point's distance along the direction.
constexpr float PlaceSizeScale = 0.0006684587f;
// The drop-in: from 50,000 units out at the long-range drive's speed to the ship's place.
constexpr float DropInDistance = 50000.0f;
constexpr float DropInTime = 0.57735026f;

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool MoverIsFinite(const SmoothMover& m)
{
    if (!std::isfinite(m.Duration) || !std::isfinite(m.Time) || !std::isfinite(m.Accel) ||
        !std::isfinite(m.EaseExponent))
        return false;
    for (const Vec3* v :
         {&m.StartPos, &m.StartVel, &m.StartAcc, &m.TargetPos, &m.TargetVel, &m.TargetAcc, &m.Pos, &m.Vel, &m.Acc})
        if (!Finite(*v))
            return false;
    for (const Vec3& v : m.PosCoeffs)
        if (!Finite(v))
            return false;
    for (const Vec3& v : m.VelCoeffs)
        if (!Finite(v))
            return false;
    for (const Vec3& v : m.AccCoeffs)
        if (!Finite(v))
            return false;
    return true;
}

}  // namespace

TLRFleet::~TLRFleet()
{
    if (Trail) {
        Trail->RefCount = 0;
        SObject::Release(Trail);
        Trail = nullptr;
    }
    if (Owner)
        Owner->LRFleets.Remove(this);
}

Vec3 TLRFleet::EntryPoint(const TScene* scene, const Vec3& direction)
{
    // The battle is built around its main place: its position is the battle's origin.
    const auto* place =
        scene && scene->Locations.First ? static_cast<const UEntity*>(scene->Locations.First->Item) : nullptr;
    float size = 0.0f;
    if (place && place->Kind == KindLocation)
        size = static_cast<const ULocation*>(place)->Radius;
    return direction * (size * PlaceSizeScale);
}

void TLRFleet::MakeTrail()
{
    if (!Owner || !Owner->Owner)
        return;
    EfxDef def = Owner->Owner->Defs[TrailEffect];
    def.Snake.NodeDec = 5.0f;
    Trail = Owner->AddEffectDef(def, 3000.0f, &MvPos.Pos, nullptr);
    if (Trail)
        Trail->RefCount++;
}

bool TLRFleet::Init(TScene* scene, const Vec3& direction, const Vec3& direction1, TShip* ship)
{
    Owner = scene;
    SObject::Init(scene, nullptr, LongRangeFleetKind);
    Enabled = true;
    scene->LRFleets.Add(this);
    Direction = direction;
    const Vec3 entry = EntryPoint(scene, direction);
    const Vec3 far = entry + direction1 * 1000.0f;
    if (ship) {
        // The ship faces where it will fly, leaves the battle and waits for the end of the flight.
        float pitch = 0.0f, yaw = 0.0f;
        VecToAngles(-direction, pitch, yaw);
        const float bank = ship->UShipPtr ? ship->UShipPtr->Orientation[2] : 0.0f;
        ship->SetPosition(ship->Position(), Vec3{pitch, yaw, bank});
        ship->UpdateFrame(0.0f);
        ship->Dirty = true;
        scene->DestroyShip(ship);
        // Only now: parking the ship drops every reference the battle keeps to it.
        InShip = ship;
        const float t = 20.0f + 2.0f * RandUnit();
        MvPos.Set(far, direction1 * -50.0f);
        MvPos.MoveTo(t, entry, direction * -10.0f);
        MvPos.Advance(0.7f * t);
    } else {
        MvPos.Set(entry, direction * 10.0f);
        MvPos.MoveTo(20.0f, far, direction1 * 50.0f);
    }
    MakeTrail();
    return true;
}

bool TLRFleet::Restore(TScene* scene)
{
    Owner = scene;
    SObject::Init(scene, nullptr, LongRangeFleetKind);
    Enabled = true;
    scene->LRFleets.Add(this);
    MakeTrail();
    return true;
}

void TLRFleet::Update(float dt)
{
    MvPos.Advance(dt);
    if (InShip && !SoundPlayed && MvPos.Duration - MvPos.Time <= 3.5f) {
        SoundPlayed = 1;
        if (Owner && Owner->Owner && Owner->Owner->Sounds)
            Owner->Owner->Sounds->Play3D(InShip->Position(), ArrivalSound, -1, 1.0f);
    }
    if (MvPos.Moving) {
        Local = MatrixTranslation(MvPos.Pos);
        Dirty = true;
        if (Trail)
            Trail->WorldPos = MvPos.Pos;
        return;
    }
    if (InShip)
        Arrive();
    delete this;
}

void TLRFleet::Arrive()
{
    TShip* ship = InShip;
    InShip = nullptr;
    TScene* scene = Owner;
    // A ship brought back another way during the flight is in the battle already.
    if (!scene || !ship->UShipPtr || !ship->Preloaded)
        return;
    const Vec3 at = ship->Position();
    const Vec3 dropIn = at + Direction * DropInDistance;
    scene->AddEffect(DropInFlash, 1.0f, &dropIn, nullptr);
    if (!scene->CreateShip(ship->UShipPtr, true))
        return;
    for (uint8_t& d : ship->Detected)
        d = 1;
    if (TDevice* drive = ship->LongRangeDevice) {
        if (ship->EngineDevice)
            ship->EngineDevice->SetActive(false, false);
        ship->LatestEngine = nullptr;
        drive->SetActive(true, false);
        ship->LongRangeProgress = 10.0f;
        ship->MvPos.Set(dropIn, Direction * -(300000.0f * DropInTime));
        ship->MvPos.MoveTo(DropInTime, at);
        // The drive's glow points along the way the ship came in, in overdrive until the ship has
        // arrived (then it shows full charge and fades as the drive rests).
        ship->LongRangeDir = Direction;
        ship->LongRangeStrength = 2.0f;
        ship->CreateShieldGlow();
        if (ship->LongRangeGlow) {
            ship->LongRangeGlow->JumpDirection = Direction;
            ship->LongRangeGlow->Charge = 2.0f;
        }
    }
}

void TLRFleet::Write(OutFile& out, const char* indent) const
{
    out.Printf("\n%s%s\n", indent, "TLRFLEET");
    const std::string in = std::string(indent) + "\t";
    out.Printf("%sDirection", in.c_str());
    const float d[3] = {Direction.x, Direction.y, Direction.z};
    out.PrintVec3(d, false);
    out.Printf("\n");
    out.Printf("%sInShip 0x%08X\n", in.c_str(), InShip ? InShip->ScriptId() : 0u);
    out.Printf("%sMvPos", in.c_str());
    uint8_t bytes[LongRangeMoverBytes];
    std::memcpy(bytes, &MvPos, sizeof bytes);
    for (uint8_t b : bytes)
        out.Printf(" %02X", b);
    out.Printf("\n");
    out.Printf("%sEND\n", in.c_str());
}

void TLRFleet::Read(InFile& in)
{
    char k[KeywordSize];
    for (;;) {
        in.ReadIdent(k, sizeof k, nullptr, true);
        if (k[0] == 0 || KeyIs(k, "END"))
            return;
        if (KeyIs(k, "Direction")) {
            float d[3];
            in.ReadVector(d, false, false);
            Direction = Vec3{d[0], d[1], d[2]};
        } else if (KeyIs(k, "InShip")) {
            const auto id = uint32_t(in.ReadInt());
            InShip = nullptr;
            if (id != 0) {
                cScriptObject* object = cScriptObject::FromId(id);
                if (!object)
                    in.InputError("Object not found");
                InShip = object->AsShip();
                if (!InShip)
                    in.InputError("Not a ship");
            }
        } else if (KeyIs(k, "MvPos")) {
            uint8_t bytes[LongRangeMoverBytes];
            for (uint8_t& b : bytes) {
                char word[TokenBufferSize];
                in.ScanToken(word, sizeof word, true);
                char* end = nullptr;
                const unsigned long v = std::strtoul(word, &end, 16);
                if (word[0] == 0 || !end || *end != 0 || v > 0xFF)
                    in.InputError("Invalid hexadecimal byte");
                b = uint8_t(v);
            }
            // The switches of the flight hold 0 or 1 whatever the file says.
            for (size_t at :
                 {offsetof(SmoothMover, Linear), offsetof(SmoothMover, Moving), offsetof(SmoothMover, WrapAngles)})
                bytes[at] = bytes[at] ? 1 : 0;
            SmoothMover mover;
            std::memcpy(&mover, bytes, sizeof bytes);
            // A flight that is not a finite curve would throw the ship out of the battle.
            if (!MoverIsFinite(mover))
                in.InputError("Invalid flight");
            MvPos = mover;
        } else {
            in.InputError("Invalid keyword");
        }
    }
}

// ---- the ship's side ----------------------------------------------------------------------------------------

bool TShip::LongRangeArrive()
{
    if (!Scene)
        return false;
    // A ship on a long-range flight has its way back already: a second fleet would bring it twice. A
    // hidden or waiting ship (parked) is brought in by its fleet: the arrival takes that very ship back
    // into the battle, so the universe ship keeps its one tactical ship. A ship in the battle leaves it
    // (parked by the fleet) and comes in the same way.
    for (void* item : PtrItems{Scene->LRFleets})
        if (static_cast<TLRFleet*>(item)->InShip == this) {
            LogPrint("A ship already on a long-range flight cannot arrive from long range again: \"%s\"", Name());
            return false;
        }
    if (!LongRangeDirSet) {
        const int32_t race = RaceIndex();
        if (race < 0 || race >= RaceCount) {
            LogPrint("A ship without a race cannot arrive from long range: \"%s\"", Name());
            return false;
        }
        Scene->SetLongRangeDir(race, nullptr);
        LongRangeDir = Scene->LongRangeDir[race];
        LongRangeDir1 = Scene->LongRangeDir1[race];
    }
    auto* fleet = new TLRFleet();
    return fleet->Init(Scene, LongRangeDir, LongRangeDir1, this);
}

// ---- the fleets' place in the scene's save section ---------------------------------------------------------

namespace {

void WriteLongRangeFleets(TScene& scene, OutFile& out, const char* indent)
{
    for (PtrNode* n = scene.LRFleets.First; n; n = n->Next)
        static_cast<TLRFleet*>(n->Item)->Write(out, indent);
}

// A fleet in flight goes on with its flight and brings its ship in at the end of it.
void ReadLongRangeFleet(TScene& scene, InFile& in)
{
    auto* fleet = new TLRFleet();
    fleet->Restore(&scene);
    fleet->Read(in);
}

const bool LongRangeFleetBlockRegistered = [] {
    RegisterSceneSaveBlock({"TLRFLEET", SceneSaveStep::Fleets, WriteLongRangeFleets, ReadLongRangeFleet});
    return true;
}();

}  // namespace
