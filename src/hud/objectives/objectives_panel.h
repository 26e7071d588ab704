#pragma once
// ObjectivesPanel: the window in the middle of the tactical screen ("OBJP") with three pages: the
// mission's objectives (primary ones under their header, secondary ones under theirs, each with its
// state icon), the log of the mission dialogs played in the battle (newest first, with the speaker's
// face) and the tutorial pages shown so far (newest first). The player opens and closes it with 'O',
// the info buttons or a mission script; while it is open the battle stands still, and an open
// tutorial page or mission dialog is put away until it closes.
#include <cstdint>
#include <string>

#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/widget/gui_widget.h"

class DTexture;
class GSTactical;
class GuiQuadList;
class GuiQuads;
class GuiScrollBar;
class ObjectivesPanel;
class TScene;
class UMission;
struct DialogInstance;

// The header above the primary or the secondary objectives.
class ObjectiveHeaderItem : public GuiListItem {
public:
    static GuiTypeId TypeId()
    {
        static const GuiTypeTag tag;
        return &tag;
    }
    bool IsA(GuiTypeId id) const override { return id == TypeId() || GuiListItem::IsA(id); }

    ObjectiveHeaderItem(const char* text, uint32_t colour, float topOffset, float spacing);
    ~ObjectiveHeaderItem() override;
    float Height() override;
    void Refresh() override;
    void Draw() override;

    std::string mText;
    uint32_t mColour;
    float mTopOffset, mSpacing;
    GuiQuads* mQuads = nullptr;
};

// One objective of the mission: its text and its state icon (open, reached, failed).
class ObjectiveItem : public GuiListItem {
public:
    static GuiTypeId TypeId()
    {
        static const GuiTypeTag tag;
        return &tag;
    }
    bool IsA(GuiTypeId id) const override { return id == TypeId() || GuiListItem::IsA(id); }

    ObjectiveItem(int32_t mission, int32_t id, bool primary);
    ~ObjectiveItem() override;
    // Takes the objective's state and measures its text again.
    void RefreshState(int32_t state);
    float Height() override;
    void Refresh() override;
    void Draw() override;

    int32_t mId;
    bool mPrimary;
    int32_t mState = 0;
    std::string mText;
    float mTextHeight = 0;
    DTexture* mIcon = nullptr;
    GuiQuads* mIconQuads = nullptr;
    GuiQuads* mTextQuads = nullptr;
};

// One mission dialog of the battle's log: the speaker's face, the caption and the text.
class MessageLogItem : public GuiListItem {
public:
    static GuiTypeId TypeId()
    {
        static const GuiTypeTag tag;
        return &tag;
    }
    bool IsA(GuiTypeId id) const override { return id == TypeId() || GuiListItem::IsA(id); }

    explicit MessageLogItem(const DialogInstance& message);
    ~MessageLogItem() override;
    float Height() override;
    void Refresh() override;
    void Draw() override;

    DTexture* mFace = nullptr;
    std::string mCaption, mText;
    float mTextHeight = 0;
    GuiQuads* mFaceQuads = nullptr;
    GuiQuads* mOutline = nullptr;
    GuiQuads* mCaptionQuads = nullptr;
    GuiQuads* mTextQuads = nullptr;
};

// One tutorial page: an optional title and the text, with a separator under it.
class TutorialItem : public GuiListItem {
public:
    static GuiTypeId TypeId()
    {
        static const GuiTypeTag tag;
        return &tag;
    }
    bool IsA(GuiTypeId id) const override { return id == TypeId() || GuiListItem::IsA(id); }

    TutorialItem(const std::string& title, const std::string& text);
    ~TutorialItem() override;
    float Height() override;
    void Refresh() override;
    void Draw() override;

    std::string mTitle, mText;
    float mTextHeight = 0;
    GuiQuads* mTitleQuads = nullptr;
    GuiQuads* mTextQuads = nullptr;
    GuiQuads* mSeparator = nullptr;
};

// The page buttons 0..2 and the close button 3 under the panel's frame.
class ObjectivesTabButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(ObjectivesTabButton, GuiButton)

    ObjectivesTabButton(ObjectivesPanel* panel, int index);
    bool IsActive() override;
    void OnClick() override;

    ObjectivesPanel* mPanel;
    int mIndex;
};

class ObjectivesPanel : public GuiWidget {
public:
    GUI_DECLARE_TYPE(ObjectivesPanel, GuiWidget)

    static constexpr int PageObjectives = 0, PageMessages = 1, PageTutorials = 2;
    // The log keeps this many messages, the newest; older ones leave its bottom.
    static constexpr int MaxLogItems = 200;

    explicit ObjectivesPanel(GSTactical* screen);
    ~ObjectivesPanel() override;
    using GuiWidget::Close;  // (the widget's own opening and closing stay callable)
    using GuiWidget::Open;

    // The battle stands still, an open tutorial page and mission dialog are put away, the lists are
    // filled (emptied first when the mission changed) and the panel opens.
    void Open();
    // Only when open: the panel closes, the battle's pause is as before (in the battle it paused), and
    // the tutorial page and mission dialog come back.
    void Close();
    // The battle's scene goes: a panel open over it closes and empties, and the pause it kept is
    // forgotten (the next battle starts with its own).
    void SceneClosing(const TScene* scene);
    bool IsOpen() const { return mOpenState != GuiClosed; }
    void ClearLists();
    void SetPage(int page);

    void OnUpdate(float dt, bool before) override;
    void Layout() override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    GSTactical* mScreen;
    const UMission* mMission = nullptr;
    int mPage = PageObjectives;
    std::string mCaptions[3];
    GuiList* mLists[3] = {};
    ObjectiveHeaderItem* mPrimaryHeader = nullptr;
    ObjectiveHeaderItem* mSecondaryHeader = nullptr;
    GuiScrollBar* mScrollBar = nullptr;
    ObjectivesTabButton* mTabs[4] = {};
    int mRevealed = 1;
    float mRevealTimer = 0;
    std::string mShownCaption;
    uint8_t mSavedPause = 0, mTutorialWasOpen = 0, mDialogWasOpen = 0;
    const TScene* mPausedScene = nullptr;  // the scene whose pause mSavedPause holds
    // What the log and the tutorial page have listed: the log's and the store's first entries and
    // their counts (a new game's log starts over).
    const void* mLogFirst = nullptr;
    size_t mLogListed = 0;
    size_t mTutorialsListed = 0;

private:
    // The panel's place: 600 x 400 in the middle of the screen.
    void Centre();
    void FillObjectives();
    void FillMessageLog();
    void FillTutorials();
    void FillPage(int page);

    DTexture* mTextures[8] = {};
    GuiQuadList* mFrame = nullptr;
    GuiQuads* mImages[4] = {};  // the buttons' background, the close button's, the pipe top and the pipe
    GuiQuads* mMissionName = nullptr;
    GuiQuads* mCaption = nullptr;
    GuiQuads* mLine = nullptr;
};
