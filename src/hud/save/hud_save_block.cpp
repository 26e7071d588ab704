// The tactical screen's block in a saved battle ("GSTACTICAL" inside the scene's section): the
// selection with its mode and stored group, the shown panels and the ship lists' sort settings.
#include <cstdlib>
#include <string>
#include <strings.h>

#include "basic/core/log.h"
#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "hud/screen/gs_tactical.h"
#include "script/core/script_object.h"
#include "tactical/device/tweapon.h"
#include "tactical/ship/tship.h"

void GSTactical::SaveState(OutFile& out, const char* indent)
{
    const std::string in = std::string(indent ? indent : "") + "\t";
    const char* i = in.c_str();
    const TacticalHudState& s = HudState;
    out.Printf("\n%s%s\n", indent ? indent : "", "GSTACTICAL");
    out.Printf("%sSelMode %d\n", i, s.SelMode);
    out.Printf("%sSelGroup %d\n", i, s.SelGroupIndex);
    out.Printf("%sSelection %u", i, s.Selection.mOwn ? 1u : 0u);
    for (int n = 0; n < s.Selection.Count(); ++n) {
        const cScriptObject* o = s.Selection.At(n);
        out.PrintHex32(o ? o->Id() : 0u);
    }
    out.Printf(" ;\n");
    out.Printf("%sShowOwnShipPanel %u\n", i, unsigned(s.ShowOwnShipPanel != 0));
    out.Printf("%sShowEnemyShipPanel %u\n", i, unsigned(s.ShowEnemyShipPanel != 0));
    out.Printf("%sShowEnemyDevicePanel %u\n", i, unsigned(s.ShowEnemyDevicePanel != 0));
    out.Printf("%sEnemyDevSelTab %d\n", i, s.EnemyDevSelTab);
    out.Printf("%sOSLSort %d\n", i, s.OSLSort);
    out.Printf("%sOSLSOrtAsc %u\n", i, unsigned(s.OSLSortAsc != 0));
    out.Printf("%sESLSort %d\n", i, s.ESLSort);
    out.Printf("%sESLSOrtAsc %u\n", i, unsigned(s.ESLSortAsc != 0));
    out.Printf("%sEND", indent ? indent : "");
}

void GSTactical::LoadState(InFile& in)
{
    TacticalHudState& s = HudState;
    char token[TokenBufferSize];
    auto is = [&](const char* word) { return strcasecmp(token, word) == 0; };
    for (;;) {
        const int32_t kind = in.ScanToken(token, sizeof token);
        if (kind == TokenEnd || (kind == TokenIdent && is("END")))
            return;
        if (kind != TokenIdent)
            in.InputError("Invalid keyword");
        if (is("SelMode")) {
            s.SelMode = in.ReadInt();
        } else if (is("SelGroup")) {
            // The stored group in use names one of the four slots, or none.
            s.SelGroupIndex = in.ReadInt();
            if (s.SelGroupIndex < -1 || s.SelGroupIndex >= HudGroupSlots) {
                LogPrint("The saved tactical screen names stored group %d, which does not exist: none is used",
                         s.SelGroupIndex);
                s.SelGroupIndex = -1;
            }
        } else if (is("EnemyDevSelTab")) {
            s.EnemyDevSelTab = in.ReadInt();
        } else if (is("OSLSort")) {
            s.OSLSort = in.ReadInt();
        } else if (is("ESLSort")) {
            s.ESLSort = in.ReadInt();
        } else if (is("ShowOwnShipPanel")) {
            s.ShowOwnShipPanel = in.ReadInt() != 0;
        } else if (is("ShowEnemyShipPanel")) {
            s.ShowEnemyShipPanel = in.ReadInt() != 0;
        } else if (is("ShowEnemyDevicePanel")) {
            s.ShowEnemyDevicePanel = in.ReadInt() != 0;
        } else if (is("OSLSOrtAsc")) {
            s.OSLSortAsc = in.ReadInt() != 0;
        } else if (is("ESLSOrtAsc")) {
            s.ESLSortAsc = in.ReadInt() != 0;
        } else if (is("Selection")) {
            const bool own = in.ReadInt() != 0;
            s.Selection.Reset();
            s.Selection.mOwn = own;
            int32_t k;
            while ((k = in.ScanToken(token, sizeof token)) == TokenInt) {
                const uint32_t id = uint32_t(std::strtol(token, nullptr, 10));
                cScriptObject* object = cScriptObject::FromId(id);
                // A unit that is gone is left out: the rest of the saved battle still loads.
                if (!object) {
                    LogPrint("The saved tactical screen names the object 0x%08X, which does not exist: left out", id);
                    continue;
                }
                // A selection holds ships (own flag set) or launchers (the squadrons), nothing else.
                TWeapon* launcher = object->AsWeapon();
                if (own ? !object->AsShip() : !(launcher && launcher->IsLauncher())) {
                    LogPrint("The saved tactical screen selects the object 0x%08X, which is no %s: left out", id,
                             own ? "ship" : "squadron");
                    continue;
                }
                s.Selection.AddOther(object);
                // Adding marks the selection as squadrons: the flag read is kept at every step, so that
                // a block cut short by an input error leaves no ships marked as squadrons.
                s.Selection.mOwn = own;
            }
            s.Selection.mOwn = own;
            if (!(k == TokenSymbol && token[0] == ';' && token[1] == 0))
                in.InputError();
        } else {
            in.InputError("Invalid keyword");
        }
    }
}
