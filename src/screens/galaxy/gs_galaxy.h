#pragma once
// GSGalaxy: the campaign's galaxy screen (the screen of game mode 1), over the galaxy scene: one marker
// per star system that the campaign has made visible, turned and zoomed with the mouse (right button
// turns, both buttons or the wheel zoom). A click on a system shows its description in the info box, a
// double click flies into it. A date box shows the campaign's date, and the star map's command bar
// offers the campaign's commands; 'F' opens the fleet screen and 'M' enters the mission.
#include <string>
#include <vector>

#include "newgui/render/gui_quad_list.h"
#include "newgui/screen/gs_common.h"

class AGalaxyScene;
class AStarMarker;
class DTexture;
class GuiQuads;
class StarMapCmdBar;
class GSGalaxy;

class GalaxySystemIcon : public GuiWidget {
public:
    GUI_DECLARE_TYPE(GalaxySystemIcon, GuiWidget)

    GalaxySystemIcon(GSGalaxy* owner, AStarMarker* star);
    ~GalaxySystemIcon() override;

    void OnUpdate(float dt, bool before) override;
    void DrawSelf(int layer) override;
    void Refresh() override;
    bool OnPress(GuiPoint p, uint32_t code, int modifiers) override;
    bool OnDoubleClick(GuiPoint p, uint32_t code, int modifiers) override;
    // The frame picture answers the pointer, but where it lies over a neighbour's frame only when the
    // pointer is on its star or name and not on the neighbour's, or when its star is the nearer one:
    // a click on a star or a name picks that system.
    bool HitTest(GuiPoint p) override;
    bool Selected() const;
    // Whether the point lies on the system's star marker or its name.
    bool OnMark(GuiPoint p) const;
    // The system's name as drawn, and where the drawn name ends on the right.
    std::string Name() const;
    GuiPoint NameEnd() const;
    // The name's rectangle where it is drawn (empty without a font or a name).
    GuiRect NameRect() const;

    GSGalaxy* mOwner = nullptr;
    AStarMarker* mStar = nullptr;
    float mPhase = 0.0f;
    DTexture* mFrame = nullptr;
    DTexture* mFrameSelected = nullptr;
    DTexture* mMarker = nullptr;
    GuiQuads* mFrameQuads = nullptr;
    GuiQuads* mMarkerQuads = nullptr;
    GuiQuads* mNameText = nullptr;
    float mNameDrop = 0.0f;  // how far the name lies below its place, clear of a neighbour's name
};

class GalaxyTimeBox : public GuiWidget {
public:
    GUI_DECLARE_TYPE(GalaxyTimeBox, GuiWidget)

    explicit GalaxyTimeBox(GSGalaxy* owner);
    ~GalaxyTimeBox() override;
    void OnUpdate(float dt, bool before) override;
    void DrawSelf(int layer) override;
    void Refresh() override;

    DTexture* mTextures[2] = {};
    GuiQuads* mImages[2] = {};
    GuiQuads* mCaption = nullptr;
    GuiQuads* mDate = nullptr;
};

class GalaxyInfoBox : public GuiWidget {
public:
    GUI_DECLARE_TYPE(GalaxyInfoBox, GuiWidget)

    explicit GalaxyInfoBox(GSGalaxy* owner);
    ~GalaxyInfoBox() override;
    void ShowSystem(AStarMarker* star);
    void DrawSelf(int layer) override;
    void Refresh() override;

    GSGalaxy* mOwner = nullptr;
    AStarMarker* mStar = nullptr;
    std::string mText;
    DTexture* mFrameTextures[9] = {};
    DTexture* mIcon = nullptr;
    GuiQuadList mFrame;
    GuiQuads* mIconQuads = nullptr;
    GuiQuads* mNameText = nullptr;
    GuiQuadList mTextQuads;
};

class GSGalaxy : public GSCommon {
public:
    GUI_DECLARE_TYPE(GSGalaxy, GSCommon)

    // The scene is the game state's galaxy scene unless one is given (tests).
    explicit GSGalaxy(GuiEventQueue* queue, AGalaxyScene* scene = nullptr, bool useGameScene = true);
    ~GSGalaxy() override;

    bool OnMouseMove(GuiPoint p, int modifiers) override;
    bool OnPress(GuiPoint p, uint32_t code, int modifiers) override;
    bool OnWheel(int kind, GuiPoint delta, int modifiers) override;
    void OnUpdate(float dt, bool beforeChildren) override;
    void Draw(int layer) override;
    void Layout() override;
    bool MenuOpen() const;
    // Moves names that would be drawn into a neighbour's down below it.
    void PlaceNames();

    AGalaxyScene* mScene = nullptr;
    std::vector<GalaxySystemIcon*> mIcons;
    GuiPoint mLastMouse{-1.0f, -1.0f};
    bool mEnterSystem = false;
    GalaxyTimeBox* mTimeBox = nullptr;
    GalaxyInfoBox* mInfoBox = nullptr;
    StarMapCmdBar* mCmdBar = nullptr;
    DTexture* mPipeTextures[5] = {};  // top-left, vertical, bottom-left, horizontal, bottom-right
    GuiQuadList mPipes;
};

// The running count of the system icons made since the program started (their names).
extern int GalaxySystemIconCount;
