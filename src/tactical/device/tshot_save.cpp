// The shot's save record: written and read field by field, every point and motion with all its digits.
#include "basic/math/scalar.h"
#include "tactical/device/tshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/object_set.h"
#include "engine/fx/sefx.h"
#include "engine/ship/shield_grid.h"
#include "engine/sound/sound_table.h"
#include "script/core/script.h"
#include "tactical/device/tweapon.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/save_args.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/campaign/statistics.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

// ---- the save record ------------------------------------------------------------------------------------------

void TShot::Write(OutFile& out, const char* indent) const
{
    // Objects are written as their script ids and a missing one as 0, so the record only refers to
    // ships, weapons and devices and holds nothing of them. A word added in this method needs a
    // branch in Read as well, since Read refuses a word it does not know.
    auto id = [](const cScriptObject* o) { return o ? o->Id() : 0u; };
    out.Printf("\n%s%s\n", indent, "TSHOT");
    // The pointer i looks into this string's buffer, and the vector lambda below uses it too, so
    // inner must stay alive and unchanged until the last field is written.
    const std::string inner = std::string(indent) + "\t";
    const char* i = inner.c_str();
    out.Printf("%sShip 0x%08X\n", i, id(Ship));
    out.Printf("%sWeapon 0x%08X\n", i, id(Weapon));
    out.Printf("%sSubstance %u\n", i, unsigned(Substance));
    // Nine significant digits are enough to bring a 32-bit float back to exactly the same value;
    // with the usual six, a damage value could change slightly at each save and load.
    out.Printf("%sDamageShield %.9G\n", i, double(DamageShield));
    out.Printf("%sPenetrateShield %.9G\n", i, double(PenetrateShield));
    out.Printf("%sDamageHull %.9G\n", i, double(DamageHull));
    out.Printf("%sMaxHullDam %.9G\n", i, double(MaxHullDam));
    out.Printf("%sDamageEnergy %.9G\n", i, double(DamageEnergy));
    out.Printf("%sDamageDevice %.9G\n", i, double(DamageDevice));
    out.Printf("%sIonizeDevice %.9G\n", i, double(IonizeDevice));
    out.Printf("%sCrisisOut %.9G\n", i, double(CrisisOut));
    // The two arrays run in parallel: names[k] is the word under which Read finds the phase
    // phases[k].
    const ShotPhase* phases[] = {&Start, &Travel, &WEnd};
    const char* names[] = {"Start", "Travel", "WEnd"};
    for (int k = 0; k < 3; ++k) {
        out.Printf("%s%s ", i, names[k]);
        // The phase goes out as its raw bytes, which makes the size and member order of ShotPhase
        // part of the save format: a changed struct no longer fits the records already saved.
        out.PrintHex(phases[k], sizeof(ShotPhase));
        out.Printf("\n");
    }
    out.Printf("%sTarget 0x%08X\n", i, id(Target));
    out.Printf("%sTargetDev 0x%08X\n", i, id(TargetDev));
    // Points and motions keep every digit: the loaded shot flies on exactly as the saved one would.
    auto vector = [&](const char* key, const Vec3& v) {
        out.Printf("%s%s %.9G %.9G %.9G\n", i, key, double(v.x), double(v.y), double(v.z));
    };
    vector("TargetPoint", TargetPoint);
    out.Printf("%sPrecision %.9G\n", i, double(Precision));
    // A flag is a bare word without a value: its presence means set, and a clear flag leaves no
    // trace in the record.
    if (Hit)
        out.Printf("%sHit\n", i);
    out.Printf("%sBody 0x%08X\n", i, id(Body));
    out.Printf("%sPrimWeapon 0x%08X\n", i, id(PrimWeapon));
    out.Printf("%sSecWeapon 0x%08X\n", i, id(SecWeapon));
    out.Printf("%sFlakWeapon 0x%08X\n", i, id(FlakWeapon));
    out.Printf("%sDamBonus %.9G\n", i, double(DamBonus));
    out.Printf("%sDamFact %.9G\n", i, double(DamFact));
    out.Printf("%sCount %u\n", i, Count);
    // Each pair couples a flag's present value with its word. The values are copies, which is
    // enough here as the list is only read.
    const std::pair<uint8_t, const char*> flags[] = {
        {FlakDisabled, "FlakDisabled"}, {Initialized, "Initialized"}, {NoSDel, "NoSDel"}, {TargetInced, "TargetInced"},
        {Starting, "Starting"},         {Travelling, "Travelling"},   {Ending, "Ending"}, {Cancelling, "Cancelling"},
        {Travelled, "Travelled"}};
    for (const auto& f : flags)
        if (f.first)
            out.Printf("%s%s\n", i, f.second);
    // Zero means that no turret was chosen, and it is left out because Read accepts numbers from 1
    // only. The word also has to come after Weapon, whose turret count Read checks it against.
    if (Cannon)
        out.Printf("%sCannon %u\n", i, unsigned(Cannon));
    if (BeamMid)
        out.Printf("%sBeamMid\n", i);
    out.Printf("%sTravelDur %.9G\n", i, double(TravelDur));
    out.Printf("%sTravelTime %.9G\n", i, double(TravelTime));
    vector("WVelocity", WVelocity);
    // Where the shot is (the next step measures its way from there) and the fixed point it left from.
    vector("WorldPos", WorldPos);
    // StartPosFixed has no word of its own: the presence of StartPos stands for it, and Read sets
    // the flag when it meets that word.
    if (StartPosFixed)
        vector("StartPos", StartPos);
    if (Intersected)
        out.Printf("%sIntersected\n", i);
    // Written signed, because Launch starts the mode at -1; Read switches the craft's weapons only
    // for a mode of 0 or more.
    out.Printf("%sLastMode %d\n", i, int(LastMode));
    out.Printf("%sLastTarget 0x%08X\n", i, id(LastTarget));
    out.Printf("%sFightTime %.9G\n", i, double(FightTime));
    out.Printf("%sFlakTime %.9G\n", i, double(FlakTime));
    out.Printf("%sRadioTime %.9G\n", i, double(RadioTime));
    out.Printf("%sEND\n", indent);
}

namespace {

bool IsShotKeyword(const char* a, const char* b) { return StrICmp(a, b) == 0; }

float FiniteOr(InFile& in, float otherwise)
{
    // The number is taken from the input before it is tested, so a value that is not finite is
    // replaced but still consumed, and reading goes on at the next word.
    const float v = in.ReadFloat();
    return std::isfinite(v) ? v : otherwise;
}

}  // namespace

void TShot::Read(InFile& in)
{
    // The word TSHOT must already be consumed by the caller: this loop expects the fields directly
    // and would refuse it as an invalid keyword. The fields may come in any order, except that
    // Cannon needs Weapon before it, and a repeated value overwrites the earlier one. Whatever
    // depends on several fields together waits until the loop is over.
    char word[TokenBufferSize];
    for (;;) {
        in.ReadIdent(word, sizeof word, nullptr, true);
        // An empty word ends the record just as END does, so the loop also stops when there is no
        // further word to read.
        if (!word[0] || IsShotKeyword(word, "END"))
            break;
        // A branch for a plain float or a flag only points one of these at its member; the value
        // is stored once, below the chain. Both start null for each word, so nothing is written
        // through the pointer of the word before.
        float* floats = nullptr;
        uint8_t* flag = nullptr;
        if (IsShotKeyword(word, "Ship")) {
            Ship = ReadShipArg(in, true);
        } else if (IsShotKeyword(word, "Weapon")) {
            Weapon = ReadWeaponArg(in, true);
        } else if (IsShotKeyword(word, "Substance")) {
            // Held to 0 to 3 whatever the record says: a 7 becomes 3 and a -1 becomes 0.
            Substance = std::clamp(in.ReadInt(), 0, 3);
        } else if (IsShotKeyword(word, "DamageShield")) {
            floats = &DamageShield;
        } else if (IsShotKeyword(word, "PenetrateShield")) {
            floats = &PenetrateShield;
        } else if (IsShotKeyword(word, "DamageHull")) {
            floats = &DamageHull;
        } else if (IsShotKeyword(word, "MaxHullDam")) {
            floats = &MaxHullDam;
        } else if (IsShotKeyword(word, "DamageEnergy")) {
            floats = &DamageEnergy;
        } else if (IsShotKeyword(word, "DamageDevice")) {
            floats = &DamageDevice;
        } else if (IsShotKeyword(word, "IonizeDevice")) {
            floats = &IonizeDevice;
        } else if (IsShotKeyword(word, "CrisisOut")) {
            floats = &CrisisOut;
        } else if (IsShotKeyword(word, "Start") || IsShotKeyword(word, "Travel") || IsShotKeyword(word, "WEnd")) {
            ShotPhase& phase = IsShotKeyword(word, "Start") ? Start : IsShotKeyword(word, "Travel") ? Travel : WEnd;
            // The bytes land directly in the phase, past the check that FiniteOr gives other
            // floats, so its two float members are tested afterwards. Here a value that is not
            // finite is an input error and is not replaced by 0.
            in.ReadHex(reinterpret_cast<uint8_t*>(&phase), sizeof(ShotPhase));
            if (!std::isfinite(phase.B) || !std::isfinite(phase.D))
                in.InputError("Invalid value");
        } else if (IsShotKeyword(word, "Target")) {
            Target = ReadShipArg(in, true);
        } else if (IsShotKeyword(word, "TargetDev")) {
            // Any kind of object can be named here, so its type is tested: no object leaves
            // TargetDev null without complaint, while an object that is not a device is an error.
            cScriptObject* o = ReadObjectArg(in, true);
            TargetDev = o ? o->AsDevice() : nullptr;
            if (o && !TargetDev)
                in.InputError("Not a device");
        } else if (IsShotKeyword(word, "Body")) {
            Body = ReadShipArg(in, true);
        } else if (IsShotKeyword(word, "LastTarget")) {
            LastTarget = ReadShipArg(in, true);
        } else if (IsShotKeyword(word, "PrimWeapon") || IsShotKeyword(word, "SecWeapon") ||
                   IsShotKeyword(word, "FlakWeapon")) {
            // The three words share one form, so the weapon is read once and the nested choice
            // then picks the member that receives it.
            TWeapon* w = ReadWeaponArg(in, true);
            (IsShotKeyword(word, "PrimWeapon")  ? PrimWeapon
             : IsShotKeyword(word, "SecWeapon") ? SecWeapon
                                                : FlakWeapon) = w;
        } else if (IsShotKeyword(word, "TargetPoint") || IsShotKeyword(word, "WVelocity") ||
                   IsShotKeyword(word, "WorldPos") || IsShotKeyword(word, "StartPos")) {
            // The three numbers fill x, y and z in the order Write's vector lambda puts them out.
            Vec3 v{};
            in.ReadVector(&v.x, false, false);  // refuses values that are not finite
            if (IsShotKeyword(word, "TargetPoint")) {
                TargetPoint = v;
            } else if (IsShotKeyword(word, "WVelocity")) {
                WVelocity = v;
            } else if (IsShotKeyword(word, "WorldPos")) {
                WorldPos = v;
            } else {
                StartPos = v;
                StartPosFixed = 1;
            }
        } else if (IsShotKeyword(word, "Precision")) {
            floats = &Precision;
        } else if (IsShotKeyword(word, "DamBonus")) {
            floats = &DamBonus;
        } else if (IsShotKeyword(word, "DamFact")) {
            floats = &DamFact;
        } else if (IsShotKeyword(word, "TravelDur")) {
            floats = &TravelDur;
        } else if (IsShotKeyword(word, "TravelTime")) {
            floats = &TravelTime;
        } else if (IsShotKeyword(word, "FightTime")) {
            floats = &FightTime;
        } else if (IsShotKeyword(word, "FlakTime")) {
            floats = &FlakTime;
        } else if (IsShotKeyword(word, "RadioTime")) {
            floats = &RadioTime;
        } else if (IsShotKeyword(word, "Count")) {
            // A negative number becomes 0 before the conversion; without that, -1 would turn into
            // 4294967295 rounds.
            Count = uint32_t(std::max(0, in.ReadInt()));
        } else if (IsShotKeyword(word, "LastMode")) {
            LastMode = in.ReadInt();
        } else if (IsShotKeyword(word, "Hit")) {
            flag = &Hit;
        } else if (IsShotKeyword(word, "FlakDisabled")) {
            flag = &FlakDisabled;
        } else if (IsShotKeyword(word, "Cancelling")) {
            flag = &Cancelling;
        } else if (IsShotKeyword(word, "Initialized")) {
            flag = &Initialized;
        } else if (IsShotKeyword(word, "NoSDel")) {
            flag = &NoSDel;
        } else if (IsShotKeyword(word, "TargetInced")) {
            flag = &TargetInced;
        } else if (IsShotKeyword(word, "Starting")) {
            flag = &Starting;
        } else if (IsShotKeyword(word, "Travelling")) {
            flag = &Travelling;
        } else if (IsShotKeyword(word, "Ending")) {
            flag = &Ending;
        } else if (IsShotKeyword(word, "Travelled")) {
            flag = &Travelled;
        } else if (IsShotKeyword(word, "BeamMid")) {
            flag = &BeamMid;
        } else if (IsShotKeyword(word, "Intersected")) {
            flag = &Intersected;
        } else if (IsShotKeyword(word, "Cannon")) {
            if (!Weapon)
                in.InputError("No weapon");
            const int32_t n = in.ReadInt();
            // Turret numbers count from 1: with a CannonCount of 4, the numbers 1 to 4 pass, while
            // 0 and 5 are refused.
            if (n < 1 || n > Weapon->CannonCount)
                in.InputError("Invalid cannon index");
            Cannon = n;
        } else {
            in.InputError("Invalid keyword");
        }
        // Only now is the number behind the word read; one that is not finite becomes 0.
        if (floats)
            *floats = FiniteOr(in, 0.0f);
        // No value follows a flag's word, so nothing more is read for it.
        if (flag)
            *flag = 1;
    }
    // A shot that counted in its target's count counts again; it joins its weapon's shots.
    if (TargetInced && Target)
        ++Target->Targeted;
    else
        TargetInced = 0;
    // The shot enters the list here, as it does in Launch, so a weapon's loaded shots stand in the
    // order their records were read.
    if (Weapon)
        Weapon->Shots.Append(this);
    // A craft takes this shot as its carrier shot; a craft of another shot is refused.
    if (Body) {
        // Meeting this same shot as the carrier is no error, so it does not matter if the link was
        // already made before this point.
        if (Body->CarrierShot && Body->CarrierShot != this)
            in.InputError("Craft of another shot");
        Body->CarrierShot = this;
        // The craft's kind is not taken from this record as a separate word: it follows from the
        // kind of the shot's end phase.
        Body->CraftKind = WEnd.A;
        // The craft keeps the launcher mode it last took: its weapons' nodes are switched as that mode
        // switched them (a craft made again has them on), and its point-defence weapon stays as the
        // craft's own block switched it. Taking the mode afresh would pick new targets and the battle
        // would go on otherwise than it would have.
        if (LastMode >= 0)
            SwitchCraftWeapons(LastMode, false);
    } else if (Starting) {
        // Only a shot without a craft comes here. If it was saved in its start phase, it goes
        // through StartPhase again, with the flag cleared beforehand.
        Starting = 0;
        StartPhase();
    }
}

TShot* TShot::ReadFromScene(TScene* scene, InFile& in)
{
    // A null result means that nothing of the record has been consumed, since both early returns
    // come before Read.
    TShotPool* pool = ShotPoolOf(scene);
    if (!pool)
        return nullptr;
    TShot* shot = pool->Get();
    // The shot is attached before it is read, as Launch does it, because Read may already run
    // StartPhase. A shot that cannot be attached goes back to the pool it was taken from.
    if (!shot->AttachToScene(scene)) {
        pool->Put(shot);
        return nullptr;
    }
    shot->Read(in);
    return shot;
}
