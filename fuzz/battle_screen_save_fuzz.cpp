// Fuzzes the tactical screen's block in a saved battle (what follows "GSTACTICAL" up to its END: the
// selection with its mode and stored group, the shown panels and the ship lists' sort settings), read
// by the screen of a battle made once: two own ships, a foreign ship and a foreign launcher of
// fighters, whose script IDs the program prints when it starts (for writing seeds). A bad block must be
// refused as an input error, never crash or hang. What a block leaves selected is alive and of the
// kind the selection holds (ships for an own selection, launchers for squadrons), the stored group
// named exists, the state writes out and reads back as itself, and the screen runs frames with it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "basic/files/pack_file.h"
#include "fuzz_files.h"
#include "fuzz_memory.h"
#include "fuzz_source.h"
#include "hud/screen/gs_tactical.h"
#include "hud/selection/hud_state.h"
#include "newgui/input/gui_event.h"
#include "script/core/script_object.h"
#include "script/text/dialog_manager.h"
#include "tactical/device/tweapon.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/device.h"
#include "universe/entities/location.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

constexpr int32_t HornetBay = 7;  // the data set's device type of a launcher of fighters

class NullQueue : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

// The data set's definitions, a place with the battle's ships (without models) and the tactical
// screen over it.
struct Battle : FuzzLooseFolder {
    std::unique_ptr<Universe> U;
    ULocation* Port = nullptr;
    std::unique_ptr<TScene> Scene;
    NullQueue Queue;
    GSTactical* Screen = nullptr;

    Battle() : FuzzLooseFolder("battle_screen_save")
    {
        Constants::Clear();
        cDialogManager::ClearDefinitions();
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        U->DefineConstants = true;
        PackFile data;
        data.Open(nullptr, "ulvax");
        data.Folder = fuzz_source::DataFolder();
        PackChain = &data;
        for (const char* path :
             {"universe\\tactics\\races.ini", "universe\\tactics\\tacticsbase.ini", "universe\\tactics\\tacticsai.ini",
              "universe\\tactics\\tacticstypes.ini", "universe\\strategy\\strategytypes.ini"})
            U->LoadDefinitionFile(path);
        PackChain = &Pack;
        U->FinishLoading();
        if (!U->ShipClass(1)) {
            std::fprintf(stderr, "no ship definitions under %s: set ULVAX_SOURCE_DIR to the source tree\n",
                         data.Folder.c_str());
            std::abort();
        }
        Port = new ULocation();
        Port->InitKind();
        Port->SetName("Port");
        Port->SetParent(U.get(), 0);
        Scene = std::make_unique<TScene>();
        Scene->Locations.Add(Port);
        Screen = new GSTactical(&Queue);
        Screen->mWidth = 800;
        Screen->mHeight = 600;
        Screen->SetScene(Scene.get());
        TacticalReturnState = 0;
        Screen->Show();
        std::vector<uint32_t> ids;
        for (int32_t race : {0, 0, 2})
            ids.push_back(Ship(race)->ScriptId());
        TShip* carrier = Ship(2);
        ids.push_back(carrier->ScriptId());
        if (!carrier->UShipPtr->AddDevice(HornetBay, 0))
            std::abort();
        EntityList devices;
        carrier->UShipPtr->CollectChildrenOfKind(KindDevice, devices);
        carrier->CreateDevice(static_cast<UDevice*>(devices.back()), false);
        for (TDevice* d = carrier->Devices.First; d; d = d->Next)
            if (TWeapon* w = d->AsWeapon(); w && w->IsLauncher())
                ids.push_back(w->ScriptId());
        std::fprintf(stderr, "battle_screen_save: own ships, a foreign ship, its carrier, the launcher:");
        for (uint32_t id : ids)
            std::fprintf(stderr, " %u", id);
        std::fprintf(stderr, "\n");
    }

    // A ship of the race in the port and in the scene's active list, without a model.
    TShip* Ship(int32_t race)
    {
        auto* u = new UShip();
        u->InitKind();
        u->SetKey("Fuzz");
        if (!u->SetShipClass(1))
            std::abort();
        u->SetRace(race);
        u->SetParent(Port, 0);
        auto* t = new TShip();
        t->UShipPtr = u;
        t->Scene = Scene.get();
        Scene->ActiveShips.Append(t);
        t->UsesEnergy = t->IsPhysical = 1;
        t->Energy.FullCap = 1.0f;
        t->SpeedFactor = 1.0f;
        t->ShieldCollapsed = 1;
        t->CanBePicked = t->CanBeSelected = t->CountsAsUnit = t->CanBePlaced = 1;
        t->Detected[0] = 1;
        return t;
    }
};

// The fields of the block, as read.
struct Block {
    int SelMode, SelGroup, EnemyDevSelTab, OSLSort, ESLSort;
    int Panels[3], Ascending[2];
    bool Own;
    std::vector<cScriptObject*> Selection;

    static Block Of(const TacticalHudState& s)
    {
        Block b{s.SelMode,
                s.SelGroupIndex,
                s.EnemyDevSelTab,
                s.OSLSort,
                s.ESLSort,
                {s.ShowOwnShipPanel, s.ShowEnemyShipPanel, s.ShowEnemyDevicePanel},
                {s.OSLSortAsc, s.ESLSortAsc},
                s.Selection.mOwn,
                {}};
        for (int i = 0; i < s.Selection.Count(); ++i)
            b.Selection.push_back(s.Selection.At(i));
        return b;
    }
    bool operator==(const Block&) const = default;
};

// Reads the block (after its keyword) with input errors thrown; false on one.
bool Read(GSTactical& screen, const char* name, const void* data, size_t size)
{
    InFile f;
    OpenInMemory(f, name, data, size);
    SetInputErrorHandler(ThrowFuzzInputError);
    bool read = true;
    try {
        screen.LoadState(f);
    } catch (const FuzzInputError&) {
        read = false;
    }
    SetInputErrorHandler(nullptr);
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    static Battle battle;
    HudState.ResetForBattle();
    const bool read = Read(*battle.Screen, "battle.sav", data, size);

    const TacticalHudState& s = HudState;
    if (s.SelGroupIndex < -1 || s.SelGroupIndex >= HudGroupSlots)
        std::abort();  // a stored group that does not exist
    for (int i = 0; i < s.Selection.Count(); ++i) {
        cScriptObject* o = s.Selection.At(i);
        if (!o || cScriptObject::FromId(o->Id()) != o)
            std::abort();  // not a live object
        TWeapon* launcher = o->AsWeapon();
        if (s.Selection.mOwn ? !o->AsShip() : !(launcher && launcher->IsLauncher()))
            std::abort();  // an object the selection does not hold
    }

    if (read) {
        const Block first = Block::Of(s);
        const std::string text = WrittenText([&](OutFile& out) { battle.Screen->SaveState(out, ""); });
        const size_t keyword = text.find("GSTACTICAL");
        if (keyword == std::string::npos)
            std::abort();
        const size_t block = keyword + std::strlen("GSTACTICAL");
        HudState.ResetForBattle();
        if (!Read(*battle.Screen, "written.sav", text.data() + block, text.size() - block))
            std::abort();  // what the screen wrote is not read back
        if (!(Block::Of(HudState) == first))
            std::abort();  // nor read back as itself
    }
    // The screen runs with what was read.
    for (int frame = 0; frame < 3; ++frame)
        battle.Screen->Update(0.05f);
    HudState.ResetForBattle();
    return 0;
}
