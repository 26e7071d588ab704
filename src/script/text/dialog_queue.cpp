// The mission dialog queue (see dialog_manager.h): queuing, timing, voices, options and the history.
#include <algorithm>
#include <cstdio>

#include "basic/core/text.h"
#include "script/core/script.h"
#include "script/core/script_object.h"
#include "script/text/dialog_manager.h"

// Holds dialogs waiting to be shown, runs one at a time and files the finished ones in a history.
// Enqueue builds instances from definitions and Queue places them in Pending. Update counts down
// the time and starts the front one, which Start moves into Running. CloseCurrent then moves it on
// to the history of the current layer and raises its expire event. Sound, display and battle state
// are reached through CurrentHost, a file-level pointer and so common to all managers.
cDialogManager MissionDialogs;

namespace {

DialogHost NoHost;
// Points at NoHost until SetHost is called, and again after SetHost(nullptr), so the methods below
// use it without a null test.
DialogHost* CurrentHost = &NoHost;

constexpr size_t LocationSize = 51;  // location names keep at most 50 characters
constexpr float DialogGap = 0.5f;

// Raises an event of the active mission script, when the battle lets dialog events reach it.
void RaiseMissionEvent(const std::string& name)
{
    if (name.empty() || !ActiveMissionScript || !CurrentHost->BattleRunning() ||
        !CurrentHost->DialogEventsReachMission())
        return;
    ActiveMissionScript->RaiseEvent(nullptr, name.c_str(), true);
}

}  // namespace

void cDialogManager::SetHost(DialogHost* host) { CurrentHost = host ? host : &NoHost; }

DialogHost& cDialogManager::Host() { return *CurrentHost; }

void cDialogManager::Enqueue(DialogDef* def, const char* objectName, bool priority)
{
    std::vector<DialogDef*> chain;
    // A chain that links back into itself is followed once around.
    for (DialogDef* d = def; d && std::find(chain.begin(), chain.end(), d) == chain.end(); d = d->Link)
        chain.push_back(d);
    // Queue puts each priority instance at the very front, which turns the order round. Reversing
    // first cancels that: A, B, C goes in as C, B, A and stands in Pending as A, B, C.
    if (priority)
        std::reverse(chain.begin(), chain.end());
    for (DialogDef* d : chain) {
        auto instance = std::make_unique<DialogInstance>();
        instance->Def = d;
        instance->ExpireEvent = d->ExpireEvent;
        instance->Distort = d->Distort;
        instance->Npc = d->Npc;
        instance->Layout = d->Layout;
        instance->NoPlayerControl = d->NoPlrCtrl;
        instance->Time = d->Choosetime;
        instance->Location = objectName ? objectName : "";
        // The size includes a terminator: a name of 50 characters stays whole, one of 51 is cut to
        // 50.
        if (instance->Location.size() >= LocationSize)
            instance->Location.resize(LocationSize - 1);
        instance->Priority = priority ? 1 : 0;
        Queue(std::move(instance));
    }
}

void cDialogManager::Queue(std::unique_ptr<DialogInstance> instance)
{
    if (!instance)
        return;
    if (instance->Npc >= 0) {
        bool distorted = false;
        const std::string place = CurrentHost->NpcLocation(instance->Npc, distorted);
        if (!place.empty()) {
            // A location given by the caller wins; the host's place only fills an empty one.
            if (instance->Location.empty())
                instance->Location = place.substr(0, LocationSize - 1);
            // A negative Distort is the mark that Start passes to PlayVoice as its second
            // argument.
            if (distorted)
                instance->Distort = -1.0f;
        }
    }
    instance->Queued = 1;
    if (instance->Priority)
        Pending.insert(Pending.begin(), std::move(instance));
    else
        Pending.push_back(std::move(instance));
}

void cDialogManager::Update(float elapsed)
{
    if (CurrentHost->BattleRunning()) {
        // While the battle is paused, neither the dialog's time nor the gap runs down, and nothing
        // new starts.
        if (CurrentHost->BattlePaused())
            return;
        elapsed *= CurrentHost->BattleTimeFactor();
    }
    if (Running && Running->VoicePlaying) {
        if (elapsed != 0.0f && CurrentHost->VoiceFinished()) {
            Running->VoicePlaying = 0;
            // A Time of 0 means that the voice alone sets the length. With a positive Time, the
            // end of the voice leaves the dialog up until the countdown below closes it.
            if (Running->Time == 0.0f)
                CloseCurrent();
        }
    }
    if (Running && Running->Time > 0.0f) {
        Running->Time -= elapsed;
        if (Running->Time <= 0.0f && Running->Started)
            CloseCurrent();
    }
    if (Gap > 0.0f)
        Gap -= elapsed;
    // CloseCurrent sets Gap to 0.5, so after a close the next dialog waits; with steps of 0.1 that
    // takes about five updates.
    if (!Running && !Pending.empty() && Gap <= 0.0f)
        Start(Pending.front().get());
}

void cDialogManager::Start(DialogInstance* instance)
{
    if (!instance || instance == Running.get())
        return;
    auto it = std::find_if(Pending.begin(), Pending.end(), [&](const auto& p) { return p.get() == instance; });
    if (it == Pending.end())
        return;  // only queued dialogs are started
    // Taken out of Pending before CloseCurrent, whose event may change the queue and so invalidate
    // the iterator.
    std::unique_ptr<DialogInstance> next = std::move(*it);
    Pending.erase(it);
    CloseCurrent();
    Running = std::move(next);
    DialogInstance& d = *Running;
    if (!d.Started) {
        // Values from 0 up are raised to at least 0.2 (0.05 becomes 0.2); negative ones keep their
        // sign for the voice call below.
        if (d.Distort >= 0.0f)
            d.Distort = std::max(d.Distort, 0.2f);
        char file[160];
        std::snprintf(file, sizeof file, "dialogs\\%02u\\%s.wav", CurrentHost->Language(),
                      d.Def ? d.Def->Name.c_str() : "");
        // In a battle running at another speed than normal the voice is not played, and the dialog
        // lasts by Time instead.
        const bool timeScaled = CurrentHost->BattleRunning() && CurrentHost->BattleTimeFactor() != 1.0f;
        d.VoicePlaying = !timeScaled && CurrentHost->PlayVoice(file, d.Distort < 0.0f) ? 1 : 0;
        if (!d.VoicePlaying && d.Time == 0.0f) {
            const float length = CurrentHost->SoundLength((std::string("sound\\") + file).c_str());
            // A negative length means no usable sound, so the text sets the time: 140 characters
            // give about 10 + 2 = 12.
            d.Time = length >= 0.0f ? length : float(d.Def ? d.Def->Text.size() : 0) * 0.071428575f + 2.0f;
        }
        d.Started = 1;
    }
    CurrentHost->ShowDialog(d);
}

void cDialogManager::CloseCurrent()
{
    if (!Running)
        return;
    CurrentHost->StopVoice();
    Running->VoicePlaying = 0;
    CurrentHost->HideDialog();
    // Copied first, because the instance moves into the history before the event is raised.
    // Running is null by then, so a nested CloseCurrent returns at once.
    const std::string event = Running->ExpireEvent;
    (CurrentHost->BattleRunning() ? TactHistory : StratHistory).push_back(std::move(Running));
    Gap = DialogGap;
    // The event runs after the dialog has left: a rule may queue or start the next one.
    RaiseMissionEvent(event);
}

void cDialogManager::ChooseOption(int32_t index)
{
    if (!Running)
        return;
    std::string event;
    if (Running->Def && index >= 0 && size_t(index) < Running->Def->Options.size())
        event = Running->Def->Options[size_t(index)].second;
    // Choosing replaces expiring: with this cleared, CloseCurrent raises nothing and the option's
    // own event follows. An index out of range closes the dialog with no event.
    Running->ExpireEvent.clear();
    Running->Queued = 0;
    CloseCurrent();
    RaiseMissionEvent(event);
}

void cDialogManager::RemoveForObject(const char* objectName)
{
    // An empty name would match the waiting dialogs that have no location.
    if (!objectName || !objectName[0])
        return;
    std::erase_if(Pending, [&](const auto& p) { return StrICmp(p->Location.c_str(), objectName) == 0; });
}

void cDialogManager::RemoveByName(const char* name)
{
    if (!name)
        return;
    std::erase_if(Pending, [&](const auto& p) { return p->Def && StrICmp(p->Def->Name.c_str(), name) == 0; });
    if (!Pending.empty())
        Start(Pending.front().get());
}

void cDialogManager::ClearPending()
{
    // Closed first, so that dialogs queued by its expire event are cleared too.
    CloseCurrent();
    Pending.clear();
}

void cDialogManager::ClearAll()
{
    ClearPending();
    (CurrentHost->BattleRunning() ? TactHistory : StratHistory).clear();
}

// More than a getter: a running dialog without options is closed here, with its event, and null is
// returned.
DialogDef* cDialogManager::CurrentDialog()
{
    if (Running && Running->Def && !Running->Def->Options.empty())
        return Running->Def;
    CloseCurrent();
    return nullptr;
}

// Bypasses CloseCurrent: no event is raised, nothing enters a history and the host is not called.
void cDialogManager::ForgetAll()
{
    Running.reset();
    Pending.clear();
    TactHistory.clear();
    StratHistory.clear();
    Gap = 0.0f;
}
