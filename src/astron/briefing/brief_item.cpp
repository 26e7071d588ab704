/*
 * Keeps timeline items linked into their briefing's list, reads and writes their text form, and
 * works out when they start and end. Attach comes first, because reading a Res or Close looks its
 * label up through the briefing. Once the items are read, ComputeTime has to run in list order,
 * since an item builds on the times of those before it. Update then compares the briefing clock
 * with the resulting interval, and a date slide also raises the briefing's DateMax.
 */
#include "astron/briefing/brief_item.h"

#include <algorithm>
#include <cstdio>

#include "astron/briefing/brief_box.h"
#include "astron/briefing/briefing.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"

// %G keeps six significant digits and drops trailing zeros, so 2.5 gives "2.5" and 1234567 gives
// "1.23457E+06".
void AppendNumber(std::string& out, float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%G", double(value));
    out += text;
}

// ---- the base ----------------------------------------------------------------------------------------

ATimelineItem::~ATimelineItem()
{
    // An item that was never attached is in no list.
    if (!Briefing)
        return;
    auto& items = Briefing->Items;
    items.erase(std::remove(items.begin(), items.end(), this), items.end());
}

// Derived classes call this before setting their own Kind and Dur, because it resets Dur to
// kNoEnd. The list gets a plain pointer, which the destructor takes out again; ItemCount is not
// lowered there, so Index is not a position in the list.
void ATimelineItem::Attach(ABriefing* briefing)
{
    Briefing = briefing;
    Space = briefing->Space;
    MapScene = briefing->MapScene;
    briefing->Items.push_back(this);
    Index = ++briefing->ItemCount;
    Dur = kNoEnd;
}

// Searches the list from the front on each call; the first item, or one that is not in the list,
// gives null.
ATimelineItem* ATimelineItem::Previous() const
{
    if (!Briefing)
        return nullptr;
    const auto& items = Briefing->Items;
    const auto at = std::find(items.begin(), items.end(), this);
    return at == items.end() || at == items.begin() ? nullptr : *(at - 1);
}

float ATimelineItem::Clock() const { return Briefing ? Briefing->Clock : 0.0f; }

bool ATimelineItem::ClockRunning() const { return Briefing && Briefing->ClockRunning; }

void ATimelineItem::ComputeTime()
{
    const ATimelineItem* before = Previous();
    // With the item before ending at 4 and a Dur of 2.5, this one runs from 4 to 6.5. After an
    // item without an end, Start is kNoEnd as well.
    Start = before ? before->End : 0.0f;
    // An item without a duration runs to the end of the briefing; the sum stays at the largest float.
    End = Dur >= kNoEnd ? kNoEnd : std::min(Start + Dur, kNoEnd);
}

void ATimelineItem::Update(float)
{
    const float clock = Clock();
    // Both ends count, so two items in sequence are both active when the clock stands exactly on
    // their common boundary.
    Active = Start <= clock && clock <= End;
}

void ATimelineItem::Read(InFile& file)
{
    const InBlock block(file);
    char keyword[TokenBufferSize];
    for (;;) {
        if (file.ScanToken(keyword, sizeof keyword) == TokenEnd)
            file.UnexpectedEnd();
        if (StrICmp(keyword, "END") == 0)
            return;
        // The call is virtual: a derived class tries its own keywords first and passes the rest
        // down to the base, whose false ends up here as the error.
        if (!ReadKeyword(file, keyword))
            file.InputError("Invalid keyword");
    }
}

bool ATimelineItem::ReadKeyword(InFile& file, const char* keyword)
{
    if (StrICmp(keyword, "Dur") == 0) {
        Dur = file.ReadFloat();
        // The later of Dur and DurText decides the flag; DurText leaves the number in Dur as it
        // was.
        DurText = false;
        return true;
    }
    if (StrICmp(keyword, "DurText") == 0) {
        DurText = true;
        return true;
    }
    return false;
}

void ATimelineItem::Write(std::string& out) const
{
    // Block classes put their heading line out first and then call this, which reaches their own
    // fields through the virtual WriteFields.
    WriteFields(out);
    out += "END\n\n";
}

void ATimelineItem::WriteFields(std::string& out) const
{
    if (DurText) {
        out += "\tDurText\n";
    } else if (Dur < kNoEnd) {
        // Without an end nothing is written, and reading that back leaves the kNoEnd set by
        // Attach.
        out += "\tDur ";
        AppendNumber(out, Dur);
        out += "\n";
    }
}

// ---- control items -----------------------------------------------------------------------------------

void AWaitItem::Attach(ABriefing* briefing)
{
    ATimelineItem::Attach(briefing);
    Kind = BriefItemWait;
}

// A bare number follows the keyword, so this replaces the block reader and expects no END.
void AWaitItem::Read(InFile& file) { Dur = file.ReadFloat(); }

void AWaitItem::Write(std::string& out) const
{
    out += "Wait ";
    AppendNumber(out, Dur);
    out += "\n";
}

void AWaitTextItem::Attach(ABriefing* briefing)
{
    ATimelineItem::Attach(briefing);
    Kind = BriefItemWaitText;
    Dur = 0;
}

// Walks from the front of the list up to itself, so the last spoken box wins. A box starting at 3
// with 4.5 seconds of speech gives 3 to 7.5, and the next item in sequence starts at 7.5 whatever
// the box's own End is.
void AWaitTextItem::ComputeTime()
{
    Start = End = 0;
    for (const ATimelineItem* item : Briefing->Items) {
        if (item == this)
            break;
        float speech = 0;
        if (SpokenBoxLength(item, speech)) {
            Start = item->Start;
            End = item->Start + speech;
        }
    }
}

void AWaitTextItem::Write(std::string& out) const { out += "WaitText\n"; }

void ALabelItem::Attach(ABriefing* briefing)
{
    ATimelineItem::Attach(briefing);
    Kind = BriefItemLabel;
    // With no length, the label marks the end of the item before it and does not move the sequence
    // on.
    Dur = 0;
}

void ALabelItem::Read(InFile& file) { file.ReadIdent(LabelName, sizeof LabelName); }

void ALabelItem::Write(std::string& out) const
{
    out += ": ";
    out += LabelName;
    out += "\n";
}

void ARespItem::Attach(ABriefing* briefing)
{
    ATimelineItem::Attach(briefing);
    Kind = BriefItemResp;
    Dur = 0;
}

void ARespItem::ComputeTime()
{
    const ATimelineItem* before = Previous();
    // Ending at the earlier item's start is what pulls the next item back: after a box from 2 to 7
    // this becomes 2 to 2, and the next item starts at 2.
    Start = End = before ? before->Start : 0.0f;
}

void ARespItem::Write(std::string& out) const { out += "Resp\n"; }

void AResItem::Attach(ABriefing* briefing)
{
    ATimelineItem::Attach(briefing);
    Kind = Closes ? BriefItemClose : BriefItemRes;
    Dur = 0;
}

void AResItem::Read(InFile& file)
{
    char name[TokenBufferSize];
    file.ReadIdent(name, sizeof name);
    Label = Briefing->FindLabel(name);
    if (!Label)
        file.InputError("Label not found");
}

// A Res takes the label's start as its own start and end, so the sequence goes on from there. A
// Close takes the end of the item before it and then trims the earlier items.
void AResItem::ComputeTime()
{
    if (!Closes) {
        Start = End = Label ? Label->Start : 0.0f;
        return;
    }
    ATimelineItem::ComputeTime();
    // Every item from the label up to the one before this ends no later than this.
    auto& items = Briefing->Items;
    const auto from = std::find(items.begin(), items.end(), static_cast<ATimelineItem*>(Label));
    const auto to = std::find(items.begin(), items.end(), static_cast<ATimelineItem*>(this));
    // A missing label, or one placed after this item, leaves the other items' ends untouched.
    if (from == items.end() || to == items.end() || from > to)
        return;
    // Starts stay as they are. With A from 0 to 10, a Res back to 0 and B from 0 to 6, the Close
    // stands at 6 and cuts A to 6.
    for (auto at = from; at != to; ++at)
        (*at)->End = std::min((*at)->End, End);
}

void AResItem::Write(std::string& out) const
{
    out += Closes ? "Close " : "Res ";
    out += Label ? Label->LabelName : "";
    out += "\n";
}

// ---- date slides -------------------------------------------------------------------------------------

void ADateSlideItem::Attach(ABriefing* briefing)
{
    ATimelineItem::Attach(briefing);
    Kind = BriefItemDateSlide;
}

// Looks back for the nearest earlier slide and begins at its target date, so the slides' dates
// must have been read by now. The first slide begins at 0.
bool ADateSlideItem::Prepare()
{
    FromDate = 0;
    for (const ATimelineItem* item = Previous(); item; item = item->Previous()) {
        if (item->Kind == BriefItemDateSlide) {
            FromDate = static_cast<const ADateSlideItem*>(item)->ToDate;
            break;
        }
    }
    return true;
}

void ADateSlideItem::Update(float dt)
{
    ATimelineItem::Update(dt);
    const float clock = Clock();
    if (clock < Start)
        return;
    // A slide without length jumps straight to its target, which also avoids dividing by zero.
    // Going from 10 to 20 over the seconds 4 to 8, clock 5 gives d = 0.25 and the date 12.5; past
    // the end, d stays 1.
    const float d = End <= Start ? 1.0f : std::clamp((clock - Start) / (End - Start), 0.0f, 1.0f);
    const float value = FromDate + d * (ToDate - FromDate);
    // Taking the maximum lets several slides contribute in one pass; a slide towards an earlier
    // date does not lower the value.
    Briefing->DateMax = std::max(Briefing->DateMax, value);
}

bool ADateSlideItem::ReadKeyword(InFile& file, const char* keyword)
{
    if (StrICmp(keyword, "Date") == 0) {
        ToDate = file.ReadFloat();
        return true;
    }
    return ATimelineItem::ReadKeyword(file, keyword);
}

void ADateSlideItem::Write(std::string& out) const
{
    out += "DATESLIDE\n";
    ATimelineItem::Write(out);
}

void ADateSlideItem::WriteFields(std::string& out) const
{
    ATimelineItem::WriteFields(out);
    out += "\tDate ";
    AppendNumber(out, ToDate);
    out += "\n";
}
