#pragma once
// The star map's two text panels. The information panel at the bottom left shows the selection: its
// name, big icon and short information text (the panel grows upwards with the text), with a button for
// the spy camera (detection level 5 only) and one for the details. The details panel is a framed,
// scrolling window that shows an object's details text or a diary entry (its date, title, event line
// and body).
#include <string>

#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/range/gui_glide.h"
#include "newgui/render/gui_quad_list.h"

class DTexture;
class GSStarMap;
class GuiQuads;
class GuiScrollBar;
class UEntity;
struct DiaryEntry;

class StarMapInfoButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(StarMapInfoButton, GuiButton)

    StarMapInfoButton(GuiWidget* panel, GSStarMap* map, int index);
    bool IsActive() override;
    void OnClick() override;

    GSStarMap* mMap = nullptr;
    int mIndex = 0;
};

class StarMapInfoPanel : public GuiWidget {
public:
    GUI_DECLARE_TYPE(StarMapInfoPanel, GuiWidget)

    static constexpr float MinHeight = 100.0f;

    explicit StarMapInfoPanel(GSStarMap* map);
    ~StarMapInfoPanel() override;

    void ShowObject(UEntity* object);
    void OnUpdate(float dt, bool before) override;
    void DrawSelf(int layer) override;
    void Refresh() override;
    bool DetailsAllowed() const;

    GSStarMap* mMap = nullptr;
    UEntity* mObject = nullptr;
    DTexture* mBigIcon = nullptr;
    uint32_t mColour = 0;
    std::string mText;
    float mTextHeight = 0.0f;
    DTexture* mTextures[3] = {};  // top, middle, bottom
    StarMapInfoButton* mSpyCam = nullptr;
    StarMapInfoButton* mDetails = nullptr;
    GuiQuadList mFrame;
    GuiQuads* mIconQuads = nullptr;
    GuiQuads* mNameText = nullptr;
    GuiQuadList mTextQuads;
};

class DetailsCloseButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(DetailsCloseButton, GuiButton)
    using GuiButton::GuiButton;
    void OnClick() override;
};

class StarMapDetailsPanel : public GuiWidget {
public:
    GUI_DECLARE_TYPE(StarMapDetailsPanel, GuiWidget)

    explicit StarMapDetailsPanel(GSStarMap* map);
    ~StarMapDetailsPanel() override;

    void ShowObject(UEntity* object);
    void ShowDiaryEntry(const DiaryEntry* entry);
    bool OnDoubleClick(GuiPoint p, uint32_t code, int modifiers) override;
    bool OnWheel(int kind, GuiPoint delta, int modifiers) override;
    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    void OnUpdate(float dt, bool before) override;
    void DrawSelf(int layer) override;
    void Refresh() override;
    bool IsOpen() const { return mOpenState != GuiClosed; }
    bool ShowsObject() const { return IsOpen() && mObject; }
    bool ShowsEntry() const { return IsOpen() && mEntry; }

    GSStarMap* mMap = nullptr;
    UEntity* mObject = nullptr;
    const DiaryEntry* mEntry = nullptr;
    std::string mDiaryCaption, mTitleCaption, mHeader, mBody, mEntryTitle, mEventLine;
    float mScrollMax = 0.0f;
    bool mScrollKnown = false;  // the first layout after a show measured the body
    GuiGlide mScroll;
    DetailsCloseButton* mClose = nullptr;
    GuiScrollBar* mScrollBar = nullptr;
    DTexture* mTextures[11] = {};  // corner, h edge, v edge, fill, sb top, sb mid, sb bottom, close, close hov, X
    GuiRect mTextArea;  // relative to the panel
    GuiQuadList mFrame;
    GuiQuads* mHeaderText = nullptr;
    GuiQuads* mTitleText = nullptr;
    GuiQuads* mEventText = nullptr;
    GuiQuads* mSeparator = nullptr;
    GuiQuadList mBodyQuads;
    float mBodyTop = 0.0f;  // relative to the panel
    float mBodyHeight = 0.0f;

private:
    void ResetScroll();
};
