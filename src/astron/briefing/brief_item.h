#pragma once
// The timeline of a briefing: items read from the briefing file in order. Each item gets a start and
// an end on the briefing clock once the whole file is read (ComputeTime, in list order, from the end
// of the item before it and from the control items Resp, Res, Close and WaitText), and then acts or
// draws while the clock lies within that interval.
//
// This header holds the item base, the control items (Wait, WaitText, labels, Resp, Res, Close), the
// camera move, the date slide and the location switches. The map graphics and the boxes are in
// brief_map.h and brief_box.h.
#include <cfloat>
#include <cstdint>
#include <string>

class ABriefing;
class ASystemScene;
class DSpace;
class InFile;
class SObject;
class UEntity;

// A duration or end that never comes: the item lasts to the end of the briefing.
inline constexpr float kNoEnd = FLT_MAX;

enum BriefItemKind : int32_t {
    BriefItemBase = 0,
    BriefItemWait = 1,
    BriefItemWaitText = 2,
    BriefItemLabel = 3,
    BriefItemResp = 4,
    BriefItemRes = 5,
    BriefItemClose = 6,
    BriefItemCamMove = 10,
    BriefItemDateSlide = 11,
    BriefItemGraph = 12,
    BriefItemBox = 13,
    BriefItemLocation = 20,
};

class ATimelineItem {
public:
    ATimelineItem() = default;
    // Unlinks the item from its briefing's list.
    virtual ~ATimelineItem();
    ATimelineItem(const ATimelineItem&) = delete;
    ATimelineItem& operator=(const ATimelineItem&) = delete;

    // Appends the item to the briefing (Index := the briefing's item count after it) with no end;
    // each class sets its Kind here.
    virtual void Attach(ABriefing* briefing);
    // After the whole file is read.
    virtual bool Prepare() { return true; }
    // Sequential: starts where the item before it ends.
    virtual void ComputeTime();
    // Active while Start <= clock <= End.
    virtual void Update(float dt);
    virtual void Render() { }
    // Reads keywords until "END" (or the end of the file); a keyword the item refuses is the input
    // error "Invalid keyword".
    virtual void Read(InFile& file);
    // "Dur" seconds, "DurText"; false for anything else.
    virtual bool ReadKeyword(InFile& file, const char* keyword);
    // The item in the file's syntax (the block items: their fields, then "END" and a blank line).
    virtual void Write(std::string& out) const;
    virtual void WriteFields(std::string& out) const;

    // The item before this one in the briefing's list, or none.
    ATimelineItem* Previous() const;
    float Clock() const;
    bool ClockRunning() const;

    DSpace* Space = nullptr;
    ASystemScene* MapScene = nullptr;
    ABriefing* Briefing = nullptr;
    int32_t Index = 0;
    int32_t Kind = BriefItemBase;
    bool DurText = false;
    float Dur = kNoEnd;
    float Start = 0, End = 0;
    bool Active = false;
};

// "Wait" seconds: a pause in the sequence.
class AWaitItem : public ATimelineItem {
public:
    void Attach(ABriefing* briefing) override;
    void Update(float) override { }
    void Read(InFile& file) override;
    void Write(std::string& out) const override;
};

// "WaitText": lasts as long as the speech of the last spoken box before it.
class AWaitTextItem : public ATimelineItem {
public:
    void Attach(ABriefing* briefing) override;
    void ComputeTime() override;
    void Update(float) override { }
    void Read(InFile&) override { }
    void Write(std::string& out) const override;
};

// ": name": a label that "Res" and "Close" refer to.
class ALabelItem : public ATimelineItem {
public:
    static constexpr size_t NameSize = 52;  // 51 characters and the terminator

    void Attach(ABriefing* briefing) override;
    void Update(float) override { }
    void Read(InFile& file) override;
    void Write(std::string& out) const override;

    char LabelName[NameSize] = {};
};

// "Resp": the next item starts together with the item before this one.
class ARespItem : public ATimelineItem {
public:
    void Attach(ABriefing* briefing) override;
    void ComputeTime() override;
    void Update(float) override { }
    void Read(InFile&) override { }
    void Write(std::string& out) const override;
};

// "Res label": the next item starts again at the label's time. "Close label" (Closes set): a step
// in the sequence that also ends every item from the label on at its own end.
class AResItem : public ATimelineItem {
public:
    explicit AResItem(bool closes) : Closes(closes) { }
    void Attach(ABriefing* briefing) override;
    void ComputeTime() override;
    void Update(float) override { }
    void Read(InFile& file) override;
    void Write(std::string& out) const override;

    bool Closes = false;
    ALabelItem* Label = nullptr;
};

// "CAMMOVE": flies the system view's camera to a location once the clock passes the item's start.
class ACamMoveItem : public ATimelineItem {
public:
    void Attach(ABriefing* briefing) override;
    void Update(float dt) override;
    bool ReadKeyword(InFile& file, const char* keyword) override;
    void Write(std::string& out) const override;
    void WriteFields(std::string& out) const override;

    SObject* Target = nullptr;  // the location's node in the system view, or none
    float Distance = 10.0f;
    float CamAngles[3] = {};  // radians
    float LastClock = -1.0f;
};

// "DATESLIDE": slides the shown date from the previous slide's date to its own over its interval.
class ADateSlideItem : public ATimelineItem {
public:
    void Attach(ABriefing* briefing) override;
    bool Prepare() override;
    void Update(float dt) override;
    bool ReadKeyword(InFile& file, const char* keyword) override;
    void Write(std::string& out) const override;
    void WriteFields(std::string& out) const override;

    float FromDate = 0, ToDate = 0;
};

// "ShowLoc" / "HideLoc": shows or hides a location on the map from the item's start on.
class ALocationItem : public ATimelineItem {
public:
    explicit ALocationItem(bool show) : Show(show) { }
    void Attach(ABriefing* briefing) override;
    void Update(float dt) override;
    void Read(InFile& file) override;
    void Write(std::string& out) const override;

    UEntity* Location = nullptr;
    bool Show = false;
};

// Appends "%G" of the value as the file's writer prints it.
void AppendNumber(std::string& out, float value);
