// The game's part in briefings: starting one (the script function "uPlayBriefing"), the keys while it
// plays (Escape ends it, Space pauses it), ending it when it has finished, and what the briefing
// player asks of the game.
#include <cfloat>
#include <string>

#include "astron/briefing/briefing.h"
#include "astron/views/system_scene.h"
#include "basic/core/log.h"
#include "engine/fx/engine_fx.h"
#include "engine/sound/sound_table.h"
#include "game/game.h"
#include "gui/text_printer.h"
#include "platform/system/key_codes.h"
#include "script/core/expr_node.h"
#include "script/core/script.h"
#include "script/core/script_object.h"
#include "script/functions/script_function.h"
#include "script/text/text_table.h"
#include "universe/entities/entity.h"

namespace {

constexpr int32_t kPauseTextId = 1000000;

// The briefing's view of the game: the strategic game state does not exist yet; the game keeps the
// star-system view a briefing asks for while the briefing plays.
class GameBriefingHost final : public BriefingHost {
public:
    void ShowLoading() override
    {
        if (TheGame)
            TheGame->ShowLoading(true);
    }
    ASystemScene* CurrentScene() override { return TheGame ? TheGame->SystemView : nullptr; }
    bool ShowsSystemView() override { return TheGame && TheGame->SystemView; }
    ASystemScene* PutCameraInto(UEntity* object) override { return TheGame ? TheGame->PutCameraInto(object) : nullptr; }
    void SetCurrentBriefing(ABriefing* briefing) override
    {
        if (TheGame)
            TheGame->Briefing = briefing;
    }
    SoundTable* Sounds() override { return TheGame && TheGame->Fx ? TheGame->Fx->Sounds.get() : nullptr; }
};

GameBriefingHost Host;

// "uPlayBriefing"(name, end event): 1 when the briefing starts. A bare name as the second argument
// is the event raised in the calling object's script when the briefing ends.
SCRIPT_FUNCTION(FnPlayBriefing, "uPlayBriefing", 2, ArgText, ArgNumeric);
float FnPlayBriefing::Call(const cExprNode* call, cScriptObject* context)
{
    if (!TheGame)
        return 0;
    const std::string name = TextArg(call->Arg(0), context);
    const cExprNode* event = call->Arg(1);
    const bool named = event && event->Kind == ExprVariable && context;
    return TheGame->StartBriefing(name.c_str(), named ? context : nullptr, named ? event->Text.c_str() : "") ? 1.0f
                                                                                                             : 0.0f;
}

// "uStopBriefing": ends the running briefing without raising its end event.
SCRIPT_FUNCTION(FnStopBriefing, "uStopBriefing", 0);
float FnStopBriefing::Call(const cExprNode*, cScriptObject*)
{
    if (TheGame)
        TheGame->EndBriefing(false);
    return 1.0f;
}

}  // namespace

void RegisterBriefingFunctions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    REGISTER_SCRIPT_FUNCTION(FnPlayBriefing);
    REGISTER_SCRIPT_FUNCTION(FnStopBriefing);
}

bool Game::StartBriefing(const char* name, cScriptObject* notify, const char* eventName)
{
    EndBriefing(false);
    BriefingHost::Current = &Host;
    auto* briefing = new ABriefing();
    if (!briefing->Init(name)) {
        LogPrint("The briefing \"%s\" cannot be shown: its noise texture cannot be made", name);
        briefing->Done();
        delete briefing;
        return false;
    }
    Briefing = briefing;
    Briefing->ClockRunning = true;
    BriefingNotify = notify ? notify->Id() : 0;
    BriefingEvent = eventName ? eventName : "";
    BriefingSkipped = false;
    return true;
}

ASystemScene* Game::PutCameraInto(UEntity* object)
{
    UEntity* place = object;
    if (place && place->Kind != KindSystem && place->Kind != KindUlvax)
        place = place->FindAncestorByKindCode(KindSystem);
    if (!place)
        return nullptr;
    if (SystemView && (SystemView->System == place || SystemView->Hub == place))
        return SystemView;
    delete SystemView;
    SystemView = nullptr;
    // The loading picture the view shows while it builds draws no half-built view.
    auto* view = new ASystemScene;
    if (!view->Init(Fx, place)) {
        LogPrint("The star-system view of \"%s\" cannot be built", place->Name());
        delete view;
        return nullptr;
    }
    view->ResetView(1.0f);
    SystemView = view;
    return SystemView;
}

void Game::EndBriefing(bool notify)
{
    if (!Briefing)
        return;
    ABriefing* briefing = Briefing;
    briefing->Done();
    delete briefing;
    Briefing = nullptr;
    // Nothing else shows the system view yet: it goes with the briefing.
    delete SystemView;
    SystemView = nullptr;
    // The notify target is taken first: the event's handler may start the next briefing with its own.
    const uint32_t id = BriefingNotify;
    const std::string event = BriefingEvent;
    BriefingNotify = 0;
    BriefingEvent.clear();
    InputBlock = 3;
    // The object is looked up by its ID: it (or its script) may have gone while the briefing played.
    cScriptObject* object = id ? cScriptObject::FromId(id) : nullptr;
    if (notify && object && object->Script() && !event.empty()) {
        ScriptArgs args;
        object->Script()->RaiseEvent(&args, event.c_str(), true);
    }
}

bool Game::BriefingKey(uint32_t key)
{
    if (key == key::Escape) {
        BriefingSkipped = true;
        EndBriefing(true);
        return true;
    }
    if (key != key::Space)
        return false;
    Briefing->ClockRunning = !Briefing->ClockRunning;
    TextPrinter* p = Briefing->Printer;
    if (!p)
        return true;
    if (Briefing->ClockRunning) {
        p->ClearText(kPauseTextId, 0, 0x7FFFFFFF, true);
        return true;
    }
    p->ResetStyle();
    p->Id = kPauseTextId;
    p->Align = AlignBottom;
    p->Size = 20;
    p->Color[0] = 1.0f;
    p->Color[1] = 64 / 255.0f;
    p->Color[2] = 64 / 255.0f;
    p->Color[3] = 1.0f;
    p->PulseTime = FLT_MAX;
    p->PenX = 5;
    p->PenY = 763;
    p->Print(TextTable.Find("taccap_PAUSE"));
    return true;
}
