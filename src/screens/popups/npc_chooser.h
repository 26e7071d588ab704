#pragma once
// NpcChooserPopup ("NPCChooser"): the strip of crew portraits in the client options with which the
// player picks the face other players see. Every portrait that exists ("..\NPC\NNN\still", NNN from
// 000 to 199) is a small button in one row without gaps; a slider below the strip scrolls the row,
// and the chosen portrait shows large at the strip's right end. A chosen face whose portrait is
// missing stays chosen with an empty box.
#include <cstdint>

#include "newgui/widget/gui_widget.h"

class DTexture;
class GuiQuadList;
class GuiQuads;
class GuiScrollBar;
class NpcChooserPopup;

// One portrait of the row ("NPCBtn%i"); a left press chooses it.
class NpcButton : public GuiWidget {
public:
    GUI_DECLARE_TYPE(NpcButton, GuiWidget)
    NpcButton(NpcChooserPopup* chooser, int32_t npc, DTexture* portrait, const GuiRect& rect);
    ~NpcButton() override;

    bool OnPress(GuiPoint p, uint32_t code, int modifiers) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    NpcChooserPopup* mChooser = nullptr;
    int32_t mNpc = 0;
    DTexture* mPortrait = nullptr;
    GuiQuads* mOutline = nullptr;
    GuiQuads* mPicture = nullptr;
};

class NpcChooserPopup : public GuiWidget {
public:
    GUI_DECLARE_TYPE(NpcChooserPopup, GuiWidget)

    static constexpr int32_t MaxNpc = 200;
    static constexpr float Step = 38;  // a button and its gap
    static constexpr float StripWidth = 376;

    // A child of the pop-up at the rectangle (relative to it); the slider is the pop-up's child too.
    NpcChooserPopup(GuiWidget* popup, const GuiRect& rect);
    ~NpcChooserPopup() override;

    // The chosen face; a negative number chooses none.
    void Select(int32_t npc);
    int32_t Selected() const { return mSelected; }
    int ButtonCount() const { return mButtonCount; }

    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    int32_t mSelected = -1;
    int mButtonCount = 0;
    GuiScrollBar* mSlider = nullptr;
    DTexture* mFrameTextures[3] = {};
    DTexture* mChosen = nullptr;
    GuiQuadList* mFrame = nullptr;
    GuiQuads* mChosenQuad = nullptr;
    GuiQuads* mLines = nullptr;
    GuiRect mSavedViewport;
};

// The portrait texture of an NPC number, none when it does not exist.
DTexture* NpcPortrait(int32_t npc);
