// The tactical scene's object, its destructor, its ship lists with parking and reuse, and its per-race
// tables.
#include "tactical/scene/tscene.h"
#include "astron/bodies/planet.h"
#include "astron/sky/mist.h"
#include "engine/scene/render_target.h"
#include "engine/ship/shield_grid.h"
#include "tactical/fleet/long_range_fleet.h"
#include "tactical/fleet/traffic.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/script/script_scene.h"
#include "tactical/services/hud_link.h"
#include "tactical/services/leave_notice.h"
#include "tactical/warnings/warning_queue.h"

#include "tactical/device/tweapon.h"
#include "tactical/display/transmission.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/math/random.h"
#include "basic/mesh/mesh.h"
#include "engine/flare/flare_set.h"
#include "engine/flare/sprite.h"
#include "engine/fx/object_set.h"
#include "engine/fx/sefx.h"
#include "tactical/ai/tai_race.h"
#include "tactical/device/tdevice.h"
#include "tactical/fleet/tformation.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/net/ship_replication.h"
#include "tactical/net/tactical_session.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/location.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

bool SceneRaceValid(int32_t race) { return race >= 0 && race < RaceCount; }

}  // namespace

// ---- relative camera points ----------------------------------------------------------------------------

Vec3 CamRelPoint::Resolve() const
{
    if (!Object)
        return Vector;
    SObject* node = nullptr;
    if (TShip* ship = Object->AsShip())
        node = ship;
    else if (TDevice* device = Object->AsDevice())
        node = device;
    if (!node)
        return Object->Position() + Vector;
    if (Mode == 2)
        return Vec3TransformCoord(Vector, node->Local);
    if (Mode == 3)
        return Vec3TransformCoord(Vector, node->World);
    return node->WorldPos + Vector;
}

bool CamRelPoint::SameAs(const CamRelPoint& other) const
{
    const Vec3 a = Resolve();
    const Vec3 b = other.Resolve();
    return std::fabs(a.x - b.x) < 0.0001f && std::fabs(a.y - b.y) < 0.0001f && std::fabs(a.z - b.z) < 0.0001f;
}

void CamRelPoint::Read(InFile& in)
{
    const uint32_t id = uint32_t(in.ReadInt());
    Object = nullptr;
    if (id != 0) {
        Object = cScriptObject::FromId(id);
        if (!Object)
            in.InputError("Object not found");
    }
    Mode = in.ReadInt();
    float v[3];
    in.ReadVector(v, false, true);
    Vector = Vec3{v[0], v[1], v[2]};
}

// ---- life ------------------------------------------------------------------------------------------------

TScene::TScene()
{
    for (float& f : RepairFactor)
        f = 1.0f;
    for (int32_t i = 0; i < SceneAreaCount; ++i)
        Areas[i] = new TArea(i);
}

TScene::~TScene()
{
    if (TacticalHud)
        TacticalHud->SceneClosing(this);
    // The universe no longer reaches this battle.
    if (RunningBattle == BattleLink)
        RunningBattle = nullptr;
    if (ScriptScene() == this)
        SetScriptScene(nullptr);
    TAIRace::UnbindScriptRaces(this);
    delete BattleLink;
    BattleLink = nullptr;
    Dying = 1;
    ScriptEvents = 0;
    ReleaseSceneShots(this);
    // Long-range fleets (which hold parked ships) and traffic go before the ships.
    while (LRFleets.First)
        delete static_cast<TLRFleet*>(LRFleets.First->Item);
    while (Traffic.First)
        delete static_cast<TTraffic*>(static_cast<cScriptObject*>(Traffic.First->Item));
    // The formations let their members go, and the groups theirs, before the ships go.
    while (Formations.First)
        delete static_cast<TFormation*>(Formations.First->Item);
    for (auto& race : Groups)
        for (TGroup*& group : race) {
            TGroup* doomed = group;
            group = nullptr;
            delete doomed;
        }
    CutReferencesForEnd();
    // Ships carried by another ship first, then every ship that is not a navigation point, then the
    // parked ships and the rest.
    for (bool again = true; again;) {
        again = false;
        for (TShip* s = ActiveShips.First; s; s = s->ListNext)
            if (s->State.Docking >= 2 && s->State.DockTarget) {
                DeleteShip(s);
                again = true;
                break;
            }
    }
    for (bool again = true; again;) {
        again = false;
        for (TShip* s = ActiveShips.First; s; s = s->ListNext)
            if (s->Class() && s->Class()->Id != 0) {
                DeleteShip(s);
                again = true;
                break;
            }
    }
    while (ParkedShips.First)
        DeleteShip(ParkedShips.First);
    while (ActiveShips.First)
        DeleteShip(ActiveShips.First);
    DeleteGates();
    Selection.Clear();
    delete WarningVoices;
    WarningVoices = nullptr;
    for (TArea*& a : Areas) {
        ScriptObjects.Remove(static_cast<cScriptObject*>(a));
        delete a;
        a = nullptr;
    }
    for (TAIRace*& ai : RaceAI) {
        TAIRace* doomed = ai;
        ai = nullptr;
        delete doomed;
    }
    ScriptObjects.RemoveAll();
    Locations.RemoveAll();
    MechaBombs.RemoveAll();
    EscapedShips.RemoveAll();
    EffectAreas.RemoveAll();
    Obstacles.RemoveAll();
    // The battle's overlays and the meshes it kept loaded.
    delete FlightOverlay;
    FlightOverlay = nullptr;
    delete FadeOverlay;
    FadeOverlay = nullptr;
    while (PreloadedMeshes.First) {
        auto* mesh = static_cast<DMesh*>(PreloadedMeshes.First->Item);
        PreloadedMeshes.RemoveFirst();
        mesh->Release();
    }
    delete Mist;
    Mist = nullptr;
    for (EnvMapTarget** t : {&OffscreenTarget, &SharedEnvMap})
        if (*t) {
            (*t)->Unref();
            *t = nullptr;
        }
    SharedShadowMap = nullptr;  // the engine's, not the scene's
    while (BgImages.First)
        RemoveBgImage(static_cast<UBgImage*>(BgImages.First->Item));
    // The planets' surface battles no longer reach this battle; the effects that shine in its own
    // flare set give their items back before the set goes.
    if (SurfaceBattleScene == this) {
        SurfaceBattleScene = nullptr;
        SurfaceBattleFlares = nullptr;
    }
    if (SceneFlares) {
        for (bool again = true; again;) {
            again = false;
            for (SObject* n = Nodes.First; n; n = n->SceneNext)
                if (n->Kind == NodeKind::Effect && static_cast<SEfx*>(n)->FlareSet == SceneFlares) {
                    delete n;
                    again = true;
                    break;
                }
        }
        delete SceneFlares;
        SceneFlares = nullptr;
    }
}

void TScene::DeleteShip(TShip* ship)
{
    if (!ship || ship->Deleting)
        return;
    ship->Deleting = 1;
    ship->RaiseLeavingEvent();
    // The markers the races keep of where they saw the ship last go with it: nothing is left there to
    // find, and the races' orders on a marker turn back to the ship, which lets go of them below.
    if (!Dying)
        ship->RemoveRaceGhosts();
    ship->ForgetShotTargets(true);
    ReleaseReferences(ship);
    LeaveRaceAI(ship);
    delete ship;
}

void TScene::LeaveRaceAI(TShip* ship)
{
    if (!ship)
        return;
    for (TAIRace* ai : RaceAI)
        if (ai)
            ai->DeleteShip(ship);
    // Its AI index goes back (a destroyed ship gave it back already): a battle whose scripts delete and
    // spawn ships would otherwise run out of the 29, and the ships it then brings in have no AI.
    FreeAIUnitIndex(ship->AIUnitIndex);
    ship->AIUnitIndex = 0;
}

// ---- ships -------------------------------------------------------------------------------------------------

TShip* TScene::NewShip(UShip* ship)
{
    if (!ship)
        return nullptr;
    auto* t = new TShip();
    if (!t->SetupAttachPoints(this, ship, false) || !t->AllReady()) {
        delete t;
        return nullptr;
    }
    t->SetPosition(ship->Position, Vec3{ship->Orientation[0], ship->Orientation[1], ship->Orientation[2]});
    DestroyShip(t);
    return t;
}

TShip* TScene::CreateShip(UShip* ship, bool notify)
{
    if (!ship)
        return nullptr;
    // A universe ship has one tactical ship: one already in the battle is the one asked for.
    if (TShip* active = FindShipByUShip(ship, false))
        return active;
    TShip* t = nullptr;
    for (TShip* s = ParkedShips.First; s; s = s->ListNext)
        if (s->UShipPtr == ship) {
            t = s;
            break;
        }
    if (t) {
        // Back in the battle by any way: a long-range flight that was to bring it lands empty.
        for (void* item : PtrItems{LRFleets})
            if (static_cast<TLRFleet*>(item)->InShip == t)
                static_cast<TLRFleet*>(item)->InShip = nullptr;
        t->SObject::Enabled = true;
        t->Preloaded = 0;
        ParkedShips.Unlink(t);
        ActiveShips.Append(t);
        if (t->Index == 0)
            t->AssignIndex();
        if (!ScriptObjects.Contains(static_cast<cScriptObject*>(t)))
            ScriptObjects.Add(static_cast<cScriptObject*>(t));
        // The devices that were on when the ship left come back on (a jump engine's switch would
        // start a jump, and it is never left on).
        for (TDevice* d = t->Devices.First; d; d = d->Next) {
            const UDeviceType* type = d->Type();
            if (d->OnWhenParked && !(type && type->Category == DeviceEngine && type->Engine.Jump))
                d->SetActive(true, false);
            d->OnWhenParked = 0;
        }
    } else {
        t = new TShip();
        if (!t->SetupAttachPoints(this, ship, false) || (ShipsPrepared && !t->AllReady())) {
            delete t;
            return nullptr;
        }
        t->AssignIndex();
    }
    if (notify)
        t->EnterRaceAI();
    t->SetPosition(ship->Position, Vec3{ship->Orientation[0], ship->Orientation[1], ship->Orientation[2]});
    CountShipsPerRace();
    // What the ship fights this battle with is paid for: a later refit no longer refunds it.
    if (IsBattle)
        ship->SettleRefit();
    return t;
}

namespace {

// A universe ship of a class (or of a ship type) under the parent; none when it fails validation.
UShip* MakeUShip(UEntity* parent, int32_t classId, int32_t typeId, int32_t race, const char* name, bool install)
{
    if (!parent || !TheUniverse)
        return nullptr;
    auto* ship = new UShip();
    ship->InitKind();
    ship->SetKey(name ? name : "");
    bool made = typeId != 0 ? ship->SetShipTypeById(typeId, install) : ship->SetShipClass(classId);
    if (made && SceneRaceValid(race))
        ship->SetRace(race);
    if (made) {
        ship->SetParent(parent, 0);
        made = ship->PrepareTree();
    }
    if (!made) {
        LogPrint("A ship of class %d (type %d) could not be made\n", int(classId), int(typeId));
        ship->Delete();
        return nullptr;
    }
    return ship;
}

UEntity* FirstLocation(const PtrList& locations)
{
    return locations.First ? static_cast<UEntity*>(locations.First->Item) : nullptr;
}

}  // namespace

TShip* TScene::CreateUShip(int32_t classId, int32_t typeId, int32_t race, const char* name, bool install)
{
    UShip* ship = MakeUShip(FirstLocation(Locations), classId, typeId, race, name, install);
    if (!ship)
        return nullptr;
    TShip* t = NewShip(ship);
    if (!t)
        ship->Delete();
    return t;
}

TShip* TScene::CreateUShipAt(int32_t classId, int32_t typeId, int32_t race, const char* name, int32_t behaviour,
                             bool install)
{
    UShip* ship = MakeUShip(FirstLocation(Locations), classId, typeId, race, name, install);
    if (!ship)
        return nullptr;
    if (behaviour > 0)
        ship->Behaviour = behaviour;
    TShip* t = CreateShip(ship, true);
    if (!t)
        ship->Delete();
    return t;
}

TShip* TScene::CreateShipOfClass(int32_t classId, int32_t race, UEntity* parent, bool defaultDevices, int32_t behaviour)
{
    UShip* ship = MakeUShip(parent ? parent : FirstLocation(Locations), classId, 0, race, "", false);
    if (!ship)
        return nullptr;
    if (behaviour > 0)
        ship->Behaviour = behaviour;
    if (defaultDevices)
        ship->InstallDefaultDevices();
    TShip* t = CreateShip(ship, true);
    if (!t)
        ship->Delete();
    return t;
}

TShip* TScene::SpawnShip(const char* name, const Vec3& position, const float colour[4], int32_t slot, int32_t index,
                         int32_t flagValue, bool request, bool shareLetter)
{
    if (request && NetIsClient()) {
        TacticalMessage(3002)
            .U16(0)
            .Text(name ? name : "", 51)
            .F32(position.x)
            .F32(position.y)
            .F32(position.z)
            .F32(colour[0])
            .F32(colour[1])
            .F32(colour[2])
            .F32(colour[3])
            .U8(uint8_t(slot))
            .U8(uint8_t(index))
            .U8(uint8_t(flagValue))
            .Replicate(true);
        return nullptr;
    }
    if (slot > 64)
        return nullptr;
    UShip* ship = MakeUShip(FirstLocation(Locations), 0, 0, -1, name, false);
    if (!ship)
        return nullptr;
    ship->FromMission = 1;
    ship->Position = position;
    for (int32_t i = 0; i < 4; ++i)
        ship->Color[i] = colour[i];
    ship->HasColor = 1;
    TShip* t = CreateShip(ship, false);
    if (!t) {
        ship->Delete();
        return nullptr;
    }
    t->DelUShip = 1;
    if (slot < 0) {
        t->MakeFullyKnown();
        t->AssignLetter(0);
        for (int32_t race = 0; race < RaceCount; ++race)
            if (TheUniverse && TheUniverse->Races[race].IsDefined)
                t->AssignLetter(race);
    } else {
        t->Detected[slot] = t->LastDetected[slot] = 1;
        t->Identified[slot] = t->LastIdentified[slot] = 1;
        if (index > 0 && index <= ShipLetterCount && (shareLetter || !ShipLetters[slot][index - 1])) {
            t->Letters[slot] = index;
            ShipLetters[slot][index - 1] = 1;
        } else {
            // A letter another ship holds is not shared (releasing one would free it for both): the
            // ship takes the next free one, and that is the letter the clients are told.
            const bool taken = index > 0 && index <= ShipLetterCount;
            t->AssignLetter(slot);
            if (taken) {
                LogPrint("SpawnShip: letter %d is in use; the ship takes letter %d\n", int(index),
                         int(t->Letters[slot]));
                index = t->Letters[slot];
            }
        }
    }
    t->PlayerDeletable = uint8_t(flagValue);
    TacticalMessage(3002, t)
        .Text(name ? name : "", 51)
        .F32(position.x)
        .F32(position.y)
        .F32(position.z)
        .F32(colour[0])
        .F32(colour[1])
        .F32(colour[2])
        .F32(colour[3])
        .U8(uint8_t(slot))
        .U8(uint8_t(index))
        .U8(uint8_t(flagValue))
        .Replicate(request);
    return t;
}

void TScene::DestroyShip(TShip* ship)
{
    if (!ship || ship->Preloaded)
        return;
    for (TDevice* d = ship->Devices.First; d; d = d->Next)
        d->OnWhenParked = d->IsActive();
    ship->SwitchAllDevicesOff();
    // A parked ship is in no dock: it takes its own place in the world again and frees its guide (its
    // node would otherwise go with its host's model), and the ships docked at it leave (below).
    ship->LeaveDock();
    // A parked ship is out of the battle: the races' markers of it go, as they go with a ship that is
    // deleted (the races find it anew when it comes back).
    ship->RemoveRaceGhosts();
    ReleaseReferences(ship);
    // The ship leaves the scene: a transmission it takes part in ends (it clears both ships' links).
    delete ship->Transmission;
    ActiveShips.Unlink(ship);
    ParkedShips.Append(ship);
    ship->Preloaded = 1;
    ship->SObject::Enabled = false;
    CountShipsPerRace();
}

namespace {

// Gives a ship the object set that it carries over from others: a set of the same size, shape,
// density and colours as `like` (the ship's own, when its class gives it one), whose items start from
// the shapes of the source sets. False when the set cannot be made.
bool CarryObjectSets(TScene& scene, TShip* to, const SObjectSet& like, SObjectSet* const* sources, int32_t count)
{
    if (!to->Ufo) {
        const auto index = int32_t(like.Template ? like.Template - SolidTemplates : 0);
        auto* set = new SObjectSet();
        if (!set->Init(&scene, like.Width, like.Height, index, like.Density, like.SwapColours, to)) {
            delete set;
            return false;
        }
        set->SObject::Enabled = true;
        to->Ufo = set;
    }
    to->Ufo->Randomize(sources, count);
    return true;
}

// United ships bring at most this many object sets into the new one.
constexpr int32_t MaxUnitedObjectSets = 20;

}  // namespace

void TScene::SplitShip(TShip* ship, int32_t count, int32_t classId, PtrList& result)
{
    result.RemoveAll();
    if (!ship || count <= 0 || !ship->UShipPtr)
        return;
    const int32_t race = ship->RaceIndex();
    UEntity* parent = ship->UShipPtr->Parent();
    Matrix orientation = ship->World;
    orientation.m[3][0] = orientation.m[3][1] = orientation.m[3][2] = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        TShip* t = CreateShipOfClass(classId, race, parent, true, 0);
        if (!t)
            continue;
        Vec3 offset{};
        if (count > 1) {
            const float angle = 2.0f * 3.14159265f * float(i) / float(count);
            const float distance = 1.5f * (t->Radius() + ship->Radius());
            offset =
                Vec3TransformNormal(Vec3{distance * std::cos(angle), 0.0f, distance * std::sin(angle)}, orientation);
        }
        // The new ship takes over the split ship's identity and motion, shifted to its own place.
        if (!t->TakeOverState(ship, offset)) {
            DeleteShip(t);
            continue;
        }
        // Each part carries a copy of the split ship's object set.
        if (SObjectSet* set = ship->Ufo; set && !CarryObjectSets(*this, t, *set, &set, 1)) {
            DeleteShip(t);
            continue;
        }
        result.Add(static_cast<cScriptObject*>(t));
    }
    ship->DelUShip = 1;
    ship->DelEvent = 2;
    ship->MarkedForDeletion = 1;
}

TShip* TScene::UniteShips(PtrList& ships, int32_t classId)
{
    // Only the ships of the list take part: any other script object in it is passed over.
    std::vector<TShip*> united;
    for (PtrNode* node = ships.First; node; node = node->Next)
        if (auto* o = static_cast<cScriptObject*>(node->Item))
            if (TShip* s = o->AsShip())
                united.push_back(s);
    if (united.empty())
        return nullptr;
    Vec3 mean{0, 0, 0};
    for (TShip* s : united)
        mean += s->WorldPos;
    mean = mean / float(united.size());
    TShip* first = united.front();
    for (TShip* s : united) {
        s->DelUShip = 1;
        s->DelEvent = 3;
        s->MarkedForDeletion = 1;
    }
    UEntity* parent = first->UShipPtr ? first->UShipPtr->Parent() : nullptr;
    TShip* t = CreateShipOfClass(classId, first->RaceIndex(), parent, true, 0);
    if (!t)
        return nullptr;
    // The new ship takes over the first ship's identity and motion, moved to the middle of them all.
    if (!t->TakeOverState(first, mean - first->WorldPos)) {
        DeleteShip(t);
        return nullptr;
    }
    // The object sets of the united ships merge into the new ship's.
    std::vector<SObjectSet*> sets;
    for (TShip* s : united)
        if (s->Ufo && int32_t(sets.size()) < MaxUnitedObjectSets)
            sets.push_back(s->Ufo);
    if (!sets.empty() && !CarryObjectSets(*this, t, *sets.front(), sets.data(), int32_t(sets.size()))) {
        DeleteShip(t);
        return nullptr;
    }
    return t;
}

// ---- lookups -------------------------------------------------------------------------------------------------

TShip* TScene::FindShipByUShip(const UShip* ship, bool alsoParked) const
{
    for (TShip* s = ActiveShips.First; s; s = s->ListNext)
        if (s->UShipPtr == ship)
            return s;
    if (alsoParked)
        for (TShip* s = ParkedShips.First; s; s = s->ListNext)
            if (s->UShipPtr == ship)
                return s;
    return nullptr;
}

bool TScene::SetPlayerRace(int32_t race)
{
    if (!SceneRaceValid(race) || !TheUniverse)
        return false;
    TheUniverse->SetPlayersRace(race);
    PlayerRace = &TheUniverse->Races[race];
    if (!TacticalNet)
        PlayerRaceIndex = race;
    return true;
}

void TScene::ClearRaceState(int32_t race)
{
    if (!SceneRaceValid(race))
        return;
    ShipIndices[race] = 0;
    for (TShip* s = ActiveShips.First; s; s = s->ListNext) {
        if (!s->CanDetect && !s->CanBeDetected)
            continue;
        s->Detected[race] = s->LastDetected[race] = 0;
        s->Identified[race] = s->LastIdentified[race] = 0;
        s->Scanned[race] = s->LastScanned[race] = 0;
        s->SetRaceGhost(race, false);
        for (TDevice* d = s->Devices.First; d; d = d->Next) {
            d->Targeted[race] = 0;
            d->Scanned[race] = 0;
        }
    }
}

void TScene::CountShipsPerRace()
{
    std::fill(std::begin(ShipsPerRace), std::end(ShipsPerRace), 0);
    for (TShip* s = ActiveShips.First; s; s = s->ListNext) {
        const int32_t race = s->RaceIndex();
        if (!SceneRaceValid(race) || !s->UShipPtr || s->UShipPtr->Destroyed || s->MarkedForDeletion)
            continue;
        if (s->State.Condition < 2)
            ++ShipsPerRace[race];
    }
}

int32_t TScene::CountDetectedShips(int32_t race) const
{
    int32_t count = 0;
    for (TShip* s = ActiveShips.First; s; s = s->ListNext) {
        if (!s->Class() || s->Class()->Id != 0 || !s->PlayerDeletable)
            continue;
        if (race < 0 || (SceneRaceValid(race) && s->Detected[race]))
            ++count;
    }
    return count;
}

bool TScene::AreEnemies(int32_t a, int32_t b) const
{
    if (!SceneRaceValid(a) || !SceneRaceValid(b))
        return false;
    return (RaceAI[a] && RaceAI[a]->RelationTo(b) == RelationHostile) ||
           (RaceAI[b] && RaceAI[b]->RelationTo(a) == RelationHostile);
}

bool TScene::AreFriends(int32_t a, int32_t b) const
{
    if (!SceneRaceValid(a) || !SceneRaceValid(b) || !RaceAI[a] || !RaceAI[b])
        return false;
    return RaceAI[a]->RelationTo(b) == RelationFriendly && RaceAI[b]->RelationTo(a) == RelationFriendly;
}

bool TScene::CreateRaceAI(int32_t race)
{
    if (!SceneRaceValid(race) || !TheUniverse)
        return false;
    if (RaceAI[race])
        return true;
    URace* record = &TheUniverse->Races[race];
    if (!record->AI)
        return false;
    auto* ai = new TAIRace();
    RaceAI[race] = ai;
    if (!ai->Init(this, record)) {
        RaceAI[race] = nullptr;
        delete ai;
        return false;
    }
    return true;
}

void TScene::DeselectAll()
{
    while (Selection.First) {
        TShip* s = Selection.First;
        Selection.Unlink(s);
        s->Selected = 0;
    }
}

int32_t TScene::TakeAIUnitIndex()
{
    for (int32_t i = 1; i < AIUnitCount; ++i)
        if (!AIUnitUsed[i]) {
            AIUnitUsed[i] = 1;
            return i;
        }
    return 0;
}

void TScene::FreeAIUnitIndex(int32_t index)
{
    if (index >= 1 && index < AIUnitCount)
        AIUnitUsed[index] = 0;
}

bool TScene::MoveAIUnitIndex(TShip* ship, int32_t index)
{
    if (!ship || index < 1 || index >= AIUnitCount)
        return false;
    if (ship->AIUnitIndex == index)
        return true;
    TShip* holder = nullptr;
    for (ShipList* list : {&ActiveShips, &ParkedShips})
        for (TShip* s = list->First; s && !holder; s = s->ListNext)
            if (s != ship && s->AIUnitIndex == index)
                holder = s;
    int32_t from = ship->AIUnitIndex;
    if (from == 0 && holder) {
        // The holder moves to a free index, and the ship takes the one it leaves.
        from = TakeAIUnitIndex();
        if (from == 0)
            return false;
    }
    if (from != 0)
        for (TAIRace* race : RaceAI)
            if (race)
                race->SwapUnitSlots(from, index);
    if (holder)
        holder->AIUnitIndex = from;
    else if (from != 0)
        FreeAIUnitIndex(from);
    AIUnitUsed[index] = 1;
    ship->AIUnitIndex = index;
    return true;
}

int32_t TScene::TakeLetter(int32_t race)
{
    if (!SceneRaceValid(race))
        return 0;
    for (int32_t i = 0; i < ShipLetterCount; ++i)
        if (!ShipLetters[race][i]) {
            ShipLetters[race][i] = 1;
            return i + 1;
        }
    return 0;
}

void TScene::FreeLetter(int32_t race, int32_t letter)
{
    if (SceneRaceValid(race) && letter >= 1 && letter <= ShipLetterCount)
        ShipLetters[race][letter - 1] = 0;
}

float TScene::RepairFactorOf(int32_t race) const { return SceneRaceValid(race) ? RepairFactor[race] : 1.0f; }

// ---- shield bubbles ------------------------------------------------------------------------------------------

const std::vector<TShip*>& TScene::ShieldBubbleShips()
{
    if (!BubbleShipsMade || BubbleShipsChanges != ActiveShips.Changes ||
        BubbleShipsGeneration != SShieldGrid::Generation || BubbleShipsTime != Time) {
        BubbleShips.clear();
        for (TShip* s = ActiveShips.First; s; s = s->ListNext)
            if (s->ShieldRadius() > 0.0f)
                BubbleShips.push_back(s);
        BubbleShipsChanges = ActiveShips.Changes;
        BubbleShipsGeneration = SShieldGrid::Generation;
        BubbleShipsTime = Time;
        BubbleShipsMade = true;
    }
    return BubbleShips;
}

// ---- references ------------------------------------------------------------------------------------------------

void TScene::ReleaseReferences(cScriptObject* object)
{
    if (!object)
        return;
    // The holders outside the battle first (the HUD, the ship configuration screen), while every
    // pointer inside it still stands.
    AnnounceLeaving(object);
    if (TShip* ship = object->AsShip()) {
        for (TShip** p :
             {&LookedShip, &PrevLookedShip, &FollowedShip, &FocusedShip, &PickedShip, &TargetShip, &ShipCursor})
            if (*p == ship)
                *p = nullptr;
        if (Selection.Contains(ship)) {
            Selection.Unlink(ship);
            ship->Selected = 0;
        }
    }
    if (!EndCut) {
        for (CamRelPoint* p : {&CamRelPos, &CamRelAt, &PrevCamRelPos, &PrevCamRelAt})
            if (p->Object == object)
                p->Object = nullptr;
        if (TargetViewObj == object)
            TargetViewObj = nullptr;
        for (TArea* a : Areas)
            if (a && a->Object == object)
                a->ClearArea();
        for (const ShipList* list : {&ActiveShips, &ParkedShips})
            for (TShip* s = list->First; s; s = s->ListNext)
                if (s->Warnings)
                    s->Warnings->ClearForObject(object);
        for (void* item : PtrItems{LRFleets})
            if (static_cast<TLRFleet*>(item)->InShip == object)
                static_cast<TLRFleet*>(item)->InShip = nullptr;
        for (void* item : PtrItems{Traffic})
            static_cast<TTraffic*>(static_cast<cScriptObject*>(item))->Ships.Remove(object);
        // A parked ship comes back with what it held: its closing rules, guides and dock go too.
        for (const ShipList* list : {&ActiveShips, &ParkedShips})
            for (TShip* s = list->First; s; s = s->ListNext)
                ForgetInShip(s, object);
        if (object->AsShip())
            LeaveDocksAt(object);
        // A ghost that leaves by another way than its ship's removal is no longer that ship's ghost
        // (only a ship can be one: devices skip the walk).
        if (TShip* ship = object->AsShip())
            for (const ShipList* list : {&ActiveShips, &ParkedShips})
                for (TShip* s = list->First; s; s = s->ListNext)
                    for (TShip*& ghost : s->Ghosts)
                        if (ghost == ship)
                            ghost = nullptr;
        // Weapons aimed at it, launchers sent to it and transfers to it, on every ship of the scene
        // (a parked ship's launcher may still hold a transfer).
        for (const ShipList* list : {&ActiveShips, &ParkedShips})
            for (TShip* s = list->First; s; s = s->ListNext)
                for (TDevice* d = s->Devices.First; d; d = d->Next)
                    if (TWeapon* w = d->AsWeapon())
                        w->ForgetObject(object);
        for (TAIRace* ai : RaceAI)
            if (ai)
                ai->ForgetObject(object);
    } else if (object->AsShip()) {
        LeaveDocksAt(object);
    }
    ForgetInFormationsAndGroups(object);
    ShotsForget(this, object);
    ScriptObjects.Remove(object);
}

void TScene::ForgetInShip(TShip* s, const cScriptObject* object)
{
    for (int32_t i = 0; i < s->State.ClosingCount && i < MaxClosingRules; ++i) {
        ClosingRule& c = s->State.Closings[i];
        if (c.Ship == object || c.TerrCenter == object)
            c = ClosingRule{};
    }
    if (s->RBehShip == object)
        s->RBehShip = nullptr;
    if (s->TargetedBy == object)
        s->TargetedBy = nullptr;
    if (s->CmdAttackedDev == object)
        s->CmdAttackedDev = nullptr;
    // A ship that goes frees the guide it held.
    for (int32_t i = 0; i < s->GuideCount; ++i)
        if (s->Guides[i].Ship == object) {
            s->Guides[i].Ship = nullptr;
            s->Guides[i].Breached = 0;
        }
}

void TScene::LeaveDocksAt(const cScriptObject* object)
{
    // A ship docked at one that goes leaves that dock. At the battle's end only the ships that had a
    // dock when it began are asked (EndDocked).
    if (EndCut) {
        for (TShip* s : EndDocked)
            if (s && s->State.DockTarget == object && s != object)
                s->LeaveDock();
        for (TShip*& s : EndDocked)
            if (static_cast<const cScriptObject*>(s) == object)
                s = nullptr;
        return;
    }
    for (const ShipList* list : {&ActiveShips, &ParkedShips})
        for (TShip* s = list->First; s; s = s->ListNext)
            if (s->State.DockTarget == object && s != object)
                s->LeaveDock();
}

void TScene::CutReferencesForEnd()
{
    if (EndCut)
        return;
    for (CamRelPoint* p : {&CamRelPos, &CamRelAt, &PrevCamRelPos, &PrevCamRelAt})
        p->Object = nullptr;
    TargetViewObj = nullptr;
    for (TArea* a : Areas)
        if (a && a->Object)
            a->ClearArea();
    // (The ships' warning queues go with their ships and never read the objects they name; the
    // long-range fleets, the traffic, the formations and the groups are gone before this.)
    EndDocked.clear();
    for (const ShipList* list : {&ActiveShips, &ParkedShips})
        for (TShip* s = list->First; s; s = s->ListNext) {
            for (int32_t i = 0; i < s->State.ClosingCount && i < MaxClosingRules; ++i) {
                ClosingRule& c = s->State.Closings[i];
                if (c.Ship || c.TerrCenter)
                    c = ClosingRule{};
            }
            s->RBehShip = nullptr;
            s->TargetedBy = nullptr;
            s->CmdAttackedDev = nullptr;
            for (int32_t i = 0; i < s->GuideCount; ++i)
                if (s->Guides[i].Ship) {
                    s->Guides[i].Ship = nullptr;
                    s->Guides[i].Breached = 0;
                }
            for (TShip*& ghost : s->Ghosts)
                ghost = nullptr;
            if (s->State.DockTarget)
                EndDocked.push_back(s);
            for (TDevice* d = s->Devices.First; d; d = d->Next)
                if (TWeapon* w = d->AsWeapon())
                    w->ForgetEverything();
        }
    for (TAIRace* ai : RaceAI)
        if (ai)
            ai->ForgetEverything();
    EndCut = 1;
}

void TScene::SendStateToClient(uint32_t client)
{
    if (!NetIsServer())
        return;
    TacticalMessage(1050).ServerSend(client);
    for (PtrNode* n = EffectAreas.First; n; n = n->Next) {
        const auto* e = static_cast<const UEffect*>(n->Item);
        if (!e || e->Excluded)
            continue;
        TacticalMessage(1051, e)
            .U32(uint32_t(e->Category))
            .F32(e->Center.x)
            .F32(e->Center.y)
            .F32(e->Center.z)
            .F32(e->Radius)
            .U32(uint32_t(e->DecayType))
            .F32(e->DecayRad)
            .F32(e->Strength)
            .ServerSend(client);
    }
    for (PtrNode* n = Obstacles.First; n; n = n->Next) {
        const auto* o = static_cast<const UObstacle*>(n->Item);
        if (!o)
            continue;
        TacticalMessage m(1052, o);
        m.F32(o->Center.x).F32(o->Center.y).F32(o->Center.z).F32(o->Radius);
        for (uint8_t race : o->Races)
            m.U8(race);
        for (uint8_t type : o->TargetTypes)
            m.U8(type);
        m.ServerSend(client);
    }
    SendGatesToClient(client);
    // Parked ships, then the ships in the battle that fly on their own, then the carried ones.
    for (TShip* s = ParkedShips.First; s; s = s->ListNext)
        s->SendCreated(client, -1);
    for (bool carried : {false, true})
        for (TShip* s = ActiveShips.First; s; s = s->ListNext)
            if (s->State.Condition < 1 && !s->CarrierShot && (s->State.Docking >= 2 && s->State.DockTarget) == carried)
                s->SendCreated(client, -1);
    // Last the crafts out of their launchers, whose carriers and targets the player knows by now.
    for (TShip* s = ActiveShips.First; s; s = s->ListNext)
        if (s->State.Condition < 1 && s->CarrierShot)
            SendCraftCreate(s, client);
}
