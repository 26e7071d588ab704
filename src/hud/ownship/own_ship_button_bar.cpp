/*
 * Offers shortcuts to three parts of the tactical display and lights the one that is open. The
 * buttons keep no open or closed state: OnClick asks the screen to toggle something, and IsActive
 * reads the result back from the screen or from HudState. SetShips opens or closes the bar and
 * remembers a ship when the list holds exactly one; OnUpdate then opens or closes the buttons from
 * that ship and the scene's permissions. The table BarButtons, the switches on mIndex and the
 * constructor calls share the indices 0 to 2 and must change together.
 */
#include "hud/ownship/own_ship_button_bar.h"

#include <string>

#include "hud/screen/gs_tactical.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/text_ids.h"
#include "script/text/text_table.h"
#include "tactical/scene/tscene.h"

namespace {
struct BarButtonSpec {
    const char* Name;
    const char* Stem;
    const char* Icon;
    const char* Tooltip;
    GuiPoint Pos;
};
const BarButtonSpec BarButtons[3] = {{"InfoBtn", "info", "info_icon", "tactt_main_info", {20, 0}},
                                     {"ManualBtn", "manual", "manual_icon", "tactt_main_hand", {39, 15}},
                                     {"RepairBtn", "repair", "repair_icon", "tactt_main_rep", {10, 15}}};

DTexture* Tex(const std::string& name) { return GuiTexture(("Gui\\Tactics\\OwnShipPanel\\" + name).c_str()); }

// The scene's permission entries of "guiEnable" codes 10 (manual), 11 (repair) and 12 (objectives).
bool Permitted(const GSTactical* screen, int entry)
{
    // Without a screen or a scene nothing is permitted, so the buttons stay closed.
    const TScene* scene = screen ? screen->Scene() : nullptr;
    return scene && scene->GUIEnable[entry] != 0;
}
}  // namespace

OwnShipBarButton::OwnShipBarButton(OwnShipButtonBar* bar, int index)
    : GuiButton(BarButtons[index].Name, bar, GuiRect{0, 0, 10, 10}, bar), mBar(bar), mIndex(index)
{
    // The size below is read from mStates[1], so the states must be filled before SetRect.
    BuildQuads();
    const GuiPoint size = GuiImageSize(mStates[1].mFrame);
    const GuiPoint p = BarButtons[index].Pos;
    SetRect({p.X, p.Y, p.X + size.X, p.Y + size.Y});
    mCaption.AssignCStr(TextTable.Find(BarButtons[index].Tooltip));
    // The tooltip is looked up under the caption's key with a "-" in front, for example
    // "-tactt_main_info".
    mTooltip = LookupText((std::string("-") + BarButtons[index].Tooltip).c_str());
}

void OwnShipBarButton::InitStates()
{
    ResetStates();
    const std::string stem = BarButtons[mIndex].Stem;
    mStates[1].mFrame = Tex(stem + "btn");
    mStates[3].mFrame = Tex(stem + "btnhover");
    // States 2 and 4 are the ones shown while IsActive is true, hence the shared picture.
    mStates[2].mFrame = mStates[4].mFrame = Tex(stem + "btnsel");
    mStates[0].mFrame = Tex(stem + "btn_low");
    DTexture* icon = Tex(BarButtons[mIndex].Icon);
    for (int s = 1; s < StateCount; ++s) {
        mStates[s].mIcon = icon;
        mStates[s].mIconColour = 0xFFFFFFFF;
    }
    mBrightActiveIcon = 1;
}

bool OwnShipBarButton::IsActive()
{
    GSTactical* screen = mBar->mScreen;
    switch (mIndex) {
    case 0: return screen && screen->ObjectivesOpen();
    case 1: return HudState.OwnPanelState == 1;
    default: return HudState.OwnPanelState == 2;
    }
}

void OwnShipBarButton::OnClick()
{
    GSTactical* screen = mBar->mScreen;
    if (!screen)
        return;
    switch (mIndex) {
    case 0: screen->ToggleObjectives(); break;
    case 1: screen->ToggleManualPanel(); break;
    default: screen->ToggleDeviceSections(); break;
    }
}

void OwnShipBarButton::GetAnchor(const char*, GuiPoint& out)
{
    out = {(mAbsRect.Left + mAbsRect.Right) * 0.5f, mAbsRect.Top};
}

OwnShipButtonBar::OwnShipButtonBar(GSTactical* screen)
    : GuiWidget("OSB", nullptr, GuiRect{0, 0, 10, 10}, screen), mScreen(screen)
{
    if (screen)
        screen->mChildren->Attach(this);
    const float H = float(screen ? screen->mHeight : 600);
    // With a screen 600 high the bar covers 174 to 241 across and 546 to 600 down; the button
    // positions in BarButtons are relative to that corner.
    SetRect({174.0f, H - 54.0f, 241.0f, H});
    mPipe = Tex("piperight");
    mPipeQuads = new GuiQuads(true, 4, GuiTriFan);
    mInfoButton = new OwnShipBarButton(this, 0);
    mInfoButton->SetVisible(!(screen && screen->NetworkGame()));
    mManualButton = new OwnShipBarButton(this, 1);
    mRepairButton = new OwnShipBarButton(this, 2);
}

OwnShipButtonBar::~OwnShipButtonBar() { delete mPipeQuads; }

void OwnShipButtonBar::SetShips(const std::vector<TShip*>& ships)
{
    // Several ships leave mShip null while the bar still opens, so OnUpdate closes the manual and
    // repair buttons and the info button may remain.
    mShip = ships.size() == 1 ? ships[0] : nullptr;
    if (ships.empty())
        Close(false);
    else
        Open(false);
}

void OwnShipButtonBar::Hide()
{
    mShip = nullptr;
    Close(false);
}

void OwnShipButtonBar::OnUpdate(float, bool before)
{
    if (!before)
        return;
    auto show = [](GuiWidget* w, bool on) {
        if (on)
            w->Open(false);
        else
            w->Close(false);
    };
    show(mManualButton, mShip && Permitted(mScreen, 4));
    show(mRepairButton, mShip && Permitted(mScreen, 5));
    // The info button needs no ship, only the permission and a game that is not a network game.
    show(mInfoButton, Permitted(mScreen, 6) && !(mScreen && mScreen->NetworkGame()));
}

void OwnShipButtonBar::Refresh()
{
    const float H = float(mScreen ? mScreen->mHeight : 600);
    // The pipe's lower edge sits 3 above the bottom of the screen: on a height of 600, a pipe 40
    // high starts at 557.
    DrawImage(mPipeQuads, {mAbsRect.Left, H - 3.0f - GuiImageSize(mPipe).Y}, mPipe, 0xFFFFFFFF, 0x41);
    mDirty = 0;
}

void OwnShipButtonBar::DrawSelf(int layer)
{
    if (layer == 0)
        mPipeQuads->Draw();
}
