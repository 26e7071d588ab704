/*
 * Plays short runs of a face's frames and shows the current one on a device grid. The Show and Set
 * calls only record the mode and stop the animator; the next Update finds it idle, picks a random
 * run through SetFrames and hands the frame's texture to the grid. Draw then has something to show
 * only after an Update has found a texture.
 */
#include "newgui/windows/dialog_face.h"

#include <algorithm>

#include "basic/device/dspace.h"
#include "basic/math/random.h"
#include "basic/texture/grid_mesh.h"
#include "newgui/render/gui_render.h"
#include "newgui/windows/npc_face_cache.h"

DialogFace::DialogFace() { mGrid = DS ? DGridMesh::Create(DS, 1, 30, 3) : nullptr; }

DialogFace::~DialogFace() { delete mGrid; }

void DialogFace::SetFrames(int32_t npc, int32_t from, int32_t to, float intensity)
{
    mNpc = npc;
    mVoiceIntensity = intensity;
    mSlot = NpcFaces.GetSlot(npc);
    if (!mSlot)
        return;
    // An empty slot gives last = 0, and a run past the end shrinks: with 40 frames, 50 to 59
    // becomes 39 to 39.
    const int32_t last = std::max(mSlot->FrameCount() - 1, 0);
    from = std::clamp(from, 0, last);
    to = std::clamp(to, 0, last);
    mRunFrom = from;
    mRunTo = to;
    mKeys.Clear();
    mKeys.AddKey(float(from), 0.0f);
    mKeys.AddKey(float(to), 1.0f);
    mAnimator.SetKeys(&mKeys, &mFrame);
    // Update reads mFrame right after starting a run, before the animator advances again, so the
    // first frame must be set here.
    mFrame = float(from);
    // The keys span 0 to 1, so ten frames need a rate of 12 / 10 = 1.2.
    mAnimator.Play(1, false, 12.0f / float(std::abs(to - from) + 1));
}

void DialogFace::ShowSilent(int32_t npc, float intensity)
{
    mNpc = npc;
    mVoiceIntensity = intensity;
    mAnimator.Stop();
    mMode = ModeSilent;
}

void DialogFace::ShowTalking(int32_t npc, float intensity)
{
    mNpc = npc;
    mVoiceIntensity = intensity;
    mAnimator.Stop();
    mMode = ModeTalking;
}

void DialogFace::SetSilent()
{
    // Returning here lets a run in progress finish; ShowSilent restarts it even in the same mode.
    if (mMode == ModeSilent)
        return;
    mAnimator.Stop();
    mMode = ModeSilent;
}

void DialogFace::SetTalking()
{
    if (mMode == ModeTalking)
        return;
    mAnimator.Stop();
    mMode = ModeTalking;
}

void DialogFace::Update(float dt, bool voicePlaying)
{
    mAnimator.Advance(dt);
    if (!mAnimator.IsRunning()) {
        if (mMode == ModeSilent) {
            // r is 0, 1 or 2, so the run is 30 to 39, 40 to 49 or 50 to 59.
            const int r = VisualRand() * 3 / 32768;
            SetFrames(mNpc, 10 * r + 30, 10 * r + 39, mVoiceIntensity);
        } else if (mMode == ModeTalking) {
            const int r = VisualRand() * 2 / 32768;
            SetFrames(mNpc, 10 * r, 10 * r + 9, mVoiceIntensity);
        }
    }
    if (!mGrid)
        return;
    mGrid->Interference = voicePlaying ? 2.0f : mVoiceIntensity;
    mGrid->Update(dt);
    if (mSlot) {
        const int index = int(mFrame);
        mGrid->Texture = index >= 0 && index < NpcFaceFrames ? mSlot->Frames[index] : nullptr;
        mGrid->SetProfile(0);
        if (mGrid->Texture)
            mGrid->SetRect(mRect.Left, mRect.Top, mRect.Right - mRect.Left, mRect.Bottom - mRect.Top);
    }
}

void DialogFace::Draw()
{
    if (!mGrid || !mGrid->Texture || !DS)
        return;
    GuiRender::Flush();
    DS->SetBlendMode(0);
    mGrid->Flush();
    // The grid changed the device's state: the GUI's drawing sets its own up again.
    GuiRender::BeginRender();
}
