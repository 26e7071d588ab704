// The ships' HUD warning queues and the scene's voice list (see warning_queue.h).
#include "tactical/warnings/warning_queue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "basic/core/settings.h"
#include "basic/math/random.h"
#include "basic/sound/sound_buffer.h"
#include "engine/fx/engine_fx.h"
#include "engine/sound/sound_table.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/services/game_link.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/warning_def.h"
#include "universe/universe.h"

// ---- entries ---------------------------------------------------------------------------------------------

bool WarningEntry::HasIcon() const { return Def && Def->Icon; }

bool WarningEntry::HasVoices() const { return Def && Def->VoiceCount > 0; }

int32_t WarningEntry::Group() const { return Def ? Def->Group : 0; }

int32_t WarningEntry::Priority() const { return Def ? Def->Priority : 0; }

// ---- the voice list --------------------------------------------------------------------------------------

namespace {

// The radio voice channel the warnings speak on.
constexpr int32_t RadioChannel = 1;

// Yields null when the scene, its owner or the sound table is missing, so callers must check the
// result.
SoundTable* SceneSounds(const TScene* scene) { return scene && scene->Owner ? scene->Owner->Sounds.get() : nullptr; }

}  // namespace

WarningVoice::WarningVoice()
{
    // Until a queue's Init binds the radio, it counts as free and playing does nothing; Update
    // then still marks entries as voiced.
    RadioBusy = [] { return false; };
    Play = [](const std::string&) {};
}

bool WarningVoice::Contains(int32_t number) const
{
    return std::any_of(Waiting.begin(), Waiting.end(), [number](const WarningEntry* e) { return e->Number == number; });
}

void WarningVoice::Add(WarningEntry* entry)
{
    if (entry && std::find(Waiting.begin(), Waiting.end(), entry) == Waiting.end())
        Waiting.push_back(entry);
}

void WarningVoice::Remove(WarningEntry* entry)
{
    // Entries are held as raw pointers, so an entry must leave the list before its queue destroys
    // it.
    Waiting.erase(std::remove(Waiting.begin(), Waiting.end(), entry), Waiting.end());
}

void WarningVoice::Update()
{
    // While the battle is not shown or the radio is busy, entries stay unvoiced and keep their
    // turn.
    if (Waiting.empty() || !GameShowsBattle())
        return;
    if (RadioBusy && RadioBusy())
        return;
    WarningEntry* best = nullptr;
    // The comparison is strict, so of equal priorities the entry added first speaks first. Voiced
    // entries stay listed but are passed over.
    for (WarningEntry* e : Waiting)
        if (!e->Voiced && (!best || e->Priority() > best->Priority()))
            best = e;
    if (!best)
        return;
    if ((Settings.Sound_WarningsEnabled || best->Number == OrderWarning) && best->HasVoices() && Play) {
        const int32_t count = std::min(best->Def->VoiceCount, int32_t(WarningVoiceCount));
        // Truncation turns the random value into an index: with 3 voices, 0.7 gives 2.1 and so
        // voice 2. The outer min keeps a value of 1.0, which would give 3, inside the list.
        const int32_t pick = std::min(count - 1, int32_t(VisualRandUnit() * float(count)));
        char file[160];
        // With language 1 and a voice named abc the path is dialogs\01\abc.wav.
        std::snprintf(file, sizeof file, "dialogs\\%02u\\%s.wav", unsigned(Settings.Misc_SpeechLanguage),
                      best->Def->Voices[pick].c_str());
        Play(file);
    }
    // Set even when nothing was played, so a warning skipped while voices are off is not spoken
    // late once they are switched on.
    best->Voiced = 1;
}

// ---- the queue -------------------------------------------------------------------------------------------

const WarningDef* WarningQueue::Definition(int32_t number)
{
    if (number < 1 || number >= WarningNumberCount || !TheUniverse)
        return nullptr;
    // Entries keep this pointer into the universe's table, so the table must outlive them.
    const WarningDef& def = TheUniverse->Warnings[number];
    return def.Defined() ? &def : nullptr;
}

void WarningQueue::Init(TShip* ship)
{
    Ship = ship;
    Scene = ship ? ship->Scene : nullptr;
    // The first queue of a scene makes the list and later queues share it. The callbacks capture
    // the scene, not this queue, so they keep working after this queue is gone.
    if (Scene && !Scene->WarningVoices) {
        auto* voices = new WarningVoice();
        TScene* scene = Scene;
        voices->RadioBusy = [scene] {
            SoundTable* sounds = SceneSounds(scene);
            if (!sounds)
                return false;
            VoiceChannel& v = sounds->Voices[RadioChannel];
            return v.VoiceStarting || (v.Voice && v.Voice->IsPlaying());
        };
        voices->Play = [scene](const std::string& file) {
            if (SoundTable* sounds = SceneSounds(scene))
                sounds->PlayVoice(RadioChannel, file.c_str(), 1.0f, 2);
        };
        Scene->WarningVoices = voices;
    }
}

WarningVoice* WarningQueue::Voices() const { return Scene ? Scene->WarningVoices : nullptr; }

WarningEntry* WarningQueue::Find(int32_t number) const
{
    for (const auto& e : Entries)
        if (e->Number == number)
            return e.get();
    return nullptr;
}

// A number has at most one entry, because an existing one is reused. A refused raise changes
// nothing, not even the object. An entry whose interval has run out but which is still fading may
// start again.
void WarningQueue::Raise(int32_t number, cScriptObject* object)
{
    if (Ship && Ship->Destroyed)
        return;
    const WarningDef* def = Definition(number);
    if (!def)
        return;
    WarningEntry* entry = Find(number);
    if (!entry) {
        Entries.push_back(std::make_unique<WarningEntry>());
        entry = Entries.back().get();
        entry->Def = def;
        entry->Number = number;
        entry->Queue = this;
    } else if (entry->Interval >= 0.0f) {
        // On show (its interval holds the full value) or within the interval after its end.
        return;
    }
    entry->Object = object;
    Start(*entry);
}

// Starts a new or ended entry in full. An entry still on show gets here from Raise only if its
// definition has a negative interval; it then just has its times, colour and age renewed, without
// moving, speaking again or resolving the group.
void WarningQueue::Start(WarningEntry& entry)
{
    const bool wasOnShow = entry.Time > 0.0f;
    if (!wasOnShow && entry.HasIcon() && Entries.back().get() != &entry) {
        // A warning with an icon comes (back) at the end of the queue.
        auto it = std::find_if(Entries.begin(), Entries.end(), [&](const auto& e) { return e.get() == &entry; });
        // Ownership is taken out before the erase, which would otherwise destroy the entry. Its
        // address stays the same, so the reference and the pointer in the voice list remain valid.
        std::unique_ptr<WarningEntry> moved = std::move(*it);
        Entries.erase(it);
        Entries.push_back(std::move(moved));
    }
    entry.Time = entry.Def->Duration;
    entry.Interval = entry.Def->Interval;
    std::copy(entry.Def->Color, entry.Def->Color + 4, entry.Color);
    entry.Age = 0.0f;
    if (wasOnShow)
        return;
    if (entry.HasVoices()) {
        // The check is by number across the whole scene: while another ship's entry with this
        // number is listed, this one is not added. An entry already listed speaks again through
        // the reset of Voiced below.
        if (WarningVoice* voices = Voices(); voices && !voices->Contains(entry.Number))
            voices->Add(&entry);
        entry.Voiced = 0;
    }
    // ResolveGroup may take this back at once if a higher warning of the group is on show.
    entry.Shown = 1;
    ResolveGroup(entry.Group());
}

// The interval is left alone; Update counts it down only from here on. Clearing Time before
// ResolveGroup lets a lower warning of the group take the place.
void WarningQueue::End(WarningEntry& entry)
{
    entry.Object = nullptr;
    entry.Time = 0.0f;
    entry.Age = -2.0f;
    if (entry.HasIcon())
        entry.FadeOut = 2.0f;
    entry.Voiced = 1;
    ResolveGroup(entry.Group());
}

// Two winners are sought: r, the highest priority of all entries, ended ones included, decides who
// may speak; s, limited to entries with icon and time left, decides who shows. On equal priority
// the earlier entry wins.
void WarningQueue::ResolveGroup(int32_t group)
{
    WarningEntry* r = nullptr;
    WarningEntry* s = nullptr;
    for (const auto& p : Entries) {
        WarningEntry* e = p.get();
        if (e->Group() != group)
            continue;
        if (!r || e->Priority() > r->Priority())
            r = e;
        // The entry that shows for the group: the highest priority one with an icon and time on show.
        // (One that lost its place to a higher warning comes back once that one has ended.)
        if (e->HasIcon() && e->Time > 0.0f && (!s || e->Priority() > s->Priority()))
            s = e;
    }
    if (!r)
        return;
    for (const auto& p : Entries) {
        WarningEntry* e = p.get();
        if (e->Group() != group)
            continue;
        // Without a successor Shown stays as it was, so the last warning of a group can fade out.
        // With one, the ended entry is hidden at once.
        if (s)
            e->Shown = e == s ? 1 : 0;
        // Voiced is not reset here, so a warning that comes back after a higher one returns
        // silently.
        if (e != r)
            e->Voiced = 1;
    }
}

void WarningQueue::Clear(int32_t number)
{
    if (WarningEntry* e = Find(number))
        End(*e);
}

void WarningQueue::Delete(size_t index)
{
    WarningEntry* e = Entries[index].get();
    // The group is read first because the erase destroys the entry, and the group must be resolved
    // without it.
    const int32_t group = e->Group();
    if (WarningVoice* voices = Voices())
        voices->Remove(e);
    Entries.erase(Entries.begin() + std::ptrdiff_t(index));
    ResolveGroup(group);
}

void WarningQueue::Remove(int32_t number)
{
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i]->Number == number) {
            Delete(i);
            return;
        }
}

void WarningQueue::ClearForObject(const cScriptObject* object)
{
    // Entries without an object hold null, so a null argument would otherwise match them all.
    if (!object)
        return;
    // The index stays put after a deletion, as the next entry has moved into its place. Ended
    // entries have dropped their object and are left to fade.
    for (size_t i = 0; i < Entries.size();) {
        if (Entries[i]->Object == object)
            Delete(i);
        else
            ++i;
    }
}

void WarningQueue::RemoveAll()
{
    // Runs from the destructor too, so the scene and its voice list must still exist when a queue
    // dies.
    if (WarningVoice* voices = Voices())
        for (const auto& e : Entries)
            voices->Remove(e.get());
    Entries.clear();
}

void WarningQueue::Update(float dt)
{
    for (size_t i = 0; i < Entries.size();) {
        WarningEntry& e = *Entries[i];
        e.Visible = e.Shown && e.HasIcon() ? 1 : 0;
        if (e.Visible)
            e.Age += dt;
        if (e.Time > 0.0f) {
            // With a dt of 0 the order warning loses 0.1 per call, so a duration of 3 ends after
            // about 30 updates.
            e.Time -= e.Number == OrderWarning && dt == 0.0f ? 0.1f : dt;
            if (e.Time <= 0.0f)
                End(e);
            ++i;
            continue;
        }
        e.Interval -= dt;
        e.FadeOut -= dt;
        if (e.FadeOut <= 0.0f)
            e.Visible = 0;
        // FadeOut runs from 2 to 0, so half of it gives the fourth colour value from 1 to 0: with
        // 1.5 left it is 0.75.
        if (e.Visible)
            e.Color[3] = e.FadeOut * 0.5f;
        // The entry stays until both fade and interval are over, since it is what blocks an early
        // new raise.
        if (!e.Visible && e.Interval <= 0.0f)
            Delete(i);
        else
            ++i;
    }
}

// ---- the game code's warnings and the client's messages -----------------------------------------------------

ShipWarningSink ShipWarnings = nullptr;

void RaiseShipWarning(TShip* ship, int32_t number, cScriptObject* object)
{
    // The watcher hears of numbers in range even if the queue then refuses the raise.
    if (ShipWarnings && ship && number > 0 && number < WarningNumberCount)
        ShipWarnings(ship, number);
    if (ship && ship->Warnings)
        ship->Warnings->Raise(number, object);
}

bool ApplyWarningMessage(TScene* scene, const uint8_t* data, size_t size)
{
    if (!data || size != 8)
        return false;
    // The low byte comes first: bytes 64 05 (hex) give 1380. The warning number below is copied in
    // the machine's own byte order.
    const uint16_t type = uint16_t(data[0] | (data[1] << 8));
    if (type < 1380 || type > 1382)
        return false;
    const uint16_t net = uint16_t(data[2] | (data[3] << 8));
    int32_t number = 0;
    std::memcpy(&number, data + 4, 4);
    // A message of the right form counts as handled even when no ship matches or the ship has no
    // queue.
    if (!scene || net == 0)
        return true;
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext) {
        if (NetNumber(s) != net)
            continue;
        if (s->Warnings) {
            if (type == 1380)
                s->Warnings->Raise(number, nullptr);
            else if (type == 1381)
                s->Warnings->Clear(number);
            else
                s->Warnings->Remove(number);
        }
        break;
    }
    return true;
}

// ---- the craft closing on a ship ---------------------------------------------------------------------------

void TShip::UpdateCraftWarnings()
{
    if (!Scene || !Warnings || !IsPlayerRace())
        return;
    // Boarding craft, missiles (and kind 8), and squadron craft on attack runs by their launcher's purposes.
    int32_t boarding = 0, missiles = 0, fighters = 0, bombers = 0, other = 0;
    // Counts the enemy craft launched at this ship that are enabled, not drifting and not yet
    // docked; kind 8 counts as docked only in state 5, the others from state 2 on.
    for (const TShip* s = Scene->ActiveShips.First; s; s = s->ListNext) {
        const TShot* shot = s->CarrierShot;
        if (!shot || shot->Target != this || !shot->Ship || !shot->Ship->IsEnemyOf(this) || !s->SObject::Enabled ||
            s->State.Drifting)
            continue;
        const bool docked = s->CraftKind == 8 ? s->State.Docking == 5 : s->State.Docking > 1;
        if (docked)
            continue;
        switch (s->CraftKind) {
        case 3: ++boarding; break;
        case 4:
        case 8: ++missiles; break;
        case 5:
            if (shot->Weapon && (shot->Weapon->Mode == 5 || shot->Weapon->Mode == 6)) {
                // The first matching purpose decides, so a weapon with both purposes 1 and 2
                // counts as a fighter.
                const UDeviceType* type = shot->Weapon->Type();
                if (type && type->Weapon.Purpose[1])
                    ++fighters;
                else if (type && type->Weapon.Purpose[2])
                    ++bombers;
                else
                    ++other;
            }
            break;
        default: break;
        }
    }
    const std::pair<int32_t, int32_t> raised[] = {
        {boarding, 75}, {missiles, 80}, {fighters, 77}, {bombers, 78}, {other, 76}};
    // Each kind raises one warning whatever its count: two boarding craft and one missile raise 75
    // and 80 once each. Repeated calls are harmless, as Raise ignores a warning on show or within
    // its interval.
    for (const auto& [count, number] : raised)
        if (count > 0)
            Warnings->Raise(number, nullptr);
}
