#pragma once
// The HUD warnings of the battle: short messages with icon, colour and radio voice about the ships of
// the local player (a device lost, radiation aboard, an enemy scanner...). Each ship that is a physical
// body owns a WarningQueue; game code and scripts raise, end and delete warnings in it. The queue
// counts its warnings down each frame and keeps one warning per group on show; the scene's voice list
// (WarningVoice) speaks the most important new warning on the radio when the radio is free. The HUD
// draws the shown entries with their icons.
//
// A warning number 1..199 is described by the universe's WARNING definition of that number; a number
// without a definition raises nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TScene;
class TShip;
class WarningDef;
class WarningQueue;
class cScriptObject;

inline constexpr int32_t WarningNumberCount = 200;
// The warning that an order given from the HUD raises: it counts down even while the battle is paused
// and is spoken even when the warning voices are switched off.
inline constexpr int32_t OrderWarning = 86;

struct WarningEntry {
    const WarningDef* Def = nullptr;
    int32_t Number = 0;
    WarningQueue* Queue = nullptr;
    cScriptObject* Object = nullptr;  // what the warning is about, or none
    float Time = 0.0f;  // remaining time on show
    float Interval = 0.0f;  // remaining time in which the warning cannot be raised again
    float FadeOut = 0.0f;
    uint8_t Shown = 0;
    uint8_t Visible = 0;  // shown and with an icon
    float Color[4] = {};
    uint8_t Voiced = 0;
    float Age = 0.0f;  // seconds since it became visible, -2 after it ended

    bool HasIcon() const;
    bool HasVoices() const;
    int32_t Group() const;
    int32_t Priority() const;
};

// The scene's list of entries waiting for their voice.
class WarningVoice {
public:
    WarningVoice();
    // Once per frame: the entry of the highest priority not yet voiced is spoken when the game shows
    // the battle and the radio is free, and counts as voiced.
    void Update();
    bool Contains(int32_t number) const;
    void Add(WarningEntry* entry);
    void Remove(WarningEntry* entry);

    int32_t Value = 0;  // set by the scene build
    std::vector<WarningEntry*> Waiting;
    // The radio: busy while its voice channel starts or speaks; Play speaks a file on the radio voice
    // channel. Bound to the scene's sound table; tests replace them.
    std::function<bool()> RadioBusy;
    std::function<void(const std::string& file)> Play;
};

class WarningQueue {
public:
    // Binds the queue to the ship and its scene (the scene's voice list is made when missing).
    void Init(TShip* ship);
    ~WarningQueue() { RemoveAll(); }

    // Raises warning `number` about the object (or none): nothing while the ship explodes, for a
    // number outside 1..199 or without definition, or while the warning is on show or within its
    // interval.
    void Raise(int32_t number, cScriptObject* object);
    // Ends the warning at once: it fades out while its interval runs.
    void Clear(int32_t number);
    // Deletes the warning's entry at once.
    void Remove(int32_t number);
    // Deletes every entry about the object.
    void ClearForObject(const cScriptObject* object);
    void RemoveAll();
    // Once per frame: the times count down; ended entries fade and are deleted with their interval.
    void Update(float dt);
    // Of the warnings of a group only the highest priority one with an icon and time on show stays
    // shown, and only the highest priority one may still be spoken.
    void ResolveGroup(int32_t group);
    WarningEntry* Find(int32_t number) const;

    // The definition of a number (none outside 1..199 or when undefined).
    static const WarningDef* Definition(int32_t number);

    TScene* Scene = nullptr;
    TShip* Ship = nullptr;
    std::vector<std::unique_ptr<WarningEntry>> Entries;  // in raising order

private:
    void Start(WarningEntry& entry);
    void End(WarningEntry& entry);
    void Delete(size_t index);
    WarningVoice* Voices() const;
};

// The game code's warnings (each caller checks whose ship it warns about): raises the warning in the
// ship's queue; nothing for a ship without queue.
void RaiseShipWarning(TShip* ship, int32_t number, cScriptObject* object = nullptr);
// A watcher of the game code's warnings (tests): told of every RaiseShipWarning, queue or not.
using ShipWarningSink = void (*)(TShip* ship, int32_t number);
extern ShipWarningSink ShipWarnings;

// A client applies the server's warning messages 1380 (raise), 1381 (end) and 1382 (delete): type and
// ship number (16 bits each), warning number (32 bits). False for a message of another type or size.
bool ApplyWarningMessage(TScene* scene, const uint8_t* data, size_t size);
