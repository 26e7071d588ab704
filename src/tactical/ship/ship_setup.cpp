// The set-up of a tactical ship from its universe ship and its model's attachment dummies, devices
// installed in play, the announcement of a set-up ship to network clients and its theory points.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "basic/core/app_host.h"
#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/math/matrix.h"
#include "basic/mesh/mesh.h"
#include "engine/fx/object_set.h"
#include "tactical/device/tdevice.h"
#include "tactical/net/ship_replication.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/services/hud_link.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/definitions/ship_type.h"
#include "universe/definitions/theory.h"
#include "universe/entities/device.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

// ---- dummies ----------------------------------------------------------------------------------------------

std::vector<ShipDummy> CollectShipDummies(const DMesh* mesh)
{
    // Null gives an empty list, so the set-up can pass the ship's mesh on without testing it.
    std::vector<ShipDummy> dummies;
    if (!mesh)
        return dummies;
    // Several frames may share one mesh object. Its points are taken only the first time the
    // object is met, otherwise each further frame would add the same dummies, and so the same
    // mounts, again.
    std::unordered_set<const DMeshObject*> seen;
    for (const DMeshFrame* frame = mesh->Frames.First; frame; frame = frame->Next) {
        const DMeshObject* object = frame->Object;
        if (!object || !seen.insert(object).second)
            continue;
        for (const DMeshPoint* p = object->Points.First; p; p = p->Next) {
            ShipDummy d;
            d.Kind = p->Type;
            d.Param = p->Text;
            d.TypeWord = int32_t(p->Params[4]);
            // A negative count is treated as 0, because it would put the end of the range before
            // its start.
            d.Points.assign(p->Positions, p->Positions + std::max(0, p->PositionCount));
            dummies.push_back(std::move(d));
        }
    }
    return dummies;
}

// Turns three dummy points into a placement matrix with p0 as origin and p2 as the point looked
// at. The order of the points matters: for p0 (0,0,0), p1 (1,0,0) and p2 (0,0,1) the normal is
// (0,1,0), and exchanging p1 and p2 turns it to (0,-1,0).
Matrix MountFrame(const Vec3& p0, const Vec3& p1, const Vec3& p2)
{
    const Vec3 normal = Vec3Cross(p2 - p0, p1 - p0);
    Matrix look;
    MatrixLookAt(look, p0, p2, normal, 0.0f);
    if (MatrixIsIdentity(look))
        return MatrixIdentity();
    // A look-at matrix leads into the viewer's frame. A mount needs the opposite direction, from
    // its own frame out to the model, hence the inverse.
    return MatrixInverse(look);
}

// Reads the digits at the start of the parameter. "12abc" gives 12 and true; an empty text, "a3"
// or "-1" give false. The number is set to 0 even on failure, and ReadDummy counts on that for
// blocks without a number.
bool DummyNumber(const std::string& param, int32_t& number)
{
    number = 0;
    // The cast is needed because isdigit is undefined for negative values, which a plain char can
    // hold for characters outside ASCII.
    if (param.empty() || !std::isdigit(static_cast<unsigned char>(param[0])))
        return false;
    number = int32_t(std::strtol(param.c_str(), nullptr, 10));
    return true;
}

namespace {

bool KindIs(const ShipDummy& d, const char* kind) { return StrICmp(d.Kind.c_str(), kind) == 0; }

// Points that coincide give the zero vector instead of a division by zero. AddAttachPoint looks
// for that result to supply a direction of its own.
Vec3 DirectionOf(const Vec3& v) { return Vec3LengthSq(v) > 0.0f ? Vec3Normalize(v) : Vec3{0, 0, 0}; }

}  // namespace

// Adds one model dummy to the ship's blocks, slots, gate or guides, according to its kind. It
// returns false when a dummy is refused or cut short by a full table; entries added before the
// limit was reached stay.
bool TShip::ReadDummy(const ShipDummy& d)
{
    const size_t n = d.Points.size();
    int32_t number = 0;
    const bool numbered = DummyNumber(d.Param, number);
    if (KindIs(d, "block")) {
        if (!numbered && n >= 3)
            LogPrint("Model dummy \"%s%s\": a module block without its number takes number 0\n", d.Kind.c_str(),
                     d.Param.c_str());
        // Each block takes three points and leftovers are ignored: 7 points make two blocks.
        // Writing the test as i + 2 < n matters, since n - 2 would wrap around for an unsigned n
        // below 2.
        for (size_t i = 0; i + 2 < n; i += 3) {
            if (ModuleBlockCount >= MaxModuleBlocks) {
                LogPrint("Model dummy \"%s%s\": more than %d module blocks; the rest are ignored\n", d.Kind.c_str(),
                         d.Param.c_str(), MaxModuleBlocks);
                return false;
            }
            ModuleBlock& b = ModuleBlocks[ModuleBlockCount++];
            b.Number = number;
            b.Frame = MountFrame(d.Points[i], d.Points[i + 1], d.Points[i + 2]);
            // A block starts free. A station module claims it later, in step 2 of its own set-up,
            // by matching Number against its class.
            b.Occupied = false;
        }
        return true;
    }
    if (KindIs(d, "slot")) {
        // Slot numbers start at 1, so the 0 that DummyNumber leaves for a missing number is
        // refused here as well.
        if (number < 1 || number >= ModelSlotCount) {
            LogPrint("Model dummy \"%s%s\": a slot dummy needs a slot number 1..%d; ignored\n", d.Kind.c_str(),
                     d.Param.c_str(), ModelSlotCount - 1);
            return false;
        }
        // Dummies with the same number add to the same slot, because the counts continue where the
        // last dummy stopped. The type, in contrast, is that of the dummy read last.
        ModelSlot& slot = ModelSlots[number];
        slot.Type = d.TypeWord;
        bool fits = true;
        for (size_t i = 0; i + 2 < n; i += 3) {
            const Vec3 &p0 = d.Points[i], &p1 = d.Points[i + 1], &p2 = d.Points[i + 2];
            // Each triple adds one matrix and one point together, so the loop has to stop as soon
            // as either table is full.
            if (slot.MatrixCount >= MaxSlotMatrices || slot.PointCount >= MaxSlotPoints) {
                fits = false;
                break;
            }
            slot.Matrices[slot.MatrixCount++] = MountFrame(p0, p1, p2);
            // Slots 1 to 9 point along the normal of the three points, higher ones along the line
            // from p0 to p2. For p0 (0,0,0), p1 (1,0,0) and p2 (0,0,1), slot 9 points to (0,1,0)
            // and slot 10 to (0,0,1).
            const Vec3 direction = number <= 9 ? DirectionOf(Vec3Cross(p2 - p0, p1 - p0)) : DirectionOf(p2 - p0);
            slot.Points[slot.PointCount++] = MountPoint{p0, direction};
        }
        if (!fits)
            LogPrint("Model dummy \"%s%s\": model slot %d is full; the rest of its mounts are ignored\n",
                     d.Kind.c_str(), d.Param.c_str(), int(number));
        return fits;
    }
    if (KindIs(d, "angle")) {
        if (number < 1 || number >= ModelSlotCount) {
            LogPrint("Model dummy \"%s%s\": an angle dummy needs a slot number 1..%d; ignored\n", d.Kind.c_str(),
                     d.Param.c_str(), ModelSlotCount - 1);
            return false;
        }
        ModelSlot& slot = ModelSlots[number];
        // Pairs give a position and a point to aim at. They add mount points but no matrices, so a
        // slot can hold more points than matrices and the two must not be assumed to run in
        // parallel.
        for (size_t i = 0; i + 1 < n; i += 2) {
            if (slot.PointCount >= MaxSlotPoints) {
                LogPrint("Model dummy \"%s%s\": model slot %d has %d mount points; the rest are ignored\n",
                         d.Kind.c_str(), d.Param.c_str(), int(number), MaxSlotPoints);
                return false;
            }
            slot.Points[slot.PointCount++] = MountPoint{d.Points[i], DirectionOf(d.Points[i + 1] - d.Points[i])};
        }
        return true;
    }
    if (KindIs(d, "stargate")) {
        if (n < 2) {
            LogPrint("Model dummy \"%s%s\": a stargate dummy needs two points; ignored\n", d.Kind.c_str(),
                     d.Param.c_str());
            return false;
        }
        StargateAnchor = d.Points[0];
        // The approach point lies 2000 units from the anchor toward the second point, whatever the
        // distance between the two. If they coincide, it falls on the anchor.
        StargateApproach = d.Points[0] + DirectionOf(d.Points[1] - d.Points[0]) * 2000.0f;
        HasStargate = 1;
        TakeSceneGate();
        return true;
    }
    const bool dock = KindIs(d, "dock");
    if (dock || KindIs(d, "breach")) {
        for (size_t i = 0; i + 1 < n; i += 2) {
            // Taken before the guide is added, so that the search for a guide to link to covers
            // only earlier ones and not the new guide.
            const int32_t before = GuideCount;
            ShipGuide* g = AddAttachPoint(dock ? GuideDock : GuideBreach, d.Points[i], d.Points[i + 1]);
            if (!g)
                return false;
            // Breach guides, and docks with number 0 or none, get neither a name nor a link.
            if (!dock || number == 0)
                continue;
            // "dock<number>", cut to the guide's name field.
            char full[24], name[GuideNameSize];
            std::snprintf(full, sizeof full, "dock%u", unsigned(number));
            std::snprintf(name, sizeof name, "%.*s", int(sizeof name - 1), full);
            // The first guide of a number keeps the name and later ones link to it without a name
            // of their own. A dock dummy numbered 3 with four points makes two guides: the first
            // is named "dock3", the second links to the first.
            for (int32_t k = 0; k < before; ++k)
                if (std::strcmp(Guides[k].Name, name) == 0) {
                    // The link points into this ship's own guide table, so entries must not be
                    // moved or reordered once they are linked.
                    g->Link = &Guides[k];
                    break;
                }
            if (!g->Link)
                std::memcpy(g->Name, name, sizeof name);
        }
        if (dock)
            DockDummyRead = 1;
        return true;
    }
    // Kinds not known here are passed over without a log line and count as success.
    return true;
}

// Appends a guide and returns a pointer into the ship's table, or null when the table is full.
// ReadDummy uses the pointer to name or link the guide.
ShipGuide* TShip::AddAttachPoint(int32_t type, const Vec3& inner, const Vec3& outer)
{
    if (GuideCount >= MaxShipGuides) {
        LogPrint("A ship of class \"%s\" has more than %d dock and breach guides; the rest are ignored\n",
                 Class() ? Class()->Key : "", MaxShipGuides);
        return nullptr;
    }
    ShipGuide& g = Guides[GuideCount++];
    // Clears whatever the entry held, so that the new guide starts without a name, link or docked
    // ship.
    g = ShipGuide{};
    g.Type = type;
    g.Inner = inner;
    g.Outer = outer;
    Vec3 direction = DirectionOf(outer - inner);
    // A unit vector has at least one component of about 0.58 or more, so only the zero vector
    // passes this test, meaning that both points coincide. The outer point then moves by 1 along
    // x: a guide at (5,0,0) gets its outer point at (6,0,0) and the direction (1,0,0).
    if (std::fabs(direction.x) <= 0.0001f && std::fabs(direction.y) <= 0.0001f && std::fabs(direction.z) <= 0.0001f) {
        g.Outer.x += 1.0f;
        direction = DirectionOf(g.Outer - inner);
    }
    // The orientation of a ship that faces out of the guide (pitch, yaw and no roll), as the ship
    // leaving the dock is placed.
    float pitch = 0.0f, yaw = 0.0f;
    VecToAngles(direction, pitch, yaw);
    g.OutRot0 = Vec3{pitch, yaw, 0.0f};
    return &g;
}

// Counts the guides of one type, on request only the free ones. For types other than docks, a race
// of 0 or more makes the guides exclusive: one guide held by another race's ship turns the whole
// answer to 0. With three breach guides, one held by race 1, race 1 gets 2 and race 2 gets 0.
int32_t TShip::CountAttachPoints(int32_t type, bool onlyFree, int32_t race) const
{
    if (type != GuideDock && onlyFree && race >= 0)
        for (int32_t i = 0; i < GuideCount; ++i)
            if (Guides[i].Ship && Guides[i].Ship->RaceIndex() != race)
                return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < GuideCount; ++i)
        if (Guides[i].Type == type && (!onlyFree || !Guides[i].Ship))
            ++count;
    return count;
}

// Leads from a slot number of the class to the model slot that ReadDummy filled. Null means no
// class, a slot outside 1..MaxLogicalSlots, or a slot the class maps to no model slot.
ModelSlot* TShip::MountForSlot(uint32_t logicalSlot)
{
    const UShipClass* c = Class();
    if (!c || logicalSlot < 1 || logicalSlot > uint32_t(MaxLogicalSlots))
        return nullptr;
    const int32_t model = c->SlotMap[logicalSlot];
    if (model < 1 || model >= ModelSlotCount)
        return nullptr;
    return &ModelSlots[model];
}

// ---- the set-up ------------------------------------------------------------------------------------------------

bool TShip::SetupAttachPoints(TScene* scene, UShip* ship, bool delUShip)
{
    // The checks up to the mesh name come before any member is changed, so a refusal there leaves
    // this object as it was.
    if (!scene || !ship)
        return false;
    UShipClass* c = ship->Class;
    if (!c) {
        LogPrint("Ship \"%s\" has no class: no tactical ship is made\n", ship->Name());
        return false;
    }
    if (!c->Mesh[0]) {
        LogPrint("Ship class \"%s\" names no mesh: no tactical ship is made for \"%s\"\n", c->Key, ship->Name());
        return false;
    }
    // 1. Identity.
    if (TacticalNet)
        AssignObjectId(0);
    UShipPtr = ship;
    DelUShip = delUShip;
    // 2. A station module takes the first free block of its number on the main ship.
    if (ship->StationBlock && ship->Station) {
        // The main ship has to be in the scene with its dummies read before its modules are set
        // up. Otherwise it is not found, or has no blocks yet, and the module stays without one.
        UShip* main = ship->Station->MainShip;
        MainShip = main ? scene->FindShipByUShip(main, false) : nullptr;
        if (MainShip && c->Module != 0)
            for (int32_t i = 0; i < MainShip->ModuleBlockCount; ++i) {
                ModuleBlock& b = MainShip->ModuleBlocks[i];
                // With blocks numbered 2, 2 and 3 on the main ship, the second module of number 2
                // takes the second block. Marking it occupied is what keeps two modules off the
                // same block.
                if (!b.Occupied && b.Number == c->Module) {
                    b.Occupied = true;
                    // This points into the main ship's own table, so it is valid only as long as
                    // the main ship exists.
                    Block = &b;
                    break;
                }
            }
    }
    // 3. The fleet.
    if (UEntity* parent = ship->Parent(); parent && parent->Kind == KindFleet)
        Fleet = parent;
    // 4. The model.
    if (!InitByName(scene, c->Mesh, true, true, NodeKind::Ship)) {
        // The failure returns before step 5, so a ship without its model never enters the scene's
        // lists.
        LogPrint("Ship class \"%s\": its mesh \"%s\" cannot be loaded\n", c->Key, c->Mesh);
        return false;
    }
    if (Mesh) {
        // The two points are the middles of the box's bottom and top faces. A box from (-2,-1,-4)
        // to (2,3,4) gives (0,-1,0) and (0,3,0).
        const Vec3 centre = (Mesh->BoxMin + Mesh->BoxMax) * 0.5f;
        LowerCentre = Vec3{centre.x, Mesh->BoxMin.y, centre.z};
        UpperCentre = Vec3{centre.x, Mesh->BoxMax.y, centre.z};
    }
    // 5. Into the scene's lists.
    scene->ActiveShips.Append(this);
    scene->ScriptObjects.Add(static_cast<cScriptObject*>(this));
    Scene = scene;
    // 6-8. Devices, the shared render resources, inscription, civilization colours.
    Devices = DeviceList{};
    EnvMap = scene->SharedEnvMap;
    if (ship->Race && !c->Transparent)
        ShadowMap = scene->SharedShadowMap;
    CreateInscription();
    if (TheUniverse && c->Civilization >= 0 && c->Civilization < CivilizationCount) {
        const UCivilization& civ = TheUniverse->Civilizations[c->Civilization];
        std::memcpy(CivColors[0], civ.EffectColor, sizeof CivColors[0]);
        std::memcpy(CivColors[1], civ.EffectColorB, sizeof CivColors[1]);
    }
    // 9. A class with a "Ufo" value carries an object set of that size.
    if (c->Ufo != 0) {
        // The size of the number sets the dimensions and its sign the variant. A value of -120
        // gives a size of 36, template 1 and a factor of 1.2; the template is chosen by the 120,
        // not by the reduced size. From 1000 up the sign no longer counts: 2000 gives 2000 by 400
        // with template 2.
        const float a = float(std::abs(c->Ufo));
        const bool negative = c->Ufo < 0;
        auto* set = new SObjectSet();
        bool made = false;
        if (a < 1000.0f) {
            const float size = negative ? a * 0.3f : a;
            const int32_t templ = a < 90.0f ? 0 : a < 150.0f ? 1 : 2;
            made = set->Init(scene, size, size, templ, a * 0.01f, negative, this);
        } else {
            made = set->Init(scene, a, a * 0.2f, 2, 3.0f, false, this);
        }
        // The ship keeps the set only if Init succeeded; otherwise it is deleted at once and Ufo
        // is left untouched.
        if (made) {
            set->SObject::Enabled = true;
            Ufo = set;
        } else {
            delete set;
        }
    }
    // 10. The meshes the ship collapses into are loaded now, so that the collapse does not pause.
    if (c->CollapseTo != 0 && TheUniverse)
        scene->PreloadShipClassMeshes(TheUniverse->ShipClass(c->CollapseTo));
    // 11. Capabilities.
    CanBePicked = CanBeSelected = CanBeTargeted = CanBePlaced = IsPhysical = UsesEnergy = 1;
    CanJump = EighthFlag = CanDetect = CanBeDetected = CanBeScanned = CountsAsUnit = 1;
    SyncWarningQueue();
    UpdateCrewBonus();
    // 12. The dummies.
    for (const ShipDummy& d : CollectShipDummies(Mesh))
        ReadDummy(d);
    // 13. The arcs of the model slots.
    if (TheUniverse)
        for (int32_t s = 1; s < ModelSlotCount; ++s)
            ModelSlots[s].ArcCos = std::cos(TheUniverse->DeviceSlots.Slots[s].Angle * 0.5f);
    // 14. The default dock guide.
    if (!DockDummyRead)
        AddAttachPoint(GuideDock, Vec3{0, 0, 0}, Vec3{100, 0, 0});
    // 15. The devices.
    EntityList devices;
    // The devices come after the dummies and arcs, so that the model slots are complete by the
    // time devices are placed in them. The list is gathered first, and the loop does not walk the
    // ship's children while devices are created.
    ship->CollectChildrenOfKind(KindDevice, devices);
    for (UEntity* e : devices)
        CreateDevice(static_cast<UDevice*>(e), false);
    CreateDeviceModels(false);
    // The world matrix is rebuilt every frame, so that a ship passing a gate shrinks with its jump.
    TransformHookOn = true;
    // 16. Starting values.
    Security = c->Security;
    FlakTargets = 7;
    ShieldCollapsed = 1;
    SpeedFactor = 1.0f;
    Animating = 1;
    GoRound = 1;
    DodgeEnabled = 1;
    // Lies outside the race indices 0..RaceCount-1 and so names no race.
    TransportRace = -1;
    GUIPanelMode = 0;
    PlayerCommandBehaviour = 1;
    // A fraction: scripts read this start value as an "energylevel" of 100.
    Energy.FullCap = 1.0f;
    Forbid[0] = 1;
    Forbid[1] = 0;
    const bool everybodySees = TheUniverse && (TheUniverse->Scanning.NoScan || TheUniverse->Scanning.ScanOff);
    // Ships are known to all when scanning is switched off, and so is a ship that has a class
    // number other than 0 but no race.
    if (everybodySees || (c->Id != 0 && !ship->Race))
        MakeFullyKnown();
    // A ship the player's race has not detected starts fully faded.
    const int32_t playerRace = Scene ? Scene->PlayerRaceIndex : -1;
    // Comes after MakeFullyKnown so that it sees the final detection state. The range test
    // protects the array index, and ships of the player's own race never start faded.
    if (playerRace >= 0 && playerRace < RaceCount && !Detected[playerRace] && RaceIndex() != playerRace)
        DetectedFade = 1.0f;
    // 17. The screen is redrawn while ships load.
    if (TheAppHost)
        TheAppHost->DrawScreen();
    return true;
}

// ---- devices installed in play ------------------------------------------------------------------------------------

TDevice* TShip::InstallDevice(int32_t deviceType, uint32_t slot)
{
    // Adds a device to the universe ship first and to the tactical ship second. Any failure after
    // AddDevice deletes the universe device again, so that the two sides never disagree about what
    // is installed.
    if (!UShipPtr || !TheUniverse)
        return nullptr;
    const UDeviceType* type = TheUniverse->DeviceType(deviceType);
    if (!type) {
        LogPrint("InstallDevice: no device type %d\n", int(deviceType));
        return nullptr;
    }
    // An empty text means that the device fits; otherwise the text is the reason, and nothing has
    // been added yet.
    const std::string problem = DevicePlacementProblem(*UShipPtr, *type, slot, nullptr);
    if (!problem.empty()) {
        LogPrint("InstallDevice: %s\n", problem.c_str());
        return nullptr;
    }
    UDevice* device = UShipPtr->AddDevice(deviceType, slot);
    if (!device)
        return nullptr;
    if (!device->PrepareTree()) {
        device->Delete();
        return nullptr;
    }
    TDevice* t = CreateDevice(device, true);
    if (!t) {
        device->Delete();
        return nullptr;
    }
    // Runs once the tactical device exists and before the message and the configuration screen, so
    // both go out with the new device already counted.
    UpdateEnergyAndEngine();
    if (Scene && Scene->ScriptEvents)
        TacticalMessage(1088, this).U8(uint8_t(device->Index)).U16(uint16_t(deviceType)).Object(t).ServerSend();
    if (ShipConfigScreen)
        ShipConfigScreen->OnShipChanged(this);
    return t;
}

// ---- the carried gate ---------------------------------------------------------------------------------------------

void TShip::UpdateAttachments(float dt)
{
    UpdateCarriedGate();
    // The member's jump through a gate is the formation's.
    UpdateFormationJump(dt);
}

// ---- announcing a ship ----------------------------------------------------------------------------------------------

void TShip::SendCreated(uint32_t player, int32_t race) const
{
    // Announces the ship in one of two forms: ships with a class number other than 0 by class and
    // race, the rest by name, position and colour. It does nothing away from the server or without
    // a universe ship.
    if (!NetIsServer() || !UShipPtr)
        return;
    const UShipClass* c = Class();
    if (c && c->Id != 0) {
        // 255 stands for a ship without a race.
        const uint8_t raceByte = UShipPtr->Race ? uint8_t(UShipPtr->RaceId()) : 255;
        // A ship waiting outside the battle is announced with its devices; one in the battle with
        // its formation byte and its full state.
        const bool waiting = Scene && Scene->ParkedShips.Contains(this);
        TacticalMessage m(waiting ? 1060 : 1061, this);
        // The order and width of these fields are the message format, so a change here needs the
        // same change where the message is read. Both message numbers share this part; only 1061
        // adds a byte.
        m.U32(NetPlayer ? TacticalNet->PlayerId(NetPlayer) : 0)
            .U8(raceByte)
            .U16(uint16_t(c->Id))
            .U16(UShipPtr->ShipType ? uint16_t(UShipPtr->ShipType->Id) : 0)
            .Text(UShipPtr->Name(), 51);
        (void)race;
        if (waiting) {
            // The ship is announced ahead of its devices, since their states would mean little to
            // a client that does not have the ship yet.
            m.ServerSend(player);
            for (TDevice* d = Devices.First; d; d = d->Next)
                d->SendStateTo(player);
            return;
        }
        // Only the low 8 bits travel, so an Index of -1 is sent as 255.
        m.U8(uint8_t(Index & 0xFF)).ServerSend(player);
        SendShipFullState(const_cast<TShip*>(this), player);
        return;
    }
    // 255 with index 0 is sent when races 0 and 1 have both detected the ship, or when no race
    // has. Otherwise the first race that has detected it goes out with its letter: if only race 1
    // has, slot is 1 and index comes from Letters[1].
    uint8_t slot = 255;
    uint8_t index = 0;
    if (!(Detected[0] && Detected[1]))
        for (int32_t r = 0; r < RaceCount; ++r)
            if (Detected[r]) {
                slot = uint8_t(r);
                index = uint8_t(Letters[r] & 0xFF);
                break;
            }
    TacticalMessage(3002, this)
        .Text(UShipPtr->Name(), 51)
        .F32(UShipPtr->Position.x)
        .F32(UShipPtr->Position.y)
        .F32(UShipPtr->Position.z)
        .F32(UShipPtr->Color[0])
        .F32(UShipPtr->Color[1])
        .F32(UShipPtr->Color[2])
        .F32(UShipPtr->Color[3])
        .U8(slot)
        .U8(index)
        .U8(PlayerDeletable)
        .ServerSend(player);
}

// ---- theory points ------------------------------------------------------------------------------------------------------

int32_t TShip::GetAvailableTheoryPoints() const
{
    // The points still to be gained from this ship are bounded three ways: by what it holds, by
    // its category's maximum and by what the theory lacks. With 40 held, a maximum of 30 and a
    // theory at 85 of 100, the result is 15.
    if (!UShipPtr || !UShipPtr->TechCat || !TheUniverse)
        return 0;
    const TechCategory& cat = *UShipPtr->TechCat;
    int32_t points = std::min<int32_t>(int32_t(UShipPtr->TechPoints), cat.MaxPoints);
    const UTheory* theory = TheUniverse->Theory(cat.Theory);
    // A theory already scanned in full, or one that is not found, lacks nothing, and the result is
    // then 0.
    const int32_t lacking = theory ? std::max(0, theory->Point - theory->Scanned) : 0;
    return std::max(0, std::min(points, lacking));
}
