#pragma once
// The crew of the ships the own ship panel shows: the captain's face button in the panel's header
// and, while the pointer rests on it, a panel for each crew member (the captain on top) with the
// member's face, rank and skills.
#include <string>

#include "newgui/controls/button/gui_button.h"
#include "newgui/render/gui_quad_list.h"

class DTexture;
class GSTactical;
class GuiQuads;
class OwnShipPanel;
class OwnShipPanelHeader;
class UNpc;

class NpcPanel : public GuiWidget {
public:
    GUI_DECLARE_TYPE(NpcPanel, GuiWidget)
    NpcPanel(OwnShipPanel* panel, GSTactical* screen, int index);
    ~NpcPanel() override;
    void SetNpc(UNpc* npc);
    void UpdatePosition();
    void Refresh() override;
    void DrawSelf(int layer) override;

    int mIndex = 0;
    OwnShipPanel* mPanel = nullptr;
    GSTactical* mScreen = nullptr;
    UNpc* mNpc = nullptr;
    std::string mCaptions[3];
    DTexture* mBackground = nullptr;
    DTexture* mRankIcon = nullptr;
    DTexture* mFace = nullptr;
    GuiQuadList mQuads;  // background, rank, face
    GuiQuads* mName = nullptr;
    GuiQuads* mCaptionQuads[3] = {};
    GuiQuads* mValueQuads[3] = {};
};

class CrewFaceButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(CrewFaceButton, GuiButton)
    CrewFaceButton(OwnShipPanelHeader* header, OwnShipPanel* panel);
    ~CrewFaceButton() override;
    void InitStates() override;
    bool OnMouseEnter() override;
    bool OnMouseLeave() override;
    void UpdateFace();
    void Refresh() override;
    void DrawSelf(int layer) override;

    OwnShipPanel* mPanel = nullptr;
    OwnShipPanelHeader* mHeader = nullptr;
    DTexture* mFace = nullptr;
    GuiQuads* mFaceQuads = nullptr;
};
