#pragma once
// What the star map and the galaxy screen read of the universe, as plain functions: the display kind,
// name and type text of a place by how far the player has detected it, the colour of its owner's
// relation to the player, the information and details texts by the story's act and mission, the
// markers a hidden place puts on its parent's icon, which places the object list takes in its two
// views, and which diary entries the diary lists and in which order.
#include <cstdint>
#include <string>

class UEntity;
struct DiaryEntry;

namespace starmap {

// Colours of the places by the relation of their owner race to the player's race.
inline constexpr uint32_t ColourNoOwner = 0xff00b6ed;
inline constexpr uint32_t ColourOwn = 0xff4285b1;
inline constexpr uint32_t ColourFriendly = 0xff3a8623;
inline constexpr uint32_t ColourHostile = 0xffb78f6d;
inline constexpr uint32_t ColourNeutral = 0xff7f7f7f;
inline constexpr uint32_t ColourAnomaly = 0xff00ffff;

// Display kinds (0 not shown, 1 anomaly, 2 natural object, 3 alien activity, 4 star ... 15 beacon).
inline constexpr int KindCount = 16;
inline constexpr int KindStar = 4;
inline constexpr int KindStation = 12;
inline constexpr int KindFleet = 13;
inline constexpr int KindProbe = 14;

// The render mode of pictures tinted by their vertex colour (icons, markers): textured, vertex colour
// modulated, alpha blended.
inline constexpr int TintedMode = 0x45;

// The no-date value of calendar times.
inline constexpr double NoDate = 3.4028234663852886e38;

// ---- places --------------------------------------------------------------------------------------
// 0 for anything that is not a location; else by the detection level (0 none, 1 anomaly, 2 natural
// object or, for stations, fleets and probes, alien activity; from 3 the place's own kind).
int DisplayKind(const UEntity* object);
// A location that is not hidden, is named and is detected at all.
bool ShownOnMap(const UEntity* object);
int DetectionLevel(const UEntity* object);
// The relation of the player's race towards the owner race (towardsPlayer: of the owner towards the
// player); -1 for a place without an owner race or an unknown relation.
int OwnerRelation(const UEntity* object, bool towardsPlayer = false);
bool HasOwnerRace(const UEntity* object);
// A station, fleet or probe (the owned places).
bool IsOwnedPlace(const UEntity* object);
bool IsCelestial(const UEntity* object);
// A celestial body that is a star.
bool IsStarBody(const UEntity* object);
// The colour of a place on the map (see the constants above).
uint32_t RelationColour(const UEntity* object);
// The name the map shows (the label up to detection level 3) and the type text, both upper-cased
// when asked.
std::string DisplayName(const UEntity* object, bool upper = true);
std::string TypeText(const UEntity* object);
std::string Upper(std::string text);
// The parent when it is a location, else none.
UEntity* ParentLocation(const UEntity* object);

// ---- texts ---------------------------------------------------------------------------------------
// The information text: "inf0<act><mission>-<name>", else "inf-<name>", else for a body that is not a
// star "inf-<name>-plcls<class>" (a moon: "mncls"); the last ID looked up when none has a text.
std::string InformationText(const UEntity* object);
// The details text: "dtl0<act><mission>-<name>", else "dtl-<name>" (the last ID when neither exists).
std::string DetailsText(const UEntity* object);
bool HasDetailsText(const UEntity* object);

// ---- the object list -------------------------------------------------------------------------------
// Whether the place enters the list among the player's own (tactical view only) or among the others.
bool ListsAsOwn(const UEntity* object, bool tactical);
bool ListsAsOther(const UEntity* object, bool tactical);
// In the astro view a row is a root unless its parent is a location other than a star.
bool IsRootRow(const UEntity* object, bool tactical);

// ---- location icons --------------------------------------------------------------------------------
// The marker (0..12) a hidden child puts on its parent's icon; -1 for none.
int MarkerOf(const UEntity* child);
// The marker pictures (under "gui\starmap\icons\") and colours, by marker.
extern const char* const MarkerIcons[13];
extern const uint32_t MarkerColours[13];
// The kind pictures: "gui\starmap\icons\<name>_32" and "..._big".
extern const char* const KindIconNames[KindCount];

// ---- the diary ---------------------------------------------------------------------------------------
// Listed: enabled, and available (no date, or not after now).
bool DiaryListed(const DiaryEntry& entry, double now);
// New: unread and available after the new-after date.
bool DiaryIsNew(const DiaryEntry& entry, double newAfter);
bool DiaryHasDate(const DiaryEntry& entry);
// The order of two entries (positive: a after b). Mode 0 by entries, 1 by timeline.
int DiaryCompare(const DiaryEntry& a, const DiaryEntry& b, int mode, double newAfter);
// The calendar's display form of a time (empty without a universe).
std::string FormatDate(double time);
// The location an entry names, or none.
UEntity* DiaryLocation(const DiaryEntry& entry);

// ---- solar-system strip --------------------------------------------------------------------------------
// The top-left corner of button j of n in a strip of width S and height T, buttons W x H.
struct StripSpot {
    float X = 0, Y = 0;
};
StripSpot SolarSystemSpot(int j, int n, float S, float T, float W, float H);

}  // namespace starmap
