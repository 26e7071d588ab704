/*
 * Shows the story's diary as a scrollable list of cards under a header with totals. The
 * constructor builds the controls, fills the list from the story and then sorts it, since filling
 * only appends rows in story order. A press on a card goes through the panel, which marks the
 * entry read, adjusts the counts, passes the entry to the details panel and has the cards redrawn.
 * The cards read the panel's selection and textures, and point at the story's own entries. Opening
 * and closing the panel also change the calendar's speed and parts of the map around it.
 */
#include "screens/starmap/starmap_diary.h"

#include <cmath>
#include <cstdio>

#include "basic/core/log.h"
#include "game/state/gvspace.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "screens/starmap/gs_starmap.h"
#include "screens/starmap/starmap_object_list.h"
#include "screens/starmap/starmap_panels.h"
#include "screens/starmap/starmap_rules.h"
#include "script/text/text_table.h"
#include "universe/campaign/story.h"
#include "universe/universe.h"

namespace {

// The order here is the piece index shared by mCards, a card's eleven quads and
// DiaryEntryItem::Refresh: 0 to 4 are the top edge, 5 to 7 the middle row, 8 to 10 the bottom
// edge. All of them must change together.
const char* const Pieces[11] = {"TL", "TT1", "TM", "TT2", "TR", "ML", "MM", "MR", "BL", "BM", "BR"};
// Indexed by a card's state: 0 plain, 1 hovered, 2 selected. Piece 4 of a read entry's card under
// the mouse is thus "GreyCardTRHov".
const char* const Variants[3] = {"", "Hov", "Sel"};

// The diary's sort mode, for the list's compare function.
int SortModeInEffect = 0;

UStory* DiaryStory() { return TheUniverse ? TheUniverse->Story.get() : nullptr; }

// Zero stands in when there is no story, so rows can still be compared and coloured.
double NewAfter() { return DiaryStory() ? DiaryStory()->DiaryNewAfter : 0.0; }

}  // namespace

// The comparison receives only the two rows, so the mode has to come from SortModeInEffect, which
// SetSortMode writes before it sorts. The casts hold because Fill adds nothing but DiaryEntryItem
// rows to the list.
int DiaryCompareItems(GuiListItem* a, GuiListItem* b)
{
    return starmap::DiaryCompare(*static_cast<DiaryEntryItem*>(a)->mEntry, *static_cast<DiaryEntryItem*>(b)->mEntry,
                                 SortModeInEffect, NewAfter());
}

// ---- view buttons -------------------------------------------------------------------------------------

DiaryViewButton::DiaryViewButton(StarMapDiary* diary, int index)
    : GuiButton(("ViewBtn" + std::to_string(index)).c_str(), diary, GuiRect{0, 0, 10, 10}, nullptr), mDiary(diary),
      mIndex(index)
{
    ResetStates();
    const std::string base = index == 0 ? "Gui\\StarMap\\Diary\\BtnLeft" : "Gui\\StarMap\\Diary\\BtnRight";
    DTexture* normal = GuiTexture(base.c_str());
    DTexture* selected = GuiTexture((base + "Sel").c_str());
    SetTextures(normal, GuiTexture((base + "Hov").c_str()), selected, selected, normal);
    SetCaption(TextTable.Find(index == 0 ? "smcap_diaryviewbyentries" : "smcap_diaryviewbytimeline"));
    mTooltip.AssignCStr(TextTable.Find(index == 0 ? "dtt_btnEntry" : "dtt_btnEvent"));
    const GuiPoint size = GuiImageSize(normal);
    const float x = index == 0 ? 13.0f : 131.0f;
    // A texture without a size falls back to 110 by 20 pixels; the left button then spans x 13 to
    // 123 and stays clear of the right one at 131.
    SetRect({x, 27.0f, x + (size.X > 0 ? size.X : 110.0f), 27.0f + (size.Y > 0 ? size.Y : 20.0f)});
    BuildQuads();
}

// The button's index doubles as the sort mode. The button keeps no state of its own, so a mode set
// from elsewhere moves the highlight as well.
bool DiaryViewButton::IsActive() { return mDiary && mDiary->mSortMode == mIndex; }

void DiaryViewButton::OnClick()
{
    if (mDiary)
        mDiary->SetSortMode(mIndex);
}

// ---- rows ---------------------------------------------------------------------------------------------

DiaryEntryItem::DiaryEntryItem(StarMapDiary* diary, DiaryEntry* entry) : mDiary(diary), mEntry(entry)
{
    // The location and both text lines are taken once, here; a later change to the entry's date or
    // text shows only after Fill has made new rows.
    mLocation = starmap::DiaryLocation(*entry);
    std::string date = starmap::DiaryHasDate(*entry) ? starmap::FormatDate(entry->Until) : diary->mNoDateText;
    if (mLocation) {
        char line[512];
        std::snprintf(line, sizeof line, "%s (%s)", date.c_str(), mLocation->Name());
        date = line;
    }
    mLine1 = starmap::Upper(date);
    mLine2 = starmap::Upper(entry->DashText);
    mTooltip.AssignCStr(TextTable.Find("dtt_dbEntry"));
    for (int i = 0; i < 11; ++i)
        mCard.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan)->SetVisible(false);
    mText1 = NewGlyphBatch(256);
    mText2 = NewGlyphBatch(512);
    const GuiFont* font = GuiDefaultFont();
    // A first estimate for a card 250 pixels wide with 8 pixels of margin on each side, so that
    // Height has a value before Refresh measures the text at the row's real width.
    mLine2Height = font ? float(font->LayoutText(mLine2.c_str(), 250 - 16, '@')) : 10.0f;
}

DiaryEntryItem::~DiaryEntryItem()
{
    delete mText1;
    delete mText2;
}

bool DiaryEntryItem::IsNew() const { return starmap::DiaryIsNew(*mEntry, NewAfter()); }

float DiaryEntryItem::Height() { return 6.0f + mLine2Height + 29.0f; }

void DiaryEntryItem::OnMouseEnter()
{
    mHovered = true;
    mDirty = 1;
}

void DiaryEntryItem::OnMouseLeave()
{
    mHovered = false;
    mDirty = 1;
}

void DiaryEntryItem::OnPress(uint32_t button, int)
{
    if (button == GuiButtonLeft && mDiary)
        mDiary->SelectEntry(mEntry);
}

void DiaryEntryItem::OnDoubleClick(uint32_t button, int)
{
    if (button == GuiButtonLeft && mDiary && mLocation)
        mDiary->JumpToLocation(mLocation);
}

void DiaryEntryItem::Refresh()
{
    mDirty = 0;
    const GuiRect& r = mRect;
    const bool selected = mDiary && mDiary->mSelected == mEntry;
    // Selection wins over hovering. Together with the read flag this picks one column of mCards,
    // so the eleven pieces always come from the same look.
    const int state = selected ? 2 : mHovered ? 1 : 0;
    const int grey = mEntry->Read ? 1 : 0;
    DTexture* const* set = nullptr;
    DTexture* pieces[11] = {};
    if (mDiary) {
        for (int i = 0; i < 11; ++i)
            pieces[i] = mDiary->mCards[grey][i][state];
        set = pieces;
    }
    if (set) {
        // Corners at their size, the edges and the middle stretched between them.
        auto size = [](DTexture* t) { return GuiImageSize(t); };
        // The left corners set the thickness of the frame: the top one's height is used for the
        // whole top edge, the bottom one's for the whole bottom edge. In a row 45 high with
        // corners of 8 and 6, the middle pieces run from 8 to 39.
        const GuiPoint tl = size(set[0]), tr = size(set[4]), bl = size(set[8]), br = size(set[10]);
        const float top = tl.Y, bottom = bl.Y;
        DrawImage(mCard.At(0), {r.Left, r.Top}, set[0], 0xffffffff, 65);
        const float tabW = size(set[1]).X, tab2W = size(set[3]).X;
        const float mid = (r.Left + r.Right) / 2.0f;
        DrawImage(mCard.At(1), {mid - size(set[2]).X / 2.0f - tabW, r.Top}, set[1], 0xffffffff, 65);
        DrawImageStretched(mCard.At(2), {r.Left + tl.X, r.Top, r.Right - tr.X, r.Top + top}, set[2], 0xffffffff, 65);
        DrawImage(mCard.At(3), {mid + size(set[2]).X / 2.0f, r.Top}, set[3], 0xffffffff, 65);
        (void)tab2W;
        DrawImage(mCard.At(4), {r.Right - tr.X, r.Top}, set[4], 0xffffffff, 65);
        DrawImageStretched(mCard.At(5), {r.Left, r.Top + top, r.Left + size(set[5]).X, r.Bottom - bottom}, set[5],
                           0xffffffff, 65);
        DrawImageStretched(mCard.At(6),
                           {r.Left + size(set[5]).X, r.Top + top, r.Right - size(set[7]).X, r.Bottom - bottom}, set[6],
                           0xffffffff, 65);
        DrawImageStretched(mCard.At(7), {r.Right - size(set[7]).X, r.Top + top, r.Right, r.Bottom - bottom}, set[7],
                           0xffffffff, 65);
        DrawImage(mCard.At(8), {r.Left, r.Bottom - bottom}, set[8], 0xffffffff, 65);
        DrawImageStretched(mCard.At(9), {r.Left + bl.X, r.Bottom - bottom, r.Right - br.X, r.Bottom}, set[9],
                           0xffffffff, 65);
        DrawImage(mCard.At(10), {r.Right - br.X, r.Bottom - bottom}, set[10], 0xffffffff, 65);
    }
    const bool plainRead = mEntry->Read && !mHovered && !selected;
    // The date line of a new entry keeps its own colour in every state, while a read entry is
    // dimmed only as long as it is neither hovered nor selected.
    const uint32_t colour1 = IsNew() ? 0xffd19f00 : plainRead ? 0xffe0e0e0 : 0xffffffff;
    const uint32_t colour2 = plainRead ? 0xffe0e0e0 : 0xffffffff;
    if (const GuiFont* font = GuiDefaultFont()) {
        mText1->SetText({r.Left + 40.0f, r.Top + 2.0f}, mLine1.c_str(), colour1, font, 256);
        const float h = float(mText2->SetFormattedText({r.Left + 8.0f, r.Top + 20.0f}, mLine2.c_str(), colour2, font,
                                                       r.Width() - 16.0f, '@'));
        // The text may wrap differently at the real width than in the constructor's estimate.
        // Height changes with it, so the whole list has to be laid out again. Storing the value
        // first ends the cycle: the next Refresh at the same width finds no difference and asks
        // for nothing.
        if (h != mLine2Height) {
            mLine2Height = h;
            if (mList)
                mList->RequestLayout(GuiList::LayoutFull);
        }
    }
}

void DiaryEntryItem::Draw()
{
    mCard.Draw();
    if (mText1->mVisible)
        mText1->Draw();
    if (mText2->mVisible)
        mText2->Draw();
}

// ---- the diary ----------------------------------------------------------------------------------------

StarMapDiary::StarMapDiary(GSStarMap* map)
    : GuiWidget("Diary", nullptr, GuiRect{9.0f, 37.0f, 259.0f, float(map->mHeight) - 193.0f}, map), mMap(map)
{
    mTotalText = TextTable.Get("smcap_DiaryTotal");
    mNoDateText = TextTable.Get("smcap_DiaryDefEntry");
    mBackground = GuiTexture("Gui\\StarMap\\Diary\\TopBkg");
    mBackgroundQuads = new GuiQuads(true, 4, GuiTriFan);
    mBackgroundQuads->SetVisible(false);
    mHeaderText = NewGlyphBatch(128);
    for (int g = 0; g < 2; ++g)
        for (int p = 0; p < 11; ++p)
            for (int v = 0; v < 3; ++v) {
                char name[96];
                std::snprintf(name, sizeof name, "Gui\\StarMap\\Diary\\%sCard%s%s", g ? "Grey" : "", Pieces[p],
                              Variants[v]);
                mCards[g][p][v] = GuiTexture(name);
            }
    mViewButtons[0] = new DiaryViewButton(this, 0);
    mViewButtons[1] = new DiaryViewButton(this, 1);
    // The panel is 250 wide; on a map 768 high it runs from y 37 to 575, which makes h 538. The
    // children's rectangles are relative to the panel and so start from 0.
    const float w = mRect.Width(), h = mRect.Height();
    mScrollBar = new GuiScrollBar(0, "sbEntries", this, GuiRect{0.0f, 50.0f, 16.0f, h}, this);
    mList = new GuiList("lstEntries", this, GuiRect{mScrollBar->mRect.Width() + 6.0f, 50.0f, w, h}, this);
    mList->mMultiSelect = 0;
    mList->mStep = 20.0f;
    mList->SetScrollBar(mScrollBar);
    Fill();
    SetSortMode(mSortMode);
    // The base class's Close is named outright because the panel's own version can also stop the
    // calendar and reset the time value, which has no place while the map is being built.
    GuiWidget::Close(false);
    map->mChildren->Attach(this);
    mTooltip.AssignCStr(TextTable.Find("dtt_diary"));
    Layout();
}

StarMapDiary::~StarMapDiary()
{
    delete mBackgroundQuads;
    delete mHeaderText;
}

int StarMapDiary::Rows() const { return mList ? mList->Count() : 0; }

// Searches by the entry's address, not its name. An entry that isn't listed gives null, and
// SelectEntry then does nothing.
DiaryEntryItem* StarMapDiary::RowOf(const DiaryEntry* entry) const
{
    for (GuiListItem* item : mList->mItems)
        if (static_cast<DiaryEntryItem*>(item)->mEntry == entry)
            return static_cast<DiaryEntryItem*>(item);
    return nullptr;
}

// Rebuilds the rows and counts from the story. Rows keep the addresses of elements of
// story->Diary, so those must stay in place until the next Fill. The sort order is lost here;
// SetSortMode has to follow.
void StarMapDiary::Fill()
{
    mReadCount = mNewCount = 0;
    mList->Clear();
    UStory* story = DiaryStory();
    if (!story)
        return;
    const double now = TheUniverse->Calendar.GameTime;
    for (DiaryEntry& entry : story->Diary) {
        if (!starmap::DiaryListed(entry, now))
            continue;
        // An entry goes into one count at most: read first, then new. What is in neither is the
        // older unread rest, which Refresh gets by subtraction.
        if (entry.Read)
            ++mReadCount;
        else if (starmap::DiaryIsNew(entry, story->DiaryNewAfter))
            ++mNewCount;
        mList->AddItem(new DiaryEntryItem(this, &entry));
    }
    MarkDirty();
}

// There is no early return for an unchanged mode: the constructor passes the current one just to
// sort the rows it has filled in.
void StarMapDiary::SetSortMode(int mode)
{
    mSortMode = mode;
    SortModeInEffect = mode;
    mList->Sort(DiaryCompareItems);
    mList->RequestLayout(GuiList::LayoutFull);
    MarkDirty();
}

void StarMapDiary::SelectEntry(const DiaryEntry* entry)
{
    DiaryEntryItem* row = RowOf(entry);
    if (!row)
        return;
    mSelected = entry;
    // Keeps the counts in step without a new Fill. With 10 rows, 2 new and 3 read, selecting a new
    // entry gives 1 new and 4 read, and the rest stays at 5. An entry already read changes
    // nothing.
    if (!row->mEntry->Read) {
        if (row->IsNew())
            --mNewCount;
        ++mReadCount;
        row->mEntry->Read = 1;
    }
    if (mMap && mMap->mDetailsPanel)
        mMap->mDetailsPanel->ShowDiaryEntry(entry);
    // Every row is redrawn, not just this one, since the card selected before must lose its
    // selected look.
    for (GuiListItem* item : mList->mItems)
        item->mDirty = 1;
    mList->RequestLayout(GuiList::LayoutFull);
    MarkDirty();
}

void StarMapDiary::JumpToLocation(UEntity* object)
{
    // Saved before the view changes, so that the sort mode and entry are already on record for
    // whatever the change sets off.
    StarMapDiaryState.Reopen = true;
    StarMapDiaryState.SortMode = mSortMode;
    StarMapDiaryState.Entry = mSelected;
    if (TheGameState && object)
        TheGameState->SetViewTarget(object, true, nullptr);
}

void StarMapDiary::Open(bool animate)
{
    GuiWidget::Open(animate);
    // The log names the entries the diary lists, in its order.
    std::string names;
    for (GuiListItem* item : mList->mItems)
        if (const DiaryEntry* entry = static_cast<DiaryEntryItem*>(item)->mEntry)
            names += (names.empty() ? "\"" : ", \"") + entry->Name + "\"";
    LogPrint("Star map: the diary lists %d entries: %s", mList->Count(), names.c_str());
    if (UStory* story = DiaryStory())
        story->DiaryViewed = 1;
    if (TheUniverse)
        TheUniverse->Calendar.SetSpeed(2);
    // The list is put in view 0 and mTactical hidden while the diary is open. Close shows
    // mTactical again but doesn't change the list view.
    if (mMap) {
        mMap->SetListView(0);
        if (mMap->mListHeader && mMap->mListHeader->mTactical)
            mMap->mListHeader->mTactical->SetVisible(false);
    }
}

void StarMapDiary::Close(bool animate)
{
    // Taken before the base call, which may change the state. Closing a panel that is already
    // closed must end here, or it would set the calendar's speed to 0 and reset the time value
    // without the diary having been open.
    const bool wasOpen = mOpenState != GuiClosed;
    GuiWidget::Close(animate);
    if (!wasOpen)
        return;
    if (mMap) {
        if (mMap->mListHeader && mMap->mListHeader->mTactical)
            mMap->mListHeader->mTactical->SetVisible(true);
        // A details panel that shows something other than a diary entry stays open.
        if (mMap->mDetailsPanel && mMap->mDetailsPanel->ShowsEntry())
            mMap->mDetailsPanel->Close(false);
    }
    if (TheUniverse) {
        TheUniverse->Calendar.SetSpeed(0);
        TheUniverse->SetTimeValue(starmap::NoDate);
    }
}

// Only the header band counts as the panel itself: the background's height, or 50 pixels without
// one, which is where the list begins. The right and bottom edges are outside.
bool StarMapDiary::HitTest(GuiPoint p)
{
    const float band = GuiImageSize(mBackground).Y > 0 ? GuiImageSize(mBackground).Y : 50.0f;
    return p.X >= mAbsRect.Left && p.X < mAbsRect.Right && p.Y >= mAbsRect.Top && p.Y < mAbsRect.Top + band;
}

void StarMapDiary::Refresh()
{
    mDirty = 0;
    if (mBackground)
        DrawImage(mBackgroundQuads, {mAbsRect.Left, mAbsRect.Top}, mBackground, 0xffffffff, 65);
    const int rows = Rows();
    char text[256];
    // The numbers in braces pick from the colours below. With 10 rows, 2 new and 3 read, the label
    // is followed by 10 / 2 / 5 / 3: total, new, other unread, read.
    std::snprintf(text, sizeof text, "{1}%s: {1}%i {0}/ {2}%i {0}/ {3}%i {0}/ {4}%i", mTotalText.c_str(), rows,
                  mNewCount, rows - mNewCount - mReadCount, mReadCount);
    const uint32_t colours[5] = {0xffa0a0a0, 0xffffffff, 0xffd19f00, 0xff80c0ff, 0xffc0c0c0};
    if (const GuiFont* font = GuiDefaultFont())
        mHeaderText->SetMarkupText({mAbsRect.Left + 50.0f, mAbsRect.Top + 8.0f}, text, colours, 5, font);
}

void StarMapDiary::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    if (mBackgroundQuads->mVisible)
        mBackgroundQuads->Draw();
    if (mHeaderText->mVisible)
        mHeaderText->Draw();
}
