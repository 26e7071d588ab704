#pragma once
// Page 0 of the fleet screen, the captain page "SI": for the current ship the captain (portrait, name,
// rank, description), the captain's three skills with, after a rise of the crew level, the choice of
// one skill to raise, and the captain's medals with their descriptions; a second tab lists the other
// crew members aboard. It is where the player spends a captain's skill point.
#include <cstdint>
#include <string>

#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/render/gui_quad_list.h"

class DTexture;
class FleetCaptainPage;
class FleetCaptainPanel;
class GSFleet;
class GuiQuads;
class GuiRichText;
class GuiScrollBar;
class UNpc;

class FleetCaptainTab : public GuiButton {
public:
    GUI_DECLARE_TYPE(FleetCaptainTab, GuiButton)
    FleetCaptainTab(FleetCaptainPage* page, int index);
    bool IsActive() override;
    void OnClick() override;
    FleetCaptainPage* mPage = nullptr;
    int mIndex = 0;
};

class FleetSkillCheckBox : public GuiButton {
public:
    GUI_DECLARE_TYPE(FleetSkillCheckBox, GuiButton)
    FleetSkillCheckBox(FleetCaptainPanel* panel, int index);
    bool IsActive() override;
    void OnClick() override;
    FleetCaptainPanel* mPanel = nullptr;
    int mIndex = 0;
};

class FleetMedalButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(FleetMedalButton, GuiButton)
    FleetMedalButton(FleetCaptainPanel* panel, int index);
    bool IsActive() override;
    void OnClick() override;
    FleetCaptainPanel* mPanel = nullptr;
    int mIndex = 0;
};

class FleetCaptainPanel : public GuiWidget {
public:
    GUI_DECLARE_TYPE(FleetCaptainPanel, GuiWidget)
    static constexpr int MedalButtonCount = 16;
    FleetCaptainPanel(FleetCaptainPage* page, const GuiRect& rect);
    ~FleetCaptainPanel() override;
    // Fills the panel from the captain (none: an empty panel).
    void Fill(UNpc* captain);
    // Spends the skill point on skill n: 0 Military (Skill 1), 1 Science (Skill 3), 2 Engineering
    // (Skill 2).
    void UpgradeSkill(int n);
    void SelectMedal(int index);
    void Refresh() override;
    void DrawSelf(int layer) override;
    void GetTooltip(GuiPoint p, String& out) override;

    FleetCaptainPage* mPage = nullptr;
    UNpc* mCaptain = nullptr;
    std::string mCaptionSkills, mCaptionEngineering, mCaptionMilitary, mCaptionScience, mSkillNote, mCaptionMedals;
    std::string mTitle, mNameLine, mRankLine, mDescription;
    DTexture* mPortrait = nullptr;
    int32_t mSkills[3] = {};  // Military, Science, Engineering
    int mSkillState = 0;  // 0 none to spend, 1 one may be spent, 2 spent here
    int mChosenSkill = -1;
    uint8_t mOffered = 0;
    FleetSkillCheckBox* mCheckBoxes[3] = {};
    FleetMedalButton* mMedals[MedalButtonCount] = {};
    int mMedalCount = 0;
    std::string mMedalPictures[21], mMedalTexts[21];
    int mSelectedMedal = -1;
    GuiRichText* mCaptDesc = nullptr;
    GuiRichText* mMedalDesc = nullptr;
    GuiRect mTips[5];  // portrait, Military, Science, Engineering, medals
    GuiQuadList mQuads;
};

// A crew member of the ship (or the note that there is none).
class FleetCrewItem : public GuiListItem {
public:
    explicit FleetCrewItem(UNpc* npc);  // none: the note
    ~FleetCrewItem() override;
    float Height() override;
    void Refresh() override;
    void Draw() override;

    UNpc* mNpc = nullptr;
    std::string mNameLine, mRankLine, mDescription, mNote;
    DTexture* mPortrait = nullptr;
    float mHeight = 134;
    GuiQuadList mQuads;
};

class FleetCaptainPage : public GuiWidget {
public:
    GUI_DECLARE_TYPE(FleetCaptainPage, GuiWidget)
    explicit FleetCaptainPage(GSFleet* screen);
    ~FleetCaptainPage() override;
    // The captain panel and the crew list for the current ship; tab 0.
    void ShowCaptain();
    void SetTab(int tab);
    void Refresh() override;
    void DrawSelf(int layer) override;

    GSFleet* mScreen = nullptr;
    FleetCaptainTab* mTabs[2] = {};
    FleetCaptainPanel* mPanel = nullptr;
    GuiList* mCrew = nullptr;
    GuiScrollBar* mCrewBar = nullptr;
    int mTab = 0;
    DTexture* mFrameTextures[9] = {};
    GuiQuadList mFrame;
};
