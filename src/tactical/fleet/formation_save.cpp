// The TFORMATION block of the battle's save: every member of the formation by name, object references
// as script IDs (0 for none) and the transit order as hexadecimal bytes.
#include <cctype>
#include <string>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "script/core/script_io.h"
#include "tactical/device/tdevice.h"
#include "tactical/fleet/formation_gates.h"
#include "tactical/fleet/object_vars.h"
#include "tactical/fleet/tformation.h"
#include "tactical/save/scene_save.h"
#include "tactical/scene/save_args.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/entity.h"
#include "universe/universe.h"

namespace {

// Saves a formation as a block of keyword lines and restores it by matching each keyword in turn.
// Write and Read must agree on the keywords, because an unknown one is an input error. References
// are turned back into pointers as each line is read, so the ships, devices and gates they name
// must be there by then. A registration at the end ties both directions to the scene's save:
// WriteFormations walks the scene's list, and ReadFormation makes and attaches one formation per
// block before Read fills it.
uint32_t FormationObjectId(const cScriptObject* object) { return object ? object->Id() : 0u; }

TDevice* ReadDeviceArg(InFile& in)
{
    cScriptObject* object = ReadObjectArg(in, true);
    // No object is a valid answer and gives null; only an object that is not a device is an error.
    if (!object)
        return nullptr;
    TDevice* device = object->AsDevice();
    if (!device)
        in.InputError("Not a device");
    return device;
}

int32_t ReadManeuverId(InFile& in)
{
    const int32_t id = in.ReadInt();
    // Valid IDs run from 1 to ManeuverCount - 1. Since 0 is refused here, Write leaves the
    // maneuver lines out when the value is 0.
    if (id < 1 || id >= ManeuverCount)
        in.InputError("Invalid maneuver ID");
    return id;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    c = char(std::toupper(static_cast<unsigned char>(c)));
    // Both letter cases work: 'b' becomes 'B' and gives 11. Any other character gives -1.
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Exactly `count` bytes, each two hexadecimal digits.
void ReadHexBytes(InFile& in, uint8_t* bytes, size_t count)
{
    char word[TokenBufferSize];
    for (size_t i = 0; i < count; ++i) {
        if (in.ScanToken(word, sizeof word, true) == TokenEnd)
            in.InputError("Transit order shorter than %zu bytes", count);
        const int hi = HexDigit(word[0]);
        // The second character is looked at only when the first is a digit, so an empty word is
        // never read past its terminator.
        const int lo = hi < 0 ? -1 : HexDigit(word[1]);
        // Just two characters pass: "A" fails because its terminator is no digit, and "A7F" fails
        // on the third character.
        if (lo < 0 || word[2] != 0)
            in.InputError("Invalid hexadecimal byte");
        // The first digit is the high half: "A7" gives 10 << 4 | 7 = 167.
        bytes[i] = uint8_t(hi << 4 | lo);
    }
}

}  // namespace

void TFormation::Write(OutFile& out, const char* indent)
{
    // The string must stay alive for the whole method, as the pointer below refers to its buffer.
    const std::string inner = Deeper(indent);
    const char* in = inner.c_str();
    out.Printf("\n%s%s\n", indent, "TFORMATION");
    WriteObjectVars(out, in, *this, Vars);
    out.Printf("%sForDevice 0x%08X\n", in, FormationObjectId(ForDevice));
    out.Printf("%sForLeader 0x%08X\n", in, FormationObjectId(ForLeader));
    if (ForManeuver)
        out.Printf("%sForManeuver %u\n", in, unsigned(ForManeuver));
    out.Printf("%sForGate 0x%08X\n", in, GateId(ForGate));
    out.Printf("%sLocalTarget 0x%08X\n", in, FormationObjectId(LocalTarget));
    out.Printf("%sExpressJump %u\n", in, unsigned(ExpressJump));
    out.Printf("%sTargetEntry %d\n", in, TargetEntry);
    // Nine significant digits are enough for a 32-bit float to read back as the same value.
    out.Printf("%sOutDelay %.9G\n", in, double(OutDelay));
    for (TShip* s = FirstShip; s; s = s->FormNext)
        out.Printf("%sShip 0x%08X\n", in, s->ScriptId());
    out.Printf("%sLeader 0x%08X\n", in, Leader ? Leader->ScriptId() : 0u);
    out.Printf("%sDevice 0x%08X\n", in, FormationObjectId(Device));
    if (Maneuver)
        out.Printf("%sManeuver %u\n", in, unsigned(Maneuver));
    out.Printf("%sColorIndex %u\n", in, unsigned(ColorIndex));
    out.Printf("%sRadius %.9G\n", in, double(Radius));
    out.Printf("%sStarted %u\n", in, unsigned(Started));
    out.Printf("%sFormed %u\n", in, unsigned(Formed));
    out.Printf("%sNumStartShips %u\n", in, unsigned(NumStartShips));
    out.Printf("%sGate 0x%08X\n", in, GateId(Gate));
    out.Printf("%sOutGate 0x%08X\n", in, GateId(OutGate));
    out.Printf("%sPipeExit", in);
    // No length is written; the reader takes the count from the size of its own array, so a change
    // of that size makes older blocks unreadable.
    for (uint8_t b : PipeExit.Bytes)
        out.Printf(" %02X", unsigned(b));
    out.Printf("\n");
    out.Printf("%sArrangeTime %.9G\n", in, double(ArrangeTime));
    out.Printf("%sGateOpen %u\n", in, unsigned(GateOpen));
    out.Printf("%sOutGateOpen %u\n", in, unsigned(OutGateOpen));
    out.Printf("%sEND\n", indent);
}

void TFormation::Read(InFile& in)
{
    char word[TokenBufferSize];
    for (;;) {
        in.ReadIdent(word, sizeof word, nullptr, true);
        // An empty word ends the block just as END does, and END matches in either letter case.
        if (!word[0] || StrICmp(word, "END") == 0)
            return;
        // The whole word is compared, ignoring case, so "Gate" and "GateOpen" cannot be confused
        // and the order of the tests below does not matter.
        auto is = [&](const char* keyword) { return StrICmp(word, keyword) == 0; };
        if (is("VARS")) {
            ReadObjectVars(in, *this);
        } else if (is("ForDevice")) {
            ForDevice = ReadDeviceArg(in);
        } else if (is("ForLeader")) {
            ForLeader = ReadShipArg(in, true);
        } else if (is("ForManeuver")) {
            ForManeuver = ReadManeuverId(in);
        } else if (is("ForGate")) {
            ForGate = ReadGateArg(in, true);
        } else if (is("LocalTarget")) {
            cScriptObject* object = ReadObjectArg(in, true);
            // The ID names a script object, but the field holds its universe object, so it is
            // converted here; none stays null.
            LocalTarget = object ? object->UniverseObject() : nullptr;
        } else if (is("ExpressJump")) {
            ExpressJump = in.ReadInt() != 0;
        } else if (is("TargetEntry")) {
            TargetEntry = in.ReadInt();
        } else if (is("OutDelay")) {
            OutDelay = in.ReadFloat();
        } else if (is("Ship")) {
            // The result is used at once without a null test, so this call passes false where the
            // references that may be none pass true.
            TShip* ship = ReadShipArg(in, false);
            if (ship->Formation && ship->Formation != this)
                in.InputError("Ship in two formations");
            // A ship has one Formation pointer and one FormNext link, so it can be in one list
            // only. A repeated line for a ship already in this formation is ignored, as linking it
            // twice would spoil the list.
            if (ship->Formation != this)
                LinkShip(ship);
        } else if (is("Leader")) {
            Leader = ReadShipArg(in, true);
        } else if (is("Device")) {
            Device = ReadDeviceArg(in);
        } else if (is("Maneuver")) {
            Maneuver = ReadManeuverId(in);
        } else if (is("ColorIndex")) {
            const int32_t c = in.ReadInt();
            if (c < 0 || c >= FormationColourCount)
                in.InputError("Invalid colour index");
            // The range is checked first, and the slot is then set through the method rather than
            // by writing ColorIndex directly.
            SetColourSlot(c);
        } else if (is("Radius")) {
            Radius = in.ReadFloat();
        } else if (is("Started")) {
            Started = in.ReadInt() != 0;
        } else if (is("Formed")) {
            Formed = in.ReadInt() != 0;
        } else if (is("NumStartShips")) {
            NumStartShips = in.ReadInt();
        } else if (is("Gate")) {
            Gate = ReadGateArg(in, true);
        } else if (is("OutGate")) {
            OutGate = ReadGateArg(in, true);
        } else if (is("PipeExit")) {
            ReadHexBytes(in, PipeExit.Bytes, sizeof PipeExit.Bytes);
        } else if (is("ArrangeTime")) {
            ArrangeTime = in.ReadFloat();
        } else if (is("GateOpen")) {
            GateOpen = in.ReadInt() != 0;
        } else if (is("OutGateOpen")) {
            OutGateOpen = in.ReadInt() != 0;
        } else {
            in.InputError("Invalid keyword");
        }
    }
}

// ---- the formations' place in the scene's save section -----------------------------------------------------

namespace {

void WriteFormations(TScene& scene, OutFile& out, const char* indent)
{
    for (PtrNode* n = scene.Formations.First; n; n = n->Next)
        static_cast<TFormation*>(n->Item)->Write(out, indent);
}

void ReadFormation(TScene& scene, InFile& in)
{
    auto* f = new TFormation();
    if (!f->Attach(&scene)) {
        delete f;
        // The formation is already deleted at this point, so InputError must not return, or the
        // Read below would use freed memory.
        in.InputError("Formation not made");
    }
    f->Read(in);
}

// The lambda runs while the program's globals are initialized, which registers the block without a
// call from elsewhere. The bool only gives the lambda a variable to initialize.
const bool FormationBlockRegistered = [] {
    RegisterSceneSaveBlock({"TFORMATION", SceneSaveStep::Fleets, WriteFormations, ReadFormation});
    return true;
}();

}  // namespace
