#pragma once
// GSDebriefing ("GSDebriefing", the screen of game mode 4): the report of a finished mission, read
// from the story's mission log. On the left the mission's objectives with their results and the
// mission's closing text; on the right two tabs, the statistics (own losses, spent ammunition, enemy
// losses) and the accomplishments (crew level upgrades, medals, hero rank upgrades). It opens on the
// newest log entry and pages back through earlier ones; Continue goes on with the campaign (the star
// map and the next mission), Restart plays the mission again from its automatic save. In a
// modification it shows only the current mission and Continue returns to the main menu.
#include <cstdint>
#include <string>
#include <vector>

#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/controls/shape/gui_phase_anim.h"
#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/screen/gs_common.h"
#include "screens/debrief/debriefing_items.h"

class DTexture;
class GuiFont;
class GuiLabel;
class GuiQuadList;
class GuiQuads;
class GuiScrollBar;
class GSDebriefing;
class UMission;
struct LogEntry;

// The screen's tab and navigation buttons; a click runs the screen's action of its index.
class DebriefingButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(DebriefingButton, GuiButton)
    // kind 0 a tab (index 0 or 1), 1 a navigation button (0 previous, 1 next, 2 continue, 3 restart).
    DebriefingButton(GSDebriefing* owner, int kind, int index, GuiPoint position, const char* const textures[3],
                     const char* caption, const char* icon);
    void InitStates() override;
    bool IsActive() override;
    void OnClick() override;

    GSDebriefing* mOwner = nullptr;
    int mKind = 0;
    int mIndex = 0;
    const char* mTextureNames[3] = {};
    String mLabel;
    const char* mIconName = nullptr;
};

class GSDebriefing : public GSCommon {
public:
    GUI_DECLARE_TYPE(GSDebriefing, GSCommon)

    explicit GSDebriefing(GuiEventQueue* queue);
    ~GSDebriefing() override;

    void Activate(bool animate) override;
    bool OnPress(GuiPoint p, uint32_t key, int modifiers) override;
    void OnUpdate(float dt, bool beforeChildren) override;
    void Draw(int layer) override;
    void Layout() override;
    // The in-game menu may do anything but save here.
    bool IsCommandAvailable(const char* command) override;

    void ShowEntry();
    void Previous();
    void Next();
    void Latest();
    void Continue();
    void Restart();
    void SelectTab(int index);

    // The shown log entry, none for an empty log.
    const LogEntry* Entry() const;
    UMission* Mission() const;
    bool InModification() const { return mModification != 0; }

    int mEntry = -1;  // index into the story's log, -1 when it is empty
    int mTab = 0;
    uint8_t mModification = 0;
    DebriefingButton* mTabs[2] = {};
    DebriefingButton* mNav[4] = {};  // previous, next, continue, restart (0, 1 and 3 not in a modification)
    GuiList* mObjectives = nullptr;
    GuiScrollBar* mObjectivesBar = nullptr;
    GuiList* mStats = nullptr;
    GuiScrollBar* mStatsBar = nullptr;
    GuiList* mAccomplishments = nullptr;
    GuiScrollBar* mAccomplishmentsBar = nullptr;
    GuiLabel* mTitle = nullptr;
    GuiLabel* mResult = nullptr;
    GuiRect mWork;
    float mSplit = 0;  // the column split's x
    GuiQuadList* mFrame = nullptr;
    GuiQuadList* mTabStrip = nullptr;
    GuiQuads* mDivider = nullptr;
    GuiQuads* mLines = nullptr;
    GuiShapeBox mTitleBox;
    GuiPhaseAnim* mSweep = nullptr;  // the grid over the work area that a faint band sweeps across

private:
    void BuildObjectives();
    void BuildStatistics();
    void BuildAccomplishments();
};

// The debriefing screen while one exists.
extern GSDebriefing* CurrentDebriefing;
