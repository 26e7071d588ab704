/*
 * Runs the refit screen: the constructor makes the frame's quads and the child widgets, picks the
 * first ship, opens the captain page and then publishes the screen through FleetScreen and the
 * script opener. SelectShip is where the current ship changes, and the widgets are told of it
 * after mShip is set. SetPage opens one of the two pages and closes the other. The slot window's
 * mChanged flag is shared state: while it is set, another ship is refused and the Back button is
 * hidden. Layout fills the frame's quads piece by piece, and Draw paints them on layer 0 before
 * the widgets.
 */
#include "screens/fleet/gs_fleet.h"

#include <cmath>

#include "game/state/fleet_screen_link.h"
#include "game/state/gvspace.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gui_screens.h"
#include "newgui/screen/screen_table.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/text/text_ids.h"
#include "screens/fleet/fleet_captain_page.h"
#include "screens/fleet/fleet_common.h"
#include "screens/fleet/fleet_ship_display.h"
#include "screens/fleet/fleet_ship_list.h"
#include "screens/fleet/fleet_slot_panel.h"
#include "screens/fleet/fleet_slot_window.h"
#include "screens/fleet/fleet_stock_panel.h"
#include "script/text/text_table.h"
#include "universe/entities/ship.h"

GSFleet* FleetScreen = nullptr;

namespace {

// The order must match the enum below, whose values index mFrameTextures, which is loaded from
// this table.
const char* const FrameTextureNames[GSFleet::FrameTextureCount] = {
    "GUI\\StarMap\\PipeTL", "GUI\\StarMap\\PipeH",   "GUI\\StarMap\\PipeV",   "GUI\\StarMap\\PipeBL",
    "GUI\\StarMap\\PipeBR", "GUI\\Fleet\\KnotTL",    "GUI\\Fleet\\KnotTR",    "GUI\\Fleet\\KnotV",
    "GUI\\Fleet\\KnotBL",   "GUI\\Fleet\\UCTTLLeft", "GUI\\Fleet\\UCTTLTile", "GUI\\Fleet\\UCTTLRight"};
enum { PipeTL, PipeH, PipeV, PipeBL, PipeBR, KnotTL, KnotTR, KnotV, KnotBL, TabLeft, TabTile, TabRight };

// The script's opener: the screen on the object when it is a ship.
void OpenFor(UEntity* object, bool flag)
{
    // The kind is checked before the static_cast in the next step, which has no check of its own.
    // Without a screen, or with an object of another kind, the call does nothing.
    if (FleetScreen && object && object->Kind == KindShip)
        FleetScreen->OpenForObject(static_cast<UShip*>(object), flag);
}

GSBase* MakeFleetScreen()
{
    auto* screen = new GSFleet(GuiGameQueue());
    screen->Activate(false);
    return screen;
}

}  // namespace

// ---- Back ---------------------------------------------------------------------------------------------

FleetBackButton::FleetBackButton(GSFleet* screen)
    : GuiButton("Back", nullptr, GuiRect{0, 0, 10, 10}, screen), mScreen(screen)
{
    ResetStates();
    DTexture* normal = GuiTexture("GUI\\Fleet\\BackBtn");
    DTexture* hovered = GuiTexture("GUI\\Fleet\\BackBtnHov");
    SetTextures(normal, hovered, normal, hovered, normal);
    SetCaption(TextTable.Find("mpcap_BtnBack"));
    mStates[0].mCaptionColour = 0xA0C0C0C0;
    mTooltip.AssignCStr(TextTable.Find("flttt_BACK"));
    // A picture without a usable size leaves the button 96 by 24, so that it still has an area to
    // click.
    const GuiPoint size = GuiImageSize(normal);
    const float w = size.X > 0 ? size.X : 96.0f, h = size.Y > 0 ? size.Y : 24.0f;
    // The inset runs from the bottom of the screen to the button's top edge, not to its bottom
    // edge.
    const float y = float(screen->mHeight) - fleet::BackBottomInset;
    SetRect({fleet::BackX, y, fleet::BackX + w, y + h});
    screen->mChildren->Attach(this);
    BuildQuads();
}

void FleetBackButton::OnClick()
{
    if (mScreen)
        mScreen->GoBack();
}

// ---- the screen ---------------------------------------------------------------------------------------

GSFleet::GSFleet(GuiEventQueue* queue) : GSCommon(queue, "GSFleet")
{
    mEventMask |= GuiEvWheel | GuiEvDoubleClick;
    SetCursor(CursorMain);
    for (int i = 0; i < FrameTextureCount; ++i)
        mFrameTextures[i] = GuiTexture(FrameTextureNames[i]);
    mBackdrop = fleet::ImageBatch();
    // The pieces start hidden and without a texture. LayoutFrame fills them by index, so the count
    // has to cover the pieces it numbers: 19 for the pipes and knots and 3 for the tab, 22 in all.
    for (int i = 0; i < FramePieceCount; ++i)
        mFrame.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan)->SetVisible(false);
    mCaption = NewGlyphBatch(128);

    // The widgets have to exist before SelectShip below, which passes the ship on to them through
    // SetPage.
    mShipList = new FleetShipList(this);
    mDisplay = new FleetShipDisplay(this);
    mCaptain = new FleetCaptainPage(this);
    mSlots = new FleetSlotWindow(this);
    mBack = new FleetBackButton(this);

    SelectShip(mShipList->FirstShip());
    // SelectShip returns early when there is no first ship or it is destroyed, and then reaches no
    // page. The captain page is therefore opened here in every case.
    mPage = 0;
    mCaptain->Open(false);
    mSlots->Close(false);
    mDisplay->ShowShipInfo();
    // Published last, when all the widgets stand, because OpenForObject uses mSlots without a
    // check.
    FleetScreen = this;
    FleetScreenOpenFor = OpenFor;
}

// The widget pointers stay null here, which is why SelectShip, OnUpdate and LayoutFrame test some
// of them. FleetScreen and the script opener are not touched either.
GSFleet::GSFleet(GuiEventQueue* queue, const char* name, int framePieces) : GSCommon(queue, name)
{
    mEventMask |= GuiEvWheel | GuiEvDoubleClick;
    SetCursor(CursorMain);
    for (int i = 0; i < FrameTextureCount; ++i)
        mFrameTextures[i] = GuiTexture(FrameTextureNames[i]);
    mBackdrop = fleet::ImageBatch();
    for (int i = 0; i < framePieces; ++i)
        mFrame.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan)->SetVisible(false);
    mCaption = NewGlyphBatch(128);
}

GSFleet::~GSFleet()
{
    delete mBackdrop;
    delete mCaption;
    mFrame.Clear();
    // The read-only switch is global and outlives the screen, so it is reset here; otherwise the
    // next fleet screen would start read-only.
    FleetScreenReadOnly = 0;
    // A newer screen may have registered itself meanwhile. Its registration must survive the end
    // of this one.
    if (FleetScreen == this) {
        FleetScreen = nullptr;
        FleetScreenOpenFor = nullptr;
    }
}

void GSFleet::SelectShip(UShip* ship)
{
    if (ship == mShip)
        return;
    // A drag ends before the checks that follow, so it is over even when the new ship is then
    // refused.
    if (mDragSource)
        EndDrag();
    // The refusal leaves mShip as it was. Callers see it by comparing mShip afterwards, since
    // nothing is returned.
    if (mShip && mSlots && mSlots->mChanged) {
        ShowStatusMessage(TextTable.Find("fltcap_warn_confirm_changes"));
        return;
    }
    // A ship lost in the last battle has nothing to refit.
    if (ship && ship->Destroyed)
        return;
    // The widgets' calls below take no ship, so the new one has to be in mShip before they run.
    mShip = ship;
    if (mDisplay)
        mDisplay->ShowShip();
    if (mCaptain)
        mCaptain->ShowCaptain();
    if (mSlots)
        mSlots->OpenShip();
    // The page number survives the change of ship: on page 1 the slot window opens again for the
    // new ship, on page 0 the captain page does.
    SetPage(mPage);
}

// Pages 0 and 1 need the captain page and the slot window to exist, and page 0 the display too.
void GSFleet::SetPage(int page)
{
    mPage = page;
    if (page == 0) {
        mCaptain->Open(false);
        mSlots->Close(false);
        mDisplay->ShowShipInfo();
    } else if (page == 1) {
        mCaptain->Close(false);
        mSlots->Open(false);
    }
}

void GSFleet::OpenForObject(UShip* ship, bool flag)
{
    if (!ship || ship->Destroyed)
        return;
    SelectShip(ship);
    // SelectShip may have refused because of pending changes. The ship on show then keeps its page
    // and its buttons.
    if (mShip != ship)
        return;
    SetPage(1);
    mSlots->mUndoAvailable = 0;
    mSlots->MarkChanged();
    // Set after MarkChanged, so that the flag has the last word on whether this button shows.
    if (mSlots->mSlotPanel && mSlots->mSlotPanel->mButtons[3])
        mSlots->mSlotPanel->mButtons[3]->SetVisible(flag);
}

void GSFleet::RepairHull()
{
    if (!mShip || fleet::ReadOnly())
        return;
    // The repair is entered in the slot window's refit first; marking the change and refreshing
    // come after it, so that they work on the repaired state.
    mSlots->mRefit.RepairHull();
    mSlots->MarkChanged();
    mSlots->RefreshRefit();
}

void GSFleet::RepairDevices()
{
    if (!mShip || fleet::ReadOnly())
        return;
    // The slot window goes to mode 0 before its slot panel carries out the repair.
    mSlots->SetMode(0);
    mSlots->mSlotPanel->RepairAll();
}

void GSFleet::GoBack()
{
    if (!TheGameState)
        return;
    TheGameState->SetMode(TheGameState->SystemView ? ModeStarMap : ModeGalaxy, false);
}

void GSFleet::RefreshUnitCards()
{
    for (int i = 0; i < mShipList->Count(); ++i)
        if (FleetUnitCard* card = mShipList->Card(i))
            card->TakeCaptainFlag();
}

bool GSFleet::OnPress(GuiPoint p, uint32_t code, int modifiers)
{
    switch (fleet::CombinedKey(code, modifiers)) {
    case 8: GoBack(); return true;
    case 'C':
        mPage = 1;
        mCaptain->Close(false);
        mSlots->Open(false);
        return true;
    case 'I':
        mPage = 0;
        mCaptain->Open(false);
        mSlots->Close(false);
        mDisplay->ShowShipInfo();
        return true;
    default: return GSCommon::OnPress(p, code, modifiers);
    }
}

void GSFleet::OnUpdate(float dt, bool before)
{
    // Back is hidden while changes are pending and comes back on the first update after they are
    // settled.
    if (!before && mBack && mSlots)
        mBack->SetVisible(!mSlots->mChanged);
    // A script may make the screen read-only while it is open: the repair buttons and the rows'
    // offers follow at once.
    if (!before && mSlots && mReadOnlySeen != uint8_t(fleet::ReadOnly())) {
        // Stored before the refresh, so each change of the switch refreshes the widgets once. The
        // field starts at 0, so a screen opened read-only refreshes on its first such update.
        mReadOnlySeen = uint8_t(fleet::ReadOnly());
        mSlots->UpdateRepairCosts();
        mSlots->mStock->EvaluateRows();
        mSlots->mSlotPanel->RefreshCards();
    }
    GSCommon::OnUpdate(dt, before);
}

void GSFleet::Draw(int layer)
{
    // The frame goes first, so that the widgets are painted over it.
    if (layer == 0)
        DrawFrame();
    GSCommon::Draw(layer);
}

void GSFleet::DrawFrame()
{
    if (mBackdrop->mVisible)
        mBackdrop->Draw();
    mFrame.Draw();
    if (mCaption->mVisible)
        mCaption->Draw();
}

void GSFleet::Layout()
{
    const float W = float(mWidth), H = float(mHeight);
    mBackdrop->SetQuad({0, 0, W, H}, mBackdropColour, nullptr);
    mBackdrop->mMode = 66;
    mBackdrop->Touch();
    LayoutFrame();
    GSCommon::Layout();
}

void GSFleet::LayoutFrame()
{
    const float W = float(mWidth), H = float(mHeight);
    auto size = [this](int t) { return GuiImageSize(mFrameTextures[t]); };
    auto piece = [this](int i) { return mFrame.At(i); };
    // The index of the next frame piece. The helpers below raise it even when they draw nothing,
    // so a missing texture or an empty run does not shift the later pieces to other quads.
    int n = 0;
    auto image = [&](int t, GuiPoint p) {
        if (mFrameTextures[t])
            DrawImage(piece(n), p, mFrameTextures[t], 0xFFFFFFFF, 65);
        ++n;
    };
    auto tileX = [&](int t, float x1, float x2, float y) {
        if (mFrameTextures[t] && x2 > x1)
            DrawImageTileX(piece(n), {x1, y, x2, y + size(t).Y}, mFrameTextures[t], 0xFFFFFFFF, 65);
        ++n;
    };
    auto tileY = [&](int t, float x, float y1, float y2) {
        if (mFrameTextures[t] && y2 > y1)
            DrawImageTileY(piece(n), {x, y1, x + size(t).X, y2}, mFrameTextures[t], 0xFFFFFFFF, 65);
        ++n;
    };
    const float left = fleet::LeftPipeX, top = fleet::CardColumnInset, right = fleet::CardColumnRight;
    // The title tab, centred between the end of the corner and the column's right edge.
    const float tabStart = left + size(PipeTL).X;
    // Rounded to a whole pixel. With a start of 30, a right edge of 230 and a tab 120 wide, the
    // tab begins at 30 + (200 - 120) / 2 = 70.
    const float tabX = std::floor(tabStart + (right - tabStart - fleet::TitleTabWidth) / 2.0f + 0.5f);
    const float tabEnd = tabX + fleet::TitleTabWidth;
    // The unit-card column.
    image(PipeTL, {left, top});
    tileX(PipeH, tabStart, tabX, top);
    tileX(PipeH, tabEnd, right, top);
    tileY(PipeV, left, top + size(PipeTL).Y, H - top - size(PipeBL).Y);
    image(PipeBL, {left, H - top - size(PipeBL).Y});
    const float bottomY = H - top - size(PipeH).Y;
    // The bottom pipe leaves a gap as wide as the Back button. A run of 200 with a button of 96
    // gives two pieces of 52; without a button the gap is 0 and the pieces meet.
    const float gap = mBack ? mBack->mRect.Width() : 0.0f;
    const float runStart = left + size(PipeBL).X;
    const float half = std::floor((right - runStart - gap) / 2.0f + 0.5f);
    tileX(PipeH, runStart, runStart + half, bottomY);
    tileX(PipeH, runStart + half + gap, right, bottomY);
    // The right-hand area.
    const float k = fleet::Scaled(fleet::MiddleKnotY, H);
    const float inset = fleet::RightAreaInset;
    image(KnotTL, {right, inset});
    tileX(PipeH, right + size(KnotTL).X, W - fleet::RightKnotInset - size(KnotTR).X, inset);
    image(KnotTR, {W - fleet::RightKnotInset - size(KnotTR).X, inset});
    tileY(PipeV, fleet::RightPipeX, inset + size(KnotTL).Y, k);
    tileY(PipeV, fleet::RightPipeX, k + size(KnotV).Y, H - inset - size(KnotBL).Y);
    // The knot is centred on the pipe: a knot 16 wide on a pipe 8 wide starts 4 pixels to the
    // pipe's left.
    image(KnotV, {fleet::RightPipeX + (size(PipeV).X - size(KnotV).X) / 2.0f, k});
    image(KnotBL, {right, H - inset - size(KnotBL).Y});
    const float brX = W - 20.0f - size(PipeBR).X + size(PipeV).X;
    tileX(PipeH, right + size(KnotBL).X, brX, H - inset - size(PipeH).Y);
    image(PipeBR, {brX, H - inset - size(PipeBR).Y});
    const float rightPipe = W - fleet::RightKnotInset - fleet::RightPipeInset;
    tileY(PipeV, rightPipe, inset + size(KnotTR).Y, k);
    tileY(PipeV, rightPipe, k + size(KnotV).Y, H - inset - size(PipeBR).Y);
    image(KnotV, {W - fleet::RightKnotInset - size(KnotV).X, k});
    // The tab and its caption.
    if (mFrameTextures[TabLeft] && mFrameTextures[TabTile] && mFrameTextures[TabRight] && n + 3 <= mFrame.Count()) {
        const float h = size(TabLeft).Y;
        DrawFrameTiles(mFrame, n, {tabX, fleet::TitleTabY, tabEnd, fleet::TitleTabY + h}, mFrameTextures[TabLeft],
                       mFrameTextures[TabTile], mFrameTextures[TabRight], 0xFFFFFFFF, 65);
    }
    if (const GuiFont* font = GuiDefaultFont()) {
        // Without a tab picture the caption is centred in a height of 20.
        const float h = size(TabLeft).Y > 0 ? size(TabLeft).Y : 20.0f;
        mCaption->SetTextCentred({(tabX + tabEnd) / 2.0f, fleet::TitleTabY + (h - float(font->LineHeight())) / 2.0f},
                                 fleet::UpperText("fltcap_UnitCards").c_str(), 0xFFFFFFFF, font);
    }
}

void RegisterFleetScreen()
{
    RegisterScreenMaker(20, MakeFleetScreen);
    // The opener stays null until a GSFleet is constructed, which sets it.
    FleetScreenOpenFor = nullptr;
}
