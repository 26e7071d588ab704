/*
 * Lays out and draws four kinds of debriefing entry: plain text, an objective with its result, a
 * section heading, and a row with icon, caption and detail. Each item owns its quad batches, and
 * Draw rebuilds them through Refresh only when mDirty is set. Height can be asked before any text
 * is laid out, so items with wrapped or multi-line text may first answer with a provisional value.
 * Refresh then measures the real height and calls Invalidate(true) if it is off by more than half
 * a unit; once the two agree, the calls stop.
 */
#include "screens/debrief/debriefing_items.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/controls/richtext/rich_text_parse.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "screens/debrief/debriefing_look.h"
#include "script/text/text_table.h"

namespace {

// The text of an id; empty when the table has none.
std::string TextOrEmpty(const char* id)
{
    const char* text = TextTable.FindOrNull(id);
    return text ? text : "";
}

std::string Format(const char* format, int a, int b)
{
    // snprintf cuts a longer id rather than overrunning the buffer. The longest one built here, an
    // objective id with two ten-digit numbers and its suffix, takes 36 characters.
    char id[96];
    std::snprintf(id, sizeof id, format, a, b);
    return id;
}

}  // namespace

DebriefingTextItem::DebriefingTextItem(const std::string& text, const GuiFont* font, uint32_t colour, float gap,
                                       bool wrapped)
    : mText(text), mFont(font), mColour(colour), mGap(gap), mWrapped(wrapped ? 1 : 0)
{
    mQuads = debriefing::TextBatch(mText.size());
    // One line is the first guess. Refresh replaces it for wrapped text, while unwrapped text
    // keeps it.
    mTextHeight = debriefing::LineOf(font);
}

DebriefingTextItem::~DebriefingTextItem() { delete mQuads; }

float DebriefingTextItem::Height() { return mGap + mTextHeight + 4; }

void DebriefingTextItem::Refresh()
{
    const GuiPoint at{mRect.Left, mRect.Top + mGap};
    if (mWrapped) {
        // The lower bound of 20 leaves the wrapping a usable width even when the item's rectangle
        // is very narrow or still empty.
        const int h = mQuads->SetFormattedText(at, mText.c_str(), mColour, mFont, std::max(mRect.Width(), 20.0f), '\n');
        if (std::fabs(float(h) - mTextHeight) > 0.5f) {
            mTextHeight = float(h);
            Invalidate(true);
        }
    } else {
        mQuads->SetText(at, mText.c_str(), mColour, mFont);
    }
    mDirty = 0;
}

void DebriefingTextItem::Draw()
{
    if (mDirty)
        Refresh();
    mQuads->Draw();
}

DebriefingObjectiveItem::DebriefingObjectiveItem(int32_t mission, int32_t objective, int32_t state)
    : mObjective(objective), mState(state)
{
    mCaption = debriefing::Upper(TextTable.Find(Format("Objective_%u_%u", mission, objective).c_str()));
    mSuccess = TextOrEmpty(Format("Objective_%u_%u_succ", mission, objective).c_str());
    mFailure = TextOrEmpty(Format("Objective_%u_%u_fail", mission, objective).c_str());
    // Any state other than 1 or 2 keeps this icon and leaves mResult empty, so no result line
    // appears.
    const char* icon = "GUI\\Tactics\\ObjectivesPanel\\ObjIncomp";
    if (state == 1) {
        icon = "GUI\\Tactics\\ObjectivesPanel\\ObjSucc";
        mResult = mSuccess;
    } else if (state == 2) {
        icon = "GUI\\Tactics\\ObjectivesPanel\\ObjFail";
        mResult = mFailure;
    }
    mIcon = GuiTexture(icon);
    mIconQuads = new GuiQuads(false, 4, GuiTriFan);
    // The batches are sized from the text lengths, so mResult has to be chosen before this point.
    mCaptionQuads = debriefing::TextBatch(mCaption.size());
    mResultQuads = debriefing::TextBatch(mResult.size());
}

DebriefingObjectiveItem::~DebriefingObjectiveItem()
{
    delete mIconQuads;
    delete mCaptionQuads;
    delete mResultQuads;
}

float DebriefingObjectiveItem::Height() { return mHeight; }

void DebriefingObjectiveItem::Update(float)
{
    // Counts calls, not time: the argument is ignored. A countdown of 3 ends on the third call,
    // which invalidates once; after that the value stays 0 and nothing more happens.
    if (mCountdown > 0 && --mCountdown == 0)
        Invalidate(true);
}

void DebriefingObjectiveItem::Refresh()
{
    // Cleared before the layout, so that if the Invalidate call below marks the item again, the
    // mark is kept.
    mDirty = 0;
    if (mCountdown > 0)
        return;
    const GuiRect r = mRect;
    DrawImage(mIconQuads, {r.Left + 2, r.Top}, mIcon, debriefing::White, 65);
    const float width = std::max(r.Width() - 20, 20.0f);
    // The text starts 20 to the right to clear the icon, and the wrapping width is 20 smaller to
    // match.
    const int caption = mCaptionQuads->SetFormattedText({r.Left + 20, r.Top}, mCaption.c_str(), debriefing::Gold,
                                                        debriefing::Half(), width, '\n');
    int result = 0;
    // Draw draws the result batch without a check, so with no result it has to be emptied here.
    if (!mResult.empty())
        result =
            mResultQuads->SetFormattedText({r.Left + 20, r.Top + float(caption) + 2}, mResult.c_str(),
                                           mState == 1 ? 0xFF00FF00 : 0xFFFF0000, debriefing::Small(), width, '\n');
    else
        mResultQuads->SetCounts(0, 0, 0);
    // The 10 is the gap of 2 between the texts plus 8 below them. A caption of 28 and a result of
    // 14 give 52, which wins over an icon of 16 with its 24.
    const float height = std::round(std::max(float(caption + result) + 10, GuiImageSize(mIcon).Y + 8));
    if (std::fabs(height - mHeight) > 0.5f) {
        mHeight = height;
        Invalidate(true);
    }
}

void DebriefingObjectiveItem::Draw()
{
    if (mCountdown > 0)
        return;
    if (mDirty)
        Refresh();
    if (mIcon)
        mIconQuads->Draw();
    mCaptionQuads->Draw();
    mResultQuads->Draw();
}

DebriefingSectionItem::DebriefingSectionItem(int section, const char* icon, const std::string& caption, float gap)
    : mSection(section), mCaption(caption), mGap(gap)
{
    mIcon = GuiTexture(icon);
    mBox[0] = GuiTexture("Gui\\Fleet\\DevCatLeft");
    mBox[1] = GuiTexture("Gui\\Fleet\\DevCatTile");
    mBox[2] = GuiTexture("Gui\\Fleet\\DevCatRight");
    mBatches = new GuiQuadList(false);
    mText = debriefing::TextBatch(mCaption.size());
}

DebriefingSectionItem::~DebriefingSectionItem()
{
    delete mBatches;
    delete mText;
}

float DebriefingSectionItem::Height()
{
    // Has to use the same box height as Refresh, or the frame and the space reserved for it drift
    // apart. A tile 20 high counts as 24, so with a gap of 6 the item takes 34.
    const float box = std::max(GuiImageSize(mBox[1]).Y, 24.0f);
    return box + 4 + mGap;
}

void DebriefingSectionItem::Refresh()
{
    const float top = mRect.Top + mGap;
    const float h = std::max(GuiImageSize(mBox[1]).Y, 24.0f);
    const GuiRect box{mRect.Left, top, mRect.Right, top + h};
    DrawFrameBuild(*mBatches, box, mBox[0], mBox[1], mBox[2], debriefing::White, 65, 0);
    // Slots 0 to 2 are the frame's left, middle and right pieces. The icon's batch is added behind
    // them on the first refresh and reused later, so the list does not grow with each rebuild.
    GuiQuads* icon = mBatches->Count() > 3 ? mBatches->At(3) : nullptr;
    if (!icon) {
        icon = new GuiQuads(false, 4, GuiTriFan);
        mBatches->Add(icon);
    }
    DrawImageCentered(icon, {box.Left + 16, (box.Top + box.Bottom) * 0.5f}, mIcon, debriefing::White, 65);
    mText->SetTextLeftMiddle({box.Left + 32, (box.Top + box.Bottom) * 0.5f}, mCaption.c_str(), debriefing::Blue,
                             debriefing::Half());
    mDirty = 0;
}

void DebriefingSectionItem::Draw()
{
    if (mDirty)
        Refresh();
    mBatches->Draw();
    mText->Draw();
}

DebriefingRow::DebriefingRow(int section, DTexture* icon, const std::string& caption, const std::string& detail,
                             float detailAt, uint32_t colour, float indent)
    : mSection(section), mIcon(icon), mCaption(caption), mDetail(detail), mDetailAt(detailAt), mColour(colour),
      mIndent(indent)
{
    mIconQuads = new GuiQuads(false, 4, GuiTriFan);
    mRich[0] = new GuiQuadList(false);
    mRich[1] = new GuiQuadList(false);
    mTexts = new GuiQuadList(false);
    // Refresh fetches these by position, so the caption has to be added first and the detail
    // second.
    mTexts->Add(debriefing::TextBatch(mCaption.size()));
    mTexts->Add(debriefing::TextBatch(mDetail.size()));
    // A guess for a single line. Rows with two lines or rich text get their real height from
    // Refresh.
    mHeight = std::max(GuiImageSize(mIcon).Y, debriefing::LineOf(debriefing::Half())) + 8;
}

DebriefingRow::~DebriefingRow()
{
    delete mIconQuads;
    delete mRich[0];
    delete mRich[1];
    delete mTexts;
}

float DebriefingRow::Height() { return mHeight; }

void DebriefingRow::Refresh()
{
    mDirty = 0;
    const GuiRect r = mRect;
    // mIndent moves the content down, not to the right, and is added to the row's height at the
    // end.
    const float left = r.Left + 40, top = r.Top + 4 + mIndent;
    const float iconW = GuiImageSize(mIcon).X, iconH = GuiImageSize(mIcon).Y;
    // A ship row keeps its two-line form without a detail too (a ship without crew, not destroyed).
    const bool hasDetail = !mDetail.empty() || mTwoText || mDetailAt < 0;
    const GuiFont* font = hasDetail ? debriefing::Small() : debriefing::Half();
    const float line = debriefing::LineOf(font);
    GuiQuads* caption = mTexts->At(0);
    GuiQuads* detail = mTexts->At(1);
    // Centres the icon on the first text line if that is taller: a line of 20 and an icon of 12
    // put it 4 lower. A taller icon stays at the top.
    if (mIcon)
        DrawImage(mIconQuads, {left, std::round(top + (std::max(line, iconH) - iconH) * 0.5f)}, mIcon,
                  debriefing::White, 65);
    const float textX = left + (mIcon ? iconW + 6 : 0);
    float height = std::max(iconH, line);
    if (mTwoText) {
        // The name and rank over the medal's text, both rich text: headings, colours and pictures.
        const float width = std::max(r.Right - textX - 4, 20.0f);
        // Draw draws the plain batches in every form of the row, so they are emptied here to keep
        // old text from showing along with the rich text.
        caption->SetCounts(0, 0, 0);
        detail->SetCounts(0, 0, 0);
        const float first = ParseRichText(mRich[0], {textX, top}, width, mCaption.c_str(), debriefing::MedalPictures,
                                          debriefing::Half(), debriefing::Small(), debriefing::RichPalette, 0, nullptr);
        const float second =
            ParseRichText(mRich[1], {textX, top + first}, width, mDetail.c_str(), debriefing::MedalPictures,
                          debriefing::Half(), debriefing::Small(), debriefing::RichPalette, 0, nullptr);
        height = std::max(iconH, first + second);
    } else if (!hasDetail) {
        // Only this form uses mColour; the forms with a detail have fixed colours.
        caption->SetText({textX, top}, mCaption.c_str(), mColour, font);
        detail->SetCounts(0, 0, 0);
    } else if (mDetailAt < 0) {
        // The name column stands 160 from the row's left; in a list too narrow for the widest ship
        // row's text there it moves left, as far as the icon, the same for every ship row.
        const float column = std::max(textX, std::min(r.Left + 160, r.Right - mColumnText - 4));
        // With the row from 0 to 300 and mColumnText 180, the column is min(160, 116) = 116; in a
        // row 500 wide it stays at 160. A 32 wide icon puts textX at 78, and the column goes no
        // further left than that.
        caption->SetText({column, top}, mCaption.c_str(), 0xCCFFFFFF, font);
        detail->SetText({column, top + line}, mDetail.c_str(), 0xCCBAE0F9, font);
        height = std::max(iconH, 2 * line);
    } else {
        caption->SetText({textX, top}, mCaption.c_str(), 0xCCFFFFFF, font);
        // A positive mDetailAt is a fraction of the width right of `left`: with left 40, right
        // edge 440 and 0.5, the detail starts at 240. Zero puts it 20 past the end of the caption.
        const float x =
            mDetailAt > 0 ? left + (r.Right - left) * mDetailAt : textX + debriefing::WidthOf(font, mCaption) + 20;
        detail->SetText({x, top}, mDetail.c_str(), 0xCCBAE0F9, font);
    }
    // The 8 is the margin of 4 above the content and 4 below. An icon of 32 beside two lines of 14
    // gives 40 without an indent.
    const float full = std::round(height + 8 + mIndent);
    if (std::fabs(full - mHeight) > 0.5f) {
        mHeight = full;
        Invalidate(true);
    }
}

void DebriefingRow::Draw()
{
    if (mDirty)
        Refresh();
    if (mIcon)
        mIconQuads->Draw();
    // Refresh fills the rich lists only in this form, so the other forms skip them.
    if (mTwoText) {
        mRich[0]->Draw();
        mRich[1]->Draw();
    }
    mTexts->Draw();
}
