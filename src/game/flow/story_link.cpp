#include "game/flow/story_link.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "game/app/game_screen.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "universe/campaign/story.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

// Told to the player when a mission is played again: it starts from the position its automatic save
// (or, for the first mission, the new game) holds, written before the mission was briefed. The notice
// shows on the star map the game opens, and the mission's briefing waits until the player dismisses it.
constexpr const char* ReplayText =
    "The mission is played again from where it began, before its briefing: the fleet's refits and "
    "repairs, its resource points and the depot's stock are as they were then; what was changed "
    "since, on the fleet screen too, is undone with the battle's losses.";

// The mission's briefing played before its battle: the first briefing the mission names whose file
// exists ("universe\story\briefings\NAME.brief").
std::string BriefingOfMission(UMission& mission)
{
    // A mission that does not run keeps no briefings: they are read again from the start of its body
    // as far as the start-up read it (up to its default location) and forgotten again. A mission that
    // made its location there is not read again, which would make the location a second time.
    std::vector<std::string> names;
    const bool active = TheUniverse && TheUniverse->ActiveMission == &mission;
    if (!active && !mission.CreatedLocation) {
        UEntity* location = mission.DefLocation;
        mission.DefLocation = nullptr;
        if (mission.Load(true))
            for (const ::MissionBriefing& briefing : mission.Briefings)
                names.push_back(briefing.Name);
        mission.ClearState();
        mission.DefLocation = location;
    } else {
        for (const ::MissionBriefing& briefing : mission.Briefings)
            names.push_back(briefing.Name);
    }
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        const std::string file = "universe\\story\\briefings\\" + name + ".brief";
        std::unique_ptr<InFile> opened(PackChain ? PackChain->OpenFile(file.c_str()) : nullptr);
        if (opened)
            return name;
    }
    return {};
}

int32_t MissionOf(const char* scene)
{
    if (!scene || !scene[0] || !TheUniverse)
        return 0;
    if (std::isalpha(static_cast<unsigned char>(scene[0])))
        return TheUniverse->FindMissionByName(scene);
    char* end = nullptr;
    const long n = std::strtol(scene, &end, 10);
    return end && *end == 0 && n > 0 && n < MissionSlotCount ? int32_t(n) : 0;
}

class GameStoryHost final : public StoryHost {
public:
    void ShowLoading() override
    {
        if (TheGame)
            TheGame->ShowLoading(true);
    }
    bool MoviePlaying() override { return TheGameState && (TheGameState->Movie || TheGameState->Video); }
    bool BriefingShown() override { return TheGameState && TheGameState->Briefing; }
    void EndBriefing() override
    {
        if (TheGameState)
            TheGameState->EndBriefing(true);
    }
    void QuitMission() override
    {
        if (TheGameState) {
            TheGameState->QuitMission();
            TheGameState->FastTravel = false;
        }
    }
    // A scene outside the campaign (the main menu's single battle, the console's "mission"): the star
    // map flies to its place as for a campaign mission, but under a black cover, so that the player
    // sees no campaign screen before the battle.
    void StartScene(const char* scene, int32_t option) override
    {
        // A battle started on its own is saved where the load screen shows the single battle's saves.
        if (TheGame)
            TheGame->SelectSingleBattleProfile();
        const int32_t n = MissionOf(scene);
        if (n > 0)
            StartMissionScene(n, option != 0);
    }
    bool AutoSaving() override { return TheGameState && TheGameState->State == StateAutoSave; }
    void AddNextSceneObject(UEntity* entity) override
    {
        if (TheGameState)
            TheGameState->AddSceneObject(entity);
    }
    void HideSceneObject(UEntity* entity) override
    {
        if (TheGameState)
            TheGameState->HideSceneObject(entity);
    }
    // A won mission's position is kept as the automatic save that "Restart mission" loads; a failed
    // one is shown to the player on the next screen (the battle's screens are closing as it is written).
    void AutoSave(const char* name) override
    {
        if (TheGame && !TheGame->AutoSave(name))
            TheGame->KeepReportForNextScreen();
    }
    bool LoadAutoSave(const char* name) override
    {
        if (!TheGame)
            return false;
        if (!TheGame->SaveExists(name, false)) {
            TheGame->Report("The mission cannot be played again: the saved game \"" +
                            TheGame->SaveNameShown(TheGame->ProfileFolder, name) +
                            "\" is missing (it is written when the mission before it is won)");
            return false;
        }
        if (!TheGame->LoadGame(name, false))
            return false;
        // The save was written when the mission before was won, before this mission's briefing:
        // what the player changed on the fleet since is gone with the lost battle, and he is told so.
        TheGame->Report(ReplayText);
        return true;
    }
    bool NewGame() override
    {
        if (!TheGame || !TheGame->NewGame())
            return false;
        TheGame->Report(ReplayText);
        return true;
    }
    bool NewGameForScene() override { return TheGame && TheGame->NewGame(); }
    void Tell(const std::string& text) override
    {
        if (TheGame)
            TheGame->Report(text);
    }
    void SetDifficulty(int32_t level) override
    {
        if (TheGame)
            TheGame->SetDifficulty(level);
    }
    void ContinueCampaign() override
    {
        if (TheGameState)
            TheGameState->ContinueCampaign();
        if (TheGame)
            TheGame->ShowPendingReport();
    }
    void KeepReportForNextScreen() override
    {
        if (TheGame)
            TheGame->KeepReportForNextScreen();
    }
    bool BriefingChosen() override { return TheGameState && TheGameState->BriefingChosen; }
    void SetBriefingChosen() override
    {
        if (TheGameState)
            TheGameState->BriefingChosen = true;
    }
    bool BriefingEndRequested() override { return TheGameState && TheGameState->BriefingEndRequest; }
    // A notice on the screen the player sees (the one that a lost mission is played again, a report
    // kept from the screen before) is read before the mission's briefing begins. One kept while no
    // screen is there (the first mission's new game) shows with the briefing's star map, and goes with
    // the briefing at the latest.
    bool NoticeOpen() override
    {
        ScreenFactory* screens = GetScreenFactory();
        GameScreen* current = screens ? screens->CurrentScreen() : nullptr;
        return current && current->NoticeOpen();
    }
    // No briefing starts while a State waits for the fade or a scene's start-up scripts run.
    bool Busy() override { return TheGameState && (TheGameState->PendingState != 0 || TheGameState->InsideSceneInit); }
    void SetBriefingDisplay(bool on) override
    {
        if (TheGameState)
            TheGameState->BriefingDisplay = on;
    }
};

GameStoryHost TheStoryHost;

}  // namespace

void LinkStory()
{
    if (TheUniverse && TheUniverse->Story)
        TheUniverse->Story->Host = &TheStoryHost;
}

bool StartMissionScene(int32_t n, bool covered)
{
    if (!TheGameState || !TheUniverse || n <= 0 || n >= MissionSlotCount || !TheUniverse->Missions[n])
        return false;
    const std::string briefing = BriefingOfMission(*TheUniverse->Missions[n]);
    if (!briefing.empty() && TheGameState->StartBriefing(briefing.c_str(), nullptr, nullptr)) {
        TheGameState->SceneAfterBriefing = n;
        TheGameState->SceneAfterBriefingCovered = covered;
        return true;
    }
    if (!TheGameState->StartScene(n))
        return false;
    TheGameState->CoverUntilBattle = covered;
    return true;
}
