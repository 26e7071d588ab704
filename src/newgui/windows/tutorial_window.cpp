/*
 * Shows tutorial pages, places the window and its pointer line, and writes and reads the pages for
 * saved games. ShowTutorial finds the current common screen and hands the page to its window; Show
 * keeps a copy, records it in the store, lays it out and opens. A button, a press on the window or
 * Continue leads to Finish, which hides the window and raises one of the page's events in the
 * script. The kept page lets ShowPendingTutorial show it again, and the screen's mPageKept flag
 * stops that from adding a second record.
 */
#include "newgui/windows/tutorial_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "newgui/anim/gui_geometry.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_common.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "script/core/script.h"
#include "script/text/text_table.h"
#include "universe/universe.h"

TutorialStoreBlock TutorialStore;
TutorialPage KeptTutorialPage;
TutorialWindow* SavedTutorialWindow = nullptr;

namespace {

const GuiFont* TutorialFont() { return FontSmall ? FontSmall : GuiDefaultFont(); }

// Layout and drawing both take the strip's height from its image, so they have to use this one
// function to agree.
float StripHeight() { return GuiImageSize(GuiTexture("Gui\\Tutorial\\BtnsBkg")).Y; }

bool IsTutorialKeyword(const char* word, const char* keyword) { return StrICmp(word, keyword) == 0; }

std::string ReadQuoted(InFile& in)
{
    char text[TokenBufferSize];
    in.ReadString(text, sizeof text);
    return text;
}

// The common screen that shows tutorials: the current screen when it is a common one.
GSCommon* TutorialScreen()
{
    // The type test makes the cast valid; on other kinds of screen callers get null and do
    // nothing.
    return CurrentScreen && CurrentScreen->IsA(GSCommon::TypeId()) ? static_cast<GSCommon*>(CurrentScreen) : nullptr;
}

// Raises the event in the running mission's script, else in the universe's own.
void RaiseTutorialEvent(const std::string& name)
{
    cScript* script = ActiveMissionScript ? ActiveMissionScript : (TheUniverse ? TheUniverse->Script() : nullptr);
    if (script)
        script->RaiseEvent(nullptr, name.c_str(), true);
}

// The images of one button and its left edge within the window; the top comes from PlaceButtons.
struct ButtonLook {
    const char* Texture;
    const char* Hovered;
    const char* Icon;
    float Left;
};
constexpr ButtonLook Looks[2] = {
    {"Gui\\Tutorial\\btnnext", "Gui\\Tutorial\\btnnexthov", "Gui\\Tutorial\\arrowsright", 50},
    {"Gui\\Tutorial\\btnclose", "Gui\\Tutorial\\btnclosehov", "Gui\\Tutorial\\X", 94}};

}  // namespace

// ---- buttons ---------------------------------------------------------------------------------------

TutorialButton::TutorialButton(TutorialWindow* window, int index)
    : GuiButton(("TutorialBtn" + std::to_string(index)).c_str(), window, GuiRect{0, 0, 10, 10}, window), mIndex(index),
      mWindow(window)
{ }

// Sets the images and the size. State 2 stays as ResetStates left it. The size follows the normal
// image, or 24 by 24 when that has none, and the top of 0 only lasts until PlaceButtons moves the
// button down.
void TutorialButton::InitStates()
{
    ResetStates();
    const ButtonLook& look = Looks[mIndex == 0 ? 0 : 1];
    DTexture* normal = GuiTexture(look.Texture);
    DTexture* icon = GuiTexture(look.Icon);
    mStates[0].mFrame = normal;  // inactive: the button without its icon
    mStates[1].mFrame = normal;
    mStates[1].mIcon = icon;
    mStates[3].mFrame = GuiTexture(look.Hovered);
    mStates[3].mIcon = icon;
    const GuiPoint size = GuiImageSize(normal);
    SetRect({look.Left, 0, look.Left + (size.X > 0 ? size.X : 24), size.Y > 0 ? size.Y : 24});
}

void TutorialButton::OnClick()
{
    if (mWindow)
        mWindow->Finish(mIndex);
}

// ---- the window ------------------------------------------------------------------------------------

TutorialWindow::TutorialWindow(GSCommon* screen, float width, float minHeight)
    : GuiWidget("TutorialWnd", nullptr, GuiRect{0, 0, width, minHeight}, nullptr), mMinHeight(minHeight), mWidth(width),
      mScreen(screen)
{
    mFrame = new GuiQuadList;
    mStrip = new GuiQuads(false, 4, GuiTriFan);
    mTitleQuads = new GuiQuads(false, 320, 480, GuiTriList);
    mTextQuads = new GuiQuads(false, 1600, 2400, GuiTriList);
    mPointerQuads = new GuiQuads(false, 4, 6, GuiLineList);
    for (int i = 0; i < 2; ++i) {
        mButtons[i] = new TutorialButton(this, i);
        mButtons[i]->BuildQuads();
    }
    if (screen)
        screen->mChildren->Attach(this);
    Close(false);
}

TutorialWindow::~TutorialWindow()
{
    // TutorialStoreBlock::Write calls through this pointer, so it must not outlive the window.
    if (SavedTutorialWindow == this)
        SavedTutorialWindow = nullptr;
    delete mFrame;
    delete mStrip;
    delete mTitleQuads;
    delete mTextQuads;
    delete mPointerQuads;
}

// Sets the buttons on the window's bottom edge without changing their size: in a window 120 high,
// a button 24 high runs from 96 to 120. It must run again whenever the height changes.
void TutorialWindow::PlaceButtons(float height)
{
    for (TutorialButton* b : mButtons) {
        const float bh = b->mRect.Bottom - b->mRect.Top, bw = b->mRect.Right - b->mRect.Left;
        b->SetRect({b->mRect.Left, height - bh, b->mRect.Left + bw, height});
    }
}

void TutorialWindow::Show(const char* event0, const char* event1, const char* titleId, const char* textId, int pos,
                          const char* pointTo)
{
    if (mScreen && !mScreen->AcceptsTutorial()) {
        // A screen that refuses pages also loses the page it was showing, and the kept page with
        // it.
        Hide();
        return;
    }
    // The kept page is replaced before the arguments are read again below, so they must not point
    // into the old KeptTutorialPage.
    KeptTutorialPage = {event0 ? event0 : "",  event1 ? event1 : "", titleId ? titleId : "", textId ? textId : "", pos,
                        pointTo ? pointTo : ""};
    mTitleID = titleId ? titleId : "";
    mTitle = TextTable.Get(mTitleID.c_str());
    mTextID = textId ? textId : "";
    mText = TextTable.Get(mTextID.c_str());
    // A page shown again by ShowPendingTutorial is already in the store. The flag is cleared right
    // after, so it holds for one call.
    if (!mScreen || !mScreen->mPageKept)
        TutorialStore.Add(mTitleID.c_str(), mTextID.c_str());
    if (mScreen)
        mScreen->mPageKept = 0;
    mEvent0 = event0 ? event0 : "";
    mEvent1 = event1 ? event1 : "";
    // An empty event hides its button, so a page may have one button, both or none.
    mButtons[0]->SetVisible(!mEvent0.empty());
    mButtons[1]->SetVisible(!mEvent1.empty());

    const GuiFont* font = TutorialFont();
    const float bh = StripHeight();
    // The text wraps 8 short of the window's width, 4 on each side, the same width Refresh draws
    // it with.
    const float textHeight = font ? float(font->LayoutText(mText.c_str(), int(mWidth - 8), '@')) : 0.0f;
    // The 27 covers the 18 above the text and 9 of space below. A text 60 high over a strip of 30
    // gives 117; a short one gets the minimum height.
    const float h = std::max(mMinHeight, textHeight + bh + 27);
    const float w = mWidth;
    GuiRect m{50, 50, 50, 50};
    if (mScreen)
        mScreen->TutorialMargins(m);
    // Without a screen the layout assumes 1024 by 768.
    const float W = mScreen ? float(mScreen->mWidth) : 1024.0f, H = mScreen ? float(mScreen->mHeight) : 768.0f;
    GuiRect r;
    switch (pos) {
    case 1: r = {m.Left, m.Top, m.Left + w, m.Top + h}; break;
    case 2: r = {W - m.Right - w, m.Top, W - m.Right, m.Top + h}; break;
    case 3: r = {m.Left, H - m.Bottom - h, m.Left + w, H - m.Bottom}; break;
    case 4: r = {W - m.Right - w, H - m.Bottom - h, W - m.Right, H - m.Bottom}; break;
    default: r = {(W - w) / 2, (H - h) / 2, (W + w) / 2, (H + h) / 2}; break;
    }
    mPos = pos;
    SetRect(r);
    PlaceButtons(h);

    mPointToName = pointTo ? pointTo : "";
    mPointer = !mPointToName.empty() && mPointToName[0] != ' ';
    mPointerKind = 0;
    if (mPointer) {
        // The middle of the screen is the starting target, set before FindAnchor is given the
        // chance to change it.
        mTarget = {W / 2, H / 2};
        if (mScreen)
            mScreen->FindAnchor(mPointToName.c_str(), mTarget);
        // May move the window away from the place chosen by pos, since the line needs room between
        // window and target.
        PlacePointer(r, w, h, m);
    }
    Open(false);
    Refresh();
}

// Chooses the window's place from the target: it finds the side of the allowed area the target
// lies on, puts the window 50 away from it, fits it into the area and only then works out the
// line. Kind 1 is a straight line of two points, kind 2 a bent one of three.
void TutorialWindow::PlacePointer(GuiRect& r, float w, float h, const GuiRect& m)
{
    const float W = mScreen ? float(mScreen->mWidth) : 1024.0f, H = mScreen ? float(mScreen->mHeight) : 768.0f;
    const float bh = StripHeight();
    const float tx = mTarget.X, ty = mTarget.Y;
    const GuiRect a0{m.Left, m.Top, W - m.Right, H - m.Bottom};
    GuiRect a = a0;
    // A target inside the area would be covered, so the nearest edge is moved just past it. With
    // an area of 50 to 974 by 50 to 718 and a target at (100, 300), the left edge is nearest and
    // moves to 101; the target now counts as left of the area and the window goes to its right, at
    // 150.
    if (tx >= a.Left && tx < a.Right && ty >= a.Top && ty < a.Bottom) {
        const float dl = tx - a.Left, dr = a.Right - tx, dt = ty - a.Top, db = a.Bottom - ty;
        const float nearest = std::min({dl, dr, dt, db});
        if (nearest == dl)
            a.Left = tx + 1;
        else if (nearest == dr)
            a.Right = tx - 1;
        else if (nearest == dt)
            a.Top = ty + 1;
        else
            a.Bottom = ty - 1;
    }
    enum End { Top, Bottom, LeftSide, RightSide };
    int kind = 0;
    End end = Top;
    bool viaX = false, viaY = false;  // kind 2: the middle point's shared coordinate
    auto place = [&](float left, float top) { r = {left, top, left + w, top + h}; };
    if (ty < a.Top + 8) {
        // The sideways tests use the uncut area a0, because the cut may have moved an edge of a
        // next to the target.
        if (a0.Left + 8 <= tx && tx <= a0.Right - 8) {
            // Target above: the window is centred below it. With a width of 300 and a target at
            // (500, 40) it starts at (350, 90).
            place(tx - w / 2, ty + 50);
            kind = 1;
        } else {
            // Too near a corner for a straight line: the window goes to one side, and the line
            // runs level to its middle and then down.
            place(tx < a0.Left + 8 ? tx + 50 : tx - 50 - w, ty + 50);
            kind = 2;
            viaX = true;
        }
        end = Top;
    } else if (ty > a.Bottom - 8 - bh) {
        if (a0.Left + 130 <= tx && tx <= a0.Right - 8) {
            // Target below: the line must reach the window to the right of the buttons. It meets
            // the middle of the stretch from 130 to w - 8, which is 211 for a width of 300, so a
            // target at x 600 puts the left edge at 389.
            place(tx - 130 - (w - 138) / 2, ty - 50 - h);
            kind = 1;
            end = Bottom;
        } else {
            place(tx < a0.Left + 130 ? tx + 50 : tx - 50 - w, ty + 50);
            kind = 2;
            viaY = true;
            // Here the line runs vertically first and then level into the window side that faces
            // the target.
            end = tx >= a0.Left + 130 ? RightSide : LeftSide;
        }
    } else if (tx < a.Left) {
        // Level with the target: the line meets the middle of the part above the strip. For a
        // height of 120 and a strip of 24 the top lies 48 above the target.
        place(tx + 50, ty - 8 - (h - bh - 16) / 2);
        kind = 1;
        end = LeftSide;
    } else if (tx > a.Right) {
        place(tx - 50 - w, ty - 8 - (h - bh - 16) / 2);
        kind = 1;
        end = RightSide;
    }
    mPointerKind = kind;
    // No case applied, as for a target exactly on the right edge and away from the top and bottom.
    // The window keeps the place Show gave it and no line is drawn.
    if (kind == 0) {
        mPointer = false;
        return;
    }
    // Fitting and snapping come before the points are computed, so the line ends on the window's
    // final edges.
    RectPushInside(r, a);
    GuiSnapRect(r);
    mPointerPoints[0] = mTarget;
    if (viaX) {
        const float cx = std::floor(r.Left + w / 2 + 0.5f);
        mPointerPoints[1] = {cx, ty};
        mPointerPoints[2] = {cx, r.Top};
    } else if (viaY) {
        const float cy = std::floor(r.Top + (h - bh - 16) / 2 + 0.5f);
        mPointerPoints[1] = {tx, cy};
        mPointerPoints[2] = {end == RightSide ? r.Right : r.Left, cy};
    } else {
        switch (end) {
        case Top: mPointerPoints[1] = {tx, r.Top}; break;
        // Stops just above the button strip, not at the window's bottom edge.
        case Bottom: mPointerPoints[1] = {tx, r.Bottom - bh - 1}; break;
        case LeftSide: mPointerPoints[1] = {r.Left, ty}; break;
        case RightSide: mPointerPoints[1] = {r.Right, ty}; break;
        }
    }
    SetRect(r);
    // The window's rectangle has changed, so the buttons are set against its bottom again.
    PlaceButtons(h);
}

void TutorialWindow::Hide()
{
    Close(false);
    ForgetKeptTutorialPage();
}

void TutorialWindow::Finish(int which)
{
    // The name is copied and the window hidden before the event is raised. If the script answers
    // by showing another page, that page overwrites mEvent0 and mEvent1, and hiding afterwards
    // would close it.
    const std::string event = which != 0 ? mEvent1 : mEvent0;
    Hide();
    RaiseTutorialEvent(event);
}

void TutorialWindow::Continue()
{
    if (mOpenState == GuiClosed)
        return;
    // Prefers the first event and falls back to the second when the page has no first one.
    Finish(mEvent0.empty() ? 1 : 0);
}

bool TutorialWindow::OnPress(GuiPoint, uint32_t code, int)
{
    // Other codes are left unhandled; code 1 anywhere on the window ends the page just as Continue
    // does.
    if (code != 1)
        return false;
    Finish(mEvent0.empty() ? 1 : 0);
    return true;
}

void TutorialWindow::Refresh()
{
    const GuiRect r = mAbsRect;
    const float bh = StripHeight();
    // The frame stops 3 above the strip's height from the bottom, exactly where the strip image
    // begins.
    DrawFrame(*mFrame, {r.Left, r.Top, r.Right, r.Bottom - (bh + 3)}, {16, 16, 16, 16},
              GuiTexture("Gui\\Tutorial\\BkgC"), GuiTexture("Gui\\Tutorial\\BkgH"), GuiTexture("Gui\\Tutorial\\BkgV"),
              GuiTexture("Gui\\Tutorial\\BkgI"), 32, 32, 32, 32, 0xFFFFFFFF, 0x41, 0);
    const GuiFont* font = TutorialFont();
    mTitleQuads->SetText({r.Left + 2, r.Top + 2}, mTitle.c_str(), 0xFFD19F00, font);
    mTextQuads->SetFormattedText({r.Left + 4, r.Top + 18}, mText.c_str(), 0xFFFFFFFF, font, mWidth - 8, '@');
    DrawImage(mStrip, {r.Left + 3, r.Bottom - bh - 3}, GuiTexture("Gui\\Tutorial\\BtnsBkg"), 0xFFFFFFFF, 0x41);
    if (mPointer && mPointerKind > 0) {
        // Index pairs for the line segments: kind 1 uses two points and the pair 0-1, kind 2 three
        // points and the pair 1-2 as well.
        static const uint16_t lines[4] = {0, 1, 1, 2};
        mPointerQuads->SetIndexedPoints(mPointerPoints, mPointerKind + 1, lines, 2 * mPointerKind, 0xFFFFFFFF, 0x42,
                                        GuiLineList);
    }
    mDirty = 0;
}

void TutorialWindow::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mFrame->Draw();
    mStrip->Draw();
    mTitleQuads->Draw();
    mTextQuads->Draw();
    // The pointer quads are not emptied for a page without a line, so this test keeps an earlier
    // page's line from showing.
    if (mPointer && mPointerKind > 0)
        mPointerQuads->Draw();
}

// Writes the ids and not the texts, so a loaded page takes its wording from the text table. The
// keywords must match those in ReadPage.
void TutorialWindow::WritePage(OutFile& out, const char* indent, const char* keyword)
{
    const std::string tabs = indent ? indent : "";
    out.Printf("\n%s%s\n", tabs.c_str(), keyword);
    out.Printf("%s\tmTitleID \"%s\"\n", tabs.c_str(), mTitleID.c_str());
    out.Printf("%s\tmTextID \"%s\"\n", tabs.c_str(), mTextID.c_str());
    out.Printf("%s\tmEvent0 \"%s\"\n", tabs.c_str(), mEvent0.c_str());
    out.Printf("%s\tmEvent1 \"%s\"\n", tabs.c_str(), mEvent1.c_str());
    out.Printf("%s\tmPos %d\n", tabs.c_str(), mPos);
    out.Printf("%s\tmPointToName \"%s\"\n", tabs.c_str(), mPointToName.c_str());
    out.Printf("%sEND\n", tabs.c_str());
}

// Collects the values first, so the lines may come in any order and absent ones keep their
// defaults. An empty word ends the loop as "END" does.
void TutorialWindow::ReadPage(InFile& in)
{
    TutorialPage page;
    char word[64];
    for (;;) {
        in.ReadIdent(word, sizeof word, nullptr, true);
        if (word[0] == 0 || IsTutorialKeyword(word, "END"))
            break;
        if (IsTutorialKeyword(word, "mTitleID"))
            page.TitleId = ReadQuoted(in);
        else if (IsTutorialKeyword(word, "mTextID"))
            page.TextId = ReadQuoted(in);
        else if (IsTutorialKeyword(word, "mEvent0"))
            page.Event0 = ReadQuoted(in);
        else if (IsTutorialKeyword(word, "mEvent1"))
            page.Event1 = ReadQuoted(in);
        else if (IsTutorialKeyword(word, "mPos"))
            page.Pos = in.ReadInt();
        else if (IsTutorialKeyword(word, "mPointToName"))
            page.PointTo = ReadQuoted(in);
        else
            in.InputError("Invalid keyword");
    }
    // Show records the page in the store again, which restores the entry that
    // TutorialStoreBlock::Write left out of its "Store" lines.
    Show(page.Event0.c_str(), page.Event1.c_str(), page.TitleId.c_str(), page.TextId.c_str(), page.Pos,
         page.PointTo.c_str());
}

// ---- the store -------------------------------------------------------------------------------------

void TutorialStoreBlock::Add(const char* titleId, const char* textId)
{
    TutorialRecord r;
    r.TitleId = titleId ? titleId : "";
    r.Title = TextTable.Find(r.TitleId.c_str());
    r.TextId = textId ? textId : "";
    r.Text = TextTable.Find(r.TextId.c_str());
    Records.push_back(std::move(r));
}

void TutorialStoreBlock::Write(OutFile& out, const char* indent)
{
    const std::string tabs = indent ? indent : "";
    out.Printf("\n%sTUTORIAL\n", tabs.c_str());
    // With five records and a saved window, four "Store" lines are written and the fifth page goes
    // into the "ACTUAL" block.
    size_t count = Records.size();
    if (SavedTutorialWindow && count > 0)
        --count;  // the last page is the open one, written as "ACTUAL"
    for (size_t i = 0; i < count; ++i)
        out.Printf("%s\tStore \"%s\" \"%s\"\n", tabs.c_str(), Records[i].TitleId.c_str(), Records[i].TextId.c_str());
    if (SavedTutorialWindow)
        SavedTutorialWindow->WritePage(out, (tabs + '\t').c_str(), "ACTUAL");
    out.Printf("%sEND\n", tabs.c_str());
}

void TutorialStoreBlock::Read(InFile& in)
{
    GSCommon* screen = TutorialScreen();
    // Hide also drops the kept page, so nothing from before the load can come back through
    // ShowPendingTutorial.
    if (screen && screen->mTutorialWnd)
        screen->mTutorialWnd->Hide();
    Clear();
    char word[64];
    for (;;) {
        in.ReadIdent(word, sizeof word, nullptr, true);
        if (word[0] == 0 || IsTutorialKeyword(word, "END"))
            break;
        if (IsTutorialKeyword(word, "Store")) {
            // Two separate statements fix the reading order; as arguments of one call the strings
            // could be read in either order.
            const std::string title = ReadQuoted(in);
            const std::string text = ReadQuoted(in);
            Add(title.c_str(), text.c_str());
        } else if (IsTutorialKeyword(word, "ACTUAL")) {
            if (screen && screen->mTutorialWnd) {
                screen->mTutorialWnd->ReadPage(in);
            } else {
                // No screen takes the page: it is read and dropped.
                char skip[TokenBufferSize];
                // The page's own "END" has to be consumed here, or the outer loop would take it
                // for the end of the whole block.
                for (;;) {
                    in.ReadIdent(skip, sizeof skip, nullptr, true);
                    if (skip[0] == 0 || IsTutorialKeyword(skip, "END"))
                        break;
                    // The position is the one value written as a bare number; the others are
                    // quoted strings.
                    if (IsTutorialKeyword(skip, "mPos"))
                        in.ReadInt();
                    else
                        in.ReadString(skip, sizeof skip);
                }
            }
        } else {
            in.InputError("Invalid keyword");
        }
    }
}

// ---- the free functions ----------------------------------------------------------------------------

void ForgetKeptTutorialPage() { KeptTutorialPage = TutorialPage{}; }

void ShowTutorial(const char* event0, const char* event1, const char* titleId, const char* textId, int pos,
                  const char* pointTo)
{
    if (Settings.Misc_Tutorials == 0) {
        // Raising the second event lets a script that waits for the page to be closed carry on.
        // The page is neither kept nor recorded.
        RaiseTutorialEvent(event1 ? event1 : "");
        return;
    }
    if (GSCommon* screen = TutorialScreen(); screen && screen->mTutorialWnd)
        screen->mTutorialWnd->Show(event0, event1, titleId, textId, pos, pointTo);
}

void HideTutorial()
{
    // Raises no event, unlike Finish.
    if (GSCommon* screen = TutorialScreen(); screen && screen->mTutorialWnd)
        screen->mTutorialWnd->Hide();
}

void ShowPendingTutorial()
{
    GSCommon* screen = TutorialScreen();
    // An empty text id marks that no page is kept, so a page with only a title is not shown again.
    if (KeptTutorialPage.TextId.empty() || !screen)
        return;
    screen->mPageKept = 1;
    // A copy is needed because Show assigns KeptTutorialPage while still using the strings passed
    // to it.
    const TutorialPage page = KeptTutorialPage;
    ShowTutorial(page.Event0.c_str(), page.Event1.c_str(), page.TitleId.c_str(), page.TextId.c_str(), page.Pos,
                 page.PointTo.c_str());
    // Show has just kept the page once more; dropping it here makes it come back only once.
    ForgetKeptTutorialPage();
}
