/*
 * Loads face textures by NPC number into two separate stores. Get fills a ring of single pictures,
 * replaced in the order they were loaded; GetSlot fills holders with whole animations, replaced by
 * use count. Both release what they replace, so a returned texture or holder must not be relied on
 * after later requests or Clear.
 */
#include "newgui/windows/npc_face_cache.h"

#include <cstdio>

#include "basic/device/dspace.h"
#include "basic/texture/texture.h"
#include "universe/campaign/npc.h"

cNpcFaceCache NpcFaces;

namespace {

DTexture* LoadFrame(int32_t face, int32_t frame)
{
    if (!DS)
        return nullptr;
    char name[40];
    std::snprintf(name, sizeof name, "npc\\%03d\\%03d", int(face), int(frame));
    return DS->GetTexture(name);
}

void Drop(DTexture*& texture)
{
    if (texture)
        texture->Release();
    texture = nullptr;
}

}  // namespace

int32_t cNpcFaceCache::FaceNumber(int32_t npc)
{
    const UNpc* record = UNpc::FindById(npc);
    return record && record->Face >= 0 ? record->Face : npc;
}

DTexture* cNpcFaceCache::Get(int32_t npc)
{
    if (npc < 0)
        return nullptr;
    for (int i = 0; i < RecentCount; ++i)
        if (RecentNpc[i] == npc)
            return RecentFace[i];
    RecentPosition = (RecentPosition + 1) % RecentCount;
    Drop(RecentFace[RecentPosition]);
    // A missing picture is remembered as null too, so the NPC is not looked up again while its
    // entry lasts.
    RecentFace[RecentPosition] = LoadFrame(FaceNumber(npc), 0);
    RecentNpc[RecentPosition] = npc;
    return RecentFace[RecentPosition];
}

NpcFaceSlot* cNpcFaceCache::GetSlot(int32_t npc)
{
    if (npc < 0)
        return nullptr;
    // Numbers from 199 up share the last counter: NPC 250 counts in entry 199.
    int32_t& counter = UseCounters[npc < CounterCount ? npc : CounterCount - 1];
    ++counter;
    for (NpcFaceSlot& slot : Slots)
        if (slot.Npc == npc)
            return &slot;
    NpcFaceSlot* chosen = nullptr;
    for (NpcFaceSlot& slot : Slots)
        if (slot.Npc < 0)
            chosen = &slot;  // the last free one
    if (!chosen) {
        auto uses = [this](const NpcFaceSlot& s) {
            return UseCounters[s.Npc < CounterCount ? s.Npc : CounterCount - 1];
        };
        // On a tie the earlier slot is chosen, since only a strictly smaller count replaces it.
        chosen = &Slots[0];
        for (NpcFaceSlot& slot : Slots)
            if (uses(slot) < uses(*chosen))
                chosen = &slot;
    }
    counter = 1;
    Load(*chosen, npc);
    return chosen;
}

void cNpcFaceCache::Load(NpcFaceSlot& slot, int32_t npc)
{
    for (DTexture*& frame : slot.Frames)
        Drop(frame);
    slot.Npc = npc;
    slot.HighestFrame = -1;
    const int32_t face = FaceNumber(npc);
    for (int32_t i = 0; i < NpcFaceFrames; ++i) {
        slot.Frames[i] = LoadFrame(face, i);
        // Gaps do not end the loop: with frames 0, 1 and 3 present this stays at 3 and FrameCount
        // gives 4.
        if (slot.Frames[i])
            slot.HighestFrame = i;
    }
}

void cNpcFaceCache::Clear()
{
    for (int i = 0; i < RecentCount; ++i) {
        Drop(RecentFace[i]);
        RecentNpc[i] = -1;
    }
    // Makes the next Get start at entry 0.
    RecentPosition = RecentCount - 1;
    for (NpcFaceSlot& slot : Slots) {
        for (DTexture*& frame : slot.Frames)
            Drop(frame);
        slot.Npc = -1;
        slot.HighestFrame = -1;
    }
    for (int32_t& c : UseCounters)
        c = 0;
}
