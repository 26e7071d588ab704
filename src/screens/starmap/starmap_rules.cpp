/*
 * Works out, from a place or diary entry and the global TheUniverse, what there is to show: kind,
 * colour, texts, markers, list membership, order and position. The functions keep no state between
 * calls; results follow the universe at the moment of asking. Most place questions start from
 * AsLocation and the display kind, and colours, list membership and markers build on those and on
 * the owner's relation. Texts are found by trying IDs from the most specific to the most general.
 * The tables here are indexed by display kind or by marker number, so they must stay in step with
 * the code that yields those numbers.
 */
#include "screens/starmap/starmap_rules.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>

#include "script/text/text_table.h"
#include "universe/campaign/story.h"
#include "universe/entities/celestial.h"
#include "universe/entities/location.h"
#include "universe/universe.h"

namespace starmap {

namespace {

// The kind test is what makes the cast valid. Null means "null or not a location", and the callers
// turn it into 0, false or an empty text.
const ULocation* AsLocation(const UEntity* object)
{
    return object && object->IsKind(KindLocation) ? static_cast<const ULocation*>(object) : nullptr;
}

bool InList(int kind, std::initializer_list<int> kinds)
{
    for (int k : kinds)
        if (k == kind)
            return true;
    return false;
}

// The text of the ID, and whether the table has one (the table answers the ID itself when not).
// Whether the table has the text (then in out); a missing one is no miss: the next ID is tried.
bool LookUp(const std::string& id, std::string& out)
{
    const char* text = TextTable.FindOrNull(id.c_str());
    // On a miss, out keeps its old value.
    if (!text)
        return false;
    out = text;
    return true;
}

void ActMission(int& act, int& mission)
{
    // Without a universe or story both stay 0, so the mission IDs then begin with "inf000-" or
    // "dtl000-".
    act = mission = 0;
    if (TheUniverse && TheUniverse->Story) {
        act = TheUniverse->Story->ActMission[0];
        mission = TheUniverse->Story->ActMission[1];
    }
}

}  // namespace

int DisplayKind(const UEntity* object)
{
    const ULocation* l = AsLocation(object);
    return l ? l->LabelIndex() : 0;
}

bool ShownOnMap(const UEntity* object)
{
    const ULocation* l = AsLocation(object);
    return l && l->IsVisible();
}

int DetectionLevel(const UEntity* object)
{
    const ULocation* l = AsLocation(object);
    return l ? l->DetectionLevel : 0;
}

bool HasOwnerRace(const UEntity* object)
{
    const ULocation* l = AsLocation(object);
    // A race with a negative ID counts as no owner, just like a missing race.
    return l && l->Race && l->RaceId() >= 0;
}

int OwnerRelation(const UEntity* object, bool towardsPlayer)
{
    // Passing HasOwnerRace also proves that the object is a location, which the unchecked
    // AsLocation call below relies on.
    if (!HasOwnerRace(object) || !TheUniverse)
        return -1;
    const int owner = AsLocation(object)->RaceId();
    const int player = TheUniverse->PlayersRace;
    return towardsPlayer ? TheUniverse->GetRelation(owner, player) : TheUniverse->GetRelation(player, owner);
}

bool IsOwnedPlace(const UEntity* object) { return object && object->IsKind(KindOwnedLocation); }

bool IsCelestial(const UEntity* object) { return object && object->Kind == KindCelestial; }

bool IsStarBody(const UEntity* object)
{
    // IsCelestial has to come first: it guards against null and against casting another kind of
    // object.
    return IsCelestial(object) && static_cast<const UCelestial*>(object)->Type == CelestialSun;
}

uint32_t RelationColour(const UEntity* object)
{
    if (!IsOwnedPlace(object) || !HasOwnerRace(object))
        return ColourNoOwner;
    const int kind = DisplayKind(object);
    // Kinds 0 and 1 are settled before the relation is asked, so the colour of a barely detected
    // place doesn't give away whose side its owner is on.
    if (kind == 0)
        return ColourNeutral;
    if (kind == 1)
        return ColourAnomaly;
    switch (OwnerRelation(object)) {
    case 0: return ColourOwn;
    case 1:
    case 4:
    case 5: return ColourFriendly;
    case 2: return ColourHostile;
    case 3:
    case 6:
    case 7: return ColourNeutral;
    // Takes the -1 of an unknown relation as well as unlisted values.
    default: return ColourNoOwner;
    }
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string DisplayName(const UEntity* object, bool upper)
{
    const ULocation* l = AsLocation(object);
    // A location answers with its map name, another object with its plain name, and null with an
    // empty text.
    std::string name = l ? l->MapName() : object ? object->Name() : "";
    return upper ? Upper(name) : name;
}

std::string TypeText(const UEntity* object)
{
    const ULocation* l = AsLocation(object);
    return l ? l->LabelText() : std::string();
}

UEntity* ParentLocation(const UEntity* object)
{
    UEntity* parent = object ? object->Parent() : nullptr;
    return parent && parent->IsKind(KindLocation) ? parent : nullptr;
}

std::string InformationText(const UEntity* object)
{
    if (!object)
        return {};
    int act = 0, mission = 0;
    ActMission(act, mission);
    const std::string name = object->Name();
    char id[512];
    std::string text;
    // The text for the current act and mission wins over the general one. With act 2 and mission
    // 5, a place named X is looked up as "inf025-X", then as "inf-X".
    std::snprintf(id, sizeof id, "inf0%i%i-%s", act, mission, name.c_str());
    if (LookUp(id, text))
        return text;
    std::snprintf(id, sizeof id, "inf-%s", name.c_str());
    if (LookUp(id, text))
        return text;
    // The last choice is the text shown: its ID when the table lacks it.
    if (IsCelestial(object) && !IsStarBody(object)) {
        const auto* body = static_cast<const UCelestial*>(object);
        // Overwrites the general ID, so for a planet or moon the class ID is the last one tried
        // and the one shown if it has no text. A planet X of class M gives "inf-X-plclsM".
        std::snprintf(id, sizeof id, "inf-%s-%c", body->Type == CelestialMoon ? "mncls" : "plcls", body->Class);
    }
    return TextTable.Find(id);
}

std::string DetailsText(const UEntity* object)
{
    if (!object)
        return {};
    int act = 0, mission = 0;
    ActMission(act, mission);
    char id[512];
    std::string text;
    std::snprintf(id, sizeof id, "dtl0%i%i-%s", act, mission, object->Name());
    if (LookUp(id, text))
        return text;
    std::snprintf(id, sizeof id, "dtl-%s", object->Name());
    return TextTable.Find(id);
}

// Must try the same IDs as DetailsText, or a place could be said to have details while the panel
// shows a bare ID.
bool HasDetailsText(const UEntity* object)
{
    if (!object)
        return false;
    int act = 0, mission = 0;
    ActMission(act, mission);
    char id[512];
    std::string text;
    std::snprintf(id, sizeof id, "dtl0%i%i-%s", act, mission, object->Name());
    if (LookUp(id, text))
        return true;
    std::snprintf(id, sizeof id, "dtl-%s", object->Name());
    return LookUp(id, text);
}

namespace {
// Display kinds, used only for membership, so their order has no effect here. Kind 4, the star, is
// in neither list; kinds 1 and 11 are in both.
constexpr std::initializer_list<int> AstroKinds = {1, 2, 9, 10, 8, 7, 11, 5, 6};
constexpr std::initializer_list<int> TacticalKinds = {1, 3, 13, 15, 11, 12, 14};
}  // namespace

bool ListsAsOwn(const UEntity* object, bool tactical)
{
    const int kind = DisplayKind(object);
    return tactical && ShownOnMap(object) && (kind == KindStation || kind == KindFleet || kind == KindProbe) &&
           OwnerRelation(object) == 0;
}

bool ListsAsOther(const UEntity* object, bool tactical)
{
    if (!ShownOnMap(object))
        return false;
    const int kind = DisplayKind(object);
    // Leaving out the player's own places keeps a place from being listed in both groups.
    if (kind == 0 || ListsAsOwn(object, tactical))
        return false;
    if (!tactical)
        return InList(kind, AstroKinds);
    // Also drops places of relation 0 that ListsAsOwn doesn't take, such as one of kind 15.
    if (OwnerRelation(object) == 0)
        return false;
    // The tactical view also takes natural bodies that have something to read: a moon (kind 7)
    // appears only with a details text. The text lookup comes last, so it runs only for those
    // kinds.
    return InList(kind, TacticalKinds) || (InList(kind, AstroKinds) && HasDetailsText(object));
}

bool IsRootRow(const UEntity* object, bool tactical)
{
    if (tactical)
        return true;
    UEntity* parent = ParentLocation(object);
    // Asks for the parent's display kind, not its true type, so a star not yet detected well
    // enough to show as one doesn't make its children roots.
    return !parent || DisplayKind(parent) == KindStar;
}

// Indexed by the result of MarkerOf, in parallel with MarkerColours: marker 7, a friendly fleet,
// takes "fleet_16" and 0xff3a8623. A change to one needs the same change in the other two.
const char* const MarkerIcons[13] = {"fleet_16",  "fleet_16",    "station_16",         "station_16", "anomaly_16",
                                     "fleet_16",  "station_16",  "fleet_16",           "station_16", "alien_16",
                                     "szonda_16", "wormhole_16", "navigation_point_16"};
const uint32_t MarkerColours[13] = {0xff4285b1, 0xffb78f6d, 0xff4285b1, 0xffb78f6d, 0xff00ffff, 0xff7f7f7f, 0xff7f7f7f,
                                    0xff3a8623, 0xff3a8623, 0xff00ffff, 0xff4285b1, 0xff00b6ed, 0xff4285b1};
// Indexed by display kind. Entry 0 is null because kind 0 isn't shown, so test the kind before
// using the name.
const char* const KindIconNames[KindCount] = {nullptr,       "anomaly", "nebula", "alien",           "sun", "globe",
                                              "ring_planet", "moon",    "comet",  "asteroida",       "ast", "wormhole",
                                              "station",     "fleet",   "szonda", "navigation_point"};

int MarkerOf(const UEntity* child)
{
    if (!child)
        return -1;
    if (DetectionLevel(child) == 1)
        return 4;
    switch (DisplayKind(child)) {
    case 1: return 4;
    case 3: return 9;
    case 11: return 11;
    case KindStation:
    case KindFleet: {
        // A place without an owner race has no relation to show: it sets no marker.
        if (!HasOwnerRace(child))
            return -1;
        const bool fleet = DisplayKind(child) == KindFleet;
        // Asks how the owner regards the player, the opposite direction to RelationColour, so
        // marker and map colour can differ if the two relations do. Relations outside the listed
        // ones, including -1, get the neutral marker here.
        switch (OwnerRelation(child, true)) {
        case 0: return fleet ? 0 : 2;
        case 1:
        case 4:
        case 5: return fleet ? 7 : 8;
        case 2: return fleet ? 1 : 3;
        default: return fleet ? 5 : 6;
        }
    }
    case KindProbe: return 10;
    case 15: return 12;
    default: return -1;
    }
}

// Comparing with half of NoDate instead of testing equality leaves room for rounding in the stored
// value.
bool DiaryHasDate(const DiaryEntry& entry) { return entry.Until < NoDate * 0.5; }

bool DiaryListed(const DiaryEntry& entry, double now)
{
    if (!entry.Enabled)
        return false;
    // The limit is inclusive: an entry whose Until equals now is already listed.
    return !DiaryHasDate(entry) || entry.Until <= now;
}

bool DiaryIsNew(const DiaryEntry& entry, double newAfter)
{
    // The limit is exclusive: an entry whose Until equals newAfter is not new. Undated entries are
    // never new.
    return !entry.Read && DiaryHasDate(entry) && entry.Until > newAfter;
}

// In the entries order, new entries come first, then dated before undated ones, then the later
// Until first: 10 against 20 gives 1, so the 20 goes ahead. Modes other than 1 take this path. Use
// the same newAfter for a whole sort, or the order becomes inconsistent.
int DiaryCompare(const DiaryEntry& a, const DiaryEntry& b, int mode, double newAfter)
{
    if (mode == 1) {
        // By event date, the later first.
        return a.From < b.From ? 1 : a.From > b.From ? -1 : 0;
    }
    const bool na = DiaryIsNew(a, newAfter), nb = DiaryIsNew(b, newAfter);
    if (na != nb)
        return na ? -1 : 1;
    const bool da = DiaryHasDate(a), db = DiaryHasDate(b);
    if (da != db)
        return da ? -1 : 1;
    // Both have the same answer by now, so this means neither is dated; they tie.
    if (!da)
        return 0;
    return a.Until < b.Until ? 1 : a.Until > b.Until ? -1 : 0;
}

std::string FormatDate(double time)
{
    if (!TheUniverse)
        return {};
    char text[64] = {};
    TheUniverse->Calendar.FormatDate(text, sizeof text, time);
    return text;
}

UEntity* DiaryLocation(const DiaryEntry& entry)
{
    if (entry.Extra.empty() || !TheUniverse)
        return nullptr;
    return TheUniverse->FindObjectByName(entry.Extra.c_str());
}

StripSpot SolarSystemSpot(int j, int n, float S, float T, float W, float H)
{
    const float f = W + 6.0f;
    // Buttons lie 6 apart, with no gap after the last one. With S = 300 and W = 40, five buttons
    // take 5 * 46 - 6 = 224, which fits within 292, so they form one centred row starting at x =
    // 38.
    const float r = f * float(n) - 6.0f;
    if (r <= S - 8.0f) {
        const float x0 = std::floor((S - r) / 2.0f + 0.5f), y0 = std::floor((T - H) / 2.0f + 0.5f);
        return {x0 + float(j) * f, y0};
    }
    // Otherwise two rows, the first taking the extra button. Seven buttons of width 40 would need
    // 316, so the rows hold 4 and 3; the first is 178 wide and starts at x = 61.
    const int g = (n + 1) / 2;
    const float x0 = std::floor((S - (f * float(g) - 6.0f)) / 2.0f + 0.5f);
    const float y0 = std::floor((T - 2.0f * H - 2.0f) / 2.0f + 0.5f);
    if (j < g)
        return {x0 + float(j) * f, y0};
    const int second = n - g;
    // A shorter second row moves right by half a button to sit between those above: with 4 and 3
    // it starts at 61 + 20 = 81, and j = 5 lands at 81 + 46 = 127.
    const float x1 = second < g ? x0 + std::floor(W / 2.0f + 0.5f) : x0;
    return {x1 + float(j - g) * f, y0 + H + 2.0f};
}

}  // namespace starmap
