/*
 * Animates a grid of lines over which a highlight band sweeps along x, along y or along both in
 * turn, with a pause after each sweep. Setup sizes the line batch and restarts the cycle; Advance
 * moves the clock, places the band and rebuilds all vertices; Draw only draws the batch. The lines
 * are built in Advance alone, so it has to run after Setup before there is a grid to draw.
 */
#include "newgui/controls/shape/gui_phase_anim.h"

#include <cmath>
#include <vector>

#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"

namespace {

// Grid lines from the offset while below the extent (a spacing that does not advance gives one).
int CountLines(float offset, float spacing, float extent)
{
    // Starting at 1 leaves one line to spare: offset 0, spacing 10 and extent 30 hold three lines
    // and give 4.
    int n = 1;
    if (!(spacing > 0.0f))
        return n + 1;
    for (float at = offset; at < extent && n < 100000; at += spacing)
        ++n;
    return n;
}

}  // namespace

GuiPhaseAnim::GuiPhaseAnim(const GuiPhaseAnimDesc& desc) { Setup(desc); }

GuiPhaseAnim::~GuiPhaseAnim() { delete mLines; }

void GuiPhaseAnim::Setup(const GuiPhaseAnimDesc& desc)
{
    delete mLines;
    mDesc = desc;
    const int nx = CountLines(desc.FirstX, desc.SpacingX, desc.Rect.Width());
    const int ny = CountLines(desc.FirstY, desc.SpacingY, desc.Rect.Height());
    // Only one direction is split at a time, into at most 5 points and 4 segments a line, while
    // the other needs 2 points. Giving the 5 to the more numerous direction covers both cases: nx
    // 4 and ny 6 give 38 vertices and 56 indices.
    if (ny > nx)
        mLines = new GuiQuads(false, 5 * ny + 2 * nx, 2 * (nx + 4 * ny), GuiLineList);
    else
        mLines = new GuiQuads(false, 5 * nx + 2 * ny, 2 * (ny + 4 * nx), GuiLineList);
    mLines->mMode = 0x42;
    // Phase 0 sweeps along x and 2 along y; 1 and 3 are the pauses after them.
    mPhase = desc.Mode == 1 ? 2 : 0;
    mPhaseTime = 0;
    mBand[0] = mBand[1] = mBand[2] = -1000;
}

// Rises from Base at the band's start to Highlight at its centre and falls back to its end. In a
// band from 40 to 60, 45 is halfway between the two colours. The comparisons with centre avoid
// dividing by zero when the band has no width.
uint32_t GuiPhaseAnim::BandColour(float v) const
{
    const float start = mBand[0], end = mBand[1], centre = mBand[2];
    if (v < start || v > end)
        return mDesc.Base;
    if (v <= centre)
        return centre > start ? LerpARGB(mDesc.Base, mDesc.Highlight, (v - start) / (centre - start)) : mDesc.Highlight;
    return end > centre ? LerpARGB(mDesc.Highlight, mDesc.Base, (v - centre) / (end - centre)) : mDesc.Base;
}

// Both directions share mBand, so the phase decides whose coordinates it holds.
uint32_t GuiPhaseAnim::ColourAtX(float x) const { return mPhase == 0 ? BandColour(x) : mDesc.Base; }

uint32_t GuiPhaseAnim::ColourAtY(float y) const { return mPhase == 2 ? BandColour(y) : mDesc.Base; }

void GuiPhaseAnim::Advance(float dt)
{
    const GuiPhaseAnimDesc& d = mDesc;
    const float sweep = d.Duration > 0 ? d.Duration : 0, pause = d.Pause > 0 ? d.Pause : 0;
    mPhaseTime += dt > 0 ? dt : 0;
    const float cycle = (d.Mode == 2 ? 2 : 1) * (sweep + pause);
    if (cycle > 0) {
        // Whole cycles change nothing; the rest walks through the phases.
        if (mPhaseTime >= cycle)
            mPhaseTime = std::fmod(mPhaseTime, cycle);
        for (;;) {
            // With Duration 2 and Pause 1, a time of 2.5 in phase 0 becomes 0.5 in phase 1.
            const float length = (mPhase == 0 || mPhase == 2) ? sweep : pause;
            if (mPhaseTime < length)
                break;
            mPhaseTime -= length;
            if (mPhase == 0)
                mPhase = 1;
            else if (mPhase == 1)
                mPhase = d.Mode == 2 ? 2 : 0;
            else if (mPhase == 2)
                mPhase = 3;
            else
                mPhase = d.Mode == 2 ? 0 : 2;
        }
    }
    const GuiRect& r = d.Rect;
    if (mPhase == 0 && sweep > 0) {
        // The centre runs from one half width before the rectangle to one behind it, so the band
        // enters and leaves without a jump. Left 0, width 100, half width 10 and half the sweep
        // done give a centre of 50.
        mBand[2] = r.Left - d.HalfWidthX + mPhaseTime * (r.Width() + 2 * d.HalfWidthX) / sweep;
        mBand[0] = mBand[2] - d.HalfWidthX;
        mBand[1] = mBand[2] + d.HalfWidthX;
    } else if (mPhase == 2 && sweep > 0) {
        mBand[2] = r.Top - d.HalfWidthY + mPhaseTime * (r.Height() + 2 * d.HalfWidthY) / sweep;
        mBand[0] = mBand[2] - d.HalfWidthY;
        mBand[1] = mBand[2] + d.HalfWidthY;
    } else {
        mBand[0] = mBand[1] = mBand[2] = -1000;
    }

    GuiVertex* v = mLines->mVertices;
    uint16_t* idx = mLines->mIndices;
    int nv = 0, ni = 0;
    // One line from a to b along x (horizontal) or y (vertical), split at the band's points while the
    // band sweeps along it.
    auto line = [&](bool horizontal, float fixed, float a, float b, bool split) {
        float at[5] = {a};
        int n = 1;
        if (split)
            for (float p : {mBand[0], mBand[2], mBand[1]})
                if (p > a && p < b)
                    at[n++] = p;
        at[n++] = b;
        // A line that does not fit is left out whole.
        if (nv + n > mLines->mVertexCap || ni + 2 * (n - 1) > mLines->mIndexCap)
            return;
        for (int k = 0; k < n; ++k) {
            uint32_t c;
            if (split)
                c = horizontal ? ColourAtX(at[k]) : ColourAtY(at[k]);
            else
                c = horizontal ? ColourAtY(fixed) : ColourAtX(fixed);
            v[nv + k] = horizontal ? GuiVertex{at[k], fixed, c, 0, 0} : GuiVertex{fixed, at[k], c, 0, 0};
            if (k > 0) {
                idx[ni++] = uint16_t(nv + k - 1);
                idx[ni++] = uint16_t(nv + k);
            }
        }
        nv += n;
    };
    // A spacing of zero would never bring x to the right edge.
    if (d.SpacingX > 0)
        for (float x = r.Left + d.FirstX; x < r.Right; x += d.SpacingX)
            line(false, x, r.Top, r.Bottom, mPhase == 2);
    if (d.SpacingY > 0)
        for (float y = r.Top + d.FirstY; y < r.Bottom; y += d.SpacingY)
            line(true, y, r.Left, r.Right, mPhase == 0);
    mLines->mTexture = nullptr;
    mLines->mMode = 0x42;
    mLines->mPrimKind = GuiLineList;
    mLines->SetCounts(nv, ni, ni / 2);
    mLines->Touch();
}

void GuiPhaseAnim::Draw() { mLines->Draw(); }
