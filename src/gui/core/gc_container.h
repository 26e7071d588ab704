#pragma once
// GcContainer: the component that holds others. It gives its children a common origin, an optional
// clip to its own rectangle, a scroll offset (at once or gliding), a roll-out opening effect, drawing
// and input in Z order, and deep copies (screens copy the desktop's predefined containers by name).
// Read from "CONTAINER" blocks and ".cont" files; windows make one in code as their client area.
// GcScrollContainer scrolls its content by itself while the mouse rests over its upper or lower half.
#include <cstdint>
#include <vector>

#include "gui/core/gc_component.h"
#include "gui/core/gc_read_budget.h"

// What the reader sets and copies carry.
struct ContainerSettings {
    bool Clipper = false;
    bool SmoothScroll = false;
    float ScrollSpeed = 0.0f;
    int32_t RollOutMode = 0;  // 0 none, 1 from the left, 2 from the top, 3 from the middle
};

class GcContainer : public GcComponent {
public:
    explicit GcContainer(GcDesktop* desktop);
    ~GcContainer() override;

    // The "CONTAINER" reader and the reader of ".cont" files (the block after the name).
    static GcComponent* Read(GcDesktop* desktop, const char* name, InFile* file);
    // Reads the file at path as one container within a read budget of its own (and the whole one
    // when given); none when it cannot be opened.
    static GcContainer* LoadPredefined(GcDesktop* desktop, const char* name, const char* path,
                                       GcReadBudget::Whole* whole = nullptr);
    // An empty, prepared container without settings.
    static GcContainer* Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height);

    void PlayShowAnim() override;
    bool Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                const ColorF& addColor) override;
    bool Draw(const GcViewport* viewport) override;
    bool OnInput(int32_t x, int32_t y, uint32_t message, int32_t param) override;
    void Enable() override;
    void Disable() override;
    bool MoveBy(float dx, float dy) override;
    bool SetSize(int32_t width, int32_t height) override;
    GcComponent* Clone() const override;
    int64_t Weight() const override;
    void SetPage(GcPage* page) override;
    void ClearPage() override;
    void AddChild(GcComponent* child) override;
    void RemoveChild(GcComponent* child) override;
    void Collect(PtrList& list) override;
    void AfterLoad() override;
    void MarkDirty() override;
    // Page (or parent) coordinates to the children's space.
    virtual void ToLocal(int32_t& x, int32_t& y) const;
    void SetMulColor(const ColorF& colour) { GcComponent::SetMulColor(colour, 0); }
    using GcComponent::SetMulColor;

    // The first direct child of that name (without regard to case).
    GcComponent* Find(const char* name) const;
    void SetRollOut(int32_t mode);
    void SetScroll(float x, float y);
    // The greatest right and bottom edges of the children (or of the shown ones only), rounded up.
    void UpdateExtent(bool visibleOnly);
    bool FitsVertically() const { return Height >= ContentHeight; }
    void FitToContent();

    bool Rolling = false;
    ContainerSettings Settings;
    std::vector<GcComponent*> Children;  // owned, ascending Z
    float ContentLeft = 0.0f, ContentTop = 0.0f;
    int32_t ContentWidth = 1, ContentHeight = 1;
    GcViewport ClipViewport, ChildViewport;
    float ScrollX = 0.0f, ScrollY = 0.0f;
    bool HasViewport = false;
    float RollValue = 0.0f;
    std::unique_ptr<ValueRamp> RollRamp;
    ColorF RollColor{0, 0, 0, 0};
    std::unique_ptr<PointRamp> ScrollRamp;
    Vec2 ShownScroll{0, 0};
    // Raised whenever a child joins or leaves the list.
    uint64_t ChildChanges = 0;

protected:
    // Prepares a read or copied container with its settings (batch capacity, type, roll-out, glide).
    void Setup(const char* name, const ContainerSettings& settings);
    // Copies the children of another container into this one.
    void CloneChildrenFrom(const GcContainer& other);

private:
    // Where a child of that Z joins the list: before the first child whose Z is not below it.
    std::vector<GcComponent*>::iterator InsertionPoint(float z);
    // A content edge: the ceiling of the greatest edge, which starts from the smallest positive float.
    static int32_t ExtentEdge(float edge);
    // The content extent is that of all children (not of the shown ones only).
    bool ExtentOfAll = true;
};

class GcScrollContainer : public GcContainer {
public:
    explicit GcScrollContainer(GcDesktop* desktop) : GcContainer(desktop) { }
    // A container of that header and settings scrolling at up to maxSpeed units per frame.
    static GcScrollContainer* Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width,
                                     int32_t height, float maxSpeed, const ContainerSettings& settings);

    bool Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                const ColorF& addColor) override;
    bool OnInput(int32_t x, int32_t y, uint32_t message, int32_t param) override;

    float MaxScrollSpeed = 0.0f;
    float ScrollVelocity = 0.0f;
};
