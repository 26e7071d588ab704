/*
 * Plays a mission briefing over the system view, from reading its file to handing the view back.
 * Init takes the device and scene, then Reload reads the items, prepares them, computes their
 * times and seeks to just before zero. Each Update advances the clock, updates the items, derives
 * the date from DateMax and only then moves the tracks, which read that date. Render draws the
 * items first, then the noise and lace layers, and the printer's text on top. Done seeks past the
 * end before it frees anything, so the items must still exist at that point.
 */
#include "astron/briefing/briefing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "astron/briefing/briefing_world.h"
#include "basic/core/failure.h"
#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/device/dspace.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "basic/math/random.h"
#include "basic/sound/sound_buffer.h"
#include "basic/texture/texture.h"
#include "engine/sound/sound_table.h"
#include "gui/text_printer.h"

using namespace gfx;

BriefingHost* BriefingHost::Current = nullptr;

namespace {

constexpr int32_t kNoiseSize = 64;
constexpr int32_t kNoiseFormatRow = 1;  // A4R4G4B4

// Falls back to a host whose methods do nothing, so callers need no check for a missing one; they
// still have to handle the null scene and null sound table it returns.
BriefingHost& Host()
{
    static BriefingHost none;
    return BriefingHost::Current ? *BriefingHost::Current : none;
}

void HideMoving(UEntity* object, void*)
{
    // Stations, fleets and probes stay hidden until an item shows them.
    if (EntityIsKind(object, BriefKindOwnedLocation))
        SetBriefingHidden(object, true);
}

void Unhide(UEntity* object, void*) { SetBriefingHidden(object, false); }

}  // namespace

bool BriefingFileName(const char* name, char (&fileName)[ABriefing::FileNameSize])
{
    // Emptied first, so a refused name leaves an empty string, which Reload takes as no file to
    // open.
    fileName[0] = 0;
    // At 63 characters the longest name makes a path of 94, well within the buffer.
    if (!name || !*name || std::strlen(name) > ABriefing::NameMax)
        return false;
    if (std::strpbrk(name, "\\/:") || std::strstr(name, ".."))
        return false;
    std::snprintf(fileName, sizeof fileName, "universe\\story\\briefings\\%s.brief", name);
    return true;
}

ABriefing::~ABriefing()
{
    Clear();
    delete Printer;
    if (TexNoise) {
        TexNoise->Destroy();
        delete TexNoise;
    }
    if (Lace)
        Lace->Release();
}

bool ABriefing::Init(const char* name)
{
    Host().ShowLoading();
    Space = DS;
    MapScene = Host().CurrentScene();
    Host().SetCurrentBriefing(this);
    if (Space) {
        Lace = Space->GetTexture("fx\\lace");
        TexNoise = DTexture::CreateBlank(Space, kNoiseSize, kNoiseSize, kNoiseFormatRow, Pool::Managed, 0, false);
        if (!TexNoise)
            return false;
        Printer = new TextPrinter();
        Printer->Init(Space);
        if (!Printer->AddFont("fonts\\arial"))
            LogPrint("The font \"fonts\\arial\" is missing: the briefing's texts are not shown");
    }
    // A refused name is only logged: Init goes on with an empty briefing and still returns true.
    if (!BriefingFileName(name, FileName))
        LogPrint("The briefing name \"%.80s\" is not a plain name of up to %u characters: it is not played",
                 name ? name : "", unsigned(NameMax));
    Reload();
    return true;
}

void ABriefing::Clear()
{
    ObjectTracks.clear();
    // Each item unlinks itself when deleted.
    while (!Items.empty())
        delete Items.back();
    ItemCount = 0;
}

void ABriefing::Reload()
{
    Clear();
    LoadError.clear();
    std::unique_ptr<InFile> file(FileName[0] && PackChain ? PackChain->OpenFile(FileName, nullptr, {.ReadWhole = true})
                                                          : nullptr);
    if (file) {
        // Reading may stop after some items were already attached; Clear drops them so that half a
        // briefing is not played.
        if (!Load(*file, &LoadError)) {
            LogPrint("The briefing \"%s\" is not played: %s", FileName, LoadError.c_str());
            Clear();
        }
    } else if (FileName[0]) {
        LogPrint("The briefing \"%s\" is missing", FileName);
    }
    for (size_t i = 0; i < Items.size(); ++i)
        Items[i]->Prepare();
    ComputeTimes();
    // Just below zero, so items starting at 0 have not begun, and an empty briefing, whose EndTime
    // is 0, is not finished yet.
    Seek(-0.01f);
}

// Open-ended items need the largest finite end, so they are filled in by a last pass. Ends of 5,
// 12 and kNoEnd give EndTime 12, and the open item then ends at 12 too.
void ABriefing::ComputeTimes()
{
    for (size_t i = 0; i < Items.size(); ++i)
        Items[i]->ComputeTime();
    EndTime = 0;
    for (const ATimelineItem* item : Items)
        if (item->End < kNoEnd)
            EndTime = std::max(EndTime, item->End);
    for (ATimelineItem* item : Items)
        if (item->End == kNoEnd)
            item->End = EndTime;
}

// When labels share a name, the first in item order is returned.
ALabelItem* ABriefing::FindLabel(const char* name) const
{
    for (ATimelineItem* item : Items)
        if (item->Kind == BriefItemLabel && StrICmp(static_cast<ALabelItem*>(item)->LabelName, name) == 0)
            return static_cast<ALabelItem*>(item);
    return nullptr;
}

void ABriefing::Seek(float time)
{
    if (SoundTable* sounds = Host().Sounds())
        sounds->StopVoice(0, false);
    Clock = time;
    // Everything that moves is hidden before the Update below, so what an earlier clock position
    // had shown does not linger after a jump.
    ForEachSceneObject(MapScene, HideMoving, nullptr);
    // The camera goes at once to where the latest camera move that has started would have taken it.
    ACamMoveItem* latest = nullptr;
    for (ATimelineItem* item : Items) {
        if (item->Kind != BriefItemCamMove)
            continue;
        item->Active = false;
        // For time 10 and moves starting at 3, 8 and 12, the one at 8 is chosen. On equal starts
        // the later item in the list wins.
        if (item->Start <= time && (!latest || item->Start >= latest->Start))
            latest = static_cast<ACamMoveItem*>(item);
    }
    if (latest)
        SceneFocusPointFrom(MapScene, latest->Target, 0, latest->Distance * SceneZoomScale(MapScene),
                            latest->CamAngles);
    else
        SceneFocusStar(MapScene, 0);
    // Cleared before the update, which sets it again if the clock is running and already at the
    // end.
    Finished = false;
    Update(0);
}

void ABriefing::Update(float dt)
{
    // Comparing with the table's own flag makes this block run only when the clock has switched
    // between running and paused.
    if (SoundTable* sounds = Host().Sounds(); sounds && sounds->Enabled != ClockRunning) {
        sounds->Enabled = ClockRunning;
        // The speech pauses with the clock and goes on where it stopped; a speech that had ended
        // before the pause is not started again.
        SoundSample* voice = sounds->Voices[0].Voice.get();
        if (ClockRunning) {
            sounds->ResumeAll(false);
            if (voice && VoicePaused)
                voice->Play();
        } else {
            sounds->PauseAll(false, false);
            VoicePaused = voice && voice->IsPlaying();
            if (VoicePaused)
                voice->Stop();
        }
    }
    if (ClockRunning) {
        Clock += dt;
        if (Clock >= EndTime) {
            // Clamped so the clock does not pass the end: with EndTime 12, a step of 0.03 from
            // 11.99 stops at 12 and finishes.
            Clock = EndTime;
            Finished = true;
        }
    }
    // Starts below any real date so that the items' updates can raise it; if it is unchanged
    // afterwards, the date becomes 0.
    DateMax = -kNoEnd;
    for (size_t i = 0; i < Items.size(); ++i)
        Items[i]->Update(dt);
    if (DateMax == -kNoEnd)
        DateMax = 0;
    Date = DateMax;
    // Date counts from the universe's base time. It must be set before the tracks update, since
    // they place their objects by it.
    SetUniverseTime(double(Date) + UniverseBaseTime());
    for (auto& track : ObjectTracks)
        track->Update();
    if (Printer)
        Printer->Update(dt);
}

void ABriefing::Render()
{
    for (size_t i = 0; i < Items.size(); ++i)
        Items[i]->Render();
    DrawLayers();
    if (Printer)
        Printer->Render();
}

void ABriefing::DrawLayers()
{
    if (!Space)
        return;
    if (TexNoise && TexNoise->Texture) {
        LockedRect lr{};
        if (DXCheck(TexNoise->Texture->LockRect(0, &lr, nullptr, 0), "TexNoise->Texture->LockRect(0, &lr, NULL, 0)",
                    __FILE__, __LINE__) >= 0 &&
            lr.Bits) {
            for (int32_t y = 0; y < kNoiseSize; ++y) {
                // Pitch is the row distance in bytes and may exceed the 128 bytes of pixels, so
                // rows are stepped by it and not by the width.
                auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.Bits) + y * lr.Pitch);
                // Scales the random number to 0..15 and repeats it in red, green and blue for a
                // grey: 20000 gives 9, stored as 0x999, with the alpha bits left at 0.
                for (int32_t x = 0; x < kNoiseSize; ++x)
                    row[x] = uint16_t((VisualRand() * 16 / 32768) * 0x111);
            }
            TexNoise->Texture->UnlockRect(0);
        }
        // The noise darkens the view; the texture repeats 8 x 6 times over the screen.
        Space->SetAddressMode(0, Address::Wrap);
        Space->SetBlendMode(6);
        TexNoise->Draw(0, 0, float(Space->Width), float(Space->Height), 0xFF262626, nullptr, 0, 0, 512, 384);
    }
    if (Lace) {
        Space->SetBlendMode(7);
        Lace->Draw(0, 0, float(Space->Width), float(Space->Height), 0xFF1A33CC, nullptr, 0, 0, 0.2f, 384);
    }
    // Undoes the wrap and blend settings before the printer draws its text.
    Space->SetBlendMode(0);
    Space->SetAddressMode(0, Address::Clamp);
}

void ABriefing::Done()
{
    // An ended briefing is paused no more: the final update switches the sounds its pause switched off
    // back on (the game goes on with them).
    ClockRunning = true;
    if (MapScene) {
        // The clock is running here, so the update inside Seek pulls it back to EndTime and marks
        // the briefing finished. That update also runs the items after Seek stopped the voice,
        // hence the second stop below.
        Seek(EndTime + 1);
        if (SoundTable* sounds = Host().Sounds())
            sounds->StopVoice(0, false);
        ForEachSceneObject(MapScene, Unhide, nullptr);
    }
    // The locations the items showed or hid go back to the views as they were, also those that no
    // node of the system view shows.
    for (ATimelineItem* item : Items)
        if (item->Kind == BriefItemLocation)
            SetBriefingHidden(static_cast<ALocationItem*>(item)->Location, false);
    Clear();
    delete Printer;
    // Released pointers are nulled because the destructor frees the same members again.
    Printer = nullptr;
    if (TexNoise) {
        TexNoise->Destroy();
        delete TexNoise;
        TexNoise = nullptr;
    }
    if (Lace) {
        Lace->Release();
        Lace = nullptr;
    }
    SetUniverseTime(double(kNoEnd));
    Host().SetCurrentBriefing(nullptr);
}
