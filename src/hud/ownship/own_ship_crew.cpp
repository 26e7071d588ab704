/*
 * Shows who commands the ship in the own ship panel and what the crew can do. CrewFaceButton takes
 * the face from the panel's single ship in UpdateFace, and its mouse handlers ask the header to
 * show or close the crew panels. An NpcPanel is filled through SetNpc, moved by UpdatePosition
 * when the own ship panel changes its height, and turned into quads in Refresh, which DrawSelf
 * then draws. The NPC and the textures are only pointed at; the text and face quads created here
 * are deleted by the destructors.
 */
#include "hud/ownship/own_ship_crew.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "hud/devices/device_button.h"
#include "hud/ownship/own_ship_panel.h"
#include "hud/ownship/own_ship_panel_parts.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/controls/gauge/gui_bar.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/text_ids.h"
#include "script/text/text_table.h"
#include "tactical/device/tdevice.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/campaign/npc.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"

namespace {

// The face picture of a face number: its still picture, else its first frame; none without either.
DTexture* FaceTexture(int face)
{
    // A negative number means no face. Numbers are capped at 999, which keeps the folder name at
    // three digits: face 7 looks in folder 007 for "still" and then for "000", and the longest
    // path fits the 32 bytes easily.
    if (face < 0)
        return nullptr;
    char name[32];
    std::snprintf(name, sizeof name, "..\\NPC\\%03i\\still", std::min(face, 999));
    if (DTexture* t = GuiTexture(name))
        return t;
    std::snprintf(name, sizeof name, "..\\NPC\\%03i\\000", std::min(face, 999));
    return GuiTexture(name);
}

}  // namespace

// ---- crew panels ---------------------------------------------------------------------------------------------

NpcPanel::NpcPanel(OwnShipPanel* panel, GSTactical* screen, int index)
    : GuiWidget(("NPCPanel" + std::to_string(index)).c_str(), nullptr, GuiRect{0, 0, 10, 10}, nullptr), mIndex(index),
      mPanel(panel), mScreen(screen)
{
    // The order of these captions fixes the order of the skills array in Refresh.
    static const char* const Ids[3] = {"taccap_NPC_Military", "taccap_NPC_Science", "taccap_NPC_Engineering"};
    for (int i = 0; i < 3; ++i) {
        mCaptions[i] = TextTable.Find(Ids[i]);
        // A character takes 4 vertices and 6 indices, so this buffer holds 16 characters and the
        // value buffer 4. The limits 16 and 4 passed in Refresh match these sizes and must change
        // with them.
        mCaptionQuads[i] = new GuiQuads(true, 64, 96, GuiTriList);
        mValueQuads[i] = new GuiQuads(true, 16, 24, GuiTriList);
    }
    mBackground = own_ship_parts::Tex("NPCPanelBkg");
    for (int i = 0; i < 3; ++i)
        mQuads.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan);
    mName = new GuiQuads(true, 256, 384, GuiTriList);
    if (screen)
        screen->mChildren->Attach(this);
    // The panel starts closed and has no NPC until SetNpc is called.
    Close(false);
}

NpcPanel::~NpcPanel()
{
    for (int i = 0; i < 3; ++i) {
        delete mCaptionQuads[i];
        delete mValueQuads[i];
    }
    delete mName;
}

// Null is allowed: face and rank icon are cleared with it, and DrawSelf then draws nothing. The
// position set here is the high one; UpdatePosition lowers the panel if needed.
void NpcPanel::SetNpc(UNpc* npc)
{
    mNpc = npc;
    mFace = npc ? FaceTexture(npc->Face) : nullptr;
    mRankIcon = npc ? own_ship_parts::RankIcon(npc->Rank) : nullptr;
    const GuiPoint size = GuiImageSize(mBackground);
    const float H = float(mScreen ? mScreen->mHeight : 600);
    // Higher indices stack upwards with a gap of 8. With a screen 600 high and a background 90
    // high, index 0 starts at 380 and index 1 at 282.
    const float top = H - 220.0f - (size.Y + 8.0f) * float(mIndex);
    SetRect({186.0f, top, 186.0f + size.X, top + size.Y});
    MarkDirty();
}

void NpcPanel::UpdatePosition()
{
    const GuiPoint size = GuiImageSize(mBackground);
    const float H = float(mScreen ? mScreen->mHeight : 600);
    // The own ship panel takes more room when it is not compact or its device panel is open, so
    // the crew panels move up by 90. Without a panel the low position is used.
    const bool high = (mPanel && !mPanel->mCompact) || (mPanel && mPanel->DevicePanelOpen());
    const float top = (high ? H - 220.0f : H - 130.0f) - (size.Y + 8.0f) * float(mIndex);
    // Moves and marks dirty only on a real change, so repeated calls cost no rebuild.
    if (top != mRect.Top) {
        SetPosition({mRect.Left, top});
        MarkDirty();
    }
}

void NpcPanel::Refresh()
{
    // Cleared before the early returns, so a panel without an NPC or a font is not left dirty.
    mDirty = 0;
    if (!mNpc)
        return;
    const float L = mAbsRect.Left, T = mAbsRect.Top;
    const float W = GuiImageSize(mBackground).X;
    DrawImage(mQuads.At(0), {L, T}, mBackground, 0xFFFFFFFF, 65);
    if (mRankIcon)
        DrawImage(mQuads.At(1), {L + W - 6.0f - GuiImageSize(mRankIcon).X, T + 1.0f}, mRankIcon, 0xFFFFFFFF, 65);
    else
        mQuads.At(1)->SetVisible(false);
    if (mFace)
        DrawImageStretched(mQuads.At(2), {L + 7.0f, T + 20.0f, L + 39.0f, T + 52.0f}, mFace, 0xFFFFFFFF, 65);
    else
        mQuads.At(2)->SetVisible(false);
    const GuiFont* font = GuiDefaultFont();
    if (!font)
        return;
    mName->SetFormattedText({L + 19.0f, T + 3.0f}, own_ship_parts::Upper(mNpc->Name()).c_str(), 0xCCFFFFFF, font,
                            W - 23.0f, '\n');
    // The skill slots are not in caption order: military is 1, science 3 and engineering 2. With
    // slots 1 to 3 holding 5, 2 and 7, the rows read 5, 7, 2.
    const int skills[3] = {mNpc->Skill[1], mNpc->Skill[3], mNpc->Skill[2]};
    for (int i = 0; i < 3; ++i) {
        const float y = T + 30.0f + 12.0f * float(i);
        mCaptionQuads[i]->SetTextRight({L + 125.0f, y}, mCaptions[i].c_str(), 0xCCFFFFFF, font, 16);
        const std::string value = std::to_string(skills[i]);
        // Centres the number on L + 141; adding 0.5 before the floor rounds to the nearest whole
        // offset. A number 14 wide starts at 134, one 7 wide at 138.
        const float x = L + std::floor(141.0f - float(font->TextWidth(value.c_str())) / 2.0f + 0.5f);
        mValueQuads[i]->SetText({x, y}, value.c_str(), 0xCCBAE0F9, font, 4);
    }
}

void NpcPanel::DrawSelf(int layer)
{
    if (layer != 0 || !mNpc)
        return;
    mQuads.Draw();
    mName->Draw();
    for (int i = 0; i < 3; ++i) {
        mCaptionQuads[i]->Draw();
        mValueQuads[i]->Draw();
    }
}

CrewFaceButton::CrewFaceButton(OwnShipPanelHeader* header, OwnShipPanel* panel)
    : GuiButton("NPCBtn", header, GuiRect{0, 0, 10, 10}, header), mPanel(panel), mHeader(header)
{
    mFaceQuads = new GuiQuads(true, 8, 21, GuiTriList);
    BuildQuads();
    const GuiPoint size = own_ship_parts::Size("npcbtn");
    SetRect({128.0f, 22.0f, 128.0f + size.X, 22.0f + size.Y});
}

CrewFaceButton::~CrewFaceButton() { delete mFaceQuads; }

void CrewFaceButton::InitStates()
{
    ResetStates();
    mStates[0].mFrame = mStates[1].mFrame = mStates[2].mFrame = own_ship_parts::Tex("npcbtn");
    mStates[3].mFrame = mStates[4].mFrame = own_ship_parts::Tex("npcbtnsel");
    mStates[0].mFrameColour = 0xC0FFFFFF;
}

bool CrewFaceButton::OnMouseEnter()
{
    // The base class handler runs first so that the button keeps its own hover handling; the crew
    // panels are opened on top of that.
    GuiButton::OnMouseEnter();
    mHeader->ShowCrewPanels();
    return true;
}

bool CrewFaceButton::OnMouseLeave()
{
    GuiButton::OnMouseLeave();
    mHeader->CloseCrewPanels();
    return true;
}

// Nothing in this class calls this on its own, so it has to be called when the shown ships change.
// No ship, several ships, a network game or a ship without a captain leave the button without a
// face.
void CrewFaceButton::UpdateFace()
{
    mFace = nullptr;
    if (TShip* ship = mPanel->SingleShip()) {
        if (mPanel->mScreen && mPanel->mScreen->NetworkGame()) {
            // The local player's own face; the network player records are the game's.
            mFace = nullptr;
        } else if (UNpc* captain = own_ship_parts::Captain(ship)) {
            mFace = FaceTexture(captain->Face);
        }
    }
    MarkDirty();
}

void CrewFaceButton::Refresh()
{
    GuiButton::Refresh();
    const float L = mAbsRect.Left, T = mAbsRect.Top, R = mAbsRect.Right, B = mAbsRect.Bottom;
    // Eight points outline the face one pixel inside the button with the top right corner cut off
    // at a slant. The texture coordinates fit an inner size of 25: the cut of 3 gives 22/25 = 0.88
    // and 3/25 = 0.12, so another button size needs other fractions.
    const GuiVertex v[8] = {{L + 1, T + 1, 0, 0, 0},         {R - 4, T + 1, 0, 0.88f, 0}, {L + 1, T + 4, 0, 0, 0.12f},
                            {R - 4, T + 4, 0, 0.88f, 0.12f}, {R - 1, T + 4, 0, 1, 0.12f}, {L + 1, B - 1, 0, 0, 1},
                            {R - 4, B - 1, 0, 0.88f, 1},     {R - 1, B - 1, 0, 1, 1}};
    // Seven triangles; 1, 3, 4 is the slanted corner.
    static const uint16_t Indices[21] = {0, 1, 2, 1, 2, 3, 1, 3, 4, 2, 3, 5, 3, 5, 6, 3, 4, 6, 4, 6, 7};
    for (int i = 0; i < 8; ++i) {
        mFaceQuads->mVertices[i] = v[i];
        mFaceQuads->mVertices[i].Colour = 0;
    }
    for (int i = 0; i < 21; ++i)
        mFaceQuads->mIndices[i] = Indices[i];
    mFaceQuads->mTexture = mFace;
    // Without a face the quads have no texture and use the untextured mode 0x42.
    mFaceQuads->mMode = mFace ? 0x41 : 0x42;
    mFaceQuads->SetCounts(8, 21, 7);
    mFaceQuads->mBounds = mAbsRect;
    mFaceQuads->Touch();
}

void CrewFaceButton::DrawSelf(int layer)
{
    GuiButton::DrawSelf(layer);
    // The face goes into layer 1, after the base class has drawn its own part of that layer.
    if (layer == 1)
        mFaceQuads->Draw();
}
