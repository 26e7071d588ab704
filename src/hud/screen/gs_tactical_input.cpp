// The tactical screen's hand on the battle: mouse modes (orbit, rectangle selection, placement),
// picking under the pointer, the right-button order, the wheel, double clicks and the key map.
#include <algorithm>
#include <cmath>

#include "basic/core/key_names.h"
#include "basic/core/log.h"
#include "basic/math/matrix.h"
#include "hud/commands/tactical_command.h"
#include "hud/enemy/enemy_ship_list.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/windows/mission_dialog_wnd.h"
#include "newgui/windows/tutorial_window.h"
#include "script/core/script.h"
#include "script/text/text_table.h"
#include "tactical/fleet/tgate.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"

namespace {

constexpr uint32_t KeyBackspace = 8, KeyEnter = 13, KeyShift = 16, KeyCtrl = 17, KeyPause = 19, KeyEscape = 27,
                   KeySpace = 32, KeyInsert = 45, KeyDelete = 46;

float Distance(GuiPoint a, GuiPoint b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

// Whether the point lies inside the screen (events from outside the view are dropped).
bool Inside(const GSBase& s, GuiPoint p)
{
    return s.mWidth <= 0 || (p.X >= 0 && p.Y >= 0 && p.X < float(s.mWidth) && p.Y < float(s.mHeight));
}

}  // namespace

bool GSTactical::OnMouseMove(GuiPoint p, int modifiers) { return MouseMoved(p, modifiers, true); }

bool GSTactical::MouseMoved(GuiPoint p, int modifiers, bool real)
{
    if (MenuOpen())
        return false;
    TScene* scene = Scene();
    // Only a move of the pointer counts as moving during a placement: the frame's repeat at a still
    // pointer would otherwise turn a Shift tap (Shift+digit) into a move order.
    const GuiPoint last = mLastMove;
    if (real) {
        mPlacementMoved = 1;
        mLastMove = p;
    }
    if (!HudState.HoverHeld) {
        HudState.CursorCommand = nullptr;
        // The battle's view takes the hover only where no panel takes the pointer (as it takes its
        // clicks): a list's rows hover their own objects, and a ship drawn under a panel is not what
        // the pointer is on.
        const bool onView = scene && Inside(*this, p) && !WidgetAt(p);
        if (onView && scene->PickShipAt(p.X, p.Y)) {
            HudState.MouseOnShip = 1;
            HoverShip(scene->PickedShip);
        } else if (HudState.MouseOnShip = 0; onView && scene->PickGateAt(p.X, p.Y)) {
            HoverGate(scene->PickedGate);
        } else {
            ClearHover();
        }
        HudState.HoverHeld = 0;
    }
    switch (mMouseMode) {
    case MouseIdle:
        if ((modifiers & GuiModRight) && mRightPressed) {
            if (Distance(p, mRightPress) >= 5.0f) {
                // The drag takes the mouse from the widgets until its button is released, so that a
                // release over the command bar or a window still ends it.
                mMouseMode = MouseOrbit;
                mRightPressed = 0;
                ReleaseMouse();
                OrbitCamera({p.X - mRightPress.X, p.Y - mRightPress.Y}, modifiers);
                mRightPress = p;
            }
        } else if ((modifiers & GuiModLeft) && mLeftPressed) {
            if (Distance(p, mLeftPress) >= 10.0f) {
                mMouseMode = MouseRect;
                mLeftPressed = 0;
                ReleaseMouse();
                UpdateRectSelection(p);
            }
        }
        break;
    case MouseOrbit:
        OrbitCamera({p.X - mRightPress.X, p.Y - mRightPress.Y}, modifiers);
        mRightPress = p;
        break;
    case MouseRect: UpdateRectSelection(p); break;
    case MousePlacement:
        if (modifiers & GuiModLeft) {
            const float dy = real ? last.Y - p.Y : 0.0f;
            mPlacementDistance = std::clamp(mPlacementDistance * std::exp(dy / 70.0f), 1000.0f, 50000.0f);
        } else if (modifiers & GuiModRight) {
            if (mPlaceRightPressed && Distance(p, mRightPress) >= 5.0f) {
                mPlaceRightPressed = 0;
                mPlaceRightDrag = 1;
            }
            if (mPlaceRightDrag) {
                OrbitCamera({p.X - mRightPress.X, p.Y - mRightPress.Y}, modifiers);
                mRightPress = p;
            }
        }
        break;
    default: break;
    }
    return true;
}

void GSTactical::UpdateRectSelection(GuiPoint mouse)
{
    mSelRect = {std::min(mLeftPress.X, mouse.X), std::min(mLeftPress.Y, mouse.Y), std::max(mLeftPress.X, mouse.X),
                std::max(mLeftPress.Y, mouse.Y)};
    TScene* scene = Scene();
    if (!scene)
        return;
    PtrList ships;
    scene->SelectShipsInRect(ships, mSelRect.Left, mSelRect.Top, mSelRect.Right, mSelRect.Bottom);
    HudState.CameraLock = 1;
    if (ships.Count == 0 && HudState.SelMode == SelShips) {
        // The rectangle holds no ship: the selection is what the rectangle holds.
        HudState.Selection.Clear();
        RefreshPanels();
    }
    bool first = true;
    for (PtrNode* n = ships.First; n; n = n->Next) {
        PickObject(static_cast<cScriptObject*>(n->Item)->AsShip(), !first);
        first = false;
    }
    HudState.CameraLock = 0;
}

bool GSTactical::RoutePress()
{
    if (mLastEvent.mCode == GuiButtonLeft || mLastEvent.mCode == GuiButtonRight)
        UpdateHover();
    return GSCommon::RoutePress();
}

bool GSTactical::OnPress(GuiPoint p, uint32_t key, int modifiers)
{
    if (MenuOpen())
        return false;
    TScene* scene = Scene();
    if (key == GuiButtonLeft) {
        if (mMouseMode == MouseIdle && !(modifiers & GuiModRight) && Inside(*this, p)) {
            mLastLeftTime = scene ? scene->Time : 0.0;
            mLastLeftPos = p;
            HudState.CameraLock = 1;
            if (scene && scene->PickShipAt(p.X, p.Y))
                PickObject(scene->PickedShip, (modifiers & GuiModCtrl) != 0);
            else if (scene && scene->PickGateAt(p.X, p.Y))
                TargetObject(scene->PickedGate);
            HudState.CameraLock = 0;
        }
        mLeftPress = p;
        mLeftPressed = 1;
        return true;
    }
    if (key == GuiButtonRight) {
        mRightPress = p;
        if (mMouseMode == MouseIdle)
            mRightPressed = 1;
        else if (mMouseMode == MousePlacement)
            mPlaceRightPressed = 1;
        return true;
    }
    // While the chat input has the focus the keys are its text: only Enter (also with Ctrl) and
    // Escape reach the battle, and neither does Shift (a capital letter would start a placement).
    if (NetworkGame() && mChat.InputFocused() && key != KeyEnter && key != KeyEscape)
        return true;
    // Another key pressed while placing ends the placement without placing (Shift+digit picks a ship
    // and orders nothing).
    if (mMouseMode == MousePlacement && scene && key != KeyCtrl &&
        key != (scene->PlacementMode == 2 ? uint32_t('N') : KeyShift))
        CancelPlacement();
    uint32_t k = key;
    if ((modifiers & GuiModShift) && key != KeyShift)
        k |= TacShift;
    if ((modifiers & GuiModCtrl) && key != KeyCtrl)
        k |= TacCtrl;
    return HandleKey(k, modifiers);
}

bool GSTactical::HandleKey(uint32_t k, int modifiers)
{
    TScene* scene = Scene();
    const bool net = NetworkGame();
    const uint32_t key = k & 0xFFFF;
    const bool shift = (k & TacShift) != 0, ctrl = (k & TacCtrl) != 0;
    if (!shift && !ctrl) {
        switch (key) {
        case KeyBackspace:
            if (HudState.SelMode != SelGroup) {
                SayWhyNothingHappens("taccap_NoGroupSelected");
                return false;
            }
            SelectGroupShips();
            return true;
        case KeyEnter:
            if (net) {
                ChatKey(false);
                return true;
            }
            ContinueDialog();
            return true;
        case KeyShift:
            if (mMouseMode != MousePlacement && !HudState.Selection.Empty() && HudState.SelMode != SelSquadrons &&
                !(modifiers & GuiModCtrl))
                BeginShipPlacement();
            return true;
        case KeyPause:
        case KeySpace:
            if (net)
                return false;
            // The objectives hold the battle still: their pause is not the player's to lift.
            if (scene && !ObjectivesOpen())
                scene->Pause = scene->Pause ? 0 : 1;
            return true;
        case KeyEscape:
            // Outside a network game the common screen opens the in-game menu. In a network game
            // Escape first empties and closes a focused chat input, else leads to the lobby while
            // the battle runs on (the lobby's "back to the battle" returns), or without a lobby opens
            // the menu over the battle.
            if (!net)
                return false;
            if (mChat.InputFocused() && mChat.Escape())
                return true;
            if (ShowTacticalLobby) {
                TacticalReturnState = 2;
                ShowTacticalLobby();
            } else {
                OpenIngameMenu();
            }
            return true;
        case '1':
        case '2':
        case '3':
        case '4':
            if (!SelectGroup(int(key - '1')))
                SayWhyNothingHappens("taccap_GroupSlotEmpty");
            return true;
        case 'A': SelectAllShips(); return true;
        case 'S': SelectAllSquadrons(); return true;
        case 'O': ToggleObjectives(); return true;
        // The ship lists' collapse and expand, the manual panel, the device sections and the results
        // pop-up keep their keys for their panels; the results are a network game's.
        case 'M': ToggleManualPanel(); return true;
        case 'R': ToggleDeviceSections(); return true;
        case 'C': CollapseOwnShipList(true); return true;
        case 'E': CollapseOwnShipList(false); return true;
        case 9:
            if (net)
                ToggleResults();
            return true;
        case 'N':
            if (mMouseMode != MousePlacement && scene && scene->CountDetectedShips(scene->PlayerRaceIndex) < 10) {
                mMouseMode = MousePlacement;
                mPlacementDistance = 1000.0f;
                scene->BeginPlacement(2);
                mPlacementMoved = 0;
                mLastMove = mMouse;
            }
            return true;
        case KeyDelete: DeleteTarget(); return true;
        case KeyInsert:
            if (scene)
                scene->FollowedShip = scene->FollowedShip == scene->TargetShip ? nullptr : scene->TargetShip;
            return true;
        default: break;
        }
    }
    if (shift && !ctrl && key >= '1' && key <= '9') {
        PickShipByNumber(int(key - '0'), false);
        return true;
    }
    if (shift && ctrl && key >= '1' && key <= '9') {
        PickShipByNumber(int(key - '0'), true);
        return true;
    }
    if (ctrl && !shift && key >= '1' && key <= '4') {
        if (!StoreGroup(int(key - '1')))
            SayWhyNothingHappens("taccap_GroupNeedsTwoShips");
        return true;
    }
    if (ctrl && !shift && (key == 'C' || key == 'E')) {
        if (mEnemyList && key == 'C')
            mEnemyList->CollapseAll();
        else if (mEnemyList)
            mEnemyList->ExpandAll();
        return true;
    }
    // Ctrl+Enter opens the chat to the own team in a network game.
    if (ctrl && !shift && key == KeyEnter) {
        if (!net)
            return false;
        ChatKey(true);
        return true;
    }
    if (ctrl && !shift && key == 'S') {
        SelectSquadronsOfSelection();
        return true;
    }
    return RaiseKeyEvent(k);
}

void GSTactical::SayWhyNothingHappens(const char* textId)
{
    if (::CurrentScreen == this)
        ShowStatusMessage(TextTable.Find(textId));
}

bool GSTactical::RaiseKeyEvent(uint32_t k)
{
    TScene* scene = Scene();
    if (!scene || !scene->ScriptEvents || !ActiveMissionScript)
        return false;
    char name[64];
    if (!FormatKeyName(name, k, true) || !name[0])
        return false;
    ScriptArgs args;
    ActiveMissionScript->RaiseEventF(&args, "%s", name);
    return true;
}

bool GSTactical::DeleteTarget()
{
    TScene* scene = Scene();
    TShip* target = scene ? scene->TargetShip : nullptr;
    if (!target || !scene->ActiveShips.Contains(target) || !target->PlayerDeletable ||
        !(IsPlayerSide(target) || target->IsDetectedBy(scene->PlayerRaceIndex)))
        return false;
    if (NetIsClient()) {
        TacticalMessage m(3003);
        m.U16(NetNumber(target));
        TacticalNet->SendToServer(m.Bytes().data(), m.Bytes().size(), true);
    } else {
        target->MarkedForDeletion = 1;
    }
    return true;
}

TShip* GSTactical::PlacementReference() const
{
    TShip* reference = nullptr;
    if (HudState.SelMode == SelShips)
        reference = HudState.CurrentShip;
    else if (HudState.SelMode == SelGroup && HudState.SelGroupIndex >= 0) {
        TGroup* group = SceneGroup(HudState.SelGroupIndex);
        reference = group && group->Leader ? group->Leader : HudState.Groups[HudState.SelGroupIndex].ShipAt(0);
    }
    if (reference && !reference->OnScreenIn[0])
        for (int i = 0; i < HudState.Selection.Count(); ++i)
            if (TShip* s = HudState.Selection.ShipAt(i); s && s->OnScreenIn[0]) {
                reference = s;
                break;
            }
    return reference;
}

bool GSTactical::BeginShipPlacement()
{
    TScene* scene = Scene();
    TShip* reference = PlacementReference();
    if (!scene || !reference)
        return false;
    mMouseMode = MousePlacement;
    const Vec3 d = reference->Position() - scene->Camera.Eye;
    mPlacementDistance = std::clamp(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1000.0f, 50000.0f);
    scene->BeginPlacement(1);
    mPlacementMoved = 0;
    mLastMove = mMouse;
    UpdatePlacementPoint();
    return true;
}

void GSTactical::UpdatePlacementPoint()
{
    TScene* scene = Scene();
    if (!scene || mWidth <= 0 || mHeight <= 0)
        return;
    const float nx = 2.0f * mMouse.X / float(mWidth) - 1.0f;
    const float ny = 1.0f - 2.0f * mMouse.Y / float(mHeight);
    bool ok = false;
    const Matrix inverse = MatrixInverse(MatrixMultiply(scene->View, scene->Projection), &ok);
    if (!ok)
        return;
    const Vec3 nearPoint = Vec3TransformCoord(Vec3{nx, ny, 0.0f}, inverse);
    const Vec3 farPoint = Vec3TransformCoord(Vec3{nx, ny, 1.0f}, inverse);
    Vec3 ray = farPoint - nearPoint;
    const float length = std::sqrt(ray.x * ray.x + ray.y * ray.y + ray.z * ray.z);
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    ray = ray * (1.0f / length);
    scene->PlacementPoint = scene->Camera.Eye + ray * mPlacementDistance;
}

void GSTactical::CancelPlacement()
{
    if (mMouseMode != MousePlacement)
        return;
    mMouseMode = MouseIdle;
    mPlaceRightPressed = mPlaceRightDrag = 0;
    if (TScene* scene = Scene())
        scene->EndPlacement(false);
}

bool GSTactical::OnRelease(GuiPoint p, uint32_t key, int modifiers)
{
    if (MenuOpen())
        return false;
    TScene* scene = Scene();
    if (key == GuiButtonLeft) {
        mLeftPressed = 0;
        if (mMouseMode == MouseRect) {
            mMouseMode = MouseIdle;
            ReleaseMouse();
            RefreshHover();
        }
        return true;
    }
    if (key == GuiButtonRight) {
        mRightPressed = 0;
        if (mMouseMode == MouseIdle) {
            if (HudState.CursorCommand || HudState.SpecialClickMode()) {
                HudState.CameraLock = 1;
                if (HudState.Hovered) {
                    ApplyCommand(HudState.Hovered);
                } else {
                    HudState.PendingCommand = nullptr;
                    HudState.MoveMode = 0;
                }
                HudState.CameraLock = 0;
            } else if (HudState.Hovered && !HudState.Selection.Empty()) {
                // No command takes the order: say so when the battle has none of that name.
                TShip* ship = HudState.Hovered->AsShip();
                if (ship)
                    FindTacticalCommandOrLog(DefaultShipCommand(HudState.SelMode, IsPlayerSide(ship)));
                HudState.PendingCommand = nullptr;
            } else if (HudState.Hovered) {
                SayWhyNothingHappens("taccap_NoShipSelected");
            } else {
                HudState.PendingCommand = nullptr;
            }
        } else if (mMouseMode == MouseOrbit) {
            mMouseMode = MouseIdle;
            ReleaseMouse();
            RefreshHover();
        } else if (mMouseMode == MousePlacement) {
            mPlaceRightDrag = 0;
        }
        return true;
    }
    if (key == KeyShift) {
        if (mMouseMode == MousePlacement && scene && scene->PlacementMode == 1) {
            UpdatePlacementPoint();
            mMouseMode = MouseIdle;
            mPlaceRightPressed = mPlaceRightDrag = 0;
            const bool moved = mPlacementMoved != 0;
            // The ships drop the commands they run, which would otherwise steer them on and override
            // the move. A Shift tap that placed nothing leaves their commands alone.
            if (moved)
                for (TShip* s = scene->Selection.First; s; s = s->SelNext)
                    s->CancelCommand(true);
            scene->EndPlacement(moved);
            if (moved) {
                int ships = 0;
                for (TShip* s = scene->Selection.First; s; s = s->SelNext)
                    ships += s->CanBePlaced ? 1 : 0;
                const Vec3& p = scene->PlacementPoint;
                LogPrint("Placement: %d selected ship(s) ordered to (%.0f, %.0f, %.0f)", ships, double(p.x),
                         double(p.y), double(p.z));
            }
        }
        return true;
    }
    if (key == 'N') {
        if (mMouseMode == MousePlacement && scene && scene->PlacementMode == 2) {
            UpdatePlacementPoint();
            mMouseMode = MouseIdle;
            mPlaceRightPressed = mPlaceRightDrag = 0;
            scene->EndPlacement(mPlacementMoved != 0);
        }
        return true;
    }
    return false;
}

bool GSTactical::OnDoubleClick(GuiPoint, uint32_t key, int modifiers)
{
    if (MenuOpen())
        return false;
    TScene* scene = Scene();
    if (key != GuiButtonLeft || (modifiers & (GuiModRight | GuiModCtrl)) || !scene)
        return true;
    // A double click carries no position of its own: it is where the pointer is.
    const GuiPoint p = mMouse;
    if (scene->Time - mLastLeftTime > 2.0 || Distance(p, mLastLeftPos) > 5.0f)
        return true;
    mLastLeftPos = {-999.0f, -999.0f};
    if (scene->PickShipAt(p.X, p.Y))
        LookAtShip(scene->PickedShip);
    else if (scene->PickGateAt(p.X, p.Y))
        scene->CameraOrbit(scene->PickedGate->Position(), 0.5f);
    else
        scene->SetLookedShip(nullptr, false, 0.5f);
    return true;
}

bool GSTactical::OnWheel(int kind, GuiPoint delta, int)
{
    if (kind != 1 || MenuOpen())
        return false;
    Zoom(delta.Y / -400.0f);
    return true;
}

void GSTactical::ContinueDialog()
{
    if (MenuOpen())
        return;
    if (mDialogWnd && mDialogWnd->mOpenState != GuiClosed && mDialogWnd->mAnswerCount == 0)
        ::ContinueDialog();
    if (mTutorialWnd)
        mTutorialWnd->Continue();
}
