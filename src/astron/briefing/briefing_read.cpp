// Reading a briefing file: the top-level keywords, the items (each reads its own values), the
// TIMELINE blocks and the shown system.
#include <memory>
#include <stdexcept>
#include <vector>

#include "astron/briefing/brief_box.h"
#include "astron/briefing/brief_item.h"
#include "astron/briefing/brief_map.h"
#include "astron/briefing/briefing.h"
#include "astron/briefing/briefing_world.h"
#include "basic/core/read_failure.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "universe/entities/entity.h"

namespace {

// Input errors in a briefing file end the reading, not the program: while the file is read the
// input-error report is turned into this exception.
struct BriefingInputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void ThrowBriefingError(const InFile&, const std::string& text) { throw BriefingInputError(text); }

class ScopedBriefingErrors {
public:
    ScopedBriefingErrors() : Previous(SetInputErrorHandler(ThrowBriefingError)) { }
    ~ScopedBriefingErrors() { SetInputErrorHandler(Previous); }

private:
    InputErrorHandler Previous;
};

// The item a keyword of the file creates, or none.
std::unique_ptr<ATimelineItem> NewItem(const char* keyword)
{
    struct Maker {
        const char* Keyword;
        ATimelineItem* (*Make)();
    };
    static const Maker makers[] = {
        {"Wait", [] { return static_cast<ATimelineItem*>(new AWaitItem()); }},
        {"WaitText", [] { return static_cast<ATimelineItem*>(new AWaitTextItem()); }},
        {":", [] { return static_cast<ATimelineItem*>(new ALabelItem()); }},
        {"Resp", [] { return static_cast<ATimelineItem*>(new ARespItem()); }},
        {"Res", [] { return static_cast<ATimelineItem*>(new AResItem(false)); }},
        {"Close", [] { return static_cast<ATimelineItem*>(new AResItem(true)); }},
        {"CAMMOVE", [] { return static_cast<ATimelineItem*>(new ACamMoveItem()); }},
        {"DATESLIDE", [] { return static_cast<ATimelineItem*>(new ADateSlideItem()); }},
        {"GRAPH", [] { return static_cast<ATimelineItem*>(new AGraphItem()); }},
        {"BOX", [] { return static_cast<ATimelineItem*>(new ABoxItem()); }},
        {"ShowLoc", [] { return static_cast<ATimelineItem*>(new ALocationItem(true)); }},
        {"HideLoc", [] { return static_cast<ATimelineItem*>(new ALocationItem(false)); }},
    };
    for (const Maker& m : makers)
        if (StrICmp(keyword, m.Keyword) == 0)
            return std::unique_ptr<ATimelineItem>(m.Make());
    return nullptr;
}

}  // namespace

bool ABriefing::Load(InFile& file, std::string* error)
{
    try {
        ScopedBriefingErrors handler;
        char keyword[TokenBufferSize];
        for (;;) {
            // Keywords are words between spaces: the label keyword ":" is no token of its own.
            if (file.ScanToken(keyword, sizeof keyword, true) == TokenEnd || StrICmp(keyword, "END") == 0)
                break;
            if (StrICmp(keyword, "Mission") == 0) {
                const int32_t story = file.ReadInt();
                const int32_t mission = file.ReadInt();
                if (BriefingHost::Current)
                    BriefingHost::Current->StartMission(story, mission);
            } else if (StrICmp(keyword, "System") == 0) {
                ReadSystem(file);
            } else if (StrICmp(keyword, "TIMELINE") == 0) {
                ReadTimeline(file);
            } else if (std::unique_ptr<ATimelineItem> item = NewItem(keyword)) {
                ATimelineItem* attached = item.release();
                attached->Attach(this);
                attached->Read(file);
            } else {
                file.InputError("Invalid keyword");
            }
        }
    } catch (const BriefingInputError& e) {
        return ReadFailure(error, "%s", e.what());
    }
    return true;
}

void ABriefing::ReadSystem(InFile& file)
{
    char name[TokenBufferSize];
    file.ReadString(name, sizeof name);
    UEntity* system = FindBriefingObject(name);
    if (!EntityIsKind(system, BriefKindSystem))
        file.InputError("System not found");
    BriefingHost* host = BriefingHost::Current;
    if (host && (!host->ShowsSystemView() || SceneSystem(MapScene) != system)) {
        // The view that camera moves and tracks read so far point into may go with the new one: they
        // keep their locations and take their nodes in the new view once it stands.
        std::vector<UEntity*> targets;
        for (ATimelineItem* item : Items)
            if (auto* move = dynamic_cast<ACamMoveItem*>(item))
                targets.push_back(move->Target ? NodeObject(move->Target) : nullptr);
        host->SetCurrentBriefing(nullptr);
        ASystemScene* scene = host->PutCameraInto(system);
        host->SetCurrentBriefing(this);
        MapScene = scene;
        // A location outside the new view has no node there: its move or entry does nothing.
        UEntity* shown = SceneSystem(MapScene);
        auto nodeInView = [shown](UEntity* object) {
            return object && shown && object->HasAncestor(shown) ? SceneNodeOf(object) : nullptr;
        };
        size_t next = 0;
        for (ATimelineItem* item : Items)
            if (auto* move = dynamic_cast<ACamMoveItem*>(item))
                move->Target = nodeInView(targets[next++]);
        for (auto& track : ObjectTracks)
            for (ABriefingTrack::Entry& entry : track->TrackEntries)
                entry.EntryNode = nodeInView(entry.EntryLocation);
    } else {
        if (host)
            MapScene = host->CurrentScene();
        SceneFocusStar(MapScene, 0);
    }
    for (ATimelineItem* item : Items)
        item->MapScene = MapScene;
}

void ABriefing::ReadTimeline(InFile& file)
{
    char name[TokenBufferSize];
    file.ReadString(name, sizeof name);
    UEntity* object = FindBriefingObject(name);
    if (!EntityIsKind(object, BriefKindMovingLocation))
        file.InputError("Object not found");
    auto track = std::make_unique<ABriefingTrack>(this, object);
    const InBlock block(file);
    char word[TokenBufferSize];
    for (;;) {
        const int32_t kind = file.ScanToken(word, sizeof word);
        if (kind == TokenEnd)
            file.UnexpectedEnd();
        if (StrICmp(word, "END") == 0)
            break;
        file.PutBack();
        ABriefingTrack::Entry entry;
        entry.EntryDate = file.ReadFloat();
        file.ReadIdent(word, sizeof word);
        if (StrICmp(word, "Put") == 0) {
            entry.EntryKind = 0;
        } else if (StrICmp(word, "Travel") == 0) {
            entry.EntryKind = 1;
        } else {
            file.InputError("Invalid keyword");
        }
        entry.EntryNode = FindLocation(file, &entry.EntryLocation);
        if (entry.EntryKind == 1)
            entry.EntryDuration = file.ReadFloat();
        track->TrackEntries.push_back(entry);
    }
    ObjectTracks.push_back(std::move(track));
}

SObject* ABriefing::FindLocation(InFile& file, UEntity** location)
{
    char name[TokenBufferSize];
    file.ReadString(name, sizeof name);
    if (location)
        *location = nullptr;
    if (!name[0])
        return nullptr;
    if (SObject* node = SceneNodeByName(MapScene, name)) {
        if (location)
            *location = NodeObject(node);
        return node;
    }
    UEntity* object = FindBriefingObject(name);
    if (!EntityIsKind(object, BriefKindLocation))
        file.InputError("Location not found");
    // A location of another system is brought into the shown one; one that lies in it stays where
    // it is (a planet stays with its star).
    UEntity* system = SceneSystem(MapScene);
    if (system && !object->HasAncestor(system))
        PlaceObject(object, system);
    if (location)
        *location = object;
    return SceneNodeOf(object);
}
