#pragma once
// GuiQuadList: the batches that belong to one widget, drawn in list order; and DrawFrame, which fills
// four consecutive batches of a list with a nine-slice frame (corners, horizontal edges, vertical
// edges and the tiled centre).
#include <cstdint>
#include <vector>

#include "newgui/anim/gui_geometry.h"
#include "newgui/render/gui_quads.h"

class DTexture;

class GuiQuadList {
public:
    explicit GuiQuadList(bool dynamic = false) : mDynamic(dynamic ? 1 : 0) { }
    ~GuiQuadList() { Clear(); }
    GuiQuadList(const GuiQuadList&) = delete;
    GuiQuadList& operator=(const GuiQuadList&) = delete;

    // A new batch without indices (with indices) with the texture, colour and mode, appended.
    GuiQuads* AddQuads(DTexture* texture, uint32_t colour, int mode, int vertexCap, int primKind);
    GuiQuads* AddIndexed(DTexture* texture, uint32_t colour, int mode, int vertexCap, int indexCap, int primKind);
    // Appends a batch (the list owns it from then on) and returns its index.
    int Add(GuiQuads* batch);
    // The batch at the index, none outside the list.
    GuiQuads* At(int index) const;
    int Count() const { return int(mBatches.size()); }
    // Draws every visible batch in list order with its own colour and mode.
    void Draw();
    // Deletes every batch.
    void Clear();

    uint8_t mDynamic = 0;
    std::vector<GuiQuads*> mBatches;
};

// Fills batches first, +1, +2, +3 of the list (first < 0: the list's count) with a nine-slice frame
// of the rectangle snapped to whole pixels: corners, horizontal edges, vertical edges (all three
// indexed triangle lists), then the tiled centre. Missing entries are created with the texture, colour
// and mode given; existing ones keep theirs and only get new vertices.
void DrawFrame(GuiQuadList& list, const GuiRect& rect, const GuiRect& margins, DTexture* corner, DTexture* hEdge,
               DTexture* vEdge, DTexture* centre, float edgeTileW, float edgeTileH, float centreTileW,
               float centreTileH, uint32_t colour, int mode, int first);
