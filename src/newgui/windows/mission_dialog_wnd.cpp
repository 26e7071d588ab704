/*
 * Shows the running mission dialog in a framed panel with a face, a title, the text and clickable
 * answers, and remembers the dialog shown last. GSBase::ShowDialog hands a dialog to the current
 * common screen's window, which copies the texts, measures and places them in Layout and builds
 * the quads in Refresh. Mouse moves set mHovered, and a press turns it into a call to
 * MissionDialogs. The free functions share CurrentMissionDialog, a borrowed pointer that
 * RestoreDialog checks with the dialog manager before it reads through it.
 */
#include "newgui/windows/mission_dialog_wnd.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "newgui/anim/gui_geometry.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_common.h"
#include "newgui/screen/screen_table.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/windows/chat_history.h"
#include "newgui/windows/dialog_face.h"
#include "newgui/windows/message_box.h"
#include "newgui/windows/tutorial_window.h"
#include "script/text/dialog_manager.h"
#include "script/text/text_table.h"
#include "universe/campaign/npc.h"

const DialogInstance* CurrentMissionDialog = nullptr;

// With "Anna" and "Medic", "%s (%s) 100%%" gives "Anna (Medic) 100%". A third "%s" is copied as it
// stands, and a null format gives an empty string.
std::string FillNameAndRole(const char* format, const std::string& name, const std::string& role)
{
    std::string out;
    int filled = 0;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && filled < 2) {
            out += filled++ == 0 ? name : role;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

namespace {

constexpr float WindowWidth = 450.0f;
constexpr float TextWidth = 360.0f;
// Chosen with the offsets in Layout: in the first look the answer area ends at most at 85 + 346 +
// 5 + 8 = 444, inside the window's 450.
constexpr float AnswerWidth = 346.0f;

const GuiFont* HalfFont() { return FontHalf ? FontHalf : GuiDefaultFont(); }
const GuiFont* SmallFont() { return FontSmall ? FontSmall : GuiDefaultFont(); }

std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Entry i becomes piece i of the frame in Refresh, so the order here and in SecondLook decides
// where a picture lands.
const char* const FirstLook[9] = {
    "Gui\\Dialog\\uzenetpanel_felso_bal_tile",     "Gui\\Dialog\\uzenetpanel_felso_kozep_tile",
    "Gui\\Dialog\\uzenetpanel_felso_jobb_tile",    "Gui\\Dialog\\uzenetpanel_kozepso_bal_tile",
    "Gui\\Dialog\\uzenetpanel_kozepso_kozep_tile", "Gui\\Dialog\\uzenetpanel_kozepso_jobb_tile",
    "Gui\\Dialog\\uzenetpanel_also_bal_tile",      "Gui\\Dialog\\uzenetpanel_also_kozep_tile",
    "Gui\\Dialog\\uzenetpanel_also_jobb_tile"};
const char* const SecondLook[9] = {
    "Gui\\Dialog\\panel_felso_bal_tile", "Gui\\Dialog\\panel_felso_kozep_tile", "Gui\\Dialog\\panel_felso_jobb_tile",
    "Gui\\Dialog\\panel_kozep_bal_tile", "Gui\\Dialog\\panel_kozep_kozep_tile", "Gui\\Dialog\\panel_kozep_jobb_tile",
    "Gui\\Dialog\\panel_also_bal_tile",  "Gui\\Dialog\\panel_also_kozep_tile",  "Gui\\Dialog\\panel_also_jobb_tile"};

// Turns the window-relative answer rectangles into screen ones for drawing.
GuiRect Moved(const GuiRect& r, float dx, float dy) { return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; }

// The common screen whose window shows dialogs: the current screen when it is a common one.
GSCommon* CurrentCommon()
{
    return CurrentScreen && CurrentScreen->IsA(GSCommon::TypeId()) ? static_cast<GSCommon*>(CurrentScreen) : nullptr;
}

}  // namespace

// Compares addresses and never reads through the argument, so it can be asked about a dialog that
// may already be gone. Null counts as unknown.
bool MissionDialogKnown(const DialogInstance* dialog)
{
    if (!dialog)
        return false;
    if (dialog == MissionDialogs.Current())
        return true;
    for (const auto& p : MissionDialogs.PendingList())
        if (p.get() == dialog)
            return true;
    for (bool tactical : {true, false})
        for (const auto& p : MissionDialogs.History(tactical))
            if (p.get() == dialog)
                return true;
    return false;
}

MissionDialogWnd::MissionDialogWnd(GSCommon* screen)
    : GuiWidget("SysDialog", nullptr, GuiRect{0, 0, 10, 10}, nullptr), mScreen(screen)
{
    mFace = new DialogFace;
    // The results are dropped here; Refresh asks for the pictures again by name.
    for (int i = 0; i < 9; ++i) {
        GuiTexture(FirstLook[i]);
        GuiTexture(SecondLook[i]);
    }
    mFrame = new GuiQuadList;
    for (int i = 0; i < 9; ++i)
        mFrame->AddQuads(nullptr, 0xFFFFFFFF, 0x41, 4, GuiTriFan);
    // At four vertices and six indices a character, this is room for 128 characters in the title
    // and in each answer, and for 1024 in the text below.
    mTitleQuads = new GuiQuads(false, 512, 768, GuiTriList);
    mTextQuads = new GuiQuads(false, 4096, 6144, GuiTriList);
    mAnswerBox = new GuiQuads(false, 4, GuiTriFan);
    mAnswerBox->mMode = 0x42;
    mAnswerOutline = new GuiQuads(false, 4, 8, GuiLineList);
    mAnswerOutline->mMode = 0x42;
    for (GuiQuads*& q : mAnswerTexts)
        q = new GuiQuads(false, 512, 768, GuiTriList);
    mHighlight = new GuiQuads(false, 4, GuiTriFan);
    mHighlight->mMode = 0x42;
    mListener = screen;
    Close(false);
    if (screen)
        screen->mChildren->Attach(this);
}

MissionDialogWnd::~MissionDialogWnd()
{
    // The window owns its face and quads; mScreen and mDialog are borrowed and left alone.
    delete mFace;
    delete mFrame;
    delete mTitleQuads;
    delete mTextQuads;
    delete mAnswerBox;
    delete mAnswerOutline;
    for (GuiQuads* q : mAnswerTexts)
        delete q;
    delete mHighlight;
}

void MissionDialogWnd::ShowDialog(const DialogInstance* dialog)
{
    if (!dialog || (mScreen && !mScreen->AcceptsDialog())) {
        Close(false);
        return;
    }
    mDialog = dialog;
    mSpeaker = dialog->Npc;
    const UNpc* npc = UNpc::FindById(mSpeaker);
    mSpeakerName = npc && *npc->Name() ? npc->Name() : "???";
    mTitleFormat = TextTable.Find("taccap_DialogTitle");
    if (!dialog->RoleTextId.empty()) {
        mRole = TextTable.Find(dialog->RoleTextId.c_str());
        mTitle = Upper(FillNameAndRole(mTitleFormat.c_str(), mSpeakerName, mRole));
    } else {
        mRole.clear();
        mTitle = Upper(mSpeakerName);
    }
    mText = dialog->Def ? dialog->Def->Text : "";
    const int count = dialog->Def ? int(dialog->Def->Options.size()) : 0;
    // Answers past the tenth are not shown, as the arrays hold MaxAnswers entries. Slots beyond
    // the count are emptied, so nothing remains of an earlier dialog.
    mAnswerCount = std::min(count, MaxAnswers);
    for (int i = 0; i < MaxAnswers; ++i)
        mAnswers[i] = i < mAnswerCount ? Upper(dialog->Def->Options[size_t(i)].first) : std::string();
    const int type = dialog->Layout;
    mSecondLook = type >= 10;
    // The second modulo keeps the digit in 0 to 9 for negative types as well: -3 gives 7.
    const int digit = ((type % 10) + 10) % 10;
    // Digits 0 to 5 fold onto the bottom row, so type 12 has the second look and sits bottom right
    // (8). A 9 matches no case in Layout and keeps the top-left start position.
    mPlacement = digit == 0 || digit == 3 ? 6 : digit == 1 || digit == 4 ? 7 : digit == 2 || digit == 5 ? 8 : digit;
    Layout(dialog);
}

void MissionDialogWnd::Layout(const DialogInstance*)
{
    const GuiFont* font = HalfFont();
    // The text has 20 above it for the title and 8 below, so 60 of text makes 88.
    float h = (font ? float(font->LayoutText(mText.c_str(), int(TextWidth), '@')) : 0.0f) + 20 + 8;
    if (mAnswerCount > 0) {
        const float areaX = mSecondLook ? 5.0f : 85.0f;
        float rowTop = h + 4, rows = 0, widest = 0;
        for (int i = 0; i < mAnswerCount; ++i) {
            const float width = font ? float(font->TextWidth(mAnswers[i].c_str())) : 0.0f;
            float w = width, rowH = font ? float(font->LineHeight()) : 0.0f;
            // An answer wider than 346 is wrapped and takes its laid-out height; a shorter one
            // takes a single line.
            if (width > AnswerWidth) {
                w = AnswerWidth;
                rowH = font ? float(font->LayoutText(mAnswers[i].c_str(), int(AnswerWidth), '\n')) : 0.0f;
            }
            widest = std::max(widest, w);
            // A row is 6 higher than its text, 3 above and 3 below, which matches the offset
            // Refresh draws at.
            mAnswerRects[i] = {areaX + 4, rowTop, areaX + 4 + w, rowTop + rowH + 6};
            rowTop += rowH + 6;
            rows += rowH + 6;
        }
        // All rows get the width of the widest, so highlight and hit test cover the same span: a
        // widest answer of 200 gives rows of 205 in an area of 213.
        const float wMax = widest + 5;
        mAnswerArea = {areaX, h, areaX + wMax + 8, h + 8 + rows};
        for (int i = 0; i < mAnswerCount; ++i)
            mAnswerRects[i].Right = mAnswerRects[i].Left + wMax;
        // Starting from 88, two rows of 20 add 8 + 40 + 8 and give 144.
        h += 8 + rows + 8;
    }
    // The face ends 80 below the window's top, so even a one-line dialog has room for it.
    h = std::max(h, 90.0f);

    // These margins stand when there is no screen to ask.
    GuiRect m{50, 50, 50, 50};
    if (mScreen)
        mScreen->DialogMargins(m);
    const float W = mScreen ? float(mScreen->mWidth) : 1024.0f, H = mScreen ? float(mScreen->mHeight) : 768.0f;
    const GuiRect area{m.Left, m.Top, W - m.Right, H - m.Bottom};
    const float w = WindowWidth;
    // On a 1024 wide screen with margins of 50, the centred window starts at (50 + 974 - 450) / 2
    // = 287.
    const float cx = (area.Left + area.Right - w) / 2, cy = (area.Top + area.Bottom - h) / 2;
    float x = area.Left, y = area.Top;
    switch (mPlacement) {
    case 1: x = cx; break;
    case 2: x = area.Right - w; break;
    case 3: y = cy; break;
    case 4: x = cx, y = cy; break;
    case 5: x = area.Right - w, y = cy; break;
    case 6: y = area.Bottom - h; break;
    case 7: x = cx, y = area.Bottom - h; break;
    case 8: x = area.Right - w, y = area.Bottom - h; break;
    default: break;
    }
    GuiRect r{x, y, x + w, y + h};
    GuiSnapRect(r);
    SetRect(r);

    // The old index belonged to the previous dialog's answers; kept, it could let a press choose a
    // row the mouse was never over.
    mHovered = -1;
    mFace->SetNpc(mSpeaker);
    // Taken from the snapped rectangle, so face and panel stay aligned. The face stands left of
    // the text in the first look and right of it in the second.
    const float fx = r.Left + (mSecondLook ? 383.0f : 8.0f), fy = r.Top + 16.0f;
    mFace->SetRect({fx, fy, fx + 64, fy + 64});
    Open(false);
    Refresh();
}

void MissionDialogWnd::Refresh()
{
    const GuiRect r = mAbsRect;
    GuiFrameTextures frame;
    for (int i = 0; i < 9; ++i)
        frame.Piece[i] = GuiTexture((mSecondLook ? SecondLook : FirstLook)[i]);
    DrawFrameInto(*mFrame, frame, r, 0xFFFFFFFF, 0x41);
    const GuiFont* small = SmallFont();
    const float half = small ? float(small->LineHeight()) / 2 : 0.0f;
    mTitleQuads->SetText({r.Left + (mSecondLook ? 5.0f : 30.0f), r.Top + 8 - half}, mTitle.c_str(), 0xFFFFFFFF, small);
    // Font, width and break character must match those Layout measured with, or the text will not
    // fit the height reserved for it.
    mTextQuads->SetFormattedText({r.Left + (mSecondLook ? 5.0f : 85.0f), r.Top + 20}, mText.c_str(), 0xFFFFFFFF,
                                 HalfFont(), TextWidth, '@');
    if (mAnswerCount > 0) {
        const GuiRect box = Moved(mAnswerArea, r.Left, r.Top);
        mAnswerBox->SetQuad(box, 0x40000000, nullptr);
        const GuiPoint corners[4] = {
            {box.Left, box.Top}, {box.Right, box.Top}, {box.Right, box.Bottom}, {box.Left, box.Bottom}};
        // Pairs of corner indices, one for each edge; the last leads back to corner 0 and closes
        // the outline.
        static const uint16_t lines[8] = {0, 1, 1, 2, 2, 3, 3, 0};
        mAnswerOutline->SetIndexedPoints(corners, 4, lines, 8, mSecondLook ? 0xFFAB8D6E : 0xFF5C84AE, 0x42,
                                         GuiLineList);
        for (int i = 0; i < mAnswerCount; ++i) {
            const GuiRect a = Moved(mAnswerRects[i], r.Left, r.Top);
            // The usable width is the widest answer plus 1, so an answer that just fitted when
            // measured does not wrap here.
            mAnswerTexts[i]->SetFormattedText({a.Left + 2, a.Top + 3}, mAnswers[i].c_str(),
                                              i == mHovered ? 0xFF000000 : 0xFFD19F00, HalfFont(), a.Right - a.Left - 4,
                                              '\n');
        }
        if (mHovered >= 0 && mHovered < mAnswerCount)
            mHighlight->SetQuad(Moved(mAnswerRects[mHovered], r.Left, r.Top), mSecondLook ? 0xFFD9B998 : 0xFF00B6ED,
                                nullptr);
    }
    mDirty = 0;
}

void MissionDialogWnd::DrawSelf(int layer)
{
    if (layer == 1) {
        mFace->Draw();
        return;
    }
    if (layer != 0)
        return;
    mFrame->Draw();
    mTitleQuads->Draw();
    mTextQuads->Draw();
    if (mAnswerCount > 0) {
        mAnswerBox->Draw();
        mAnswerOutline->Draw();
        // Drawn before the answer texts, so that the hovered answer's black text lies on top of
        // it.
        if (mHovered >= 0 && mHovered < mAnswerCount)
            mHighlight->Draw();
        for (int i = 0; i < mAnswerCount; ++i)
            mAnswerTexts[i]->Draw();
    }
}

int MissionDialogWnd::AnswerAt(GuiPoint p) const
{
    for (int i = 0; i < mAnswerCount; ++i) {
        const GuiRect& a = mAnswerRects[i];
        // Right and bottom edges are excluded. Rows touch each other, so a point on a shared edge
        // belongs to the lower row alone.
        if (p.X >= a.Left && p.X < a.Right && p.Y >= a.Top && p.Y < a.Bottom)
            return i;
    }
    return -1;
}

bool MissionDialogWnd::OnMouseMove(GuiPoint p, int)
{
    const int hovered = AnswerAt(p);
    // The quads are rebuilt just when the mouse reaches another row, not on every move.
    if (hovered != mHovered) {
        mHovered = hovered;
        Refresh();
    }
    return true;
}

bool MissionDialogWnd::OnMouseLeave()
{
    if (mAnswerCount > 0 && mHovered != -1) {
        mHovered = -1;
        Refresh();
    }
    return true;
}

bool MissionDialogWnd::OnPress(GuiPoint, uint32_t code, int)
{
    if (code != 1)
        return false;
    if (mHovered >= 0) {
        // The index is copied and the window closed before the manager is called: a next dialog
        // shown from that call would reset mHovered, and a later Close would hide it.
        const int chosen = mHovered;
        Close(false);
        MissionDialogs.ChooseOption(chosen);
        return true;
    }
    // A dialog with answers cannot be clicked away beside them; the press is left for others.
    if (mAnswerCount > 0)
        return false;
    Close(false);
    MissionDialogs.CurrentDialog();
    return true;
}

void MissionDialogWnd::OnUpdate(float dt, bool before)
{
    if (!before || (mScreen && mScreen->HoldsDialogFace()))
        return;
    // The comparison with the running dialog comes before VoicePlaying is read, so a dialog the
    // manager has moved on from is not touched.
    const bool voice = mDialog && mDialog == MissionDialogs.Current() && mDialog->VoicePlaying;
    mFace->Update(dt, voice);
}

// ---- the free functions ----------------------------------------------------------------------------

void GSBase::ShowDialog(const DialogInstance* dialog)
{
    // Dialogs can arrive before any screen is up; a common screen is made then, so that there is a
    // window to show them.
    if (!CurrentScreen) {
        auto* dummy = new GSCommon(nullptr, "Dummy created in GSBase::ShowDialog");
        RegisterScreen(dummy);  // deleted with the kept screens at shutdown
        dummy->Activate(false);
    }
    if (GSCommon* screen = CurrentCommon(); screen && screen->mDialogWnd)
        screen->mDialogWnd->ShowDialog(dialog);
    // Remembered even when the current screen has no dialog window or refused the dialog, so
    // RestoreDialog can show it on a later screen.
    CurrentMissionDialog = dialog;
}

void RestoreDialog()
{
    // This also catches null, so the reads through the pointer below need no test of their own.
    if (!MissionDialogKnown(CurrentMissionDialog)) {
        CurrentMissionDialog = nullptr;
        return;
    }
    const DialogInstance* dialog = CurrentMissionDialog;
    GSBase::ShowDialog(dialog);
    if (ActiveCommonScreen && ActiveCommonScreen->mDialogWnd) {
        DialogFace* face = ActiveCommonScreen->mDialogWnd->mFace;
        if (dialog->VoicePlaying)
            face->ShowTalking(dialog->Npc, dialog->Distort);
        else
            face->ShowSilent(dialog->Npc, dialog->Distort);
    }
}

void HideDialog()
{
    if (GSCommon* screen = CurrentCommon(); screen && screen->mDialogWnd)
        screen->mDialogWnd->Close(false);
    // With no current screen the dialog stays remembered.
    if (CurrentScreen)
        CurrentMissionDialog = nullptr;
}

void CloseDialog()
{
    CurrentMissionDialog = nullptr;
    ForgetKeptTutorialPage();
    ChatHistory.Clear();
    // The kept screens (the tactical screen) close their windows.
    for (GSBase* kept : ScreenTable()) {
        // The table may hold empty entries and screens of other types, which have none of these
        // windows.
        if (!kept || !kept->IsA(GSCommon::TypeId()))
            continue;
        auto* screen = static_cast<GSCommon*>(kept);
        if (screen->mDialogWnd)
            screen->mDialogWnd->Close(false);
        if (screen->mTutorialWnd)
            screen->mTutorialWnd->Close(false);
        if (screen->mMessageBox)
            screen->mMessageBox->Close(false);
    }
}

void ContinueDialog() { MissionDialogs.CurrentDialog(); }

DialogFace* CurrentDialogFace()
{
    if (!CurrentScreen) {
        auto* dummy = new GSCommon(nullptr, "Dummy created in cDialogManager::GetNpcFace");
        RegisterScreen(dummy);
        dummy->Activate(false);
    }
    // The active common screen comes before the current one. The result can still be null when
    // neither has a dialog window, so callers must test it.
    GSCommon* screen = ActiveCommonScreen ? ActiveCommonScreen : CurrentCommon();
    return screen && screen->mDialogWnd ? screen->mDialogWnd->mFace : nullptr;
}
