/*
 * Runs the star map screen: icons over the scene's places, side panels, camera control by mouse
 * and a briefing mode. Before the children update, OnUpdate matches the icons to the scene's
 * objects, places the selection marker and requests a layout; Layout turns the marker into the
 * quad that Draw shows. SelectObject brings the scene, the object list and the info panel to the
 * same object. Open starts a briefing, which blocks input and drawing until Reshow ends it. The
 * links registered at the end reach the screen through CurrentStarMap, which the constructor sets
 * last and the destructor clears.
 */
#include "screens/starmap/gs_starmap.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "astron/bodies/body_node.h"
#include "astron/views/system_scene.h"
#include "basic/core/log.h"
#include "game/flow/views.h"
#include "game/state/gvspace.h"
#include "newgui/anim/gui_animator.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_resources.h"
#include "newgui/windows/message_box.h"
#include "newgui/windows/mission_dialog_wnd.h"
#include "screens/starmap/location_icon.h"
#include "screens/starmap/starmap_cmd_bar.h"
#include "screens/starmap/starmap_diary.h"
#include "screens/starmap/starmap_location.h"
#include "screens/starmap/starmap_object_list.h"
#include "screens/starmap/starmap_panels.h"
#include "screens/starmap/starmap_rules.h"
#include "script/text/debug_console.h"
#include "script/text/text_table.h"
#include "universe/campaign/story.h"
#include "universe/entities/entity.h"
#include "universe/entities/location_kinds.h"
#include "universe/universe.h"

GSStarMap* CurrentStarMap = nullptr;
// Kept outside the screen so that it outlives a map: JumpToSystem fills it and RestoreDiary uses
// it up, possibly on another GSStarMap.
StarMapDiaryMemory StarMapDiaryState;

namespace {

constexpr float StarmapTwoPi = 6.2831855f;
constexpr uint32_t KeyShift = 0x10000, KeyCtrl = 0x20000;

// The key code with Shift and Ctrl folded in, as the screens' key tables match it.
uint32_t CombinedKey(uint32_t code, int modifiers)
{
    // Codes 16 and 17 are the Shift and Ctrl keys themselves and do not get their own flag. Ctrl
    // with D gives 0x20044, which no longer equals 'D', so a plain key's case does not fire with a
    // modifier held.
    uint32_t key = code;
    if ((modifiers & GuiModShift) && code != 16)
        key |= KeyShift;
    if ((modifiers & GuiModCtrl) && code != 17)
        key |= KeyCtrl;
    return key;
}

ASystemScene* GameSystemScene()
{
    return TheGameState && TheGameState->SystemView ? TheGameState->SystemView->Scene() : nullptr;
}

}  // namespace

GSStarMap::GSStarMap(GuiEventQueue* queue, ASystemScene* scene, bool useGameScene) : GSCommon(queue, "GSStarMap")
{
    mEventMask |= GuiEvWheel | GuiEvDoubleClick;
    SetCursor(CursorMain);
    // The selection marker's endless pulse of its alpha between 0xa0 and 0xff.
    mMarkerKeys = new GuiKeyframes;
    mMarkerKeys->Add(0xa0ffffff, 0.0f);
    mMarkerKeys->Add(0xffffffff, 0.4f);
    // The animator is given the address of mMarkerColour, which Layout reads when it builds the
    // marker.
    mMarkerAnim = new GuiColourAnimator(mMarkerKeys, &mMarkerColour, nullptr);
    mMarkerAnim->Play(268435455, true, 1.0f);

    CloseDialog();
    // A scene passed in wins; otherwise the game's scene is taken if asked for. The result may be
    // null, and the methods that use mScene test for that.
    mScene = scene ? scene : useGameScene ? GameSystemScene() : nullptr;

    mMarkerTexture = GuiTexture("Icons\\Strategy\\kijeloles");
    mMarkerQuads = new GuiQuads(true, 4, GuiTriFan);
    mMarkerQuads->SetVisible(false);

    // The icon tables.
    for (int k = 1; k < starmap::KindCount; ++k) {
        char name[128];
        std::snprintf(name, sizeof name, "gui\\starmap\\icons\\%s_32", starmap::KindIconNames[k]);
        mIcons32[k] = GuiTexture(name);
        std::snprintf(name, sizeof name, "gui\\starmap\\icons\\%s_big", starmap::KindIconNames[k]);
        mIconsBig[k] = GuiTexture(name);
    }
    mOwnBig[0] = GuiTexture("gui\\starmap\\icons\\own_station_big");
    mOwnBig[1] = GuiTexture("gui\\starmap\\icons\\own_fleet_big");
    mEnemyBig[0] = GuiTexture("gui\\starmap\\icons\\enemy_station_big");
    mEnemyBig[1] = GuiTexture("gui\\starmap\\icons\\enemy_fleet_big");
    for (int m = 0; m < LocationIcon::MarkerCount; ++m) {
        char name[128];
        std::snprintf(name, sizeof name, "gui\\starmap\\icons\\%s", starmap::MarkerIcons[m]);
        mMarkerIcons[m] = GuiTexture(name);
        mMarkerColours[m] = starmap::MarkerColours[m];
    }

    mLocation = new StarMapLocation(this);
    mListHeader = new StarMapListHeader(this);
    mObjectPanel = new StarMapObjectPanel(this);
    mInfoPanel = new StarMapInfoPanel(this);
    mDetailsPanel = new StarMapDetailsPanel(this);
    mCmdBar = new StarMapCmdBar(this);
    mSolarSystems = new SolarSystemList(this);
    mSolarSystems->Fill();
    mDiary = new StarMapDiary(this);

    // The view depends on whether the diary is open and the list is rebuilt after it is set, so
    // the diary has to exist first.
    mListView = DiaryOpen() ? 0 : 1;
    mObjectPanel->mList->Rebuild();
    CurrentStarMap = this;
}

GSStarMap::~GSStarMap()
{
    if (CurrentStarMap == this)
        CurrentStarMap = nullptr;
    delete mMarkerQuads;
    // The animator was built on the keyframes, so it is deleted before them.
    delete mMarkerAnim;
    delete mMarkerKeys;
    // The widgets go with the screen's children; the icons' list only points at them.
    mLocIcons.clear();
}

// Anything but fully closed counts as open, so a diary still fading out does too. The null test
// covers calls made before the constructor has created it.
bool GSStarMap::DiaryOpen() const { return mDiary && mDiary->mOpenState != GuiClosed; }

bool GSStarMap::MenuOpen() const { return mIngameMenu && mIngameMenu->mOpenState != GuiClosed; }

// Two levels of blocking: a briefing or the menu stops keys and mouse buttons alike, while the
// short delay after the map appears holds back the mouse buttons and lets keys through.
bool GSStarMap::InputBlocked() const { return KeysBlocked() || mInputDelay > 0.0f; }

bool GSStarMap::KeysBlocked() const { return mBriefing || MenuOpen(); }

void GSStarMap::Activate(bool animate)
{
    mInputDelay = 1.0f;
    GSCommon::Activate(animate);
    // Told at the map's first update: a notice the game shows right after the map is up comes first.
    mEndWaiting = 1;
    mEndShown = 0;
}

void GSStarMap::TellEpisodeOver()
{
    const char* text = TextTable.Find("smmsg_EpisodeOver");
    const std::string over = text ? text : "";
    if (mEndShown) {
        // Answered: told. Put aside by another notice: told again once the player has answered that.
        if (!mMessageBox || mMessageBox->mOpenState == GuiClosed)
            mEndShown = 0;
        else if (over != (mMessageBox->mText.Text() ? mMessageBox->mText.Text() : "")) {
            mEndShown = 0;
            mEndWaiting = 1;
        }
    }
    // While some other notice is open the request stays set and is tried again at the next update.
    if (!mEndWaiting || (mMessageBox && mMessageBox->mOpenState != GuiClosed))
        return;
    // Cleared before the story is examined, so an episode that is still running costs one look and
    // not one at every update.
    mEndWaiting = 0;
    // The episode is over when its last mission was won and none follows: the star map offers no
    // mission any more, and the player is told so once each time the game arrives at that end (the
    // last mission won, also when won again after a replay, or the end loaded from a save), not each
    // time the map opens again there.
    UStory* story = TheUniverse ? TheUniverse->Story.get() : nullptr;
    // Both halves of NextMission must be zero and the newest log entry must be a won mission with
    // a number other than 0. An empty log is ruled out before back() is called, which would be
    // undefined on it.
    if (!story || story->EpisodeEndTold || story->ActMission[1] <= 0 || story->Log.empty() ||
        story->Log.back().Mission == 0 || !story->Log.back().MissionSucceeded || story->NextMission[0] != 0 ||
        story->NextMission[1] != 0)
        return;
    // The mark is kept in the story and not in the screen, so another map over the same story does
    // not repeat the notice.
    story->EpisodeEndTold = 1;
    LogPrint("Star map: %s", over.c_str());
    if (mMessageBox) {
        mMessageBox->Show(over.c_str(), 0);
        mEndShown = 1;
    }
}

// ---- the scene -------------------------------------------------------------------------------------

void GSStarMap::NodeObjects(std::vector<UEntity*>& out) const
{
    // The caller's list is emptied first, also when there is no scene. Nodes without an owner are
    // left out.
    out.clear();
    if (!mScene)
        return;
    for (AObjectNode* n = mScene->FirstNode; n; n = n->NextNode)
        if (n->Owner)
            out.push_back(n->Owner);
}

int GSStarMap::NodeIndex(const UEntity* object) const
{
    if (!mScene || !object)
        return -1;
    // Nodes without an owner are counted here, unlike in NodeObjects. If the first node has none
    // and the second owns the object, the index is 1 although NodeObjects lists the object at 0.
    int i = 0;
    for (AObjectNode* n = mScene->FirstNode; n; n = n->NextNode, ++i)
        if (n->Owner == object)
            return i;
    return -1;
}

AObjectNode* GSStarMap::NodeOf(const UEntity* object) const
{
    return mScene && object ? mScene->FindByObject(object) : nullptr;
}

LocationIcon* GSStarMap::IconOf(const UEntity* object) const
{
    // Compares pointers without looking into the object, so it can be asked about an object that
    // no longer exists.
    for (LocationIcon* icon : mLocIcons)
        if (icon->mObject == object)
            return icon;
    return nullptr;
}

DTexture* GSStarMap::Icon32(int kind) const { return kind > 0 && kind < starmap::KindCount ? mIcons32[kind] : nullptr; }

DTexture* GSStarMap::BigIcon(const UEntity* object) const
{
    const int k = starmap::DisplayKind(object);
    if (k <= 0 || k >= starmap::KindCount)
        return nullptr;
    DTexture* big = mIconsBig[k];
    // Stations and fleets have their own pictures for relation 0 and relation 2; other relations
    // keep the picture of the kind. Whichever was picked, an absent one falls back to the 32 icon.
    if (k == starmap::KindStation || k == starmap::KindFleet) {
        const int which = k == starmap::KindStation ? 0 : 1;
        const int relation = starmap::OwnerRelation(object);
        if (relation == 0)
            big = mOwnBig[which];
        else if (relation == 2)
            big = mEnemyBig[which];
    }
    return big ? big : mIcons32[k];
}

// ---- briefings -------------------------------------------------------------------------------------

void GSStarMap::Open()
{
    CloseDialog();
    mInputDelay = 1.0f;
    mBriefing = 1;
    // The element type is written out because the panels are of different classes and the list
    // could not be deduced. They close without animation, so none is left fading under the
    // briefing.
    for (GuiWidget* w : std::initializer_list<GuiWidget*>{mInfoPanel, mCmdBar, mListHeader, mObjectPanel, mSolarSystems,
                                                          mDetailsPanel, mDiary})
        if (w)
            w->Close(false);
    // Layout is called at once here, without waiting for the next update to request it.
    mNeedsLayout = 1;
    Layout();
}

void GSStarMap::Reshow()
{
    // A notice shown with the briefing (one kept while no screen was there to show it before) goes
    // with the briefing the player saw: none is left over the map to take its keys. The briefings the
    // story runs through unseen before the one it shows end here too, and leave the notice open.
    if (TheGameState && TheGameState->BriefingDisplay && mMessageBox && mMessageBox->mOpenState != GuiClosed &&
        mMessageBox->mButtonSet == MessageBoxWnd::SetOK)
        mMessageBox->Finish(MsgBoxOK);
    mInputDelay = 1.0f;
    mNeedsLayout = 1;
    // Ends the blocking set by Open. The details panel and the diary, which Open also closed, are
    // not reopened below.
    mBriefing = 0;
    mInfoPanel->Open(false);
    mCmdBar->Open(false);
    mListHeader->Open(false);
    mObjectPanel->Open(false);
    mObjectPanel->mList->Rebuild();
    mSolarSystems->Open(false);
    mNeedsLayout = 1;
}

// ---- selection and panels --------------------------------------------------------------------------

void GSStarMap::SelectObject(UEntity* object, bool focus)
{
    // Null is ignored and does not clear the selection; UpdateLocationIcons does that itself when
    // the selected place leaves the view.
    if (!object)
        return;
    // A details panel that is open follows the selection if the new object has a text and closes
    // otherwise. A closed one is not opened from here.
    if (starmap::HasDetailsText(object) && mDetailsPanel->IsOpen())
        mDetailsPanel->ShowObject(object);
    else
        mDetailsPanel->Close(false);
    mSelected = object;
    mInfoPanel->ShowObject(object);
    AObjectNode* node = NodeOf(object);
    // Written even when the object has no node, so that the scene does not keep the previous
    // selection.
    if (mScene)
        mScene->SelectedNode = node;
    mObjectPanel->mList->Select(object);
    if (focus && mScene && node)
        mScene->FocusOn(node, 0.5f, false, false, false);
}

void GSStarMap::ToggleDiary()
{
    if (DiaryOpen()) {
        mDiary->Close(true);
        return;
    }
    mDiary->Open(true);
    mDetailsPanel->Close(false);
}

void GSStarMap::CloseDiaryAndDetails()
{
    if (DiaryOpen())
        mDiary->Close(true);
    mDetailsPanel->Close(false);
}

void GSStarMap::SetListView(int view)
{
    // With the diary open the requested view is overruled by 0. The list is rebuilt in either
    // case.
    mListView = DiaryOpen() ? 0 : view;
    mObjectPanel->mList->Rebuild();
}

void GSStarMap::JumpToSystem(UEntity* object)
{
    // The diary's state is saved before the view changes, as the change may replace what is on
    // screen. With the diary closed the saved state is left alone.
    if (DiaryOpen()) {
        StarMapDiaryState.Reopen = true;
        StarMapDiaryState.Entry = mDiary->mSelected;
        StarMapDiaryState.SortMode = mDiary->mSortMode;
    }
    if (TheGameState && object)
        TheGameState->SetViewTarget(object, true, nullptr);
}

void GSStarMap::RestoreDiary()
{
    // Called at every update, so the request is cleared at the end to reopen the diary once. The
    // entry pointer is dropped with it and not held longer than needed.
    if (!StarMapDiaryState.Reopen)
        return;
    mDiary->Open(false);
    if (StarMapDiaryState.Entry)
        mDiary->SelectEntry(StarMapDiaryState.Entry);
    mDiary->SetSortMode(StarMapDiaryState.SortMode);
    StarMapDiaryState.Reopen = false;
    StarMapDiaryState.Entry = nullptr;
}

// ---- input -----------------------------------------------------------------------------------------

void GSStarMap::EndCameraDrag()
{
    mDragState = 0;
    mDragArmed = 0;
    RefreshHover();
}

void GSStarMap::OpenIngameMenu()
{
    if (mBriefing)
        return;
    // The drag has to end before the menu opens: OnRelease returns early while the menu blocks
    // input, so the release of the right button would not stop the drag.
    EndCameraDrag();
    GSCommon::OpenIngameMenu();
}

bool GSStarMap::OnPress(GuiPoint p, uint32_t code, int modifiers)
{
    const bool button = code == GuiButtonLeft || code == GuiButtonRight;
    // Mouse buttons also wait for the delay, keys do not.
    if (button ? InputBlocked() : KeysBlocked())
        return false;
    switch (CombinedKey(code, modifiers)) {
    case GuiButtonLeft: return true;
    case GuiButtonRight:
        // Remembers where the press began. The drag is armed here but starts in RouteMouseMove,
        // after the mouse has moved far enough.
        mLastMouse = p;
        if (mDragState == 0)
            mDragArmed = 1;
        return true;
    case 8:
        if (mScene)
            mScene->FocusStar(0.5f);
        return true;
    case 'D': ToggleDiary(); return true;
    case 'F':
        if (TheGameState)
            TheGameState->SetMode(ModeFleet, false);
        return true;
    case 'M':
        // Both panels are closed before the mission is entered, and they close even when there is
        // no story to enter one with.
        CloseDiaryAndDetails();
        if (TheUniverse && TheUniverse->Story)
            TheUniverse->Story->EnterMission();
        return true;
    default: return false;
    }
}

bool GSStarMap::OnRelease(GuiPoint, uint32_t code, int)
{
    if (InputBlocked())
        return false;
    if (code == GuiButtonLeft)
        return true;
    if (code != GuiButtonRight)
        return false;
    // Disarmed even when no drag had begun, or a plain right click would leave the next movement
    // with the button down ready to start one.
    mDragArmed = 0;
    if (mDragState != 0) {
        mDragState = 0;
        RefreshHover();
    }
    return true;
}

bool GSStarMap::OnWheel(int kind, GuiPoint delta, int)
{
    if (kind != 1)
        return false;
    // The wheel changes the third orbit component against the sign of the movement: a delta of 120
    // gives -0.3.
    if (mScene)
        mScene->Camera.Orbit(0.5f, Vec3{0.0f, 0.0f, delta.Y * -0.0025f});
    return true;
}

void GSStarMap::MoveCamera(float dx, float dy, int buttons)
{
    if (!mScene)
        return;
    // The left button is tested first, so with both it and Ctrl held the vertical movement goes to
    // the third orbit component and no dolly happens.
    if (buttons & GuiModLeft) {
        mScene->Camera.Orbit(0.5f, Vec3{0.0f, 0.0f, dy * 0.014285714f});
    } else if (buttons & GuiModCtrl) {
        // The length of the movement sets the amount, and dx sets the direction unless it is zero,
        // when dy does. A move of (-3, 4) has length 5 and gives about -0.079.
        const float sign = dx != 0.0f ? (dx < 0.0f ? -1.0f : 1.0f) : (dy < 0.0f ? -1.0f : 1.0f);
        mScene->Camera.Dolly(0.5f, sign * std::sqrt(dx * dx + dy * dy) * 0.015707964f);
    } else {
        mScene->Camera.Orbit(0.5f, Vec3{dy * 0.007853982f, dx * 0.007853982f, 0.0f});
    }
}

bool GSStarMap::RouteMouseMove()
{
    if (!InputBlocked()) {
        const GuiPoint p = mLastEvent.Position();
        const int buttons = mLastEvent.mModifiers;
        if (mDragState == 1) {
            // Each step uses the distance since the last event, so mLastMouse must be moved on
            // after every one or the movement would be counted again.
            MoveCamera(p.X - mLastMouse.X, p.Y - mLastMouse.Y, buttons);
            mLastMouse = p;
        } else if ((buttons & GuiModRight) && mDragArmed && PointDistance(p, mLastMouse) >= 5.0f) {
            // Five pixels from the press separate a drag from a shaky click. mLastMouse is still
            // the press point here, so the first camera step includes the distance covered while
            // waiting.
            mDragState = 1;
            mDragArmed = 0;
            ReleaseMouse();
            MoveCamera(p.X - mLastMouse.X, p.Y - mLastMouse.Y, buttons);
            mLastMouse = p;
        }
    }
    return GSCommon::RouteMouseMove();
}

bool GSStarMap::RoutePress()
{
    if (!InputBlocked() && mLastEvent.mCode == GuiButtonRight) {
        // Arms the drag before the press is passed on, so it can also begin over a child widget
        // that takes the press and keeps it from OnPress.
        mLastMouse = mMouse;
        if (mDragState == 0)
            mDragArmed = 1;
    }
    return GSCommon::RoutePress();
}

// ---- frame -----------------------------------------------------------------------------------------

void GSStarMap::UpdateLocationIcons()
{
    std::vector<UEntity*> objects;
    NodeObjects(objects);
    for (UEntity* object : objects) {
        // Stops making icons at the limit; the steps below still run for those that exist.
        if (int(mLocIcons.size()) >= MaxIcons)
            break;
        if (!starmap::ShownOnMap(object) || starmap::DisplayKind(object) == 0 || IconOf(object))
            continue;
        // With nothing selected the first place to get an icon is chosen, without moving the
        // camera.
        if (!mSelected)
            SelectObject(object, false);
        mLocIcons.push_back(new LocationIcon(this, object, int(mLocIcons.size())));
    }
    // Places that left the view lose their icons and the selection at once (their objects may be gone).
    const std::unordered_set<const UEntity*> inView(objects.begin(), objects.end());
    // The selection is looked up by address alone because the object may already be destroyed. For
    // the same reason the info panel is emptied here.
    if (mSelected && !inView.count(mSelected)) {
        mSelected = nullptr;
        mInfoPanel->ShowObject(nullptr);
        if (mDetailsPanel->ShowsObject())
            mDetailsPanel->Close(false);
    }
    for (size_t i = 0; i < mLocIcons.size();) {
        // The order of the tests matters: DisplayKind looks into the object, so it may be called
        // only once the object is known to be in view.
        if (!inView.count(mLocIcons[i]->mObject) || starmap::DisplayKind(mLocIcons[i]->mObject) == 0) {
            delete mLocIcons[i];
            mLocIcons.erase(mLocIcons.begin() + std::ptrdiff_t(i));
        } else {
            // The index moves on only when nothing was erased, since erasing brings the next icon
            // into the current place.
            ++i;
        }
    }
    // All icons are laid out before the next loop, which compares the centre of each with that of
    // its parent.
    for (LocationIcon* icon : mLocIcons)
        icon->LayoutIcon();
    for (LocationIcon* icon : mLocIcons) {
        if (icon->mShown) {
            // An icon that lies within 10 pixels of its parent's icon is not shown.
            if (UEntity* parent = starmap::ParentLocation(icon->mObject))
                if (LocationIcon* p = IconOf(parent); p && PointDistance(p->mCentre, icon->mCentre) <= 10.0f)
                    icon->mShown = false;
        }
        // Hiding by zoom cuts the icon off at once. Otherwise it fades, and a negative mFade marks
        // a fade-out in progress: one already running is not started again, and an icon shown
        // again meanwhile is reopened.
        if (icon->mHiddenByZoom) {
            icon->mAlpha = 0.0f;
            icon->Close(false);
        } else if (!icon->mShown && icon->mOpenState != GuiClosed && icon->mFade >= 0) {
            icon->Close(true);
        } else if (icon->mShown && (icon->mOpenState == GuiClosed || icon->mFade < 0)) {
            // A closed icon fades in from nothing, while one caught in its fade-out continues from
            // the alpha it has.
            if (icon->mOpenState == GuiClosed)
                icon->mAlpha = 0.0f;
            icon->Open(true);
        }
    }
    for (LocationIcon* icon : mLocIcons)
        icon->SetMarkers();
}

void GSStarMap::OnUpdate(float dt, bool beforeChildren)
{
    // Runs twice an update, before and after the children. The second half only restores the diary
    // and passes the call on, so timers and animation advance once.
    if (!beforeChildren) {
        RestoreDiary();
        GSCommon::OnUpdate(dt, beforeChildren);
        return;
    }
    if (mInputDelay > 0.0f)
        mInputDelay -= dt;
    TellEpisodeOver();
    UpdateLocationIcons();
    // Looked up after the icons were updated, so the selection is known to be in view and the
    // centre is this update's.
    LocationIcon* marked = mSelected ? IconOf(mSelected) : nullptr;
    // A negative x means there is no marker; Layout and Draw both test for it.
    mMarkerPos = marked ? marked->mCentre : GuiPoint{-1000.0f, 0.0f};
    mMarkerAngle += dt * 0.3f;
    if (mMarkerAngle > StarmapTwoPi)
        mMarkerAngle -= StarmapTwoPi;
    mMarkerAnim->Advance(dt);
    // Requested every time because the marker's place, angle and colour can all change between
    // updates.
    mNeedsLayout = 1;
    GSCommon::OnUpdate(dt, beforeChildren);
}

void GSStarMap::Draw(int layer)
{
    // Skips the base class too, so nothing this screen would draw appears during a briefing.
    if (mBriefing)
        return;
    if (layer == 0 && !MenuOpen() && mMarkerPos.X >= 0.0f && mMarkerQuads->mVisible)
        mMarkerQuads->Draw();
    GSCommon::Draw(layer);
}

void GSStarMap::Layout()
{
    if (mMarkerPos.X >= 0.0f && mMarkerTexture) {
        // The quad is built upright again each time before it is turned. mMarkerAngle is the whole
        // angle, so turning the previous quad once more would add the rotations up.
        DrawImageCentered(mMarkerQuads, mMarkerPos, mMarkerTexture, mMarkerColour, starmap::TintedMode);
        GuiMatrix m;
        MatrixIdentity(m);
        MatrixRotateAbout(m, mMarkerPos.X, mMarkerPos.Y, mMarkerAngle);
        mMarkerQuads->Transform(m);
    } else {
        mMarkerQuads->SetVisible(false);
    }
    GSCommon::Layout();
}

// ---- links -----------------------------------------------------------------------------------------

namespace {

// The star system the player's fleet is in; else the first system visible on the star map.
UEntity* PlayersSystem()
{
    if (!TheUniverse)
        return nullptr;
    if (TheUniverse->Story && TheUniverse->Story->PlayersFleet)
        if (UEntity* system = TheUniverse->Story->PlayersFleet->FindAncestorByKindCode(KindSystem))
            return system;
    EntityList systems;
    TheUniverse->CollectDescendantsByKindCode(KindSystem, systems);
    return systems.empty() ? nullptr : systems.front();
}

ConsoleResult OpenStarMapCommand(ConsoleLine&)
{
    UEntity* system = PlayersSystem();
    // Checked before the log line, which needs the system's name. The command only moves the
    // camera; it does not open the map screen itself.
    if (!TheGameState || !system)
        return ConsoleResult::EndFailed;
    LogPrint("Star map: the view goes to \"%s\"", system->Name());
    TheGameState->PutCameraInto(system);
    return ConsoleResult::Next;
}

void OpenOnStarMap()
{
    // Without a star map the request is dropped and not kept for later.
    if (CurrentStarMap)
        CurrentStarMap->Open();
}

void ReshowStarMap()
{
    if (CurrentStarMap)
        CurrentStarMap->Reshow();
}

}  // namespace

void RegisterStarMapLinks()
{
    DebugConsole::Register("starmap", OpenStarMapCommand);
    // The links are plain functions that look up CurrentStarMap when called, so they need no new
    // registration when a map is destroyed and another made.
    StarMapLink.Open = OpenOnStarMap;
    StarMapLink.Reshow = ReshowStarMap;
}
