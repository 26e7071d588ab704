#pragma once
// StarMapDiary: the campaign diary of the star map, a panel at the left listing the story's entries
// available so far as cards, by entry (new ones first, then the latest) or by timeline (the latest
// event first), with the counts of new, unread and read entries. Selecting an entry marks it read and
// shows it in the details panel; a double click on an entry with a known location views that place.
// While the diary is open the calendar runs, so the planets move on their orbits, and the object
// list is held in the astro view.
#include <string>

#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/render/gui_quad_list.h"

class DTexture;
class GSStarMap;
class GuiQuads;
class GuiScrollBar;
class UEntity;
class StarMapDiary;
struct DiaryEntry;

class DiaryViewButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(DiaryViewButton, GuiButton)

    DiaryViewButton(StarMapDiary* diary, int index);
    bool IsActive() override;
    void OnClick() override;

    StarMapDiary* mDiary = nullptr;
    int mIndex = 0;
};

class DiaryEntryItem : public GuiListItem {
public:
    DiaryEntryItem(StarMapDiary* diary, DiaryEntry* entry);
    ~DiaryEntryItem() override;

    float Height() override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnPress(uint32_t button, int modifiers) override;
    void OnDoubleClick(uint32_t button, int modifiers) override;
    void Draw() override;
    void Refresh() override;
    bool IsNew() const;

    StarMapDiary* mDiary = nullptr;
    DiaryEntry* mEntry = nullptr;
    UEntity* mLocation = nullptr;
    std::string mLine1, mLine2;
    bool mHovered = false;
    float mLine2Height = 0.0f;
    GuiQuadList mCard;
    GuiQuads* mText1 = nullptr;
    GuiQuads* mText2 = nullptr;
};

class StarMapDiary : public GuiWidget {
public:
    GUI_DECLARE_TYPE(StarMapDiary, GuiWidget)

    explicit StarMapDiary(GSStarMap* map);
    ~StarMapDiary() override;

    void Open(bool animate) override;
    void Close(bool animate) override;
    bool HitTest(GuiPoint p) override;
    void DrawSelf(int layer) override;
    void Refresh() override;

    void Fill();
    void SelectEntry(const DiaryEntry* entry);
    void SetSortMode(int mode);
    void JumpToLocation(UEntity* object);
    DiaryEntryItem* RowOf(const DiaryEntry* entry) const;
    int Rows() const;

    GSStarMap* mMap = nullptr;
    int mSortMode = 0;
    const DiaryEntry* mSelected = nullptr;
    int mReadCount = 0, mNewCount = 0;
    std::string mTotalText, mNoDateText;
    DiaryViewButton* mViewButtons[2] = {};
    GuiScrollBar* mScrollBar = nullptr;
    GuiList* mList = nullptr;
    DTexture* mBackground = nullptr;
    GuiQuads* mBackgroundQuads = nullptr;
    GuiQuads* mHeaderText = nullptr;
    DTexture* mCards[2][11][3] = {};  // [grey][piece][plain, hov, sel]
};

// The diary's sort mode in effect for the list's compare function.
int DiaryCompareItems(GuiListItem* a, GuiListItem* b);
