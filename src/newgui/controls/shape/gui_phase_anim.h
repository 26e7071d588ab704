#pragma once
// GuiPhaseAnim: a grid of thin lines over a rectangle across which a bright band sweeps, left to
// right, top to bottom, or both in turns, with a pause after each sweep: the animated backdrop of the
// menu screens. The owner advances it once per frame and draws its line batch.
#include <cstdint>

#include "newgui/anim/gui_geometry.h"

class GuiQuads;

struct GuiPhaseAnimDesc {
    GuiRect Rect;
    float FirstX = 0, FirstY = 0;  // offsets of the first vertical and horizontal lines
    float SpacingX = 0, SpacingY = 0;  // spacing of the vertical and horizontal lines
    uint32_t Base = 0;  // line colour
    uint32_t Highlight = 0;  // colour at the band's centre
    int Mode = 0;  // 0 horizontal sweeps only, 1 vertical sweeps only, 2 alternate
    float HalfWidthX = 0;  // band half-width of the horizontal sweep
    float HalfWidthY = 0;  // band half-width of the vertical sweep
    float Duration = 0;  // seconds of one sweep
    float Pause = 0;  // seconds after each sweep
};

class GuiPhaseAnim {
public:
    explicit GuiPhaseAnim(const GuiPhaseAnimDesc& desc);
    ~GuiPhaseAnim();
    GuiPhaseAnim(const GuiPhaseAnim&) = delete;
    GuiPhaseAnim& operator=(const GuiPhaseAnim&) = delete;

    void Setup(const GuiPhaseAnimDesc& desc);
    // Moves the phases on by dt seconds and rebuilds the lines.
    void Advance(float dt);
    void Draw();
    uint32_t ColourAtX(float x) const;
    uint32_t ColourAtY(float y) const;

    GuiPhaseAnimDesc mDesc;
    int mPhase = 0;  // 0 horizontal sweep, 1 its pause, 2 vertical sweep, 3 its pause
    float mPhaseTime = 0;
    float mBand[3] = {-1000, -1000, -1000};  // start, end, centre
    GuiQuads* mLines = nullptr;

private:
    uint32_t BandColour(float v) const;
};
