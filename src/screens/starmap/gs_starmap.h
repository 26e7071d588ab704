#pragma once
// GSStarMap: the campaign's star map (the screen of game mode 2), over the 3-D view of one star
// system. It adds the location frame with the date and the system buttons, the object list, the
// icons over the system's places, the information and details panels, the command bar and the diary;
// the right mouse button turns the camera (with the left button also held it zooms, with Ctrl it
// dollies), the wheel zooms, Backspace looks at the star, 'D' toggles the diary, 'F' opens the fleet
// screen and 'M' enters the mission. While a briefing plays over the map (Open .. Reshow) only the
// location frame and the icons stay and the screen takes no input; after being shown it waits one
// second before it takes input.
#include <cstdint>
#include <vector>

#include "newgui/screen/gs_common.h"

class ASystemScene;
class AObjectNode;
class DTexture;
class GuiColourAnimator;
class GuiKeyframes;
class GuiQuads;
class UEntity;
class StarMapLocation;
class SolarSystemList;
class StarMapListHeader;
class StarMapObjectPanel;
class StarMapInfoPanel;
class StarMapDetailsPanel;
class StarMapCmdBar;
class StarMapDiary;
class LocationIcon;
struct DiaryEntry;

class GSStarMap : public GSCommon {
public:
    GUI_DECLARE_TYPE(GSStarMap, GSCommon)

    static constexpr int MaxIcons = 100;

    // The scene is the game state's star-system view unless one is given (tests).
    explicit GSStarMap(GuiEventQueue* queue, ASystemScene* scene = nullptr, bool useGameScene = true);
    ~GSStarMap() override;

    void Activate(bool animate) override;
    // At the episode's end (its last mission won, none to follow) a message box says so, once each time
    // the game arrives there (UStory::EpisodeEndTold). The map's one box may already hold, or be
    // about to take, another notice (the account of the saves Continue campaign passed over, shown
    // once the map is up): the end waits until the box is free and is told after it, and told again
    // when another notice took its place before the player answered it.
    void TellEpisodeOver();
    bool OnPress(GuiPoint p, uint32_t code, int modifiers) override;
    bool OnRelease(GuiPoint p, uint32_t code, int modifiers) override;
    bool OnWheel(int kind, GuiPoint delta, int modifiers) override;
    void OnUpdate(float dt, bool beforeChildren) override;
    void Draw(int layer) override;
    void Layout() override;
    bool RouteMouseMove() override;
    bool RoutePress() override;
    void TutorialMargins(GuiRect& out) override { out = GuiRect{100, 100, 100, 100}; }
    void OpenIngameMenu() override;
    bool AcceptsDialog() override { return false; }

    // A briefing starts over the map / has ended.
    void Open();
    void Reshow();
    void SelectObject(UEntity* object, bool focus);
    void ToggleDiary();
    void CloseDiaryAndDetails();
    void SetListView(int view);
    void JumpToSystem(UEntity* object);
    void RestoreDiary();
    void UpdateLocationIcons();
    bool DiaryOpen() const;
    // The mouse is not the map's while a briefing plays over it, the in-game menu is open, or in the
    // second after the map opened or a briefing ended (the click that ended it lands nowhere).
    bool InputBlocked() const;
    // Keys are not the map's while a briefing plays over it or the in-game menu is open; a key pressed
    // as the map opens is the player's next command, and is taken.
    bool KeysBlocked() const;
    bool MenuOpen() const;

    // The scene's places in the view's node order.
    void NodeObjects(std::vector<UEntity*>& out) const;
    // The position of the object's node in the node order, -1 when it has none.
    int NodeIndex(const UEntity* object) const;
    AObjectNode* NodeOf(const UEntity* object) const;
    LocationIcon* IconOf(const UEntity* object) const;
    // The pictures of a display kind (none for kinds outside 1..15 or missing pictures).
    DTexture* Icon32(int kind) const;
    DTexture* BigIcon(const UEntity* object) const;

    ASystemScene* mScene = nullptr;
    DTexture* mIcons32[16] = {};
    DTexture* mIconsBig[16] = {};
    DTexture* mOwnBig[2] = {};  // station, fleet
    DTexture* mEnemyBig[2] = {};
    DTexture* mMarkerIcons[13] = {};
    uint32_t mMarkerColours[13] = {};
    UEntity* mSelected = nullptr;
    int mDragState = 0;
    uint8_t mDragArmed = 0;
    GuiPoint mLastMouse;
    int mListView = 1;
    std::vector<LocationIcon*> mLocIcons;
    StarMapLocation* mLocation = nullptr;
    StarMapListHeader* mListHeader = nullptr;
    StarMapObjectPanel* mObjectPanel = nullptr;
    StarMapInfoPanel* mInfoPanel = nullptr;
    StarMapDetailsPanel* mDetailsPanel = nullptr;
    StarMapCmdBar* mCmdBar = nullptr;
    SolarSystemList* mSolarSystems = nullptr;
    StarMapDiary* mDiary = nullptr;
    uint8_t mBriefing = 0;
    uint8_t mEndWaiting = 0;  // the episode's end is to be told once the message box is free
    uint8_t mEndShown = 0;  // the box holds the episode's end, unanswered
    float mInputDelay = 0.0f;
    DTexture* mMarkerTexture = nullptr;
    GuiQuads* mMarkerQuads = nullptr;
    GuiPoint mMarkerPos{-1000.0f, 0.0f};
    float mMarkerAngle = 0.0f;
    uint32_t mMarkerColour = 0xa0ffffff;
    GuiKeyframes* mMarkerKeys = nullptr;
    GuiColourAnimator* mMarkerAnim = nullptr;

private:
    void MoveCamera(float dx, float dy, int buttons);
    void EndCameraDrag();
};

// The star map while it exists.
extern GSStarMap* CurrentStarMap;

// The diary's state carried from one star map to the next across a view jump.
struct StarMapDiaryMemory {
    bool Reopen = false;
    const DiaryEntry* Entry = nullptr;
    int SortMode = 0;
};
extern StarMapDiaryMemory StarMapDiaryState;

// The console word "starmap" (the star map of the player's system) and the game state's calls around
// briefings.
void RegisterStarMapLinks();
