#pragma once
// The rows of the debriefing's lists: headings and paragraphs, objectives with their results, the
// tabs' section headings, and the rows of losses, ammunition and accomplishments (a medal row's two
// texts laid out as rich text with the medals' pictures).
#include <cstdint>
#include <string>

#include "newgui/controls/list/gui_list.h"

class DTexture;
class GuiFont;
class GuiQuadList;
class GuiQuads;

// A heading or a paragraph of the objectives list.
class DebriefingTextItem : public GuiListItem {
public:
    DebriefingTextItem(const std::string& text, const GuiFont* font, uint32_t colour, float gap, bool wrapped);
    ~DebriefingTextItem() override;
    float Height() override;
    void Refresh() override;
    void Draw() override;

    std::string mText;
    const GuiFont* mFont = nullptr;
    uint32_t mColour = 0;
    float mGap = 0;
    uint8_t mWrapped = 0;  // laid out to the item's width, lines broken at "\n" too
    float mTextHeight = 0;
    GuiQuads* mQuads = nullptr;
};

// One objective with its state icon, caption and the text of its result.
class DebriefingObjectiveItem : public GuiListItem {
public:
    DebriefingObjectiveItem(int32_t mission, int32_t objective, int32_t state);
    ~DebriefingObjectiveItem() override;
    float Height() override;
    // Laid out on its third update; until then 10 high and not drawn.
    void Update(float dt) override;
    void Refresh() override;
    void Draw() override;

    int32_t mObjective = 0;
    int32_t mState = 0;
    std::string mCaption, mSuccess, mFailure;
    std::string mResult;  // the success or failure text by the state, none while incomplete
    int mCountdown = 3;
    float mHeight = 10;
    DTexture* mIcon = nullptr;
    GuiQuads* mIconQuads = nullptr;
    GuiQuads* mCaptionQuads = nullptr;
    GuiQuads* mResultQuads = nullptr;
};

// A section heading of the statistics or accomplishments tab, with a gap above it unless it is its
// list's first.
class DebriefingSectionItem : public GuiListItem {
public:
    DebriefingSectionItem(int section, const char* icon, const std::string& caption, float gap);
    ~DebriefingSectionItem() override;
    float Height() override;
    void Refresh() override;
    void Draw() override;

    int mSection = 0;
    std::string mCaption;
    float mGap = 0;
    DTexture* mIcon = nullptr;
    DTexture* mBox[3] = {};  // left, tile, right
    GuiQuadList* mBatches = nullptr;
    GuiQuads* mText = nullptr;
};

// A row of either tab: icon, caption and detail; the medal rows have a face and two texts.
class DebriefingRow : public GuiListItem {
public:
    // detailAt: > 0 the detail on the caption's line at that fraction of the way to the right edge; 0
    // 20 after the caption; < 0 below the caption (ship rows, the caption at 160).
    DebriefingRow(int section, DTexture* icon, const std::string& caption, const std::string& detail, float detailAt,
                  uint32_t colour, float indent);
    ~DebriefingRow() override;
    float Height() override;
    void Refresh() override;
    void Draw() override;

    int mSection = 0;
    DTexture* mIcon = nullptr;
    std::string mCaption, mDetail;
    float mDetailAt = 0;
    uint32_t mColour = 0;
    float mIndent = 0;
    uint8_t mTwoText = 0;  // a medal row: mCaption over mDetail, both marked-up
    float mColumnText = 0;  // a ship row: the widest name or detail of its list's ship rows
    float mHeight = 0;
    GuiQuads* mIconQuads = nullptr;
    GuiQuadList* mTexts = nullptr;
    // A medal row's two texts laid out as rich text, pictures from "GUI\Fleet\Medals".
    GuiQuadList* mRich[2] = {};
};
