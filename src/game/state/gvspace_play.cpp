// The game state's played scenes: the engine intro, videos, in-engine movies and briefings, with the
// fades, music and device settings around them; and its render passes.
#include <cstdio>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "basic/device/dspace.h"
#include "basic/device/shapes.h"
#include "engine/flare/sprite.h"
#include "engine/fx/engine_fx.h"
#include "engine/sound/music_player.h"
#include "engine/sound/sound_table.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "platform/system/key_codes.h"
#include "universe/campaign/story.h"
#include "universe/universe.h"

namespace {

// The music fades out over this time when an in-engine movie starts, over the other when a video does.
constexpr float MovieMusicFade = 1.0f;
constexpr float VideoMusicFade = 2.0f;
// The device setting bit that an in-engine movie sets while it plays.
constexpr uint32_t MovieDisplayFlag = 0x800;

EngineFx* GameFx() { return TheGame ? TheGame->Fx : nullptr; }

// Plays music id with the given fade time, then restores the player's own fade time.
void PlayMusicFaded(int32_t id, float fade)
{
    if (!GameFx() || !GameFx()->Music)
        return;
    MusicPlayer* music = GameFx()->Music.get();
    const float previous = music->FadeTime;
    music->FadeTime = fade;
    music->Play(id);
    music->FadeTime = previous;
}

// Gives 0 without a player, the same id that PlayMusicFaded gets to fade the music out.
int32_t CurrentMusic() { return GameFx() && GameFx()->Music ? GameFx()->Music->CurrentId : 0; }

bool DedicatedServer() { return TheGame && TheGame->Dedicated; }

void SetCursorHidden(bool hidden)
{
    if (TheGame)
        TheGame->CursorHidden = hidden;
}

}  // namespace

bool GVSpace::PlayIntro()
{
    Reset();
    Intro = Views->NewIntro();
    if (!Intro) {
        // Without the intro the game goes on as after it: the video, then the main menu.
        LogPrint("The intro cannot be played: it is skipped");
        return BackToMainMenu();
    }
    SetCursorHidden(true);
    // State is set directly, with no PendingState and no fade, so Render3D can draw the intro from
    // the next pass on.
    State = StateIntro;
    SetMode(ModeMovie, false);
    return true;
}

// Starts a video by request only: State stays as it is, while PendingState and the fade target ask
// for the change. A video that already exists is replaced, whereas PlayMovie refuses a second
// movie.
bool GVSpace::PlayBink(const char* name, cScriptObject* script, const char* eventName)
{
    const int32_t language = Settings.Misc_SpeechLanguage;
    char pack[AppPathSize];
    char subtitles[AppPathSize];
    // Language 0 uses names without a number. For language 7 and the name "a1" the pack is
    // "ulvax_07_a1.dat" and the subtitles are "universe\texts\movies\07\a1.ini".
    if (language == 0) {
        std::snprintf(pack, sizeof pack, "ulvax_%s.dat", name ? name : "");
        std::snprintf(subtitles, sizeof subtitles, "universe\\texts\\movies\\%s.ini", name ? name : "");
    } else {
        std::snprintf(pack, sizeof pack, "ulvax_%02u_%s.dat", unsigned(language), name ? name : "");
        std::snprintf(subtitles, sizeof subtitles, "universe\\texts\\movies\\%02u\\%s.ini", unsigned(language),
                      name ? name : "");
    }
    delete Video;
    Video = Views->NewVideo(pack, Settings.Misc_Subtitles ? subtitles : "");
    SetNotify(script, eventName);
    if (TheGame)
        TheGame->Skipping = false;
    if (!DedicatedServer() && Mode != ModeBink)
        SetMode(ModeBink, true);
    SavedState = State;
    PendingState = StateVideo;
    Fade.Target = 1.0f;
    // The id must be read before the next line starts music 0; otherwise StopBink would have
    // nothing to bring back.
    SavedMusic = CurrentMusic();
    PlayMusicFaded(0, VideoMusicFade);
    SetCursorHidden(true);
    return true;
}

void GVSpace::StopBink(bool notify)
{
    // A video that is still pending counts too, so it can be stopped before its State has begun.
    if (State != StateVideo && PendingState != StateVideo)
        return;
    delete Video;
    Video = nullptr;
    PopMode();
    // SavedState is itself StateVideo when one video was started during another; going back to it
    // would leave a State whose Video is gone, so 0 is used.
    State = SavedState == StateVideo ? 0 : SavedState;
    PendingState = 0;
    // The picture starts fully black and heads for clear, which hides the change of State.
    Fade.Value = 1.0f;
    Fade.Target = 0.0f;
    // The 2.0 has no effect without a player, because PlayMusicFaded then returns at once.
    PlayMusicFaded(SavedMusic, GameFx() && GameFx()->Music ? GameFx()->Music->FadeTime : 2.0f);
    SetCursorHidden(false);
    // The follow-ups exclude one another: after the intro's video or an episode's movie no script
    // event is raised, even with notify set. Each flag is cleared before BackToMainMenu, so a
    // StopBink reached from there would not take the same branch again.
    if (AfterIntro) {
        AfterIntro = false;
        BackToMainMenu();
    } else if (EpisodeMovie) {
        EpisodeMovie = false;
        BackToMainMenu();
        if (TheUniverse && TheUniverse->Story)
            TheUniverse->Story->FinishEpisode();
    } else if (notify) {
        RaiseNotify();
    }
    if (TheGame)
        TheGame->InputBlock = 3;
}

bool GVSpace::PlayMovie(const char* name, cScriptObject* script, const char* eventName)
{
    if (Movie) {
        LogPrint("The movie \"%.80s\" is not played: another movie plays", name ? name : "");
        return false;
    }
    // From here to the display flags, sound, music and device settings are changed before the
    // movie is made, so NewMovie already runs under them. StopMovieSettings is the counterpart,
    // both after a movie and when none could be made.
    EngineFx* fx = GameFx();
    if (fx && fx->Sounds) {
        fx->Sounds->PauseAll(false, false);
        fx->Sounds->Enabled = false;
    }
    SavedMusic = CurrentMusic();
    PlayMusicFaded(0, MovieMusicFade);
    // The movie draws its ships at full mesh detail, its textures at the best quality and with the
    // four-texture shaders whenever the adapter has them, whatever the settings chose.
    if (DS) {
        DS->FreeUnused();
        SavedMeshDetail = DS->MeshDetail;
        SavedTexQuality = DS->TexQuality;
        SavedFourTextureShaders = DS->FourTextureShaders;
        DS->MeshDetail = 0;
        DS->TexQuality = 2;
        // The shaders are only ever switched on here; an adapter without the capability keeps the
        // value it had.
        if (DSpace::GetAdapterCaps(DS->D3D, DS->Adapter) & CapFourTextureShaders)
            DS->FourTextureShaders = true;
    }
    SavedDisplayFlags = Settings.Display_Flags;
    Settings.Display_Flags |= MovieDisplayFlag;
    Movie = Views->NewMovie(name);
    // SavedState and PendingState are still untouched at this point, so a failed start needs only
    // the settings put back, with no change of State or mode.
    if (!Movie) {
        LogPrint("The movie \"%.80s\" is skipped", name ? name : "");
        StopMovieSettings();
        return false;
    }
    SetNotify(script, eventName);
    if (!DedicatedServer() && Mode != ModeMovie)
        SetMode(ModeMovie, true);
    SavedState = State;
    PendingState = StateMovie;
    Fade.Target = 1.0f;
    SetCursorHidden(true);
    return true;
}

void GVSpace::StopMovieSettings()
{
    // A movie can be stopped while it is still pending; without this the game would go on to
    // StateMovie with no Movie. Another pending State is kept.
    PendingState = PendingState == StateMovie ? 0 : PendingState;
    PlayMusicFaded(SavedMusic, GameFx() && GameFx()->Music ? GameFx()->Music->FadeTime : 2.0f);
    if (EngineFx* fx = GameFx(); fx && fx->Sounds) {
        // Undoes PlayMovie in reverse order: sounds are enabled first, then the paused ones
        // resume.
        fx->Sounds->Enabled = true;
        fx->Sounds->ResumeAll(false);
    }
    SetCursorHidden(false);
    if (DS) {
        DS->FreeUnused();
        // Detail counts down as quality goes up: quality 2 gives detail 0, the full detail that
        // PlayMovie sets, and quality 0 gives detail 2.
        DS->MeshDetail = 2 - Settings.Display_MeshQuality;
        DS->TexQuality = Settings.Display_TexQuality;
        DS->FourTextureShaders = SavedFourTextureShaders;
    }
    // The whole saved word goes back, so the movie bit stays set if it was set before the movie.
    Settings.Display_Flags = SavedDisplayFlags;
}

void GVSpace::StopMovie(bool notify)
{
    if (!Movie)
        return;
    delete Movie;
    Movie = nullptr;
    PopMode();
    State = SavedState == StateMovie ? 0 : SavedState;
    Fade.Value = 1.0f;
    Fade.Target = 0.0f;
    StopMovieSettings();
    // The event comes last, once Movie is null and the settings are back, so a script that answers
    // by starting another movie is not refused by PlayMovie.
    if (notify)
        RaiseNotify();
}

bool GVSpace::StartBriefing(const char* name, cScriptObject* script, const char* eventName)
{
    // A running briefing is ended silently before the new one is made, so it is gone even if
    // NewBriefing fails. This must also precede SetNotify, because the silent path clears the
    // stored event.
    EndBriefing(false);
    GPlayView* briefing = Views->NewBriefing(name);
    if (!briefing)
        return false;
    Briefing = briefing;
    BriefingChosen = false;
    BriefingEndRequest = false;
    SetNotify(script, eventName);
    SetMode(ModeStarMap, false);
    if (StarMapLink.Open)
        StarMapLink.Open();
    if (SystemView)
        SystemView->FocusOn(nullptr, 0.5f);
    ShowScreen("Brief", BriefingDisplay);
    BriefingSkipped = false;
    State = StateBriefing;
    if (BriefingDisplay)
        LogPrint("Briefing: \"%.80s\" plays", name ? name : "");
    return true;
}

// Closes the briefing and goes to StateSystem whatever State came before it; unlike videos and
// movies, briefings keep no SavedState. Does nothing without a briefing.
void GVSpace::EndBriefing(bool notify)
{
    if (!Briefing)
        return;
    delete Briefing;
    Briefing = nullptr;
    BriefingEndRequest = false;
    ShowScreen("Brief", false);
    if (BriefingDisplay)
        LogPrint("Briefing: %s", BriefingSkipped ? "skipped" : "ended");
    if (StarMapLink.Reshow)
        StarMapLink.Reshow();
    State = StateSystem;
    if (notify)
        RaiseNotify();
    else
        NotifyId = 0, NotifyEvent[0] = 0;
    // Only a skipped briefing cancels the pending State and fades in from black; one that ended by
    // itself leaves both as they are.
    if (BriefingSkipped) {
        PendingState = 0;
        Fade.Value = 1.0f;
        Fade.Target = 0.0f;
    }
    if (TheGame)
        TheGame->InputBlock = 3;
    // A mission started from the console plays its battle once its briefing has ended.
    if (SceneAfterBriefing != 0) {
        // Both values are copied and cleared before StartScene, so an EndBriefing reached from
        // there would not start the scene a second time.
        const int32_t n = SceneAfterBriefing;
        const bool covered = SceneAfterBriefingCovered;
        SceneAfterBriefing = 0;
        SceneAfterBriefingCovered = false;
        // The cover is set only if the scene started: DrawFade keeps the screen black until a
        // battle State comes, which would not happen after a failed start.
        if (StartScene(n))
            CoverUntilBattle = covered;
    }
}

// A briefing gets every key first, and its own answer is returned. Otherwise only Escape counts,
// and false tells the caller that the key was not used.
bool GVSpace::PlayKey(uint32_t key)
{
    if (Briefing) {
        if (key == key::Escape) {
            BriefingSkipped = true;
            EndBriefing(true);
            return true;
        }
        return Briefing->Key(key);
    }
    if (key != key::Escape)
        return false;
    // The State is tested as well as the pointer, because a movie exists from PlayMovie on, while
    // its State is still pending. Skip leaves the object in place; StopMovie deletes it.
    if (Movie && State == StateMovie) {
        Movie->Skip();
        return true;
    }
    if (Video && State == StateVideo) {
        Video->Skip();
        return true;
    }
    if (Intro && State == StateIntro) {
        Intro->Skip();
        return true;
    }
    if ((Mode == ModeServerBrowser || Mode == ModeLobby) && !ModeHasScreen(Mode)) {
        // The server browser and the lobby run without their screens: Escape leaves the network game.
        return LeaveForMainMenu("msg_network_left");
    }
    return false;
}

// --- Rendering ----------------------------------------------------------------------------------------

void GVSpace::Render3D()
{
    if (Mode == ModeDebriefing || Mode == ModeOptions || (Mode >= ModeFleet && Mode <= ModeSave))
        return;
    // A nonzero OverlayState decides the view instead of State. Render2D chooses in the same way,
    // so both passes agree.
    const int32_t s = OverlayState != 0 ? OverlayState : State;
    switch (s) {
    case 1:
    case 2:
    case 3:
    case 17:
    case 35:
        if (Galaxy)
            Galaxy->Render();
        break;
    case 4:
    case 5:
    case 34:
        if (Zoom[0])
            Zoom[0]->Render();
        break;
    case 6:
    case 7:
    case 33:
        if (Zoom[1])
            Zoom[1]->Render();
        break;
    case 8:
    case 9:
    case 10:
    case 32:
    // The briefing has the star system as its background here; its own drawing follows in
    // Render2D.
    case StateBriefing:
        if (SystemView)
            SystemView->Render();
        break;
    case 13:
    case 14:
    case 15:
    case 30:
    case 31:
        if (Battle)
            Battle->Render();
        break;
    case StateMenus:
    case StateNetMenus:
        if (Battle)
            Battle->RenderBackground();
        break;
    case 25:
        if (Travel)
            Travel->Render();
        break;
    case StateIntro:
    case 53:
        if (Intro)
            Intro->Render();
        break;
    case StateVideo:
        if (Video)
            Video->Render();
        break;
    case StateMovie:
        if (Movie)
            Movie->Render();
        break;
    default: break;
    }
    if (FrameScale > 0.0f)
        DrawFrame();
}

void GVSpace::Render2D()
{
    const int32_t s = OverlayState != 0 ? OverlayState : State;
    if (s == StateBriefing && Briefing)
        Briefing->Render();
    // Drawn last, so that the fade also covers the briefing.
    DrawFade();
}

void GVSpace::RenderSecondView()
{
    if (Battle)
        Battle->RenderSecondView();
}

void GVSpace::DrawFrame()
{
    if (!DS || TheGame->Dedicated)
        return;
    // The shape is built once and kept. Its four paths are corner brackets with arms of 200 units
    // on a 1024 by 768 area.
    if (!CornerFrame) {
        CornerFrame = std::make_unique<DShape>();
        CornerFrame->Init(DS);
        CornerFrame->LineWidth = 1.0f;
        CornerFrame->EdgeWidth = 3.0f;
        CornerFrame->Colour = ColorF{0.0f, 0.714f, 0.929f, 1.0f};
        const float paths[4][6] = {{0, 200, 0, 0, 200, 0},
                                   {1024, 200, 1024, 0, 824, 0},
                                   {0, 568, 0, 768, 200, 768},
                                   {1024, 568, 1024, 768, 824, 768}};
        for (const auto& p : paths) {
            CornerFrame->MoveTo(p[0], p[1]);
            CornerFrame->LineTo(p[2], p[3]);
            CornerFrame->LineTo(p[4], p[5]);
            CornerFrame->EndPath();
        }
    }
    // With three screens the frame moves right by one screen, in unscaled units: a width of 5760
    // and a ScaleX of 1.875 give 1920 / 1.875 = 1024.
    const float x0 = DS->TripleHead && DS->ScaleX > 0 ? float(DS->Width) / 3.0f / DS->ScaleX : 0.0f;
    // The offsets keep the frame centred on (512, 384) as it scales: at 0.5 it starts at (256,
    // 192) and is 512 wide, so it ends at 768; at 1 both offsets are 0.
    const float f = FrameScale;
    if (CornerFrame->Draw((1.0f - f) * 512.0f + x0, (1.0f - f) * 384.0f, f, 1, 1, 1, 1))
        CornerFrame->SetViewport(nullptr);
}

void GVSpace::DrawFade()
{
    // The cover ends with the battle's first frame (the flag itself at the next update).
    const bool covered = CoverUntilBattle && State != StateBattleFlyIn && State != StateBattle;
    const float value = covered ? 1.0f : Fade.Value;
    if (!DS || (TheGame && TheGame->Dedicated) || value <= 0.0f)
        return;
    // Made at the first visible fade; if creation fails, nothing is drawn and the next call tries
    // again.
    if (!FadeSprite) {
        FadeSprite.reset(Sprite::Create(DS));
        if (!FadeSprite)
            return;
        FadeSprite->Colour = ColorF{0, 0, 0, 1};
        FadeSprite->BlendMode = 1;
    }
    FadeSprite->Fade.Intensity = value;
    FadeSprite->Draw();
}
