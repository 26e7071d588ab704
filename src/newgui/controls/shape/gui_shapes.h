#pragma once
// Untextured drawing objects that screens and widgets embed to paint panels: GuiQuadPair, a filled
// rectangle with a one-pixel outline; GuiShapeBox, a panel with a colour gradient (horizontal from the
// edges to a central band, or vertical) and an optional outline. Neither is a widget: the owner fills
// them when its layout changes and draws their batches in its own drawing (vertex colours, alpha
// blended).
#include <cstdint>

#include "newgui/anim/gui_geometry.h"

class GuiQuads;

class GuiQuadPair {
public:
    GuiQuadPair();
    ~GuiQuadPair();
    GuiQuadPair(const GuiQuadPair&) = delete;
    GuiQuadPair& operator=(const GuiQuadPair&) = delete;

    void Init(const GuiRect& r, uint32_t outline, uint32_t fill) { Set(r, outline, fill); }
    // The fill is the rectangle; the outline runs one pixel inside its left and top edges and on its
    // right and bottom edges.
    void Set(const GuiRect& r, uint32_t outline, uint32_t fill);
    // The fill, then the outline.
    void Draw();

    GuiRect mRect;
    GuiQuads* mFillQuads = nullptr;
    GuiQuads* mOutlineQuads = nullptr;
};

class GuiShapeBox {
public:
    GuiShapeBox();
    ~GuiShapeBox();
    GuiShapeBox(const GuiShapeBox&) = delete;
    GuiShapeBox& operator=(const GuiShapeBox&) = delete;

    // The colour blends from each side edge (edge colour) to a central band of width w (centre
    // colour), constant inside the band. An outline colour of 0 draws no outline.
    void Set(const GuiRect& r, float w, uint32_t edge, uint32_t centre, uint32_t outline);
    // A vertical gradient from the top colour to the bottom colour.
    void SetFrame(const GuiRect& r, uint32_t top, uint32_t bottom, uint32_t outline);
    // The fill, then the outline when there is one.
    void Draw();

    uint32_t mOutlineColour = 0;
    GuiQuads* mFillQuads = nullptr;
    GuiQuads* mOutlineQuads = nullptr;

private:
    void SetOutline(const GuiRect& r, uint32_t outline);
};
