#pragma once
// GSTactical: the screen through which the player commands a battle. One instance exists from the
// game's start-up to its shutdown (the screen factory keeps it); it is shown again each time the game
// returns to the battle view. It receives all keyboard and mouse input of the battle: selecting own
// ships by click, rectangle, number and stored group, targeting foreign ships, giving orders with the
// right button and the command bar, moving the camera, placing ships and navigation points, pausing.
// It draws the pause caption, the hover box over ships, the command cursor and the selection
// rectangle. The battle reaches it through its HUD link (tactical/services/hud_link.h).
#include <cstdint>
#include <string>
#include <vector>

#include "hud/chat/hud_chat.h"
#include "hud/selection/hud_state.h"
#include "newgui/screen/gs_common.h"
#include "tactical/services/hud_link.h"
#include "tactical/services/leave_notice.h"

class TScene;
class TShip;
class TacticalCmdBar;
class ObjectivesPanel;
class ManualPanel;
class RepairPanel;
class EnemyShipList;
class EnemyShipPanel;
class EnemyShipDevices;
class TacticalGroupPanel;
class OwnShipList;
class OwnShipPanel;
class OwnShipButtonBar;
class TacticalSquadronPanel;
class TGate;
class TGroup;
class GuiQuads;

// Mouse modes.
enum TacticalMouseMode : int { MouseIdle = 0, MouseOrbit = 1, MouseRect = 2, MousePlacement = 3 };

// Key codes of the tactical screen: the virtual key plus these for Shift and Ctrl held.
inline constexpr uint32_t TacShift = 0x10000;
inline constexpr uint32_t TacCtrl = 0x20000;

// Where the screen was left from: 0 a fresh battle, 1 the in-game menu, 2 the multiplayer lobby.
extern int TacticalReturnState;
// Shows a network game's lobby over the running battle (the game flow sets it; none outside one).
extern void (*ShowTacticalLobby)();

// The network game's results pop-up that the screen owns among its widgets. The multiplayer screens
// above the HUD make it: they set the maker before the screen is built; without a maker the screen has
// no pop-up.
class TacticalResultsView {
public:
    virtual ~TacticalResultsView() = default;
    // Refills from the network game and opens.
    virtual void ShowResults() = 0;
    virtual void CloseResults() = 0;
    virtual bool ResultsOpen() const = 0;
};
class GSTactical;
extern TacticalResultsView* (*MakeTacticalResults)(GSTactical* screen);

class GSTactical : public GSCommon, public TacticalHudLink, public BattleLeaveListener {
public:
    GUI_DECLARE_TYPE(GSTactical, GSCommon)

    explicit GSTactical(GuiEventQueue* queue);
    ~GSTactical() override;

    // ---- the scene --------------------------------------------------------------------------------
    // The battle the screen commands: the one set here (tests), else the game state's battle.
    TScene* Scene() const;
    void SetScene(TScene* scene) { mSceneOverride = scene; }
    // Whether the program takes part in a network game (its orders go through the network client).
    bool NetworkGame() const;

    // ---- screen operations ------------------------------------------------------------------------
    void Activate(bool animate) override;
    void Deactivate(bool animate) override;
    // Every handler of the battle's input answers false while the in-game menu is open, so that the
    // menu gets the keys and the battle is left alone.
    bool OnMouseMove(GuiPoint p, int modifiers) override;
    bool OnPress(GuiPoint p, uint32_t key, int modifiers) override;
    bool OnRelease(GuiPoint p, uint32_t key, int modifiers) override;
    bool OnDoubleClick(GuiPoint p, uint32_t key, int modifiers) override;
    bool OnWheel(int kind, GuiPoint delta, int modifiers) override;
    // A click goes to what is under the pointer at that moment: a panel or window that its key closed
    // since the last frame (the in-game menu, the objectives) no longer takes it from the row or the
    // view behind it.
    bool RoutePress() override;
    void OnUpdate(float dt, bool first) override;
    void Draw(int layer) override;
    void Layout() override;
    // Shows the screen for the battle (fresh or returning, by TacticalReturnState) and activates it;
    // an open in-game menu closes first and the mission dialog comes back.
    void Show() override;
    void Hide() override;
    void ResetHud();

    // ---- the common screen's hooks ------------------------------------------------------------------
    // The tooltip of a ship list's row stands beside the row, where it hides none of the list's rows.
    void PlaceTooltip(GuiWidget* widget, GuiRect& box) override;
    // Tutorial pages keep clear of the panels (190, 150, 190, 260); mission dialogs of (190, 150, 190,
    // 150).
    void TutorialMargins(GuiRect& out) override { out = GuiRect{190, 150, 190, 260}; }
    void DialogMargins(GuiRect& out) override { out = GuiRect{190, 150, 190, 150}; }
    bool AcceptsTutorial() override { return true; }
    // Escape outside a network game: the running mouse mode ends as if its button were released, the
    // battle holds still under the menu (the scene's menu pause) and the in-game menu opens.
    void OpenIngameMenu() override;
    // The menu closed: the mission dialog comes back, the battle runs on and the hover follows the
    // pointer again.
    void RestoreDialog() override;
    // Whether the in-game menu is open over the battle.
    bool MenuOpen() const;
    // The speaker's face stands still while the battle is paused.
    bool HoldsDialogFace() override;
    // Enter outside a network game: an answerless mission dialog goes on and the open tutorial page
    // ends as a click on it would (nothing while the in-game menu is open).
    void ContinueDialog();

    // ---- selection (every change refreshes the panels) ----------------------------------------------
    void PickObject(TShip* ship, bool add) override;
    // Squadrons (launchers): selecting one (adding with add; a selected one is then taken out), the
    // one the scene looks at, every launcher of the player's ships ('S'), and the launchers of the
    // selected ships (Ctrl+S).
    void SelectSquadron(cScriptObject* squadron, bool add);
    void SelectPlayerSquadron(cScriptObject* squadron);
    void SelectAllSquadrons();
    void SelectSquadronsOfSelection();
    // The stored group of the slot (0..3) becomes the selection; false when the slot holds none.
    bool SelectGroup(int index);
    // Stores the selection of two own ships or more as the group of the slot (0..3) and selects it;
    // false (nothing stored) for a selection of squadrons or of fewer ships.
    bool StoreGroup(int index);
    void SelectGroupShips();
    // The ships of the own ship list's ship rows, in the list's order, that can be selected.
    std::vector<TShip*> ListedOwnShips() const;
    void SelectAllShips();
    void PickShipByNumber(int number, bool add);
    void TargetObject(cScriptObject* object);
    void ClearTarget();
    void RefreshPanels();
    // Takes out of the selection every ship, and every squadron whose carrier, is not of the player's
    // side (a ship that changed sides, a saved battle that marks a foreign ship selected): the
    // selection holds the player's units only.
    void DropForeignUnits();

    // ---- hover and orders -------------------------------------------------------------------------
    void HoverShip(TShip* ship);
    void HoverSquadron(cScriptObject* squadron);
    void HoverGate(TGate* gate);
    void ClearHover();
    // A row of a ship list takes the pointer: what the pointer hovered before (a ship or a gate in the
    // battle's view, another row) is let go and the hover box of a ship in the view fades, since no
    // box opens beside a list; the row then hovers its own object.
    void HoverFromListRow();
    void RefreshHoverCommand();
    // Gives the command under the cursor (or the pending command) to every selected unit that takes
    // it on the target.
    void ApplyCommand(cScriptObject* target);
    // Drops the command waiting for a target (the command bar's pending order).
    void DropPendingCommand() { HudState.PendingCommand = nullptr; }

    // ---- camera -----------------------------------------------------------------------------------
    void OrbitCamera(GuiPoint delta, int modifiers);
    void Zoom(float amount);
    void LookAtShip(TShip* ship);

    // ---- the battle's calls (TacticalHudLink) -------------------------------------------------------
    void RefreshSelection(cScriptObject* object) override;
    bool IsCurrentScreen() const override;
    void DropShip(TShip* ship) override { OnShipRemoved(ship); }
    void SceneClosing(const TScene* scene) override;
    // ---- objects leaving the battle (BattleLeaveListener) -------------------------------------------
    // Whatever leaves is forgotten wherever the screen holds it: target, hovered object, selection,
    // groups, the lists' rows and the panels (a panel that showed a device shows its ship again).
    void ObjectLeaves(cScriptObject* object) override;
    // The panels that show the device's old or new ship show that ship's devices again; a launcher
    // leaves the selection and the panels as a squadron.
    void DeviceMoved(TDevice* device, TShip* from) override;
    void FillGroupFromSelection(TGroup* group) override;
    uint32_t ShipRelationColor(const TShip* ship) const override;
    uint32_t UnknownShipColor() const override { return 0xFF7F7F7F; }
    void SaveState(OutFile& out, const char* indent) override;
    void LoadState(InFile& in) override;
    // What mission scripts ask of the screen (gs_tactical_script.cpp).
    void ToggleObjectives() override;
    void SelectUnit(cScriptObject* unit, bool keep) override;
    void FocusShip(TShip* ship) override;
    void SetListOrder(int32_t list, int32_t key, bool flag) override;
    // Whether the objectives panel is open (the battle stands still while it is).
    bool ObjectivesOpen() const;
    void OnShipRemoved(TShip* ship) override;
    void OnSquadronRemoved(TDevice* squadron) override;
    // The squadron leaves the selection and the panels; the first squadron still selected becomes the
    // current one (with none left nothing is selected).
    void OnSquadronRemoved(cScriptObject* squadron);

    bool IsPlayerSide(const TShip* ship) const;
    // The battle's group of the player's race in the slot (0..3), or none.
    TGroup* SceneGroup(int index) const;
    // Delete: the target ship, when the player may remove it and his race has detected it, is marked
    // for removal (a network client asks the server with message 3003).
    bool DeleteTarget();
    // A key (or a button) that does nothing with the selection of the moment says why in the battle's
    // message line: the status message of the screen, with the text of that id.
    void SayWhyNothingHappens(const char* textId);
    // A key that no rule of the screen takes becomes the mission script's event of its name (with
    // "Ctrl_" and "Shift_" in front when they are held) while the battle lets events through; false
    // when none is raised.
    bool RaiseKeyEvent(uint32_t k);

    // ---- the network game's results -----------------------------------------------------------------
    // Tab in a network game: the results close when open, else they open.
    void ToggleResults();
    // Once a frame: the results open when the network game ends while the screen is shown.
    void UpdateResults();
    TacticalResultsView* mResults = nullptr;  // a widget among the screen's children
    int32_t mSeenGameState = 0;  // the network game's state at the last frame shown

    // ---- chat (network games; hud/screen/gs_tactical_chat.cpp) -----------------------------------
    void CreateChat();
    void AddChatLine(const char* text, const char* name);
    // The chat history's newest line (the history tells the battle's screen of each new line).
    void ShowLastChatMessage();
    void ChatKey(bool team);
    void UpdateChatLines(float dt);
    void LayoutChatLines();
    void DrawChatLines();
    void FreeChatLines();
    // The battle's scene closes (its game ended, was stopped or left): its chat ends with it. The chat
    // history empties, as every end of a battle leaves it, and the screen's lines and input with it,
    // so that nothing of this game's chat shows in the next.
    void EndChat();
    HudChat mChat;

    // ---- the player's own panels (hud/screen/gs_tactical_own_panels.cpp) --------------------------
    void BuildOwnPanels();
    // Fills and shows the own panels for the selection (called by RefreshPanels).
    void RefreshOwnPanels();
    // Once a frame: the manual panel and the device sections follow the battle's permissions.
    void UpdateOwnPanels();
    // M and R (and the button bar): the manual panel and the device sections of the one selected ship.
    void ToggleManualPanel();
    void ToggleDeviceSections();
    void ForgetInOwnPanels(TShip* ship);
    void ForgetSquadronInOwnPanels(cScriptObject* squadron);
    // The manual panel and the device sections show their ship again when they show the device, or
    // when they show that ship (none: only the first).
    void RefillDevicePanels(const TDevice* device, const TShip* ship);
    // A fresh battle: the own ship list forgets every row, the panels show nothing.
    void ClearOwnPanels();
    // C and E: every row of the own ship list with squadrons collapses / expands.
    void CollapseOwnShipList(bool collapse);
    // The own ship list scrolls to the ship's row, when it has one.
    void ScrollOwnShipListTo(TShip* ship);
    // The enemy ship list scrolls to the row of the ship or gate, when it has one.
    void ScrollEnemyListTo(cScriptObject* object);
    // The manual panel's selected weapons fire at the target.
    void FireManualWeapons(cScriptObject* target);
    // The one own ship selected in ship mode, else none.
    TShip* SingleSelectedShip() const;
    ManualPanel* mManualPanel = nullptr;
    RepairPanel* mRepairPanel = nullptr;
    OwnShipList* mOwnShipList = nullptr;
    OwnShipPanel* mOwnShipPanel = nullptr;
    OwnShipButtonBar* mOwnShipBar = nullptr;
    TacticalSquadronPanel* mSquadronPanel = nullptr;

    // The hover box's text for the ship (upper case; "@" breaks the line).
    std::string ShipHoverText(TShip* ship) const;
    // The warning icons laid out beside the player's ships for this frame.
    int WarningIconsShown() const { return mWarningIconCount; }

    // ---- state ------------------------------------------------------------------------------------
    TacticalCmdBar* mCmdBar = nullptr;
    // ---- the other side's panels and the objectives (children of the screen) -------------------------
    ObjectivesPanel* mObjectives = nullptr;
    EnemyShipList* mEnemyList = nullptr;
    EnemyShipPanel* mEnemyPanel = nullptr;
    EnemyShipDevices* mEnemyDevices = nullptr;
    TacticalGroupPanel* mGroupPanel = nullptr;
    // The names shown for a ship the player's race has not identified and for an unknown object.
    std::string mUnnamedShipText, mUnnamedEntityText;
    // The panels about the other sides (hud/screen/gs_tactical_enemy.cpp): made with the screen; the
    // enemy ship panel and its devices panel follow the target once a frame.
    void BuildEnemyPanels();
    void UpdateEnemyPanels();
    // A fresh battle: the enemy list forgets its rows and the panels their objects.
    void ClearEnemyPanels();
    void ToggleEnemyShipPanel();
    void ToggleEnemyDevicePanel();
    void LookAtGate(TGate* gate);
    cScriptObject* mPanelTarget = nullptr;  // the target the enemy panels show
    int mMouseMode = MouseIdle;
    uint8_t mPlacementMoved = 0;
    float mPlacementDistance = 1000.0f;
    GuiPoint mLastMove;  // the pointer at the last real mouse move (the placement distance's drag)
    uint8_t mLeftPressed = 0;
    GuiPoint mLeftPress;
    GuiRect mSelRect;
    uint8_t mRightPressed = 0;
    GuiPoint mRightPress;  // also the last drag position
    uint8_t mPlaceRightPressed = 0;
    uint8_t mPlaceRightDrag = 0;
    float mPhase = 0.0f;
    std::string mHoverText;
    float mHoverRevealed = 0.0f;
    uint8_t mHoverFading = 0;
    float mHoverAlpha = 0.0f;
    float mHoverTimer = 0.0f;
    double mLastLeftTime = -999.0;
    GuiPoint mLastLeftPos{-1000.0f, -1000.0f};

    // End-to-end runs (gs_tactical_report.cpp): the screen point where the pointer finds the ship of
    // that name, and the battle's ships written to the file ULVAX_BATTLE_REPORT names.
    static bool ScreenPointOfShip(const char* name, int& x, int& y);
    void WriteBattleReport();
    void ReportShipLeaving(TShip* ship);

private:
    // The mouse-move handling; `real` for a move of the pointer, false for the once-a-frame repeat at
    // a still pointer (which keeps the picking and the hover command current but moves nothing).
    bool MouseMoved(GuiPoint p, int modifiers, bool real);
    // Ends a running placement without placing anything.
    void CancelPlacement();
    void RebuildGroupSlots();
    void ShowHoverBox(TShip* ship);
    void UpdateHoverBox(float dt);
    void UpdateRectSelection(GuiPoint mouse);
    void UpdatePlacementPoint();
    bool BeginShipPlacement();
    TShip* PlacementReference() const;
    bool HandleKey(uint32_t k, int modifiers);
    void CreateOverlays();
    void FillOverlays();
    // The icons of the shown warnings beside the player's ships on the screen (gs_tactical_warnings.cpp).
    void LayoutWarningIcons();
    void DrawWarningIcons();
    // The mission's count-down box (gs_tactical_timer.cpp); in a network game it shows the game's
    // time.
    void UpdateMissionTimer(float dt, double sceneTime);
    void LayoutMissionTimer();
    void DrawMissionTimer();

    TScene* mSceneOverride = nullptr;
    // The battle the in-game menu was opened over: the screen comes back to it from the menu (return
    // state 1) only while it lasts.
    const TScene* mMenuScene = nullptr;
    GuiQuads* mTimerBox = nullptr;
    GuiQuads* mTimerFrame = nullptr;
    GuiQuads* mTimerText = nullptr;
    GuiQuads* mPauseQuads = nullptr;
    GuiQuads* mHoverQuads = nullptr;
    GuiQuads* mRectQuads = nullptr;
    GuiQuads* mCursorCmdQuads = nullptr;
    std::vector<GuiQuads*> mWarningIcons;  // owned, reused from frame to frame
    int mWarningIconCount = 0;
    std::string mReportLeft;  // the report's lines of the ships that left the battle
    int mReportPeriod = -1;  // the five-second period of battle time last appended to the report's history
};

// The tactical screen while it exists, else none.
extern GSTactical* TacticalScreen;

// The running network game's clock as the HUD shows it: "  -mm:ss" while the game is being prepared
// (or the own player may still change teams), "hh:mm:ss" of its remaining time while it runs, the
// game-over text once it is over, else empty.
std::string FormatGameOverTime();
