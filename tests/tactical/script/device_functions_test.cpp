// The device script functions on a scene of two ships (a warden with weapon, shield, engine and support
// devices, and a lancer): the readers, the switches and their disabled-count rule, the weapon controls,
// installing, deleting and moving devices, and references that name no object of the needed kind.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/core/script_object.h"
#include "script/script_fixture.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tweapon.h"
#include "tactical/script/device_functions.h"
#include "tactical/script/script_scene.h"
#include "tactical/ship/tship.h"
#include "tactical/tactical_fixture.h"

namespace {

// Runs the device script functions as script text and checks two things for each call: the number
// the script gets back, and the field it changes on the C++ object. The fixture puts two ships
// without models into the scene, makes that scene the script scene, and stores the objects' id
// values in script variables such as a, b and w. Run() evaluates a text against those variables,
// so effects carry over from one call to the next within a test. Many expectations therefore
// depend on the calls before them.
class DeviceFunctionsTest : public TacticalTest {
protected:
    DeviceFunctionsTest()
    {
        RegisterDeviceFunctions();
        SetScriptScene(Scene.get());
        A = ModelessShip(NewUShip(2, 0, true));
        B = ModelessShip(NewUShip(1, 2, true));
        // Type 1 is tried first and type 2 is the fallback, so a test that depends on the weapon's
        // type asks WeaponType() instead of assuming one.
        Weapon = A->FindDeviceByType(1, false);
        if (!Weapon)
            Weapon = A->FindDeviceByType(2, false);
        Shield = A->FindDeviceByType(10, false);
        Support = A->FindDeviceByType(30, false);
        Context = std::make_unique<ScriptArgs>();
        Set("a", A);
        Set("b", B);
        Set("w", Weapon);
        Set("sh", Shield);
        Set("sup", Support);
    }
    // The script scene is a plain pointer, cleared here because this body runs before the base
    // fixture is destroyed.
    ~DeviceFunctionsTest() override { SetScriptScene(nullptr); }
    // A missing object is stored as 0, so the constructor can finish without a device and the
    // test's own ASSERT reports it.
    void Set(const char* name, cScriptObject* o) { Context->SetVar(name, o ? cScriptObject::IdValue(o) : 0.0f); }
    float Run(const std::string& text) { return script_test::Eval(text, Context.get()); }
    // Dereferences Weapon, so a test must assert that it was found before calling this.
    int32_t WeaponType() const { return Weapon->Type()->Id; }

    std::unique_ptr<ScriptArgs> Context;
    TShip* A = nullptr;
    TShip* B = nullptr;
    TDevice* Weapon = nullptr;
    TDevice* Shield = nullptr;
    TDevice* Support = nullptr;
};

TEST_F(DeviceFunctionsTest, ReadersAndMarksWithTheirFailureValues)
{
    ASSERT_TRUE(Weapon && Shield && Support);
    // Only facing 2 gets a value, so facing 0 reads as a true 0, while index 4 yields 0 as the
    // failure value.
    A->FacingDefense[2] = 7.5f;
    LogCapture log("device_readers");
    const std::string type = std::to_string(WeaponType());
    // The order of the rows matters: focusDevice(w, 3, 1) sets the mark that the next row reads
    // back. The marks also show the range, as index 64 is accepted while 65 and -1 are refused.
    struct Case {
        std::string text;
        float result;
    } cases[] = {
        {"hasDevType(a, " + type + ")", 1},
        {"hasDevType(a, 3)", 0},
        {"hasDevType(12345, 1)", 0},
        {"inSet(w, 30)", WeaponType() == 1 ? 1.0f : 0.0f},
        {"inSet(w, " + type + ")", 1},
        {"inSet(w, 150)", 0},
        {"inSet(w, -1)", 0},
        {"inSet(a, 1)", 0},
        {"purpose(w, 1)", 1},
        {"purpose(w, 4)", 0},
        {"purpose(w, 7)", 0},
        {"purpose(sh, 1)", 0},
        {"getDefense(a, 2)", 7.5f},
        {"getDefense(a, 0)", 0},
        {"getDefense(a, 4)", 0},
        {"focusDevice(w, 3, 1)", 1},
        {"Devicefocused(w, 3)", 1},
        {"Devicefocused(w, 4)", 0},
        {"focusDevice(w, 65, 1)", 0},
        {"Devicefocused(w, 65)", 0},
        {"setDevScanned(sh, 64, 1)", 1},
        {"getDevScanned(sh, 64)", 1},
        {"getDevScanned(sh, 0)", 0},
        {"setDevScanned(sh, -1, 1)", 0},
        {"focusDevice(a, 1, 1)", 0},
        {"activateShieldComp(sh, 3, 1)", 1},
        {"activateShieldComp(sh, 6, 1)", 0},
        {"activateShieldComp(w, 1, 1)", 0},
        {"enableActivateEvents(w, 2)", 1},
        {"requestFiredEvent(w, 1)", 1},
        {"requestFiredEvent(sh, 1)", 0},
        {"weaponDamage(w, b, 0, 0)", 0},
        {"weaponMode(w, 8, 0)", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.text), c.result) << c.text;
    EXPECT_EQ(Weapon->Targeted[3], 1);
    EXPECT_EQ(Shield->Scanned[64], 1);
    EXPECT_EQ(Shield->UDev->ShieldComponents[3], 1);
    // The script passed 2 and the field holds 1: the argument is kept as a flag, not as the number
    // given.
    EXPECT_EQ(Weapon->ActivateEventsEnabled, 1);
    EXPECT_EQ(static_cast<TWeapon*>(Weapon)->FiredEvent, 1);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Script function \"inSet\" (line 1): argument 2: set 150 is outside 0..149"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Script function \"focusDevice\" (line 1)"), std::string::npos) << text;
    EXPECT_NE(text.find("Script function \"activateShieldComp\" (line 1): argument 1"), std::string::npos) << text;
}

TEST_F(DeviceFunctionsTest, SwitchingKeepsADeviceCountedAsDisabledOff)
{
    ASSERT_TRUE(Support);
    EXPECT_EQ(Run("activateDevice(sup, 0)"), 1.0f);
    EXPECT_FALSE(Support->IsActive());
    Support->DisabCounted = 1;
    // The result 1 says that the device was found, not that it went on; the state has to be
    // checked separately.
    EXPECT_EQ(Run("activateDevice(sup, 1)"), 1.0f);
    EXPECT_FALSE(Support->IsActive()) << "a device counted as disabled stays off";
    EXPECT_EQ(Support->DisabCounted, 1);
    EXPECT_EQ(Run("activateDevice(sup, 0)"), 1.0f);
    EXPECT_EQ(Support->DisabCounted, 0) << "switching off clears the mark";
    EXPECT_EQ(Run("activateDevice(sup, 1)"), 1.0f);
    EXPECT_TRUE(Support->IsActive());

    // A device that may not be switched on stays off until it is enabled again.
    EXPECT_EQ(Run("enableDevice(sup, 0)"), 1.0f);
    // The support device was on just before, so disabling also switches it off.
    EXPECT_FALSE(Support->IsActive());
    EXPECT_EQ(Run("activateDevice(sup, 1)"), 1.0f);
    EXPECT_FALSE(Support->IsActive());
    // Both calls must return 1 to make 2. Activation has no effect on a disabled device, so the
    // left call has to run first.
    EXPECT_EQ(Run("enableDevice(sup, 1) + activateDevice(sup, 1)"), 2.0f);
    EXPECT_TRUE(Support->IsActive());

    // By type and by category, every matching device of the ship.
    EXPECT_EQ(Run("activateDevCat(a, 4, 0)"), 1.0f);
    for (TDevice* d = A->Devices.First; d; d = d->Next) {
        if (d->Category == 4) {
            EXPECT_FALSE(d->IsActive()) << d->Type()->Id;
        }
    }
    EXPECT_EQ(Run("activateDevType(a, 30, 1)"), 1.0f);
    EXPECT_TRUE(Support->IsActive());
    // Three kinds of wrong reference: an id that names nothing, a device where a ship is needed,
    // and a ship where a device is needed.
    EXPECT_EQ(Run("activateDevType(12345, 30, 1) + activateDevCat(w, 4, 1) + activateDevice(a, 1)"), 0.0f);
    if (TDevice* engine = A->EngineDevice) {
        EXPECT_EQ(Run("deactivateEngine(a)"), 1.0f);
        EXPECT_FALSE(engine->IsActive());
    }
    EXPECT_EQ(Run("deactivateEngine(w)"), 0.0f);
}

TEST_F(DeviceFunctionsTest, WeaponControls)
{
    auto* w = static_cast<TWeapon*>(Weapon);
    ASSERT_NE(w, nullptr);
    // The script gives a percentage, stored as a fraction: 40 becomes 0.4. Zero is a valid
    // precision, which is why HasPrecision exists apart from the value; only the negative argument
    // clears it.
    EXPECT_EQ(Run("setPrecision(w, 40)"), 1.0f);
    EXPECT_EQ(w->HasPrecision, 1);
    EXPECT_FLOAT_EQ(w->Precision, 0.4f);
    EXPECT_EQ(Run("setPrecision(w, 0)"), 1.0f);
    EXPECT_EQ(w->HasPrecision, 1);
    EXPECT_EQ(w->Precision, 0.0f);
    EXPECT_EQ(Run("setPrecision(w, -1)"), 1.0f);
    EXPECT_EQ(w->HasPrecision, 0);

    // Ammunition: added within 0 and the full count; 0 refills.
    w->UDev->FullCount = 6;
    // Starting from 2, adding 3 gives 5, adding -100 stops at 0, and the argument 0 then fills up
    // to 6.
    w->UDev->Count = 2;
    EXPECT_EQ(Run("loadWeapon(w, 3)"), 1.0f);
    EXPECT_EQ(w->UDev->Count, 5);
    EXPECT_EQ(Run("loadWeapon(w, -100)"), 1.0f);
    EXPECT_EQ(w->UDev->Count, 0);
    EXPECT_EQ(Run("loadWeapon(w, 0)"), 1.0f);
    EXPECT_EQ(w->UDev->Count, 6);
    EXPECT_EQ(Run("loadWeapon(sh, 1)"), 0.0f);

    // A target switches the weapon on and aims it; a value that names nothing switches it off.
    EXPECT_EQ(Run("targetWeapon(w, b)"), 1.0f);
    EXPECT_TRUE(w->IsActive());
    EXPECT_EQ(w->Target, static_cast<cScriptObject*>(B));
    // Unlike most functions here, an unknown target still returns 1, because it is taken as an
    // order to cease fire.
    EXPECT_EQ(Run("targetWeapon(w, 12345)"), 1.0f);
    EXPECT_FALSE(w->IsActive());

    // The AI's expected damage of the weapon against another ship's unit.
    A->AIUnitIndex = Scene->TakeAIUnitIndex();
    // This index selects B's row in A's damage table, so it must be taken before the table is
    // filled below.
    B->AIUnitIndex = Scene->TakeAIUnitIndex();
    RaceAI(0, RelationHostile);
    RaceAI(2, RelationHostile);
    (new TAIUnit())->Init(Scene->RaceAI[0], A);
    ASSERT_NE(A->AIUnit, nullptr);
    // Another device takes slot 0 so that the weapon sits in slot 1, and the lookup has to find
    // the slot by the device. The 42 is stored under slot 1, B's index, and the script's last two
    // arguments, 1 and 2.
    A->AIUnit->Weapons[0] = Support;
    A->AIUnit->Weapons[1] = w;
    A->AIUnit->WeaponCount = 2;
    A->AIUnit->Damage[1][B->AIUnitIndex][1][2] = 42.0f;
    EXPECT_EQ(Run("weaponDamage(w, b, 1, 2)"), 0.0f) << "the other ship has no AI unit";
    (new TAIUnit())->Init(Scene->RaceAI[2], B);
    EXPECT_EQ(Run("weaponDamage(w, b, 1, 2)"), 42.0f);
    // The neighbouring entries were not filled, so swapped or ignored arguments would show up
    // here.
    EXPECT_EQ(Run("weaponDamage(w, b, 2, 2)"), 0.0f);
    EXPECT_EQ(Run("weaponDamage(w, b, 1, 3)"), 0.0f);
    EXPECT_EQ(Run("weaponDamage(w, 12345, 1, 2)"), 0.0f);
}

TEST_F(DeviceFunctionsTest, InstallDeleteAndMoveDevices)
{
    // A lancer without devices has room for them.
    TShip* empty = ModelessShip(NewUShip(1, 2));
    Set("c", empty);
    const float id = Run("installDevice(c, 31)");
    ASSERT_NE(id, 0.0f);
    // Turns the script's number back into the object, to check the new device directly.
    cScriptObject* o = cScriptObject::FromValue(id);
    ASSERT_NE(o, nullptr);
    TDevice* added = o->AsDevice();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Ship, empty);
    EXPECT_TRUE(added->IsActive()) << "a script's device is switched on";
    EXPECT_EQ(Run("hasDevType(c, 31)"), 1.0f);
    EXPECT_EQ(Run("installDevice(c, 9999)"), 0.0f);
    EXPECT_EQ(Run("installDevice(12345, 31)"), 0.0f);
    Context->SetVar("d", id);
    EXPECT_EQ(Run("deleteDevice(d)"), 1.0f);
    EXPECT_EQ(Run("hasDevType(c, 31)"), 0.0f);
    // The variable d still holds the old id, which no longer resolves to a device.
    EXPECT_EQ(Run("deleteDevice(d)"), 0.0f) << "the device is gone";

    // Moving the support device to the other ship; no ship to move it to leaves it where it is.
    EXPECT_EQ(Run("transferDevice(sup, 12345)"), 0.0f);
    EXPECT_EQ(Support->Ship, A);
    // The deletion above left c without the installed device, so it has room for this one.
    EXPECT_EQ(Run("transferDevice(sup, c)"), 1.0f);
    EXPECT_EQ(Support->Ship, empty);
    EXPECT_EQ(Run("hasDevType(a, 30)"), 0.0f);
}

}  // namespace
