#pragma once
// TutorialWindow: the small framed window in which mission scripts teach the player ("TutorialWnd"):
// a title, a text, up to two buttons ("next" raises the page's first event, "close" its second) and,
// optionally, a line from the window to the widget the page talks about. Every common screen owns
// one; only screens that accept tutorials show pages. Every page shown is recorded in the tutorial
// store, which saved games keep in their "TUTORIAL" block together with the page that was open.
#include <string>
#include <vector>

#include "newgui/controls/button/gui_button.h"
#include "newgui/widget/gui_widget.h"
#include "script/text/dialog_manager.h"

class GSCommon;
class GuiQuadList;
class GuiQuads;
class InFile;
class OutFile;
class TutorialWindow;

// The six values of a page.
struct TutorialPage {
    std::string Event0, Event1, TitleId, TextId;
    int Pos = 0;  // 1 top-left, 2 top-right, 3 bottom-left, 4 bottom-right, other centred
    std::string PointTo;  // dotted widget path; empty or starting with a blank: no pointer
};

class TutorialButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(TutorialButton, GuiButton)
    TutorialButton(TutorialWindow* window, int index);
    void InitStates() override;
    void OnClick() override;

    int mIndex = 0;  // 0 next, 1 close
    TutorialWindow* mWindow = nullptr;
};

class TutorialWindow : public GuiWidget {
public:
    GUI_DECLARE_TYPE(TutorialWindow, GuiWidget)

    // Made closed and attached to the screen's child list; the common screen passes 300 and 80.
    TutorialWindow(GSCommon* screen, float width, float minHeight);
    ~TutorialWindow() override;

    void Show(const char* event0, const char* event1, const char* titleId, const char* textId, int pos,
              const char* pointTo);
    // Closes the window and forgets the kept page.
    void Hide();
    // Ends the page: which != 0 raises the second event, else the first (even an empty one).
    void Finish(int which);
    // Enter on the battle: what a click on the open window does.
    void Continue();
    // The page block of saved games ("mTitleID", "mTextID", "mEvent0", "mEvent1", "mPos",
    // "mPointToName" and "END") and its reading, which shows the page again.
    void WritePage(OutFile& out, const char* indent, const char* keyword);
    void ReadPage(InFile& in);

    bool OnPress(GuiPoint p, uint32_t code, int mods) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    TutorialButton* mButtons[2] = {};
    float mMinHeight = 80.0f;
    float mWidth = 300.0f;
    GSCommon* mScreen = nullptr;
    std::string mTitleID, mTextID, mTitle, mText, mEvent0, mEvent1;
    int mPos = 0;
    std::string mPointToName;
    bool mPointer = false;
    GuiPoint mTarget;
    int mPointerKind = 0;
    GuiPoint mPointerPoints[3];
    GuiQuadList* mFrame = nullptr;
    GuiQuads* mStrip = nullptr;
    GuiQuads* mTitleQuads = nullptr;
    GuiQuads* mTextQuads = nullptr;
    GuiQuads* mPointerQuads = nullptr;

private:
    void PlaceButtons(float height);
    void PlacePointer(GuiRect& r, float w, float h, const GuiRect& margins);
};

// One page the player was shown: its text ids and their texts.
struct TutorialRecord {
    std::string TitleId, Title, TextId, Text;
};

// The pages shown, in order; the "TUTORIAL" block of the saved games' DIALOGS section.
class TutorialStoreBlock : public DialogTutorialBlock {
public:
    void Add(const char* titleId, const char* textId);
    void Clear() { Records.clear(); }
    void Write(OutFile& out, const char* indent) override;
    // Hides the current screen's tutorial window, clears the store and reads the block's lines until
    // its "END": "Store" pages and the "ACTUAL" page, which shows again.
    void Read(InFile& in) override;

    std::vector<TutorialRecord> Records;
};

extern TutorialStoreBlock TutorialStore;
// The page last given to the tutorial window of a screen that accepts tutorials.
extern TutorialPage KeptTutorialPage;
// The tutorial window that was fully open when the in-game menu last opened, or none.
extern TutorialWindow* SavedTutorialWindow;

void ForgetKeptTutorialPage();
// Shows the page on the current screen when tutorials are switched on; switched off, its second
// event is raised at once and nothing is shown.
void ShowTutorial(const char* event0, const char* event1, const char* titleId, const char* textId, int pos,
                  const char* pointTo);
void HideTutorial();
// Shows the kept page again on the current screen (the tactical screen coming back).
void ShowPendingTutorial();
