// Fuzzes the reader of the game state's section of saved games (GVSpace::Read: the music, the State,
// the mission dialogs and the view the game was in: the star system, or the battle with its scene
// objects) over stand-in views that draw nothing. Two star systems with a place each stand in the
// universe. A bad section must be refused as an input error, never crash or end the program; the game
// state is then written again.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "fuzz_memory.h"
#include "game/flow/views.h"
#include "game/state/gvspace.h"
#include "universe/entities/entity.h"
#include "universe/entities/location.h"
#include "universe/entities/location_kinds.h"

namespace {

struct Galaxy final : GGalaxyView {
    void Update(float) override { }
    void Render() override { }
    bool CameraMoving() const override { return false; }
    bool Blending() const override { return false; }
    float Transition() const override { return 1.0f; }
    void StartViewBlend() override { }
    void FindStar(const UEntity*) override { }
    void FlyToStar(bool, const UEntity*) override { }
    void ResetView(bool) override { }
};

struct Zoom final : GZoomView {
    void Update(float) override { }
    void Render() override { }
    bool Zooming() const override { return false; }
    bool Blending() const override { return false; }
    float Transition() const override { return 1.0f; }
    void MoveOut(bool) override { }
    void ResetMovers() override { }
    void StartViewBlend() override { }
};

struct SystemView final : GSystemView {
    UEntity* Shown = nullptr;
    explicit SystemView(UEntity* shown) : Shown(shown) { }
    void Update(float) override { }
    void Render() override { }
    UEntity* System() const override { return Shown; }
    bool Flying() const override { return false; }
    bool Busy() const override { return false; }
    void ResetView(float) override { }
    void FocusWhole() override { }
    void FocusStar(float) override { }
    void FocusObject(UEntity*) override { }
    void FocusOn(UEntity*, float) override { }
    bool SelectedShows(const UEntity*) const override { return false; }
    void FlyToObject(UEntity*) override { }
    void DropFarDetail() override { }
    void SetAllDetail() override { }
    void ZoomToSelected() override { }
    void SetBattle(bool) override { }
};

struct Travel final : GTravelView {
    void Update(float) override { }
    void Render() override { }
    float Progress() const override { return 5.0f; }
    void EndNow() override { }
};

// The battle's own section is fuzzed by the battle_save target: here it is passed over to its END.
struct Battle final : GBattleView {
    void Update(float) override { }
    void Render() override { }
    bool CameraFlight() const override { return false; }
    float Transition() const override { return 0.0f; }
    bool LeaveRequest() const override { return false; }
    void ClearLeaveRequest() override { }
    void ResetView() override { }
    void InitCamera() override { }
    void CameraToPlayerShip() override { }
    void SyncCameraView() override { }
    void SetStarted() override { }
    void SetMenuPause(bool) override { }
    bool SelectionEmpty() const override { return true; }
    bool Halted() const override { return false; }
    void Write(OutFile& file, const char* indent) override { file.Printf("%sTSCENE\n%sEND\n", indent, indent); }
    void Read(InFile& file) override
    {
        char token[TokenBufferSize];
        for (;;) {
            const int32_t kind = file.ScanToken(token, sizeof token);
            if (kind == TokenEnd || (kind == TokenIdent && std::strcmp(token, "END") == 0))
                return;
            if (kind == TokenOther)
                file.InputError("Invalid keyword");
        }
    }
};

struct Play final : GPlayView {
    void Update(float) override { }
    void Render() override { }
    bool Ended() const override { return true; }
};

struct Views final : GViewMaker {
    GGalaxyView* NewGalaxy() override { return new Galaxy; }
    GZoomView* NewZoom(UEntity*, int) override { return new Zoom; }
    GSystemView* NewSystem(UEntity* object) override { return new SystemView(object); }
    GTravelView* NewTravel() override { return new Travel; }
    GBattleView* NewBattle(const BattleSetup&) override { return new Battle; }
    GPlayView* NewIntro() override { return new Play; }
    GPlayView* NewVideo(const char*, const char*) override { return new Play; }
    GPlayView* NewMovie(const char*) override { return new Play; }
    GPlayView* NewBriefing(const char*) override { return new Play; }
};

// Two star systems with a place in each, as the section's "uSystem" and "Scene" lines name them.
struct Places {
    UEntity SystemA, SystemB;
    ULocation LocationA, LocationB;
    Places()
    {
        SystemA.Kind = SystemB.Kind = KindSystem;
        LocationA.Kind = LocationB.Kind = KindLocation;
        LocationA.SetParent(&SystemA, 0);
        LocationB.SetParent(&SystemB, 0);
    }
    ~Places()
    {
        LocationA.SetParent(nullptr, 0);
        LocationB.SetParent(nullptr, 0);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Places* places = new Places();
    (void)places;
    if (size > (1u << 20))
        return 0;
    SetInputErrorHandler(ThrowFuzzInputError);
    {
        auto state = std::make_unique<GVSpace>(std::make_unique<Views>());
        state->Init();
        InFile f;
        OpenInMemory(f, "game.sav", data, size);
        try {
            state->Read(f);
        } catch (const FuzzInputError&) { }
        WrittenText([&](OutFile& out) { state->Write(out, ""); });
    }
    SetInputErrorHandler(nullptr);
    return 0;
}
