#pragma once
// MissionDialogWnd: the window in which every common screen shows the running mission dialog
// ("SysDialog"): a framed panel with the speaker's animated face, a title line with the speaker's
// name, the dialog's text and its answers as a list the player clicks. A dialog type of 10 or more
// gives the second panel look; the type's last digit places the panel (bottom left, centre or right,
// or the top-left corner for 9) inside the screen's dialog margins. The dialog last shown through
// GSBase::ShowDialog is remembered (CurrentMissionDialog), so that the window can show it again after
// the in-game menu or another screen.
#include <string>

#include "newgui/widget/gui_widget.h"

class GSCommon;
class GuiQuadList;
class GuiQuads;
class DialogFace;
struct DialogInstance;

class MissionDialogWnd : public GuiWidget {
public:
    GUI_DECLARE_TYPE(MissionDialogWnd, GuiWidget)

    static constexpr int MaxAnswers = 10;

    // Made closed and attached to the screen's child list.
    explicit MissionDialogWnd(GSCommon* screen);
    ~MissionDialogWnd() override;
    using GuiWidget::Layout;  // (beside the dialog's own layout below)

    // Shows the dialog (closes the window on a screen that does not accept dialogs).
    void ShowDialog(const DialogInstance* dialog);

    bool OnMouseMove(GuiPoint p, int mods) override;
    bool OnMouseLeave() override;
    bool OnPress(GuiPoint p, uint32_t code, int mods) override;
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    // The answer under the point (window coordinates), -1 for none.
    int AnswerAt(GuiPoint p) const;

    GSCommon* mScreen = nullptr;
    const DialogInstance* mDialog = nullptr;
    DialogFace* mFace = nullptr;
    int mSpeaker = -1;
    std::string mSpeakerName;
    std::string mRole;
    std::string mTitleFormat;
    std::string mTitle;
    std::string mText;
    std::string mAnswers[MaxAnswers];
    GuiRect mAnswerRects[MaxAnswers];
    GuiRect mAnswerArea;
    int mAnswerCount = 0;
    int mHovered = -1;
    bool mSecondLook = false;
    int mPlacement = 6;
    GuiQuadList* mFrame = nullptr;
    GuiQuads* mTitleQuads = nullptr;
    GuiQuads* mTextQuads = nullptr;
    GuiQuads* mAnswerBox = nullptr;
    GuiQuads* mAnswerOutline = nullptr;
    GuiQuads* mAnswerTexts[MaxAnswers] = {};
    GuiQuads* mHighlight = nullptr;

private:
    void Layout(const DialogInstance* dialog);
};

// The dialog last shown through GSBase::ShowDialog, until HideDialog or CloseDialog.
extern const DialogInstance* CurrentMissionDialog;

// The title format of the text table filled with the name and the role: its first "%s" takes the
// name, its second the role and "%%" is a per cent sign. The format is data, so any other conversion
// is copied as it stands instead of reading arguments that are not there.
std::string FillNameAndRole(const char* format, const std::string& name, const std::string& role);

// Whether the dialog manager still runs, queues or keeps the dialog (a dropped one is not shown again).
bool MissionDialogKnown(const DialogInstance* dialog);
// Shows the remembered dialog again on the current screen and restarts the face of the active common
// screen's window (talking while the voice plays, else silent).
void RestoreDialog();
// Closes the current screen's dialog window and forgets the dialog.
void HideDialog();
// Forgets the dialog and the kept tutorial page; the tactical screen's dialog window, tutorial window
// and message box close (a mission ends or another screen takes over).
void CloseDialog();
// The player goes on (Enter on the battle): the dialog manager ends a dialog that has no answers.
void ContinueDialog();
// The face of the active common screen's dialog window (made on a screen made for it when there is
// no current screen).
DialogFace* CurrentDialogFace();
