/*
 * Answers the dialog manager from the running script scene, plays its voices on voice channel 0 of
 * the game's sound table and passes its dialogs to the registered screen factory. Nothing is
 * cached: scene, sounds and factory are looked up on each call, and a missing one gives a neutral
 * answer, such as a time factor of 1.
 */
#include "game/flow/dialog_link.h"

#include "basic/sound/sound_buffer.h"
#include "engine/fx/engine_fx.h"
#include "engine/sound/sound_table.h"
#include "game/app/game_screen.h"
#include "game/game.h"
#include "script/text/dialog_manager.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/script_scene.h"

namespace {

SoundTable* Sounds() { return TheGame && TheGame->Fx ? TheGame->Fx->Sounds.get() : nullptr; }

class GameDialogHost final : public DialogHost {
public:
    bool BattleRunning() override { return ScriptScene() != nullptr; }
    bool BattlePaused() override { return ScriptScene() && ScriptScene()->Pause; }
    float BattleTimeFactor() override { return ScriptScene() ? ScriptScene()->TimeScale : 1.0f; }
    bool DialogEventsReachMission() override { return ScriptScene() && ScriptScene()->ScriptEvents; }
    bool PlayVoice(const char* file, bool distorted) override
    {
        SoundTable* sounds = Sounds();
        return sounds && sounds->PlayVoice(0, file, 1.0f, distorted ? 2 : 1);
    }
    bool VoiceFinished() override
    {
        SoundTable* sounds = Sounds();
        // No sound table or no voice counts as finished, so a wait for the voice can end.
        if (!sounds || !sounds->Voices[0].Voice)
            return true;
        // A voice that is still starting does not play yet; without the first test it would read
        // as finished before it is heard.
        return !sounds->Voices[0].VoiceStarting && !sounds->Voices[0].Voice->IsPlaying();
    }
    void StopVoice() override
    {
        if (SoundTable* sounds = Sounds())
            sounds->StopVoice(0, true);
    }
    void ShowDialog(const DialogInstance& dialog) override
    {
        if (ScreenFactory* screens = GetScreenFactory())
            screens->ShowMissionDialog(&dialog);
    }
    void HideDialog() override
    {
        if (ScreenFactory* screens = GetScreenFactory())
            screens->HideMissionDialog();
    }
};

GameDialogHost Host;

}  // namespace

void LinkMissionDialogs() { cDialogManager::SetHost(&Host); }
