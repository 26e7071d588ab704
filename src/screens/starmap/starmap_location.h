#pragma once
// The two panels along the top of the star map: the location frame in the top-left corner (the date
// the universe shows, the name of the system in view, and the pipe down the left edge, which gives way
// to an end cap while a briefing plays), and the strip of buttons of the other star systems that the
// campaign has made visible; a button takes the view to its system.
#include <string>

#include "newgui/controls/button/gui_button.h"
#include "newgui/render/gui_quad_list.h"

class DTexture;
class GSStarMap;
class GuiQuads;
class UEntity;

class StarMapLocation : public GuiWidget {
public:
    GUI_DECLARE_TYPE(StarMapLocation, GuiWidget)

    explicit StarMapLocation(GSStarMap* map);
    ~StarMapLocation() override;

    void OnUpdate(float dt, bool before) override;
    void GetTooltip(GuiPoint p, String& out) override;
    void DrawSelf(int layer) override;
    void Refresh() override;
    // The name of the system in view, upper-cased.
    std::string SystemName() const;

    GSStarMap* mMap = nullptr;
    DTexture* mTextures[5] = {};  // frame, end cap, pipe top, pipe tile, pipe bottom
    std::string mDate;
    GuiRect mDateRect, mNameRect;
    GuiQuads* mFrame = nullptr;
    GuiQuads* mEndCap = nullptr;
    GuiQuads* mDateText = nullptr;
    GuiQuads* mNameText = nullptr;
    GuiQuadList mPipes;
};

class SolarSystemList;

class SolarSystemButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(SolarSystemButton, GuiButton)

    SolarSystemButton(SolarSystemList* list, int index);
    void OnClick() override;

    SolarSystemList* mList = nullptr;
    int mIndex = 0;
    UEntity* mSystem = nullptr;
};

class SolarSystemList : public GuiWidget {
public:
    GUI_DECLARE_TYPE(SolarSystemList, GuiWidget)

    static constexpr int ButtonCount = 20;

    explicit SolarSystemList(GSStarMap* map);
    ~SolarSystemList() override;

    void Fill();
    void DrawSelf(int layer) override;
    void Refresh() override;

    GSStarMap* mMap = nullptr;
    SolarSystemButton* mButtons[ButtonCount] = {};
    int mUsed = 0;
    DTexture* mStrip[3] = {};  // left, tile, right
    DTexture* mCaptionPlate[3] = {};
    std::string mCaption;
    GuiQuadList mFrame;
    GuiQuads* mCaptionText = nullptr;
    GuiRect mSavedViewport;
};
