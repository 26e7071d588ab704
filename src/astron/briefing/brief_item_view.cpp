// The timeline items that act on the system view: the camera move and the location switches.
#include <cstdio>

#include "astron/briefing/brief_item.h"
#include "astron/briefing/briefing.h"
#include "astron/briefing/briefing_world.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"

namespace {

constexpr float kDegrees = 57.295776f;

}  // namespace

// ---- camera moves ------------------------------------------------------------------------------------

void ACamMoveItem::Attach(ABriefing* briefing)
{
    ATimelineItem::Attach(briefing);
    Kind = BriefItemCamMove;
    Distance = 10.0f;
    LastClock = -1.0f;
}

void ACamMoveItem::Update(float dt)
{
    ATimelineItem::Update(dt);
    const float clock = Clock();
    // The flight starts once, on the frame the running clock passes the start; a seek places the
    // camera instead.
    if (ClockRunning() && LastClock < Start && Start <= clock)
        SceneFocusPointFrom(MapScene, Target, End - clock, Distance * SceneZoomScale(MapScene), CamAngles);
    LastClock = clock;
}

bool ACamMoveItem::ReadKeyword(InFile& file, const char* keyword)
{
    if (StrICmp(keyword, "Target") != 0)
        return ATimelineItem::ReadKeyword(file, keyword);
    Target = Briefing->FindLocation(file);
    Distance = file.ReadFloat();
    file.ReadAngles(CamAngles, false);
    if (Target)
        SceneShowNearSurfaces(MapScene, Target);
    return true;
}

void ACamMoveItem::Write(std::string& out) const
{
    out += "CAMMOVE\n";
    ATimelineItem::Write(out);
}

void ACamMoveItem::WriteFields(std::string& out) const
{
    ATimelineItem::WriteFields(out);
    char line[512];
    // The angles go back to degrees in the order the reader takes them.
    std::snprintf(line, sizeof line, "\tTarget \"%s\" %G  %G %G %G\n", EntityName(NodeObject(Target)), double(Distance),
                  double(-CamAngles[1] * kDegrees), double(CamAngles[0] * kDegrees), double(-CamAngles[2] * kDegrees));
    out += line;
}

// ---- location switches -------------------------------------------------------------------------------

void ALocationItem::Attach(ABriefing* briefing)
{
    ATimelineItem::Attach(briefing);
    Kind = BriefItemLocation;
    Dur = 0;
}

void ALocationItem::Update(float dt)
{
    ATimelineItem::Update(dt);
    if (Clock() >= Start)
        SetBriefingHidden(Location, !Show);
}

void ALocationItem::Read(InFile& file)
{
    char name[TokenBufferSize];
    file.ReadString(name, sizeof name);
    Location = FindBriefingObject(name);
    if (!EntityIsKind(Location, BriefKindLocation))
        file.InputError("Location not found");
}

void ALocationItem::Write(std::string& out) const
{
    out += Show ? "ShowLoc \"" : "HideLoc \"";
    out += EntityName(Location);
    out += "\"\n";
}
