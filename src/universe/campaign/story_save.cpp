// The story's block in saved games and the diary file (see story.h).
#include <cmath>
#include <string>

#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "script/core/script.h"
#include "script/core/script_io.h"
#include "universe/campaign/story.h"
#include "universe/definitions/definition_reading.h"
#include "universe/entities/location_kinds.h"
#include "universe/io/indent.h"
#include "universe/universe.h"

namespace {

// A script ID that must name a live universe object.
UEntity* ReadEntityId(InFile& file)
{
    // InputError does not return, so each check here may rely on the one before: the object is
    // known to exist when it is asked for its universe object. The named object must already be
    // loaded, so this block can only be read after the objects it refers to.
    const int32_t id = file.ReadInt();
    if (id == 0)
        file.InputError("No object");
    // Write prints IDs as eight hex digits of an unsigned value; the cast gives back the same bits
    // if the signed result is negative.
    cScriptObject* object = cScriptObject::FromId(uint32_t(id));
    if (!object)
        file.InputError("Object not found");
    UEntity* entity = object->UniverseObject();
    if (!entity)
        file.InputError("Not a universe object");
    return entity;
}

// The counterpart of PrintDate: takes the date as one string and lets the calendar turn it into
// the day count that the story and the calendar keep.
double ReadDate(InFile& file, const UCalendar& calendar)
{
    char text[TokenBufferSize];
    file.ReadString(text, sizeof text);
    double days = 0;
    if (!calendar.ParseDate(text, days))
        file.InputError("Invalid date");
    return days;
}

// Story numbers are written unsigned; a saved number must lie in 0..the largest 32-bit integer.
int32_t ReadCount(InFile& file, const char* message)
{
    // The message is passed on through "%s", so a percent sign in it is not taken for a format.
    const int32_t value = file.ReadInt();
    if (value < 0)
        file.InputError("%s", message);
    return value;
}

// The time goes out as the calendar's short text, so a loaded date is only as exact as that text.
void PrintDate(OutFile& out, const char* in, const char* keyword, const UCalendar& calendar, double time)
{
    char date[32];
    calendar.FormatDateShort(date, sizeof date, time);
    out.Printf("%s%s \"%s\"\n", in, keyword, date);
}

// Names are written quoted because Read takes each back with ReadString as a single token.
void PrintName(OutFile& out, const char* in, const char* keyword, const std::string& name)
{
    out.Printf("%s%s ", in, keyword);
    WriteQuoted(out, name.c_str());
    out.Printf("\n");
}

}  // namespace

void UStory::Write(OutFile& out, int32_t indent) const
{
    // The block's keywords stand one level deeper than STORY and END, those of a log entry two
    // levels deeper.
    const std::string tabs = IndentTabs(indent);
    const std::string inner = IndentTabs(indent + 1);
    const char* in = inner.c_str();
    const UCalendar& calendar = Owner.Calendar;
    out.Printf("\n%sSTORY\n", tabs.c_str());
    // A depot or fleet that is gone is left out: the reader takes "0" for an error, and a game whose
    // fleet a script deleted must still load. A fleet that stands nowhere (a modification's) is not
    // in the saved tree; it stays the story's through the load.
    if (Depot && Depot->Id())
        out.Printf("%sDepot 0x%08X\n", in, Depot->Id());
    if (PlayersFleet && PlayersFleet->Parent() && PlayersFleet->Id())
        out.Printf("%sPlayersFleet 0x%08X\n", in, PlayersFleet->Id());
    // Read checks these numbers again: a difficulty outside 1..3, a state outside its range or a
    // negative mission ID here would make a saved game that cannot be loaded.
    out.Printf("%sDifficultyLevel %u\n", in, unsigned(DifficultyLevel));
    PrintDate(out, in, "Date", calendar, calendar.GameTime);
    out.Printf("%sState %u\n", in, unsigned(State));
    out.Printf("%sActMission %u %u\n", in, unsigned(ActMission[0]), unsigned(ActMission[1]));
    out.Printf("%sActBriefing %u\n", in, unsigned(ActBriefing));
    out.Printf("%sMissionSucceeded %u\n", in, unsigned(MissionSucceeded));
    out.Printf("%sNextMission %u %u\n", in, unsigned(NextMission[0]), unsigned(NextMission[1]));
    // A battle started on its own names its scene, so that the loaded game can play it again.
    if (!StandaloneScene.empty()) {
        // Scene and option share one line because Read takes both after the one keyword.
        out.Printf("%sStandaloneScene ", in);
        WriteQuoted(out, StandaloneScene.c_str());
        out.Printf(" %d\n", int(StandaloneOption));
    }
    out.Printf("%sDevTypeStock ", in);
    out.PrintIntList(DevTypeStock, DeviceStockCount, true);
    out.Printf("%sDiaryViewed %u\n", in, unsigned(DiaryViewed));
    PrintDate(out, in, "DiaryNewAfter", calendar, DiaryNewAfter);
    // Only what differs from an enabled, unread entry is written. An entry that is enabled and
    // unread gives no line; one that is disabled and has been read gives two, in either order for
    // the reader.
    for (const DiaryEntry& entry : Diary) {
        if (!entry.Enabled)
            PrintName(out, in, "DiaryDisabled", entry.Name);
        if (entry.Read)
            PrintName(out, in, "DiaryRead", entry.Name);
    }
    if (TheStoryCommands)
        for (const std::string& name : TheStoryCommands->HiddenCommands())
            PrintName(out, in, "HideCommand", name);
    // These blocks go to objects the story already holds. Read refuses VARS or RULESET when the
    // story it loads into lacks the object, so both must be created before loading.
    if (GlobalVariables)
        GlobalVariables->WriteBlock(out, in, "VARS");
    if (Rules)
        Rules->Write(out, in, "RULESET");
    for (const LogEntry& entry : Log) {
        out.Printf("\n%sLOGENTRY\n", in);
        const std::string deeper = IndentTabs(indent + 2);
        // A zero is left out because ReadLogEntry accepts only the slot of an existing mission,
        // from 1 upwards.
        if (entry.Mission)
            out.Printf("%sMission %u\n", deeper.c_str(), unsigned(entry.Mission));
        out.Printf("%sGameTime %lG\n", deeper.c_str(), entry.GameTime);
        out.Printf("%sMissionSucceeded %u\n", deeper.c_str(), unsigned(entry.MissionSucceeded));
        // The statistics write their own block at the depth of the entry's other lines; the END
        // after it closes the log entry, not the story.
        entry.Stats.Write(out, indent + 2);
        out.Printf("%sEND\n", in);
    }
    out.Printf("%sEND\n", tabs.c_str());
}

// Restores the block into a story that may already have been played. What Write leaves out at its
// default (log, standalone scene, diary flags, hidden commands) is reset first, or old values
// would survive the load. Other fields, such as Depot, keep their value when their keyword is
// missing. Objects, missions and diary entries must exist beforehand, since they are looked up
// here.
void UStory::Read(InFile& file)
{
    Log.clear();
    StandaloneScene.clear();
    StandaloneOption = 0;
    for (DiaryEntry& entry : Diary) {
        entry.Enabled = 1;
        entry.Read = 0;
    }
    if (TheStoryCommands)
        TheStoryCommands->ShowAllCommands();
    char text[TokenBufferSize];
    ReadKeywords(file, "END", [&](const char* k) {
        if (KeyIs(k, "Depot")) {
            Depot = ReadEntityId(file);
        } else if (KeyIs(k, "PlayersFleet")) {
            // The kind is checked before the cast, because static_cast checks nothing itself and
            // would let a depot pass as a fleet.
            UEntity* fleet = ReadEntityId(file);
            if (!fleet->IsKind(KindFleet))
                file.InputError("Not the expected object type");
            PlayersFleet = static_cast<UFleet*>(fleet);
        } else if (KeyIs(k, "DifficultyLevel")) {
            const int32_t level = ReadRanged(file, 1, 3, "Invalid difficulty level");
            // The host gets the field as the setter left it, not the number from the file.
            SetDifficultyLevel(level);
            if (Host)
                Host->SetDifficulty(DifficultyLevel);
        } else if (KeyIs(k, "Date")) {
            Owner.Calendar.SetTime(ReadDate(file, Owner.Calendar));
        } else if (KeyIs(k, "State")) {
            State = ReadRanged(file, 0, StoryStateCount - 1, "Invalid story state");
        } else if (KeyIs(k, "ActMission")) {
            ActMission[0] = ReadCount(file, "Invalid mission ID");
            ActMission[1] = ReadCount(file, "Invalid mission ID");
        } else if (KeyIs(k, "ActBriefing")) {
            ActBriefing = ReadCount(file, "Invalid briefing");
        } else if (KeyIs(k, "MissionSucceeded")) {
            MissionSucceeded = file.ReadInt() ? 1 : 0;
        } else if (KeyIs(k, "NextMission")) {
            NextMission[0] = ReadCount(file, "Invalid mission ID");
            NextMission[1] = ReadCount(file, "Invalid mission ID");
        } else if (KeyIs(k, "StandaloneScene")) {
            StandaloneScene = file.ReadString(text, sizeof text);
            StandaloneOption = ReadRanged(file, 0, 255, "Invalid scene option");
        } else if (KeyIs(k, "DevTypeStock")) {
            int32_t count = 0;
            // The list is read into a zeroed copy, so a place that ReadValues does not fill ends
            // as 0 instead of keeping the stock from before the load.
            int32_t values[DeviceStockCount] = {};
            file.ReadValues(values, count, DeviceStockCount, 0, MaxDeviceStock + 1);
            std::copy(values, values + DeviceStockCount, DevTypeStock);
        } else if (KeyIs(k, "DiaryViewed")) {
            DiaryViewed = file.ReadInt() ? 1 : 0;
        } else if (KeyIs(k, "DiaryNewAfter")) {
            DiaryNewAfter = ReadDate(file, Owner.Calendar);
        } else if (KeyIs(k, "DiaryDisabled") || KeyIs(k, "DiaryRead")) {
            // Both keywords carry an entry's name, so the entry is looked up once and the keyword
            // compared again to choose the flag. That works because the name goes into text and
            // leaves the keyword's buffer alone.
            DiaryEntry* entry = FindDiaryEntry(file.ReadString(text, sizeof text));
            if (!entry)
                file.InputError("Diary entry not found");
            if (KeyIs(k, "DiaryRead"))
                entry->Read = 1;
            else
                entry->Enabled = 0;
        } else if (KeyIs(k, "HideCommand")) {
            file.ReadString(text, sizeof text);
            // A story without commands or an unknown name stops the load, so a command cannot
            // silently stay visible.
            if (!TheStoryCommands || !TheStoryCommands->HideCommand(text))
                file.InputError("Command not found");
        } else if (KeyIs(k, "VARS")) {
            if (!GlobalVariables)
                file.InputError("Invalid keyword");
            GlobalVariables->Read(file);
        } else if (KeyIs(k, "RULESET")) {
            if (!Rules)
                file.InputError("Invalid keyword");
            Rules->ReadState(file);
        } else if (KeyIs(k, "LOGENTRY")) {
            ReadLogEntry(file);
        } else {
            // ReadKeywords turns this false into the "Invalid keyword" error.
            return false;
        }
        return true;
    });
}

void UStory::ReadLogEntry(InFile& file)
{
    // The entry is built apart and joins the log only after its END. Its own ReadKeywords call
    // uses up that END, so the outer loop in Read goes on with the next keyword of the story.
    LogEntry entry;
    ReadKeywords(file, "END", [&](const char* k) {
        if (KeyIs(k, "Mission")) {
            // The range is tested before the slot is used as an index, and the mission must
            // already be in the universe's table.
            const int32_t slot = file.ReadInt();
            if (slot < 1 || slot >= MissionSlotCount || !Owner.Missions[slot])
                file.InputError("Invalid mission ID");
            entry.Mission = slot;
        } else if (KeyIs(k, "GameTime")) {
            // An infinity or NaN is refused before it can reach the log.
            const float time = file.ReadFloat();
            if (!std::isfinite(time))
                file.InputError("Invalid game time");
            entry.GameTime = time;
        } else if (KeyIs(k, "MissionSucceeded")) {
            entry.MissionSucceeded = file.ReadInt() ? 1 : 0;
        } else if (KeyIs(k, "STATISTICS")) {
            entry.Stats.Read(file);
        } else {
            return false;
        }
        return true;
    });
    Log.push_back(std::move(entry));
}

// Appends entries until the file ends, each made of four tokens: start date, listing date or "-",
// extra text and name. The end is accepted only before a start date; in place of the second token
// it is an error. Entries already in the diary are not cleared.
void UStory::ReadDiary(InFile& file)
{
    char text[TokenBufferSize];
    for (;;) {
        const int32_t kind = file.ScanToken(text, sizeof text);
        if (kind == TokenEnd)
            return;
        if (kind != TokenString)
            file.InputError("Not a string");
        DiaryEntry entry;
        // The date is parsed before the next token is read, since all four share the text buffer.
        if (!Owner.Calendar.ParseDate(text, entry.From))
            file.InputError("Invalid date");
        // The date from which the entry is listed (and shown as its date), or "-" (quoted or not) for
        // an entry listed from the start without a date.
        const int32_t untilKind = file.ScanToken(text, sizeof text);
        if (untilKind == TokenEnd)
            file.UnexpectedEnd();
        // Comparing the text accepts the dash whatever kind of token it came as. Until then keeps
        // its initial value; any other token must be a quoted date.
        const bool none = std::string(text) == "-" && untilKind != TokenEnd;
        if (!none && (untilKind != TokenString || !Owner.Calendar.ParseDate(text, entry.Until)))
            file.InputError("Invalid date");
        file.ReadString(text, sizeof text);
        entry.Extra = text;
        file.ReadString(text, sizeof text);
        entry.Name = text;
        // Up to three texts hang on one name: for "D1" the keys are "t-D1", "-D1" and "D1". The
        // first two may be missing and become empty, as a std::string must not be assigned a null
        // pointer.
        const char* title = TextTable.FindOrNull(("t-" + entry.Name).c_str());
        entry.TitleText = title ? title : "";
        const char* dash = TextTable.FindOrNull(("-" + entry.Name).c_str());
        entry.DashText = dash ? dash : "";
        entry.Text = TextTable.Find(entry.Name.c_str());
        Diary.push_back(std::move(entry));
    }
}
