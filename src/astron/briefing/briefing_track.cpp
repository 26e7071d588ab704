/*
 * Places one object where its timeline entries have it at the briefing's date, starting each time
 * from the parent it had when the track was created, so seeking backwards works like playing on.
 */
#include "astron/briefing/briefing.h"
#include "astron/briefing/briefing_world.h"

ABriefingTrack::ABriefingTrack(ABriefing* briefing, UEntity* object)
    : MapScene(briefing->MapScene), Briefing(briefing), TrackObject(object), HomeLocation(ObjectLocation(object))
{ }

void ABriefingTrack::Update()
{
    const float date = Briefing->Date;
    UEntity* location = HomeLocation;
    const Entry* travel = nullptr;
    for (const Entry& entry : TrackEntries) {
        // Later entries are skipped; the others apply in file order, without sorting.
        if (entry.EntryDate > date)
            continue;
        if (entry.EntryKind == 0) {
            location = entry.EntryLocation;
        } else if (date < entry.EntryDate + entry.EntryDuration) {
            // A travel at date 10 lasting 5 is under way at 12, and counts as arrived from 15 on.
            travel = &entry;
            break;
        } else {
            location = entry.EntryLocation;
        }
    }
    if (travel) {
        const double base = UniverseBaseTime();
        PlaceObject(TrackObject, ShownSystem(MapScene, TrackObject));
        SetTravelling(TrackObject, location, travel->EntryLocation, double(travel->EntryDate) + base,
                      double(travel->EntryDate) + double(travel->EntryDuration) + base);
    } else if (location != ObjectLocation(TrackObject)) {
        PlaceObject(TrackObject, location);
        RefreshObject(TrackObject);
    }
}
