#pragma once
// cNpcFaceCache: the speakers' faces. An NPC's face is a run of up to 69 frame textures named
// "npc\<face>\<frame>" (three digits each), its face number taken from the NPC's record (the NPC
// number itself when there is no such NPC). The cache keeps 40 recently used single pictures (frame
// 000) and 20 holders with every frame of one NPC, handed out to the NPCs used most.
#include <cstdint>

class DTexture;

inline constexpr int NpcFaceFrames = 69;

struct NpcFaceSlot {
    int32_t Npc = -1;  // -1: free
    DTexture* Frames[NpcFaceFrames] = {};  // missing frames stay empty
    int32_t HighestFrame = -1;  // the highest frame found, -1 for none
    // The number of frames the face's animation may run over (the highest found + 1).
    int32_t FrameCount() const { return HighestFrame + 1; }
};

class cNpcFaceCache {
public:
    static constexpr int RecentCount = 40;
    static constexpr int SlotCount = 20;
    static constexpr int CounterCount = 200;

    // Frame 000 of the NPC's face (kept among the 40 recent pictures), none when it does not exist.
    DTexture* Get(int32_t npc);
    // The holder with every frame of the NPC's face: the NPC's own when it has one, else a free one
    // (the last free one) or the one whose NPC was used least; none for a negative NPC number.
    NpcFaceSlot* GetSlot(int32_t npc);
    // Releases every texture and empties the cache.
    void Clear();
    // The face number of the NPC (its record's, else the number itself).
    static int32_t FaceNumber(int32_t npc);

    int32_t RecentNpc[RecentCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    DTexture* RecentFace[RecentCount] = {};
    int32_t RecentPosition = RecentCount - 1;
    NpcFaceSlot Slots[SlotCount];
    int32_t UseCounters[CounterCount] = {};

private:
    void Load(NpcFaceSlot& slot, int32_t npc);
};

// The game's face cache.
extern cNpcFaceCache NpcFaces;
