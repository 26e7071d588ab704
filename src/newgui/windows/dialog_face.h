#pragma once
// DialogFace: the speaker's animated face in the mission dialog window. The face's frames come from
// the NPC face cache and are shown on a grid mesh of the device, 64 x 64 pixels. Silent (mode 1), it
// plays random runs of ten frames among frames 30 to 59; talking (mode 2), random runs among frames 0
// to 19; each run passes at 12 frames a second. The grid's interference is 2.0 while the speech voice
// plays and the dialog's voice intensity otherwise.
#include <cstdint>

#include "newgui/anim/gui_animator.h"
#include "newgui/anim/gui_geometry.h"

class DGridMesh;
struct NpcFaceSlot;

class DialogFace {
public:
    enum Mode : int32_t { ModeNone = 0, ModeSilent = 1, ModeTalking = 2 };

    DialogFace();
    virtual ~DialogFace();
    DialogFace(const DialogFace&) = delete;
    DialogFace& operator=(const DialogFace&) = delete;

    // Plays the frames from..to (cut to the face's frames) once at 12 frames a second.
    void SetFrames(int32_t npc, int32_t from, int32_t to, float intensity);
    // Shows the NPC's face silent or talking; the next update starts a new run of frames.
    void ShowSilent(int32_t npc, float intensity);
    void ShowTalking(int32_t npc, float intensity);
    // Switch the mode when it differs (the animation starts a new run).
    void SetSilent();
    void SetTalking();
    void SetNpc(int32_t npc) { mNpc = npc; }
    void SetRect(const GuiRect& rect) { mRect = rect; }
    // Advances the animation; voicePlaying raises the grid's interference to 2.0.
    void Update(float dt, bool voicePlaying);
    // Draws the grid on the device (between the GUI's draws: the GUI's pending draws go first).
    void Draw();

    int32_t mNpc = -1;
    NpcFaceSlot* mSlot = nullptr;
    float mFrame = 0.0f;  // written by the animator
    DGridMesh* mGrid = nullptr;  // none without a device
    GuiRect mRect{0, 0, 64, 64};
    int32_t mMode = ModeNone;
    float mVoiceIntensity = 0.0f;
    GuiKeyframes mKeys;
    GuiFloatAnimator mAnimator{&mKeys, &mFrame, nullptr};
    // The run last started (tests look at it).
    int32_t mRunFrom = 0, mRunTo = 0;
};
