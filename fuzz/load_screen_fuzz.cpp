// Fuzzes the load screen's reading of a saved game: the header line that lists the save (its number,
// date and title, read from the file's first bytes) and the picture shown when the save is chosen (its
// "MiniShot" block of hexadecimal bytes), as the screen reads them (GSLoadSave: the single battle's
// saves listed, then each chosen). The input is the save file: text, or the compressed form the game
// writes. The screen, over a game that is not started and the drawing device's null back end, is made
// once; each input replaces the one save of its folder. A bad file must be listed without a title or
// shown without a picture of its own, never crash, hang or end the program; a picture that is shown is
// the picture's size.
#include <cstdint>
#include <cstdio>
#include <string>

#include "basic/device/dspace.h"
#include "basic/files/in_file.h"
#include "basic/texture/texture.h"
#include "fuzz_files.h"
#include "fuzz_memory.h"
#include "game/game.h"
#include "game/save/save_names.h"
#include "newgui/input/gui_event.h"
#include "screens/loadsave/gs_load_save.h"

namespace {

class NullQueue : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

struct Setup {
    FuzzTempFolder Saves{"load_screen"};
    Game Running;
    DSpace* Device = nullptr;
    NullQueue Queue;
    GSLoadSave* Screen = nullptr;

    Setup()
    {
        DSpace::SetBackEnd(gfx::BackEnd::Null);
        Device = new DSpace();
        Device->Create(nullptr, 0, 640, 480, DM_WINDOW, true);
        DS = Device;
        Running.DS = Device;  // the application's own device, which draws the save's picture
        TheGame = &Running;
        // The single battle's saves lie in the save folder itself.
        Running.SaveRoot = Saves.Dir.string() + "/";
        Running.ProfileFolder = Running.SaveRoot;
        Saves.Write("fuzz.sav", "", 0);
        Screen = new GSLoadSave(&Queue, true);
        if (Screen->Folder().empty()) {
            std::fprintf(stderr, "the load screen lists no folder of saves\n");
            __builtin_trap();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size > (1u << 20))
        return 0;
    setup.Saves.Write("fuzz.sav", data, size);
    // Reading a save never ends the program: an input error that reached the default handler would.
    SetInputErrorHandler(ThrowFuzzInputError);
    GSLoadSave& screen = *setup.Screen;
    screen.ListSaves();
    for (GuiListItem* item : screen.mSaves->mItems) {
        auto* save = static_cast<SaveListItem*>(item);
        if (save->IsPlaceholder())
            continue;
        screen.SelectSave(save);
        if (screen.mShot && screen.mShot != screen.mAutoPicture &&
            (screen.mShot->Width != int32_t(MiniShotWidth) || screen.mShot->Height != int32_t(MiniShotHeight)))
            __builtin_trap();
    }
    SetInputErrorHandler(nullptr);
    return 0;
}
