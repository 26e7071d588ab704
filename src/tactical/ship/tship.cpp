// The tactical ship's identity, relations, letters, race knowledge, AI membership and position.
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"

#include <cmath>
#include <cstring>

#include "basic/core/log.h"
#include "basic/math/matrix.h"
#include "basic/mesh/mesh.h"
#include "engine/fx/sefx.h"
#include "engine/ship/shield_grid.h"
#include "script/core/script.h"
#include "script/text/text_table.h"
#include "tactical/ai/tai_race.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/fleet/tformation.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/services/game_link.h"
#include "tactical/services/hud_link.h"
#include "universe/campaign/statistics.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// RaceIndex gives -1 for a ship without a universe ship. This test turns that away along with
// indices past the tables, so callers can pass the result in directly.
bool ShipRaceValid(int32_t race) { return race >= 0 && race < RaceCount; }

}  // namespace

// Both results scale with the direction, so it should have length 1. For direction (1, 0, 0) at
// the origin the entry point is (50000, 0, 0) and the second vector about (173205, 0, 0).
LongRangeEntry LongRangeEntryGeometry(const Vec3& direction, const Vec3& position)
{
    return {position + direction * 50000.0f, direction * (300000.0f * 0.57735026f)};
}

TDevice* (*TShip::MakeWeapon)() = nullptr;
TShip* (*TShip::BoatLauncher)(TShip*, TShip*, int32_t, uint32_t) = nullptr;

TShip::TShip() { Kind = NodeKind::Ship; }

// The order matters: statistics and group, AI and letter clean-up come while the universe ship
// still exists, because race, class and name are all read through it. It is deleted last, and only
// if DelUShip is set.
TShip::~TShip()
{
    // The damage is written back only when the universe ship outlives this object.
    if (!DelUShip)
        StoreHullDamage();
    // This can set LostShip, which the record lookup just below reads, so it has to run first. An
    // earlier call makes it do nothing, as the method works once per ship.
    ProcessStatistics();
    // A ship deleted with its universe ship was destroyed: its lost-ship record says so (a wreck still
    // in the battle at its end stays the hulk its crew left).
    if (DelUShip)
        if (uint8_t* record = LostShipRecord(LostShip))
            record[LostShipDestroyed] = 1;
    Dismantling = 1;
    DeleteHitWaves();
    ReleaseDisplay();
    if (Formation)
        Formation->RemoveShip(this);
    if (Scene) {
        for (auto& race : Scene->Groups)
            for (TGroup* group : race)
                if (group)
                    group->ForgetShip(this);
        // A ship freed without passing DeleteShip (with a node it hung below) still leaves the AI,
        // whose units and records would otherwise read it in their next turn.
        if (!Scene->Dying)
            Scene->LeaveRaceAI(this);
        Scene->ActiveShips.Unlink(this);
        Scene->ParkedShips.Unlink(this);
        Scene->Selection.Unlink(this);
        // At the battle's end every ship has left through ReleaseReferences, which took it out of the
        // scene's objects: a second removal would walk the whole list for nothing, for every ship.
        if (!Scene->Dying)
            Scene->ScriptObjects.Remove(static_cast<cScriptObject*>(this));
    }
    DeleteShadowAreas();
    // Letters handed on by TakeOverState are already 0 here, so a replaced ship doesn't free the
    // slots its successor now uses.
    ReleaseLetters();
    delete Warnings;
    Warnings = nullptr;
    // The loop relies on a device taking itself off the list when it is deleted; that is what
    // moves First on and ends it.
    while (Devices.First)
        delete Devices.First;
    // Gives back the reference that StartAlarmEffect took.
    if (AlarmEffect)
        SObject::Release(AlarmEffect);
    if (DelUShip && UShipPtr)
        UShipPtr->Delete();
}

// ---- script part ---------------------------------------------------------------------------------------

const char* TShip::DisplayName() const { return UShipPtr ? UShipPtr->DisplayName() : ""; }

const char* TShip::Name() const { return UShipPtr ? UShipPtr->Name() : ""; }

UEntity* TShip::UniverseObject() { return UShipPtr; }

// This is the translation row of the local matrix, so it is relative to the parent node; the range
// tests use WorldPos instead.
Vec3 TShip::Position() const { return {Local.m[3][0], Local.m[3][1], Local.m[3][2]}; }

// ---- identity and relations ----------------------------------------------------------------------------

URace* TShip::Race() const { return UShipPtr ? UShipPtr->Race : nullptr; }

int32_t TShip::RaceIndex() const { return UShipPtr ? UShipPtr->RaceId() : -1; }

UShipClass* TShip::Class() const { return UShipPtr ? UShipPtr->Class : nullptr; }

// A ship without a race is nobody's enemy, whichever side of the question it stands on.
bool TShip::IsEnemyOf(const TShip* other) const
{
    return other && Race() && other->Race() && Scene && Scene->AreEnemies(RaceIndex(), other->RaceIndex());
}

bool TShip::IsEnemyOfPlayer() const
{
    return Race() && TheUniverse && Scene && Scene->AreEnemies(RaceIndex(), TheUniverse->PlayersRace);
}

bool TShip::IsFriendOf(const TShip* other) const
{
    if (!other || !Race() || !other->Race() || !Scene)
        return false;
    // Friendship asks more than enmity: both ships also need a class with a nonzero Id. Two ships
    // can therefore be neither friends nor enemies.
    if (!Class() || Class()->Id == 0 || !other->Class() || other->Class()->Id == 0)
        return false;
    return Scene->AreFriends(RaceIndex(), other->RaceIndex());
}

bool TShip::IsFriendOfPlayer() const
{
    if (!Race() || !Class() || Class()->Id == 0 || !TheUniverse || !Scene)
        return false;
    return Scene->AreFriends(RaceIndex(), TheUniverse->PlayersRace);
}

bool TShip::IsPlayerRace() const { return Race() && TheUniverse && RaceIndex() == TheUniverse->PlayersRace; }

int32_t TShip::RangeCategoryTo(const TShip* other) const
{
    if (!other || !TheUniverse)
        return 0;
    return TheUniverse->GetRangeCategory(Vec3Distance(WorldPos, other->WorldPos));
}

// Unlike IsEnemyOfPlayer, this answers from what the player's race knows: an enemy it has not
// identified gives false.
bool TShip::IsIdentifiedEnemyOfPlayer() const
{
    if (!TheUniverse || !Race() || !Scene)
        return false;
    const int32_t player = TheUniverse->PlayersRace;
    if (!ShipRaceValid(player) || Identified[player] == 0)
        return false;
    return Scene->AreEnemies(RaceIndex(), player);
}

namespace {

// The common conditions of the crewed and uncrewed tests; noCrew is the class's "NoCrew" wanted.
bool CrewTest(const TShip& ship, bool noCrew)
{
    const UShip* u = ship.UShipPtr;
    const UShipClass* c = ship.Class();
    if (!u || !c || !ship.Race())
        return false;
    // A ship that fails here or in the neighbouring checks is false for both tests, so
    // IsUncrewedShip is not the opposite of IsCrewedShip.
    if (u->Behaviour != BehaviourShip || u->StationMain || u->StationBlock)
        return false;
    if (c->CollapseTo != 0 || ship.Ufo)
        return false;
    return (c->NoCrew != 0) == noCrew;
}

}  // namespace

bool TShip::IsCrewedShip() const { return CrewTest(*this, false); }

bool TShip::IsUncrewedShip() const { return CrewTest(*this, true); }

bool TShip::IsShielded() const { return ShieldGrid && ShieldGrid->Up && !ShieldCollapsed; }

// The race as another race may know it. A ship's own race gets the answer at once; any other valid
// race must have the ship both detected and identified, or it gets null. The name and colour
// lookups below build on this.
URace* TShip::GetRaceFor(int32_t race) const
{
    URace* own = Race();
    if (!own)
        return nullptr;
    if (race == RaceIndex())
        return own;
    if (ShipRaceValid(race) && Detected[race] && Identified[race] > 0)
        return own;
    return nullptr;
}

std::string TShip::GetRaceNameFor(int32_t race) const
{
    const URace* r = GetRaceFor(race);
    return r ? std::string(r->Text) : std::string();
}

void TShip::GetColorFor(int32_t race, float color[4]) const
{
    // A colour set on the universe ship wins over the race's colour and is shown even to races
    // that have not identified the ship.
    if (UShipPtr && UShipPtr->HasColor) {
        std::memcpy(color, UShipPtr->Color, sizeof(float) * 4);
        return;
    }
    if (const URace* r = GetRaceFor(race)) {
        std::memcpy(color, r->GUIColor, sizeof(float) * 4);
        return;
    }
    // Opaque mid grey for a ship whose race is unknown to the viewer.
    color[0] = color[1] = color[2] = 0.5f;
    color[3] = 1.0f;
}

// ---- index and letters ---------------------------------------------------------------------------------

void TShip::AssignIndex()
{
    const int32_t race = RaceIndex();
    if (!Scene || !ShipRaceValid(race) || Index != 0)
        return;
    // The counter is raised before use, so a race whose counter stands at 4 gives this ship 5. An
    // index of 0 means none yet, and one already held is kept.
    Index = ++Scene->ShipIndices[race];
}

void TShip::AssignLetter(int32_t race)
{
    if (!Scene || !ShipRaceValid(race))
        return;
    // A ship with a real class but no race gets no letter; one without a class may still get one.
    if (Class() && Class()->Id != 0 && !Race())
        return;
    if (Letters[race] != 0)
        return;
    Letters[race] = Scene->TakeLetter(race);
}

void TShip::ReleaseLetters()
{
    for (int32_t race = 0; race < RaceCount; ++race) {
        if (Letters[race] == 0)
            continue;
        // Without a scene there is no slot to give back, and the letter is just cleared.
        if (Scene)
            Scene->FreeLetter(race, Letters[race]);
        Letters[race] = 0;
    }
}

// Puts back a saved letter and marks its slot as taken, so that the scene doesn't hand it to
// another ship. Letter 0 is valid and leaves the ship without one; a letter out of range changes
// nothing.
bool TShip::RestoreLetter(int32_t race, int32_t letter)
{
    if (!ShipRaceValid(race))
        return false;
    if (letter < 0 || letter > ShipLetterCount) {
        LogPrint("A saved letter %d of race %d lies outside 1..%d: the ship keeps no letter of that race\n", letter,
                 race, ShipLetterCount);
        return false;
    }
    // The old slot is freed before the new one is marked: if both are the same letter, it must end
    // up taken.
    if (Letters[race] != 0 && Scene)
        Scene->FreeLetter(race, Letters[race]);
    Letters[race] = letter;
    // Letters count from 1 and slots from 0, so letter 3 marks slot 2.
    if (letter != 0 && Scene)
        Scene->ShipLetters[race][letter - 1] = 1;
    return true;
}

// ---- race knowledge ----------------------------------------------------------------------------------

void TShip::RemoveRaceGhosts()
{
    for (int32_t race = 0; race < RaceCount; ++race)
        SetRaceGhost(race, false);
}

void TShip::MakeFullyKnown()
{
    // The ghosts go first, which also turns the orders aimed at them back to this ship.
    RemoveRaceGhosts();
    for (int32_t race = 0; race < RaceCount; ++race) {
        Detected[race] = LastDetected[race] = 1;
        Identified[race] = LastIdentified[race] = 1;
        Scanned[race] = LastScanned[race] = 1;
        SurpriseTime[race] = 0.0f;
    }
    DetectedFade = 0.0f;
    const int32_t own = RaceIndex();
    for (int32_t race = 0; race < RaceCount; ++race)
        if (race != own)
            AssignLetter(race);
    for (TDevice* d = Devices.First; d; d = d->Next)
        for (int32_t race = 0; race < RaceCount; ++race)
            d->SetScanned(race, true);
    // The 255 stands where RevealToRace sends a single race index, since this call covers all
    // races.
    TacticalMessage(1228, this).U8(255).ServerSend();
}

void TShip::RevealToRace(int32_t race)
{
    // Checked before any table is touched, as race indexes all of them below.
    if (!ShipRaceValid(race))
        return;
    SetRaceGhost(race, false);
    Detected[race] = LastDetected[race] = 1;
    Identified[race] = LastIdentified[race] = 1;
    Scanned[race] = LastScanned[race] = 1;
    // The fade is one value for the whole ship, not one per race, so revealing it to one race ends
    // it for all.
    DetectedFade = 0.0f;
    SurpriseTime[race] = 0.0f;
    AssignLetter(race);
    for (TDevice* d = Devices.First; d; d = d->Next)
        d->SetScanned(race, true);
    TacticalMessage(1228, this).U8(uint8_t(race)).ServerSend();
}

namespace {

// Points every closing rule of the race's other ships that aims at `from` at `to` instead.
void Retarget(TScene* scene, int32_t race, const TShip* self, TShip* from, TShip* to)
{
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext) {
        // Only ships of the given race are redirected, because a ghost stands for what that one
        // race sees. The ship itself and both ends of the swap are left out.
        if (s == self || s == from || s == to || s->RaceIndex() != race)
            continue;
        // The second bound keeps the loop inside the array should the count ever exceed
        // MaxClosingRules.
        for (int32_t i = 0; i < s->State.ClosingCount && i < MaxClosingRules; ++i)
            if (s->State.Closings[i].Ship == from)
                s->State.Closings[i].Ship = to;
        // The AI unit's orders: what it moves to, fires at, guards and keeps away from.
        TAIDecisionMaker* d = s->AIUnit ? s->AIUnit->DecisionMaker.get() : nullptr;
        // A ship without an AI decision maker has had its closing rules changed by now and has no
        // orders to go through.
        if (!d)
            continue;
        TAICommand& c = d->Command;
        for (TShip** p : {&c.MoveToShip, &c.FireTo, &c.Guard, &c.AwayFrom[0], &c.AwayFrom[1], &c.AwayFrom[2]})
            if (*p == from)
                *p = to;
    }
}

}  // namespace

void TShip::SetRaceGhost(int32_t race, bool create)
{
    if (NetIsClient() || !ShipRaceValid(race) || !Scene)
        return;
    if (create) {
        if (Ghosts[race])
            return;
        // Name and relation colour are used only if the race has identified the ship; otherwise
        // the ghost must not give them away.
        const bool identified = Identified[race] != 0;
        const char* caption = identified ? Name() : TextTable.Find("taccap_ESL_Unknown");
        const uint32_t c = identified ? HudShipRelationColor(this) : HudUnknownShipColor();
        // Unpacks alpha, red, green and blue from the high byte down into red, green, blue, alpha:
        // 0xFF804000 becomes about (0.50, 0.25, 0, 1).
        const float colour[4] = {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                                 float(c & 0xFF) / 255.0f, float((c >> 24) & 0xFF) / 255.0f};
        TShip* ghost = Scene->SpawnShip(caption, WorldPos, colour, race, Letters[race], 0, false, true);
        if (!ghost)
            return;
        Ghosts[race] = ghost;
        Retarget(Scene, race, this, this, ghost);
        return;
    }
    TShip* ghost = Ghosts[race];
    if (!ghost)
        return;
    // Must come before the deletion, or the race's ships would keep closing rules and AI orders
    // pointing at a freed ghost.
    Retarget(Scene, race, this, ghost, this);
    Ghosts[race] = nullptr;
    // The ghost shows the ship's own letter, which the ship keeps: only a letter the ghost took for
    // itself goes back to its race.
    for (int32_t r = 0; r < RaceCount; ++r) {
        // If the ship holds letter 4 and the ghost shows 4, nothing is freed; had the ghost taken
        // 6, that slot would go back.
        if (ghost->Letters[r] != 0 && ghost->Letters[r] != Letters[r])
            Scene->FreeLetter(r, ghost->Letters[r]);
        // Zeroed so that the ghost's own ReleaseLetters finds nothing and can't free the letter
        // the ship still uses.
        ghost->Letters[r] = 0;
    }
    // The clients were told of the ghost when it was made: they delete their copies with it.
    TacticalMessage(1100, ghost).U8(ghost->DelUShip).ServerSend();
    // Last, since the message above still reads the ghost.
    Scene->DeleteShip(ghost);
}

// ---- orders, commands and AI ---------------------------------------------------------------------------

bool TShip::EnterRaceAI()
{
    // Enrols the ship with each race AI in the scene, not just its own race's, and creates its own
    // race's AI first if the race is meant to have one. ReleaseOrderAndUnit is the counterpart.
    if (!Scene)
        return false;
    const URace* race = Race();
    if (race && race->AI && !Scene->CreateRaceAI(RaceIndex()))
        return false;
    for (int32_t r = 0; r < RaceCount; ++r)
        if (Scene->RaceAI[r] && !Scene->RaceAI[r]->AddUnit(this))
            return false;
    return true;
}

void TShip::ReleaseOrderAndUnit()
{
    ForcedRotSet = 0;
    if (Order) {
        Order->Detach();
        Order->ScheduleDeletion();
        Order = nullptr;
    }
    if (Scene) {
        for (int32_t r = 0; r < RaceCount; ++r)
            if (Scene->RaceAI[r]) {
                Scene->RaceAI[r]->RemoveShip(this, false);
                Scene->RaceAI[r]->DropUnit(this);
            }
        // The unit index is returned to the scene for reuse, so it has to be reset to 0 here as
        // well.
        Scene->FreeAIUnitIndex(AIUnitIndex);
    }
    AIUnitIndex = 0;
}

void TShip::UpdateAIForbidFlags()
{
    // While a player command runs, its two restrictions are mirrored into the decision maker: the
    // fire order's ammunition (first flag) and missiles (second flag) are forbidden while a flag is off.
    TAIDecisionMaker* dm = AIUnit ? AIUnit->DecisionMaker.get() : nullptr;
    if (!dm || !PlayerCommand)
        return;
    // Only the one bit changes in each line, so other restrictions in the mask survive. With
    // Forbid[0] at 0 the ammunition bit is set; at 1 it is cleared.
    dm->Forbid = Forbid[0] ? dm->Forbid & ~AIForbidAmmoOnOrder : dm->Forbid | AIForbidAmmoOnOrder;
    dm->Forbid = Forbid[1] ? dm->Forbid & ~AIForbidMissilesOnOrder : dm->Forbid | AIForbidMissilesOnOrder;
}

void TShip::SetForbidFlag(int32_t index, bool value, bool request)
{
    if (index < 0 || index > 1)
        return;
    if (NetApplies(request)) {
        // An unchanged value returns before the message, so repeated calls cause no network
        // traffic where the change is applied.
        if (Forbid[index] == uint8_t(value))
            return;
        Forbid[index] = value;
        UpdateAIForbidFlags();
    }
    TacticalMessage(3120, this).U8(uint8_t(index)).U8(value).Replicate(request);
}

// Ties the ship to a network player, or unties it for null or a player with team number 0. The
// result is true only if the player's team has no command panel, and GUIPanelMode is then 1.
bool TShip::BindPlayer(GPlayerRecord* player)
{
    if (!TacticalNet)
        return false;
    if (player && TacticalNet->PlayerTeamNumber(player) != 0) {
        NetPlayer = player;
        NetTeam = TacticalNet->PlayerTeam(player);
        NetPlayerIndex = TacticalNet->PlayerIndex(player);
    } else {
        NetPlayer = nullptr;
        NetTeam = nullptr;
        NetPlayerIndex = -1;
    }
    LocalPlayerShip = player && TacticalNet->PlayerId(player) == TacticalNet->LocalPlayerId();
    if (NetTeam && !TacticalNet->TeamCommandPanel(NetTeam)) {
        GUIPanelMode = 1;
        return true;
    }
    GUIPanelMode = 0;
    return false;
}

// ---- position and motion ---------------------------------------------------------------------------------

void TShip::SetPosition(const Vec3& position, const Vec3& orientation)
{
    // The position is held in several places: the universe ship, the attitude, the motion state
    // and the local matrix. All must be set together, or the ship would jump back to a stale one.
    if (UShipPtr) {
        UShipPtr->Position = position;
        UShipPtr->Orientation[0] = orientation.x;
        UShipPtr->Orientation[1] = orientation.y;
        UShipPtr->Orientation[2] = orientation.z;
    }
    AttPos.Position = position;
    MvPos.Set(position);
    MvRotOrg.Set(orientation);
    MvRotDev.Set(Vec3{0, 0, 0});
    RotOrgZ = orientation.z;
    MatrixFromPosAngles(Local, position, orientation);
    Dirty = true;
    UpdateTree(0.0f);
    // Marked again after the update, so the node still counts as changed for the next pass.
    Dirty = true;
}

// Moves each copy of the position by the same offset and leaves orientation and motion alone.
// TakeOverState calls it after copying the old ship's motion, so that the copied values are
// shifted too.
void TShip::ShiftPosition(const Vec3& offset)
{
    if (UShipPtr)
        UShipPtr->Position += offset;
    AttPos.Position += offset;
    MvPos.Shift(offset);
    Local.m[3][0] += offset.x;
    Local.m[3][1] += offset.y;
    Local.m[3][2] += offset.z;
    Dirty = true;
    UpdateTree(0.0f);
}

Vec3 TShip::RandomHullPoint(RandomDraw draw) const
{
    if (!Mesh)
        return WorldPos;
    const Vec3 p = Mesh->RandomSurfacePoint(draw);
    const Vec4 t = Vec3Transform(p, World);
    // A zero w can't be divided by, so the origin is returned instead.
    if (t.w == 0.0f)
        return Vec3{0, 0, 0};
    return Vec3{t.x / t.w, t.y / t.w, t.z / t.w};
}

Vec3 TShip::RangeBehaviourPoint() const
{
    if (!RBehShip)
        return Vec3{0, 0, 0};
    // For 10 and 11 the centre is in the other ship's own frame and turns with it. Otherwise it is
    // an offset along the world axes: a ship at (1000, 0, 0) with centre (0, 0, 200) gives (1000,
    // 0, 200) whatever its heading.
    if (RBehav == 10 || RBehav == 11)
        return Vec3TransformCoord(RBehCenter, RBehShip->World);
    return RBehShip->WorldPos + RBehCenter;
}

void TShip::SetLongRangeDir(const Vec3& direction)
{
    // The target direction lies 50 to 65 degrees off the direction (the scene's random turn); the last
    // direction and its answer are kept process-wide, so the same direction gives the same answer.
    static Vec3 lastDirection{};
    static Vec3 lastAnswer{};
    static bool cached = false;
    const Vec3 d = Vec3Normalize(direction);
    LongRangeDir = d;
    LongRangeDirSet = 1;
    // The flag forces a draw on the first call, when lastDirection holds no real input yet. Only
    // one direction is remembered: asking for A, then B, then A again draws anew for the second A.
    if (!cached || lastDirection != d) {
        lastAnswer = Scene ? Scene->RandomDirectionAround(d) : d;
        lastDirection = d;
        cached = true;
    }
    LongRangeDir1 = lastAnswer;
}

void TShip::RaiseWarning(int32_t number) { RaiseShipWarning(this, number); }

// Brings the queue in line with IsPhysical: created when missing, deleted when no longer wanted.
// Repeated calls change nothing.
void TShip::SyncWarningQueue()
{
    if (IsPhysical && !Warnings) {
        Warnings = new WarningQueue();
        Warnings->Init(this);
    } else if (!IsPhysical && Warnings) {
        delete Warnings;
        Warnings = nullptr;
    }
}

void TShip::StartAlarmEffect(float seconds)
{
    // The alarm belongs to the battle's own view: a map or menu shown over the battle gets none.
    if (!Scene || !GameShowsBattle())
        return;
    // A running alarm is reused and only its time is restarted, so repeated calls don't stack
    // effects.
    if (!AlarmEffect) {
        AlarmEffect = Scene->AddEffect(8, 1.0f, &WorldPos, nullptr);
        if (!AlarmEffect)
            return;
        // The ship holds its own reference, which keeps the pointer valid until the destructor
        // releases it.
        AlarmEffect->RefCount++;
    }
    AlarmTime = seconds;
}

void TShip::SwitchAllDevicesOff()
{
    for (TDevice* d = Devices.First; d; d = d->Next)
        d->SetActive(false, false);
}

void TShip::ForgetShotTargets(bool craftToo)
{
    TargetedBy = nullptr;
    if (!Scene || !Scene->Shots)
        return;
    for (TShot* shot : Scene->Shots->Live) {
        // A shot that has a Body keeps its target unless craftToo is set.
        if (shot->Target == this && (craftToo || !shot->Body)) {
            // The ship stays in the battle: a shot that counted in its Targeted gives that back.
            if (shot->TargetInced && Targeted > 0)
                --Targeted;
            // Cleared along with the target, so the same shot can't lower Targeted a second time.
            shot->TargetInced = 0;
            shot->Target = nullptr;
            shot->TargetDev = nullptr;
        }
        // Cleared for every shot, including those that keep this ship as their current target.
        if (shot->LastTarget == this)
            shot->LastTarget = nullptr;
    }
}
