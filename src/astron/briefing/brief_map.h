#pragma once
// AGraphItem ("GRAPH"): a vector graphic drawn over the briefing's system view in the 1024 x 768
// layout space: an arrow, a curved arrow, a three-pointed marker or a ring of four arcs, with
// appearance effects (zoom-in echoes, slide-in, blink-in, fade-out, pulse). Its ends can follow
// locations of the map.
#include <cstdint>
#include <memory>

#include "astron/briefing/brief_item.h"
#include "basic/math/color.h"

class DShape;

enum GraphShape : int32_t {
    GraphArrow = 1,
    GraphCurvedArrow = 2,
    GraphMarker = 10,
    GraphRing = 11,
};

enum GraphEffect : uint32_t {
    EfxZoomIn = 1,
    EfxSlideIn = 2,
    EfxBlinkIn = 4,
    EfxFadeOut = 8,
    EfxPulse = 16,
};

// The outline and fill colours of the presets 1..4.
ColorF GraphPresetColor(int32_t preset);
ColorF GraphPresetFill(int32_t preset);
// The preset (1..4) that an outline colour read from the file stands for, 0 for none.
int32_t GraphPresetOf(const ColorF& color);

class AGraphItem : public ATimelineItem {
public:
    AGraphItem();
    ~AGraphItem() override;

    void Attach(ABriefing* briefing) override;
    // Applies the colour preset and builds the shape.
    bool Prepare() override;
    void Update(float dt) override;
    void Render() override;
    bool ReadKeyword(InFile& file, const char* keyword) override;
    void Write(std::string& out) const override;
    void WriteFields(std::string& out) const override;

    // Builds the outline for the shape (the box's pointer and frame for boxes).
    virtual void BuildShape();
    // The shape emptied for a new build (made on first use): white, widths 1 and no reference point.
    DShape& FreshShape(std::unique_ptr<DShape>& shape);
    // Builds the vertices of Outline at Pos with the given scale and alpha factor.
    void DrawShape(float scale, float alpha);

    int32_t Shape = GraphArrow;
    bool HasArc = false;
    UEntity* PosLoc = nullptr;
    UEntity* ToLoc = nullptr;
    float Pos[2] = {0, 0};
    float To[2] = {200, 100};
    float ArcPoint[2] = {100, 50};
    float Size = 30;
    int32_t ColorPreset = 0;
    ColorF Color{0.6f, 0.8f, 1.0f, 1.0f};
    ColorF FillColor{0.38f, 0.545f, 0.705f, 0.5f};
    uint32_t Effects = 0;
    std::unique_ptr<DShape> Outline;
    std::unique_ptr<DShape> Frame;
    float SlideProgress = 1.0f;

    // The colours of this frame (after pulse and fade).
    ColorF LineNow{}, FillNow{};

protected:
    void ApplyPreset();
    void FollowLocations();
    // A dart from its base towards its tip: the path runs from the notch point (notch along the
    // dart from the base) to the base's one side, the tip, the other side and back; it fills
    // towards the notch point. Points are relative to Pos.
    void AddDart(float baseX, float baseY, float tipX, float tipY, float halfWidth, float notch);
    void BuildArrow();
    void BuildCurvedArrow();
    void BuildMarker();
    void BuildRing();
};
