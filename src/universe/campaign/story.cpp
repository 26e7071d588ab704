// The campaign story: start-up, the story's events and its state machine (see story.h).
#include "universe/campaign/story.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "basic/files/folder_walk.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "script/core/script.h"
#include "universe/campaign/story_functions.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

StoryCommands* TheStoryCommands = nullptr;

namespace {

// Briefings are played through in SetBriefing until one shows nothing; a host that shows every
// briefing must not keep the loop going for ever.
constexpr int32_t MaxBriefingRun = 100;

}  // namespace

UStory::UStory(Universe& owner) : Owner(owner) { }

UStory::~UStory()
{
    if (Rules)
        Rules->Detach();
    // A fleet that stands nowhere belongs to the story; in the tree it belongs to its parent.
    if (PlayersFleet && !PlayersFleet->Parent())
        delete PlayersFleet;
}

bool UStory::Init()
{
    auto depot = std::make_unique<UEntity>();
    depot->InitKind();
    depot->SetName("StoryDepot");
    depot->SetParent(&Owner, 0);
    Depot = depot.release();

    // The story's rules call the story's own functions.
    RegisterStoryFunctions();
    Rules = std::make_unique<cScript>();
    if (GlobalVariables)
        Rules->Attach(GlobalVariables);
    Rules->Name = "story";

    if (!ModificationActive()) {
        for (const std::string& path : FolderFiles("universe\\story\\objects\\", ".sobj")) {
            std::unique_ptr<InFile> file(PackChain->OpenFile(path.c_str(), nullptr, {.ReadWhole = true}));
            if (!file)
                continue;
            Universe::ReadEntityList(*file, Depot, nullptr, false);
            file->Close();
        }
        for (UEntity* child = Depot->FirstChild(); child; child = child->NextSibling())
            child->FromStory = 1;
        for (const std::string& path : FolderFiles("universe\\story\\rules\\", ".rules"))
            Rules->LoadFile(path.c_str());
        if (PackChain) {
            std::unique_ptr<InFile> diary(
                PackChain->OpenFile("universe\\story\\diary.ini", nullptr, {.ReadWhole = true}));
            if (diary) {
                ReadDiary(*diary);
                diary->Close();
            }
        }
    }

    auto fleet = std::make_unique<UFleet>();
    fleet->InitKind();
    fleet->SetName("fleet_Player");
    UEntity* home = ModificationActive() ? nullptr : Owner.FindObjectByName("Earth");
    if (home) {
        fleet->SetParent(home, 0);
        fleet->InitOrbit();
    } else if (!ModificationActive()) {
        LogPrint("The story finds no \"Earth\": the player's fleet stands nowhere");
    }
    PlayersFleet = fleet.release();

    State = StoryIdle;
    SetDifficultyLevel(Settings.Misc_DifficultyLevel);
    return true;
}

bool UStory::HasCampaign() const
{
    if (ModificationActive())
        return false;
    for (const UMission* mission : Owner.Missions)
        if (mission && mission->StoryMission[0] == 1 && mission->StoryMission[1] == 1)
            return true;
    return false;
}

void UStory::SetDifficultyLevel(int32_t level) { DifficultyLevel = std::clamp(level, 1, 3); }

int32_t UStory::SlotOf(int32_t episode, int32_t mission)
{
    const int64_t slot = int64_t(episode) * 10 + mission;
    return slot >= 1 && slot < MissionSlotCount ? int32_t(slot) : 0;
}

void UStory::SetGlobal(const char* name, float value)
{
    if (GlobalVariables)
        GlobalVariables->SetVar(name, value);
}

float UStory::Raise(const char* event, ScriptArgs* args)
{
    if (!Rules)
        return 0.0f;
    ScriptArgs empty;
    return Rules->RaiseEvent(args ? args : &empty, event, true);
}

void UStory::StartMission(int32_t episode, int32_t mission, bool force, bool playMovie)
{
    if (Host)
        Host->ShowLoading();
    if (!force && ActMission[0] == episode && ActMission[1] == mission)
        return;
    EndMission();
    if (episode != ActMission[0])
        StartEpisode(episode);
    ActMission[1] = mission;
    NextMission[0] = NextMission[1] = 0;
    InteractiveBriefingRaised = 0;
    Log.emplace_back();
    SetGlobal("ActMission", float(mission));
    Raise("MissionStart");
    if (playMovie) {
        Raise("MissionPlayMovie");
        State = StoryPlayingMovie;
    }
}

void UStory::EndMission()
{
    if (!ActMission[1])
        return;
    Raise("MissionEnd");
    ActMission[1] = 0;
    SetGlobal("ActMission", 0.0f);
}

void UStory::StartEpisode(int32_t n)
{
    EndEpisode();
    ActMission[0] = n;
    SetGlobal("ActEpisode", float(n));
    Raise("EpisodeStart");
}

void UStory::EndEpisode()
{
    EndMission();
    if (!ActMission[0])
        return;
    Raise("EpisodeEnd");
    ActMission[0] = 0;
    SetGlobal("ActEpisode", 0.0f);
}

void UStory::FinishEpisode()
{
    EndEpisode();
    State = StoryIdle;
}

void UStory::StartStandaloneScene(const char* scene, int32_t option)
{
    EndEpisode();
    // The battle has a story of its own: the outcome of a campaign's mission played before it (and the
    // mission that was to follow) must not decide how it ends.
    MissionSucceeded = 0;
    NextMission[0] = NextMission[1] = 0;
    ActBriefing = 0;
    InteractiveBriefingRaised = 0;
    StandaloneScene = scene ? scene : "";
    StandaloneOption = option;
    Log.emplace_back();
    State = StoryInMission;
    if (Host)
        Host->StartScene(scene, option);
}

void UStory::PlayMissionMovie(bool first)
{
    Raise(first ? "MissionPlayMovie" : "MissionReplayMovie");
    State = first ? StoryPlayingMovie : StoryReplayingMovie;
}

void UStory::PlayBriefing(int32_t n)
{
    ScriptArgs args;
    args.SetVar("index", float(n));
    Raise("MissionPlayBriefing", &args);
}

void UStory::SetBriefing(int32_t n)
{
    const int32_t first = n ? n : 1;
    if (Host)
        Host->SetBriefingDisplay(false);
    for (int32_t k = first; k < first + MaxBriefingRun; ++k) {
        PlayBriefing(k);
        if (!Host || !Host->BriefingShown())
            break;
        Host->EndBriefing();
    }
    if (Host)
        Host->SetBriefingDisplay(true);
    ActBriefing = first;
    PlayBriefing(ActBriefing);
    if (Host && Host->BriefingShown()) {
        State = StoryBriefingShown;
        if (n)
            Host->SetBriefingChosen();
    } else {
        State = StoryIdle;
        ActBriefing = 0;
    }
}

void UStory::EnterMission()
{
    State = StoryInMission;
    Raise("MissionEnter");
}

float UStory::OnConfirmShipConfig(UEntity* ship)
{
    ScriptArgs args;
    args.SetVar("ship", cScriptObject::IdValue(ship));
    return Raise("ConfirmShipConfig", &args);
}

void UStory::OnAfterConfirmShipConfig(UEntity* ship)
{
    ScriptArgs args;
    args.SetVar("ship", cScriptObject::IdValue(ship));
    Raise("AfterConfirmShipConfig", &args);
}

void UStory::QuitMission()
{
    if (!MissionSucceeded) {
        State = StoryIdle;
        return;
    }
    // Only the campaign's missions keep their position as automatic saves.
    const bool last = NextMission[1] == 0;
    if (Host && !last && InCampaign())
        Host->AutoSave(nullptr);
    ScriptArgs args;
    args.SetVar("success", 1.0f);
    Raise("MissionQuit", &args);
    // The episode's end reached, also once more after its last mission was played again, is news to
    // the player, whom the star map tells.
    if (last && ActMission[1] > 0)
        EpisodeEndTold = 0;
    // A won mission with none after it ends the episode: its end is kept as an automatic save written
    // after the rules have closed the story (the diary's last entry, the rank), named for the position
    // after the last mission, so that Continue campaign resumes there and not before the last battle.
    if (Host && last && ActMission[1] > 0) {
        char name[64];
        std::snprintf(name, sizeof name, "__auto_%d%d", ActMission[0], ActMission[1] + 1);
        Host->AutoSave(name);
    }
    State = Host && Host->MoviePlaying() ? StoryAfterQuit : StoryIdle;
}

void UStory::RequestQuit(bool succeeded)
{
    MissionSucceeded = succeeded ? 1 : 0;
    if (!Log.empty()) {
        LogEntry& last = Log.back();
        last.Mission = Owner.ActiveMission ? Owner.ActiveMission->Id : 0;
        last.GameTime = Owner.Calendar.GameTime;
        last.MissionSucceeded = MissionSucceeded;
    }
    if (Host)
        Host->QuitMission();
}

void UStory::Continue()
{
    if (DiaryViewed) {
        DiaryViewed = 0;
        DiaryNewAfter = Owner.Calendar.GameTime;
    }
    if (MissionSucceeded && (NextMission[0] || NextMission[1])) {
        StartMission(NextMission[0], NextMission[1], true, true);
        return;
    }
    // A lost mission is played again from where it began: the universe it was lost in has lost ships
    // and spent stock the replay would lack, while its enemies come back whole.
    if (!MissionSucceeded && ActMission[1] > 0) {
        if (RestartMission())
            return;
        if (Host)
            Host->KeepReportForNextScreen();
    }
    if (Host)
        Host->ContinueCampaign();
}

bool UStory::RestartMission()
{
    // A battle started on its own has no automatic save (none is written outside the campaign): it
    // starts again as the menu started it. The name is copied, the new game loads the story anew. A
    // game saved before saves named the scene plays again the mission its battle was fought in.
    if (!InCampaign()) {
        std::string scene = StandaloneScene;
        int32_t option = StandaloneOption;
        if (scene.empty()) {
            int32_t mission = Log.empty() ? 0 : Log.back().Mission;
            if (Owner.ActiveMission)
                mission = Owner.ActiveMission->Id;
            if (mission > 0)
                scene = std::to_string(mission);
            option = 1;
        }
        if (scene.empty()) {
            if (Host)
                Host->Tell("The battle cannot be played again: the saved game it was loaded from does not say which "
                           "battle it is");
            return false;
        }
        if (!Host || !Host->NewGameForScene())
            return false;
        StartStandaloneScene(scene.c_str(), option);
        return true;
    }
    if (ActMission[0] == 1 && ActMission[1] == 1) {
        if (!Host || !Host->NewGame())
            return false;
        StartMission(1, 1, true, true);
        return true;
    }
    char name[64];
    std::snprintf(name, sizeof name, "__auto_%d%d", ActMission[0], ActMission[1]);
    return Host && Host->LoadAutoSave(name);
}

void UStory::Update()
{
    switch (State) {
    case StoryReplayingMovie:
        if (!Host || !Host->MoviePlaying())
            State = StoryIdle;
        break;
    case StoryPlayingMovie:
        if (Host && (Host->MoviePlaying() || Host->NoticeOpen()))
            break;
        SetBriefing(0);
        if (!Host || !Host->BriefingShown())
            EnterMission();
        break;
    case StoryBetweenBriefings: {
        if (Host && (Host->Busy() || Host->NoticeOpen()))
            break;
        State = StoryBriefingShown;
        ++ActBriefing;
        PlayBriefing(ActBriefing);
        const bool shown = Host && Host->BriefingShown();
        if (!shown) {
            State = StoryIdle;
            ActBriefing = 0;
            if (!InteractiveBriefingRaised) {
                InteractiveBriefingRaised = 1;
                ScriptArgs args;
                args.SetVar("index", 1.0f);
                Raise("MissionInteractiveBriefing", &args);
            }
        } else if (Host->BriefingEndRequested()) {
            Host->EndBriefing();
        }
        break;
    }
    case StoryBriefingShown:
        if (Host && Host->BriefingShown())
            break;
        if (!Host || !Host->BriefingChosen()) {
            ScriptArgs args;
            args.SetVar("index", float(ActBriefing + 1));
            Raise("MissionBeforeBriefing", &args);
        }
        State = StoryBetweenBriefings;
        break;
    case StoryAfterQuit:
        if (!Host || !Host->MoviePlaying())
            Continue();
        break;
    default: break;
    }
}

DiaryEntry* UStory::FindDiaryEntry(const char* name)
{
    if (!name)
        return nullptr;
    for (DiaryEntry& entry : Diary)
        if (StrICmp(entry.Name.c_str(), name) == 0)
            return &entry;
    return nullptr;
}

void UStory::PurgeLog()
{
    std::erase_if(Log, [](const LogEntry& entry) { return entry.Mission == 0; });
}
