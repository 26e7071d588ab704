// The tactical screen's frame: its per-frame update (picking under a still mouse, the hover box, the
// placement point, the command bar's visibility) and its overlays: the pause caption, the hover box
// over ships, the command cursor and the selection rectangle.
#include <algorithm>
#include <cmath>

#include "hud/commands/cmd_bar.h"
#include "hud/commands/tactical_command.h"
#include "hud/objectives/objectives_panel.h"
#include "hud/rows/row_hold.h"
#include "hud/rows/row_tooltip.h"
#include "hud/screen/gs_tactical.h"
#include "hud/screen/hud_tags.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/windows/mission_dialog_wnd.h"
#include "newgui/windows/tutorial_window.h"
#include "script/text/text_table.h"
#include "tactical/scene/tscene.h"
#include "tactical/services/mission_timer.h"
#include "tactical/ship/tship.h"

namespace {
constexpr float TwoPi = 6.28318531f;
}

void GSTactical::CreateOverlays()
{
    mCursorCmdQuads = new GuiQuads(true, 4, GuiTriFan);
    mCursorCmdQuads->SetVisible(false);
    mPauseQuads = new GuiQuads(true, 40, 60, GuiTriList);
    mHoverQuads = new GuiQuads(true, 1024, 1536, GuiTriList);
    mRectQuads = new GuiQuads(true, 4, 8, GuiLineList);
    mPhase = 0.0f;
    if (const GuiFont* font = GuiDefaultFont())
        mPauseQuads->SetText({20.0f, float(mHeight - 300)}, TextTable.Find("taccap_PAUSE"), 0xFFFF4040, font);
}

void GSTactical::OnUpdate(float dt, bool first)
{
    mPhase = std::fmod(mPhase + 3.0f * dt, TwoPi);
    // Under the in-game menu the HUD's blinks and pulses hold still with the battle.
    if (first && !MenuOpen())
        AdvanceHudAnimations(dt);
    // The battle report is written once the panels have taken this frame's values.
    if (first)
        UpdateResults();
    else
        WriteBattleReport();
    // The mission's count-down runs on the battle's clock, once a frame.
    if (TScene* scene = Scene(); first && scene && TheMissionTimer.Visible() && !MenuOpen())
        UpdateMissionTimer(dt, scene->Time);
    // Under the in-game menu the battle's overlays hold still.
    if (!MenuOpen()) {
        if (!first) {
            // Back from the in-game menu or the lobby: the panels follow the selection again, and a
            // kept tutorial page and the mission dialog come back.
            const int state = TacticalReturnState;
            TacticalReturnState = 0;
            if (state == 1) {
                RefreshPanels();
                ShowPendingTutorial();
                ::RestoreDialog();
            } else if (state == 2) {
                ShowPendingTutorial();
            }
        } else {
            if (!(mLeftDown || mRightDown))
                MouseMoved(mMouse, 0, false);
            if (!mHoverText.empty())
                UpdateHoverBox(dt);
            if (mMouseMode == MousePlacement)
                UpdatePlacementPoint();
            if (NetworkGame())
                UpdateChatLines(dt);
            mNeedsLayout = 1;
            UpdateEnemyPanels();
            // The objectives panel closes when the mission takes it away.
            if (TScene* scene = Scene(); mObjectives && mObjectives->IsOpen() && scene && !scene->GUIEnable[6])
                mObjectives->Close();
            UpdateOwnPanels();
            if (mCmdBar) {
                if (HudState.Selection.Empty())
                    mCmdBar->Close(false);
                else
                    mCmdBar->Open(false);
            }
        }
    }
    GSCommon::OnUpdate(dt, first);
}

void GSTactical::Layout()
{
    const GuiFont* font = GuiDefaultFont();
    // The selection rectangle.
    if (mMouseMode == MouseRect) {
        const GuiPoint corners[4] = {{mSelRect.Left, mSelRect.Top},
                                     {mSelRect.Right, mSelRect.Top},
                                     {mSelRect.Right, mSelRect.Bottom},
                                     {mSelRect.Left, mSelRect.Bottom}};
        static const uint16_t lines[8] = {0, 1, 1, 2, 2, 3, 3, 0};
        mRectQuads->SetIndexedPoints(corners, 4, lines, 8, 0xFFFF8000, 66, GuiLineList);
    }
    // The hover box: 200 x 70 pixels beside the pointer, kept on the screen.
    if (!mHoverText.empty() && font && HudState.HoverBoxShip) {
        const TShip* ship = HudState.HoverBoxShip;
        const float cursorWidth = 32.0f;
        const float minX = mMouse.X + cursorWidth + 4.0f, minY = mMouse.Y - 50.0f;
        float x = std::clamp(ship->ScreenRect[0][2], minX, minX + 50.0f);
        float y = std::clamp(ship->ScreenRect[0][1], minY, mMouse.Y + 50.0f);
        x = std::round(std::min(x, float(mWidth) - 200.0f));
        y = std::round(std::clamp(y, 0.0f, std::max(0.0f, float(mHeight) - 70.0f)));
        x = std::max(x, 0.0f);
        const uint32_t alpha = uint32_t(std::clamp(mHoverAlpha, 0.0f, 1.0f) * 255.0f);
        const std::string shown = mHoverText.substr(0, size_t(mHoverRevealed));
        mHoverQuads->SetFormattedText({x, y}, shown.c_str(), (alpha << 24) | 0x0080C0FF, font, 200.0f, '@');
    }
    LayoutWarningIcons();
    LayoutMissionTimer();
    if (NetworkGame())
        LayoutChatLines();
    // The command cursor: the icon of the order under the pointer, pulsing. Unless it is the order
    // waiting for a target, that order is worked out again for the selection and the object under the
    // pointer: a list's row under a resting pointer is not hovered again when its order was given or
    // when the selected units no longer take the same orders.
    if (HudState.CursorCommand != HudState.PendingCommand)
        RefreshHoverCommand();
    TacticalCommand* command = HudState.CursorCommand;
    DTexture* icon = command ? command->OnIcon() : nullptr;
    if (icon) {
        const float pulse = std::fabs(std::cos(mPhase));
        const uint32_t c = uint32_t(pulse * 255.0f);
        // The icon at its own size (its texture may be larger, padded to powers of two).
        const GuiPoint size = GuiImageSize(icon);
        float x = mMouse.X - size.X - 4.0f;
        if (x < 0.0f)
            x = mMouse.X + 32.0f + 4.0f;
        DrawImage(mCursorCmdQuads, {x, mMouse.Y + 4.0f}, icon, 0xFF000000 | (c << 16) | (c << 8) | c, 71);
    } else {
        mCursorCmdQuads->SetVisible(false);
    }
    GSCommon::Layout();
}

void GSTactical::PlaceTooltip(GuiWidget* widget, GuiRect& box)
{
    if (!widget || !widget->IsA(GuiList::TypeId()))
        return;
    const auto* list = static_cast<const GuiList*>(widget);
    if (list->mHovered && list->mHovered->IsA(HudRow::TypeId()))
        PlaceTooltipBesideRow(*list, *static_cast<const HudRow*>(list->mHovered), float(mWidth), box);
}

void GSTactical::Draw(int layer)
{
    TScene* scene = Scene();
    if (layer == 0) {
        // The marks that belong to the battle's view, its ships' warning icons and the hover box, lie
        // under the panels (drawn after this layer); the objectives panel, which holds the battle
        // still over most of the view, shows neither.
        if (!MenuOpen() && !ObjectivesOpen()) {
            DrawWarningIcons();
            if (!mHoverText.empty() && HudState.HoverBoxShip)
                mHoverQuads->Draw();
        }
        if (scene && scene->Pause)
            mPauseQuads->Draw();
        DrawMissionTimer();
        if (NetworkGame())
            DrawChatLines();
    } else if (layer == 1 && !MenuOpen()) {
        if (mCursorCmdQuads->mVisible)
            mCursorCmdQuads->Draw();
        if (mMouseMode == MouseRect)
            mRectQuads->Draw(0xFFFFFFFF, 66);
    }
    GSCommon::Draw(layer);
}
