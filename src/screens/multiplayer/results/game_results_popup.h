#pragma once
// GameResultsPopup ("GameResults"): the state and score of a network game: its name and type, the
// game timer, what ends the game (while it runs) or who reached it (once it is over), and one list per team of the players with their state, kills and points, sorted by
// points or by kills; the winning team and the winning player blink once the game is over. The lobby
// and the tactical screen each make one (closed); while open it reads the network game every frame.
#include <cstdint>
#include <string>

#include "basic/core/string.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/controls/shape/gui_shapes.h"
#include "screens/popups/gui_popup.h"

class GameResultsPopup;
class GuiLabel;
class GuiQuads;
class GuiQuadList;

class GameResultsItem : public GuiListItem {
public:
    GameResultsItem(GameResultsPopup* popup, int slot);
    ~GameResultsItem() override;
    float Height() override { return 25; }
    void Update(float dt) override;
    void Refresh() override;
    void Draw() override;

    GameResultsPopup* mPopup = nullptr;
    int mSlot = 0;
    int32_t mState = 0, mKills = 0, mPoints = 0;
    uint32_t mPlayer = 0;
    std::string mName;
    GuiQuadPair mBack;
    GuiQuads* mIcon = nullptr;
    GuiQuads* mTexts[3] = {};  // name, kills, points
};

class GameResultsPopup : public GuiPopup, public TacticalResultsView {
public:
    GUI_DECLARE_TYPE(GameResultsPopup, GuiPopup)

    static constexpr float Width = 604, Height = 504;

    // Centred on the owner, closed.
    explicit GameResultsPopup(GSBase* owner);
    ~GameResultsPopup() override;

    // Restarts the winners' blink, refills the lists and opens.
    void Show();
    // Reads the network game into the labels and lists.
    void Refill();
    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;
    // The tactical screen's view of its pop-up.
    void ShowResults() override { Show(); }
    void CloseResults() override { Close(false); }
    bool ResultsOpen() const override { return IsOpen(); }

    int mMode = 0;  // 0 no network game, 1 one team, 2 two teams
    int mSort = 1;  // 1 by points, 2 by kills
    float mPulse = 1, mPhase = 0;
    int mWinnerTeam = 0;
    uint32_t mWinnerPlayer = 0;
    std::string mGameName, mGameType, mTime, mOutcome;
    GuiLabel* mLabels[5] = {};  // name caption, name, type, time caption, time
    GuiLabel* mOutcomeLabel = nullptr;  // the winning condition, or who reached it
    GuiLabel* mColumns[2][3] = {};
    GuiList* mLists[2] = {};
    OkCancelBar* mSortBar = nullptr;
    GuiQuadPair mNameBox, mTimeBox;
    GuiQuadList* mHeaders[2] = {};
    GuiQuads* mHeaderTexts[2][3] = {};  // caption, kills, points

private:
    void FillTeam(int team);
    void SetMode(int mode);
};

// The tactical screen makes its own results pop-up through this maker, set once at start-up.
void RegisterTacticalResults();
