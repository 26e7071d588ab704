#pragma once
// TDevice: a device that a tactical ship carries in a battle (weapon, shield, engine or support
// device), the battle-time companion of a persistent device (UDevice) of one device type. It keeps what
// only matters during the battle: whether it is enabled and switched on, its damage condition, repair
// timers, which races have marked it as a target or scanned it, its mount on the ship's model and its
// optional mesh. It is a script object (type "device") and a scene node, a child of its ship's model.
//
// TWeapon derives from it (device/), as do TShield and TEngine below; the ship's device set-up chooses
// the class by the type's Category: 1 weapon, 2 shield, 3 engine, any other the plain device.
//
// The scene pointer is the member Scene (a TScene), which hides the node part's SObject::Scene; the
// script ID is ScriptId().
#include <cstdint>

#include "basic/math/vector.h"
#include "engine/scene/scene_object.h"
#include "script/core/script_object.h"
#include "universe/definitions/race.h"
#include "universe/entities/device.h"

class TScene;
class TShip;
class UDeviceType;
class SMeshObject;
struct ModelSlot;
class InFile;
class OutFile;

// Node kinds of the device classes and of a device's own mesh.
namespace NodeKind {
inline constexpr int32_t Ship = 100;
inline constexpr int32_t Device = 101;
inline constexpr int32_t Weapon = 102;
inline constexpr int32_t Shield = 103;
inline constexpr int32_t Engine = 104;
inline constexpr int32_t DeviceMesh = 110;
inline constexpr int32_t Shot = 112;
}  // namespace NodeKind

enum DeviceCondition : int32_t { DeviceWorking = 0, DeviceDisabled = 1, DeviceDestroyed = 2 };

class TDevice : public cScriptObject, public SObject {
public:
    TDevice();
    // Releases the mesh, gives back the ship's totals, clears the persistent device's battle flags and
    // leaves the ship's device list; the scene clears every other reference to it.
    ~TDevice() override;
    // Announces once that the device leaves the battle (TScene::ReleaseReferences): the most derived
    // class's destructor calls it first, so that every holder hears of the device while it is whole.
    void LeaveBattle();

    // ---- script part -------------------------------------------------------------------------------
    void SetVar(const char* name, float value) override { SetProperty(name, value); }
    bool GetVar(const char* name, float& value) override { return GetProperty(name, value); }
    const char* TypeName() const override { return "device"; }
    const char* DisplayName() const override;
    const char* Name() const override;
    UEntity* UniverseObject() override;
    Vec3 Position() const override { return GetPosition(); }
    TDevice* AsDevice() override { return this; }
    uint32_t ScriptId() const { return cScriptObject::Id(); }

    virtual bool SetProperty(const char* name, float value);
    virtual bool GetProperty(const char* name, float& value);
    // Places the device on the ship: node, lists, category, mount, mesh, reserve, starting state.
    virtual bool Init(TShip* ship, UDevice* device);
    // Tells the ship configuration screen, announces the removal and deletes the device and then its
    // persistent device.
    virtual void Remove();
    // Switches the device on or off; false when nothing changed or the switch is refused.
    virtual bool SetActive(bool on, bool request);
    // One keyword of the device's state block; false for a keyword that is not the device's.
    virtual bool ReadState(InFile& in, const char* keyword);
    virtual void WriteState(OutFile& out, const char* indent);
    // The position the scripts see.
    virtual Vec3 GetPosition() const;
    // What the energy system asks of a weapon (the weapon class answers): whether it launches craft,
    // the energy it has stored, and its charge step, which takes up to the amount and returns what it
    // took.
    virtual bool IsLauncher() const { return false; }
    virtual float StoredEnergy() const { return 0.0f; }
    virtual float ChargeStep(float amount) { return 0.0f; }

    // ---- node part ---------------------------------------------------------------------------------
    void SetParent(SObject* parent) override { AttachTo(parent); }
    void Update(float dt) override;
    // Moves the device to the ship of that node.
    void AttachTo(SObject* node);

    // ---- operations ----------------------------------------------------------------------------------
    void SetEnabled(bool value, bool request);
    void SetTargeted(int32_t race, bool value, bool request);
    void SetTargetedFor(const TShip* ship, bool value, bool request);
    bool IsTargetedBy(const TShip* ship) const;
    void SetScanned(int32_t race, bool value);
    void SetNodeEnabled(bool value);
    void SetRepairPriority(int32_t priority, bool request);
    void SetDamage(float points);
    void SetReserve(float value);
    bool CanRepair() const;
    void Repair(float amount);
    void NoteEnergyShutdown();
    void WarnDeviceLost();
    Vec3 GetRandomPoint() const;
    // The condition step of an energy tick: Damage from the persistent damage, then Condition with
    // the disable / reactivate hysteresis. Returns the condition it had before.
    int32_t UpdateCondition();
    // Reads the state block up to "END" (input error "Invalid keyword" for an unknown keyword); a
    // device that is not enabled is then switched off.
    void Read(InFile& in) override;
    void WriteVars(OutFile& out, const char* indent);
    void SendStateTo(uint32_t player);

    // The type of the persistent device (none without one), its active flag. Inline: the sensing and
    // update loops ask them for every device of every ship.
    UDeviceType* Type() const { return UDev ? UDev->Type : nullptr; }
    bool IsActive() const { return UDev && UDev->Active; }
    bool IsWorking() const { return Condition == DeviceWorking; }

    TScene* Scene = nullptr;
    TShip* Ship = nullptr;
    TDevice* Prev = nullptr;  // links of the ship's device list
    TDevice* Next = nullptr;
    int32_t Category = 0;
    UDevice* UDev = nullptr;
    ModelSlot* Mount = nullptr;
    SMeshObject* MeshObject = nullptr;
    uint8_t IsIonizer = 0;
    uint8_t Enabled = 0;
    uint8_t Targeted[RaceCount] = {};
    uint8_t ActivateEventsEnabled = 0;
    float Damage = 0.0f;  // fraction 0..1 of the type's HPmax
    int32_t Condition = DeviceWorking;
    int32_t Repairing = 0;
    float RepairAmount = 0.0f;
    float RepairDisabTime = 0.0f;
    uint8_t DisabCounted = 0;
    uint8_t Scanned[RaceCount] = {};
    uint8_t EnergyOff = 0;
    uint8_t OnWhenParked = 0;  // on when its ship left the battle: switched on again when it comes back
    uint8_t DamageDirty = 0;
    uint8_t ReserveDirty = 0;
    uint8_t LeftBattle = 0;  // LeaveBattle has announced it
};

class TShield : public TDevice {
public:
    ~TShield() override { LeaveBattle(); }
    const char* TypeName() const override { return "shield"; }
    TShield* AsShield() override { return this; }
    bool GetProperty(const char* name, float& value) override;
    bool Init(TShip* ship, UDevice* device) override;
    // Switching off drops the integrity to 0.
    bool SetActive(bool on, bool request) override;
    bool ReadState(InFile& in, const char* keyword) override;
    void WriteState(OutFile& out, const char* indent) override;

    float Integrity = 0.0f;
};

class TEngine : public TDevice {
public:
    ~TEngine() override { LeaveBattle(); }
    const char* TypeName() const override { return "engine"; }
    TEngine* AsEngine() override { return this; }
    bool GetProperty(const char* name, float& value) override;
    bool Init(TShip* ship, UDevice* device) override;
    // Switching an engine on switches the ship's current engine off; a jump engine starts a micro
    // jump instead and never stays active.
    bool SetActive(bool on, bool request) override;
};
