#include "hud/commands/cmd_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "hud/commands/tactical_command.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "script/text/text_table.h"

namespace {
const char* const BarTextures[4] = {"Gui\\Tactics\\CmdBar\\cmdbarleft", "Gui\\Tactics\\CmdBar\\cmdbartile",
                                    "Gui\\Tactics\\CmdBar\\cmdbarright", "Gui\\Tactics\\CmdBar\\cmdbarpipe"};

std::string ButtonName(int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "Btn%i", index);
    return name;
}

// The key caption is dimmed on a disabled button and on one whose order every selected unit runs.
constexpr uint32_t CaptionBright = 0xFFFFFFFF, CaptionDim = 0xCCFFFFFF;
}  // namespace

// ---- buttons --------------------------------------------------------------------------------------

TacticalCmdButton::TacticalCmdButton(TacticalCmdBar* bar, int index)
    : GuiButton(ButtonName(index).c_str(), bar, GuiRect{0, 0, 10, 10}, nullptr), mIndex(index), mBar(bar)
{
    SetTextures(GuiTexture("Gui\\Tactics\\CmdBar\\cmdbtn"), GuiTexture("Gui\\Tactics\\CmdBar\\cmdbtnhover"),
                GuiTexture("Gui\\Tactics\\CmdBar\\cmdbtnsel"), GuiTexture("Gui\\Tactics\\CmdBar\\cmdbtnsel"),
                GuiTexture("Gui\\Tactics\\CmdBar\\cmdbtndis"));
    const GuiPoint size = GuiImageSize(mStates[1].mFrame);
    if (size.X > 0 && size.Y > 0) {
        bar->mButtonWidth = size.X;
        bar->mButtonHeight = size.Y;
    }
    const float w = bar->mButtonWidth;
    SetRect({float(index) * w, 0.0f, float(index + 1) * w, bar->mButtonHeight});
    SetCaption("F12");
    for (int s = 0; s < StateCount; ++s)
        mStates[s].mCaptionColour = s == 1 || s == 3 ? CaptionBright : CaptionDim;
    BuildQuads();
}

void TacticalCmdButton::CentreCaption(const String&, GuiPoint& out)
{
    // The key caption sits in the button's top-left corner, clear of the icon.
    out.X = mAbsRect.Left + 5.0f;
    out.Y = mAbsRect.Top + 4.0f;
}

void TacticalCmdButton::IconPos(DTexture* icon, GuiPoint& out)
{
    GuiButton::IconPos(icon, out);
    out.Y -= 1.0f;
}

void TacticalCmdButton::ShowEntry(const CommandEntry* entry)
{
    mEntry = entry;
    mCommandState = 0;
    mBlinking = 0;
    mTint = 0xFFFFFFFF;
    if (!entry) {
        mCommand = nullptr;
        ClearHotKey();
        SetCaption("");
        mCaption.AssignCStr("");
        mTooltip.AssignCStr("");
        SetVisible(false);
        Close(false);
        return;
    }
    Open(false);
    SetCaption(entry->KeyCaption);
    ShowCommand(FindTacticalCommand(entry->Name));
}

void TacticalCmdButton::ShowCommand(TacticalCommand* command)
{
    mCommand = command;
    ClearHotKey();
    if (!command) {
        SetVisible(false);
        mCaption.AssignCStr("");
        mTooltip.AssignCStr("");
        MarkDirty();
        return;
    }
    SetVisible(true);
    // The tooltip: the order's short text (its name when the text table has none) and, at the
    // detailed tooltip level, its long text.
    char id[96];
    std::snprintf(id, sizeof id, "tactt_comm_%s", mEntry->Name);
    const char* shortText = TextTable.FindOrNull(id);
    mCaption.AssignCStr(shortText ? shortText : mEntry->Name);
    std::snprintf(id, sizeof id, "-tactt_comm_%s", mEntry->Name);
    const char* longText = TextTable.FindOrNull(id);
    mTooltip.AssignCStr(longText ? longText : "");
    for (GuiButtonState& look : mStates)
        look.mIcon = command->OnIcon();
    if (mEntry->Key)
        SetHotKey(mEntry->Key, 0);
    BuildQuads();  // the icon's batch, now that there is an icon
}

void TacticalCmdButton::OnUpdate(float dt, bool before)
{
    GuiButton::OnUpdate(dt, before);
    if (!before || !mEntry)
        return;
    // The battle's commands may register after the bar was filled (or go away): the entry's command
    // is looked up again each frame.
    if (TacticalCommand* command = FindTacticalCommand(mEntry->Name); command != mCommand)
        ShowCommand(command);
    mCommandState = mCommand ? HudState.Selection.CommandState(mCommand) : 0;
    if (mCommandState == 0) {
        SetVisible(false);
        mBlinking = 0;
        mTint = 0xFFFFFFFF;
    } else {
        SetVisible(true);
        if (mCommand == HudState.PendingCommand) {
            if (!mBlinking) {
                mBlinking = 1;
                mBlinkTime = 0.0f;
            }
            mBlinkTime += dt;
            // White to transparent in 0.2 s and back (ping-pong).
            const float t = std::fmod(mBlinkTime, 0.4f);
            const float a = t < 0.2f ? 1.0f - t / 0.2f : (t - 0.2f) / 0.2f;
            mTint = (uint32_t(a * 255.0f) << 24) | 0x00FFFFFF;
        } else {
            mBlinking = 0;
            mTint = 0xFFFFFFFF;
        }
    }
    for (int s = 1; s < StateCount; ++s)
        mStates[s].mIconColour = mTint;
    mStates[0].mIconColour = 0x80FFFFFF;
    MarkDirty();
}

void TacticalCmdButton::OnClick()
{
    // Under the in-game menu the bar's hot keys give no orders.
    if (mCommandState == 0 || !mCommand || !mBar || !mBar->mScreen || mBar->mScreen->MenuOpen())
        return;
    GSTactical* screen = mBar->mScreen;
    if (HudState.PendingCommand == mCommand) {
        // A second click cancels the waiting order.
        HudState.ClearSpecialClickModes();
        HudState.PendingCommand = nullptr;
        screen->RefreshHoverCommand();
        return;
    }
    HudState.PendingCommand = mCommand;
    HudState.ClearSpecialClickModes();
    // The order under the pointer is the waiting one from now on, also where the pointer rests on a
    // list's row (whose hover is not looked at again until the pointer moves).
    if (mCommand->TakesTarget()) {
        screen->RefreshHoverCommand();
        return;
    }
    TacticalCommand* underCursor = HudState.CursorCommand;
    HudState.CursorCommand = nullptr;
    screen->ApplyCommand(nullptr);
    HudState.CursorCommand = underCursor;
    HudState.PendingCommand = nullptr;
}

// ---- the bar --------------------------------------------------------------------------------------

TacticalCmdBar::TacticalCmdBar(GSTactical* screen)
    : GuiWidget("CmdBar", nullptr, GuiRect{0, 0, 10, 10}, screen), mScreen(screen)
{
    screen->mChildren->Attach(this);
    for (int i = 0; i < 4; ++i) {
        mTextures[i] = GuiTexture(BarTextures[i]);
        mImages[i] = new GuiQuads(true, 4, GuiTriFan);
        mImages[i]->SetVisible(false);
    }
    const GuiPoint tile = GuiImageSize(mTextures[1]);
    if (tile.Y > 0)
        mButtonHeight = tile.Y;
    for (int i = 0; i < ButtonCount; ++i) {
        mButtons[i] = new TacticalCmdButton(this, i);
        mButtons[i]->ShowEntry(nullptr);
    }
}

void TacticalCmdBar::SetMode(int set)
{
    if (set == mSet)
        return;
    mSet = set;
    HudState.PendingCommand = nullptr;
    int count = 0;
    const CommandEntry* table = CommandSetTable(set, count);
    const float minimum = set == 1 ? 757.0f : 200.0f;
    count = std::min(count, ButtonCount);
    for (int i = 0; i < ButtonCount; ++i)
        mButtons[i]->ShowEntry(i < count ? &table[i] : nullptr);
    mUsed = count;
    const GuiPoint rightCap = GuiImageSize(GuiTexture(BarTextures[2]));
    const float width = std::max(minimum, mButtonWidth * float(count) + rightCap.X);
    const float sw = float(mScreen ? mScreen->mWidth : 0), sh = float(mScreen ? mScreen->mHeight : 0);
    SetRect({sw - width, sh - mButtonHeight, sw, sh});
    Layout();
}

TacticalCmdBar::~TacticalCmdBar()
{
    for (GuiQuads* q : mImages)
        delete q;
}

void TacticalCmdBar::Layout()
{
    GuiWidget::Layout();
    // The left cap ends at the bar's left edge, the tile runs from the last button to the right cap,
    // which ends at the screen's right edge. (The pipe joins the bar to the HUD's panels on the left,
    // which do not exist yet: it stays hidden.)
    const GuiRect& r = mAbsRect;
    const GuiPoint left = GuiImageSize(mTextures[0]), right = GuiImageSize(mTextures[2]);
    const float buttonsEnd = r.Left + mButtonWidth * float(mUsed);
    if (mTextures[0])
        DrawImage(mImages[0], {r.Left - left.X, r.Top}, mTextures[0], 0xFFFFFFFF, 65);
    if (mTextures[1] && r.Right - right.X > buttonsEnd)
        DrawImageTileX(mImages[1], {buttonsEnd, r.Top, r.Right - right.X, r.Bottom}, mTextures[1], 0xFFFFFFFF, 65);
    if (mTextures[2])
        DrawImage(mImages[2], {r.Right - right.X, r.Top}, mTextures[2], 0xFFFFFFFF, 65);
    mImages[3]->SetVisible(false);
}

void TacticalCmdBar::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    for (GuiQuads* q : mImages)
        if (q->mVisible)
            q->Draw();
}
