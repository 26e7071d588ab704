#include "hud/ownship/own_ship_panel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "hud/devices/device_button.h"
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

DTexture* Tex(const char* name) { return GuiTexture((std::string("Gui\\Tactics\\OwnShipPanel\\") + name).c_str()); }
GuiPoint Size(const char* name) { return GuiImageSize(Tex(name)); }

std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A text of the table used as a format with one number: only its first "%i" or "%d" takes the
// number ("%%" is a percent sign); any other conversion is shown as it stands, so that a translation
// cannot make the formatting read what is not there.
std::string FormatNumber(const char* format, int number)
{
    std::string out;
    bool used = false;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (!used && p[0] == '%' && (p[1] == 'i' || p[1] == 'd')) {
            out += std::to_string(number);
            used = true;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The face picture of a face number: its still picture, else its first frame; none without either.
DTexture* FaceTexture(int face)
{
    if (face < 0)
        return nullptr;
    char name[32];
    std::snprintf(name, sizeof name, "..\\NPC\\%03i\\still", std::min(face, 999));
    if (DTexture* t = GuiTexture(name))
        return t;
    std::snprintf(name, sizeof name, "..\\NPC\\%03i\\000", std::min(face, 999));
    return GuiTexture(name);
}

DTexture* RankIcon(int rank)
{
    char name[32];
    std::snprintf(name, sizeof name, "Icons\\rank_%02i", std::clamp(rank, 0, MaxRank));
    return GuiTexture(name);
}

UNpc* Captain(const TShip* ship)
{
    UEntity* c = ship && ship->UShipPtr ? ship->UShipPtr->Captain : nullptr;
    return c && c->IsKind(KindNpc) ? static_cast<UNpc*>(c) : nullptr;
}

float ShieldShare(const TShip* ship)
{
    if (!ship || !ship->ShieldDevice || !ship->ShieldRaised())
        return 0.0f;
    const UDeviceType* type = ship->ShieldDevice->Type();
    const float max = type ? type->Shield.MaxIntegrity : 0.0f;
    return max > 0.0f ? std::clamp(ship->ShieldDevice->Integrity / max, 0.0f, 1.0f) : 1.0f;
}

void Button(GuiButton* b, const char* tooltip)
{
    b->mCaption.AssignCStr(TextTable.Find(tooltip));
    b->mTooltip = LookupText((std::string("-") + tooltip).c_str());
}

}  // namespace

float EnergyLevelFactor(int mode)
{
    switch (mode) {
    case 1: return 1.5f;
    case 2: return 2.0f;
    default: return 1.0f;
    }
}

// ---- switch button -------------------------------------------------------------------------------------

SwitchButton::SwitchButton(OwnShipPanelHeader* header, OwnShipPanel* panel)
    : GuiButton("SwitchBtn", header, GuiRect{0, 0, 10, 10}, header), mPanel(panel)
{
    BuildQuads();
    const GuiPoint size = Size("switchbtnup");
    SetRect({0, 0, size.X, size.Y});
    Button(this, "tactt_osp_switch");
}

void SwitchButton::InitStates()
{
    ResetStates();
    mStates[1].mFrame = mStates[3].mFrame = Tex("switchbtnup");
    mStates[2].mFrame = mStates[4].mFrame = Tex("switchbtndown");
}

bool SwitchButton::IsActive() { return mPanel && !mPanel->mCompact; }

void SwitchButton::OnClick()
{
    mPanel->mCompact = mPanel->mCompact ? 0 : 1;
    mPanel->LayoutPanel();
}

// ---- crew panels ---------------------------------------------------------------------------------------------

NpcPanel::NpcPanel(OwnShipPanel* panel, GSTactical* screen, int index)
    : GuiWidget(("NPCPanel" + std::to_string(index)).c_str(), nullptr, GuiRect{0, 0, 10, 10}, nullptr), mIndex(index),
      mPanel(panel), mScreen(screen)
{
    static const char* const Ids[3] = {"taccap_NPC_Military", "taccap_NPC_Science", "taccap_NPC_Engineering"};
    for (int i = 0; i < 3; ++i) {
        mCaptions[i] = TextTable.Find(Ids[i]);
        mCaptionQuads[i] = new GuiQuads(true, 64, 96, GuiTriList);
        mValueQuads[i] = new GuiQuads(true, 16, 24, GuiTriList);
    }
    mBackground = Tex("NPCPanelBkg");
    for (int i = 0; i < 3; ++i)
        mQuads.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan);
    mName = new GuiQuads(true, 256, 384, GuiTriList);
    if (screen)
        screen->mChildren->Attach(this);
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

void NpcPanel::SetNpc(UNpc* npc)
{
    mNpc = npc;
    mFace = npc ? FaceTexture(npc->Face) : nullptr;
    mRankIcon = npc ? RankIcon(npc->Rank) : nullptr;
    const GuiPoint size = GuiImageSize(mBackground);
    const float H = float(mScreen ? mScreen->mHeight : 600);
    const float top = H - 220.0f - (size.Y + 8.0f) * float(mIndex);
    SetRect({186.0f, top, 186.0f + size.X, top + size.Y});
    MarkDirty();
}

void NpcPanel::UpdatePosition()
{
    const GuiPoint size = GuiImageSize(mBackground);
    const float H = float(mScreen ? mScreen->mHeight : 600);
    const bool high = (mPanel && !mPanel->mCompact) || (mPanel && mPanel->DevicePanelOpen());
    const float top = (high ? H - 220.0f : H - 130.0f) - (size.Y + 8.0f) * float(mIndex);
    if (top != mRect.Top) {
        SetPosition({mRect.Left, top});
        MarkDirty();
    }
}

void NpcPanel::Refresh()
{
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
    mName->SetFormattedText({L + 19.0f, T + 3.0f}, Upper(mNpc->Name()).c_str(), 0xCCFFFFFF, font, W - 23.0f, '\n');
    const int skills[3] = {mNpc->Skill[1], mNpc->Skill[3], mNpc->Skill[2]};
    for (int i = 0; i < 3; ++i) {
        const float y = T + 30.0f + 12.0f * float(i);
        mCaptionQuads[i]->SetTextRight({L + 125.0f, y}, mCaptions[i].c_str(), 0xCCFFFFFF, font, 16);
        const std::string value = std::to_string(skills[i]);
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
    const GuiPoint size = Size("npcbtn");
    SetRect({128.0f, 22.0f, 128.0f + size.X, 22.0f + size.Y});
}

CrewFaceButton::~CrewFaceButton() { delete mFaceQuads; }

void CrewFaceButton::InitStates()
{
    ResetStates();
    mStates[0].mFrame = mStates[1].mFrame = mStates[2].mFrame = Tex("npcbtn");
    mStates[3].mFrame = mStates[4].mFrame = Tex("npcbtnsel");
    mStates[0].mFrameColour = 0xC0FFFFFF;
}

bool CrewFaceButton::OnMouseEnter()
{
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

void CrewFaceButton::UpdateFace()
{
    mFace = nullptr;
    if (TShip* ship = mPanel->SingleShip()) {
        if (mPanel->mScreen && mPanel->mScreen->NetworkGame()) {
            // The local player's own face; the network player records are the game's.
            mFace = nullptr;
        } else if (UNpc* captain = Captain(ship)) {
            mFace = FaceTexture(captain->Face);
        }
    }
    MarkDirty();
}

void CrewFaceButton::Refresh()
{
    GuiButton::Refresh();
    const float L = mAbsRect.Left, T = mAbsRect.Top, R = mAbsRect.Right, B = mAbsRect.Bottom;
    const GuiVertex v[8] = {{L + 1, T + 1, 0, 0, 0},         {R - 4, T + 1, 0, 0.88f, 0}, {L + 1, T + 4, 0, 0, 0.12f},
                            {R - 4, T + 4, 0, 0.88f, 0.12f}, {R - 1, T + 4, 0, 1, 0.12f}, {L + 1, B - 1, 0, 0, 1},
                            {R - 4, B - 1, 0, 0.88f, 1},     {R - 1, B - 1, 0, 1, 1}};
    static const uint16_t Indices[21] = {0, 1, 2, 1, 2, 3, 1, 3, 4, 2, 3, 5, 3, 5, 6, 3, 4, 6, 4, 6, 7};
    for (int i = 0; i < 8; ++i) {
        mFaceQuads->mVertices[i] = v[i];
        mFaceQuads->mVertices[i].Colour = 0;
    }
    for (int i = 0; i < 21; ++i)
        mFaceQuads->mIndices[i] = Indices[i];
    mFaceQuads->mTexture = mFace;
    mFaceQuads->mMode = mFace ? 0x41 : 0x42;
    mFaceQuads->SetCounts(8, 21, 7);
    mFaceQuads->mBounds = mAbsRect;
    mFaceQuads->Touch();
}

void CrewFaceButton::DrawSelf(int layer)
{
    GuiButton::DrawSelf(layer);
    if (layer == 1)
        mFaceQuads->Draw();
}

// ---- header ------------------------------------------------------------------------------------------------

OwnShipPanelHeader::OwnShipPanelHeader(OwnShipPanel* panel)
    : GuiWidget("Head", panel, GuiRect{0, 0, 162, 10}, panel), mPanel(panel)
{
    mSwitchButton = new SwitchButton(this, panel);
    mNpcButton = new CrewFaceButton(this, panel);
    for (int i = 0; i < 6; ++i)
        mNpcPanels[i] = new NpcPanel(panel, panel->mScreen, i);
    mHullBar = new GuiHPBar(GuiRect{0, 0, 100, 10}, 1);
    mHullBar->SetMax(1.0f);
    mShieldBar = new GuiHPBar(GuiRect{0, 0, 100, 10}, 3);
    mShieldBar->SetMax(1.0f);
    mLine = new GuiQuads(true, 2, GuiLineList);
    mClassIconQuads = new GuiQuads(true, 4, GuiTriFan);
    mTitle = new GuiQuads(true, 128, 192, GuiTriList);
    mRankIconQuads = new GuiQuads(true, 4, GuiTriFan);
    mCrewStrip = new GuiQuads(true, 4, GuiTriFan);
}

OwnShipPanelHeader::~OwnShipPanelHeader()
{
    delete mHullBar;
    delete mShieldBar;
    delete mLine;
    delete mClassIconQuads;
    delete mTitle;
    delete mRankIconQuads;
    delete mCrewStrip;
    // The crew panels belong to the screen's widgets; the screen deletes them.
}

float OwnShipPanelHeader::LayoutHeight()
{
    mNeedsRefresh = 1;
    mNpcCount = 0;
    const float s = mSwitchButton->mRect.Height();
    float height = 0.0f;
    for (NpcPanel* p : mNpcPanels)
        p->Close(false);
    if (TShip* ship = mPanel->SingleShip()) {
        const UShipClass* cls = ship->Class();
        mClassIcon = cls ? cls->GUIIcon : nullptr;
        UNpc* captain = Captain(ship);
        mRankIcon = RankIcon(captain ? captain->Rank : 0);
        const float shield = ship->ShieldDevice ? mShieldBar->mRect.Height() + 2.0f : 0.0f;
        mBarsBottom =
            mHullBar->mRect.Height() + std::max(GuiImageSize(mClassIcon).Y, GuiImageSize(mRankIcon).Y) + shield + 22.0f;
        height = s + mBarsBottom;
        // The crew: every member but the captain in the ship's order, the captain last (on top). There
        // are six panels: the first five members and the captain.
        EntityList crew;
        if (ship->UShipPtr)
            ship->UShipPtr->CollectChildrenOfKind(KindNpc, crew);
        const int others = captain ? 5 : 6;
        for (UEntity* e : crew) {
            if (e == captain || mNpcCount >= others)
                continue;
            mNpcPanels[mNpcCount++]->SetNpc(static_cast<UNpc*>(e));
        }
        if (captain)
            mNpcPanels[mNpcCount++]->SetNpc(captain);
        mNpcButton->Open(false);
        mNpcButton->SetVisible(!(mPanel->mScreen && mPanel->mScreen->NetworkGame()));
        mNpcButton->UpdateFace();
    } else {
        mBarsBottom = 14.0f;
        height = s + 14.0f;
        mNpcButton->Close(false);
    }
    mHeight = height;
    SetSize(162.0f, height);
    MarkDirty();
    return height;
}

void OwnShipPanelHeader::ShowCrewPanels()
{
    if (mNpcCount == 0)
        return;
    for (int i = 0; i < mNpcCount; ++i) {
        mNpcPanels[i]->UpdatePosition();
        mNpcPanels[i]->Open(false);
    }
    mPanelOpenSeen = mPanel->DevicePanelOpen() ? 1 : 0;
}

void OwnShipPanelHeader::CloseCrewPanels()
{
    for (int i = 0; i < mNpcCount; ++i)
        mNpcPanels[i]->Close(false);
}

void OwnShipPanelHeader::OnUpdate(float, bool before)
{
    TShip* ship = mPanel->SingleShip();
    if (!before || !ship)
        return;
    if (mNpcCount > 0 && mNpcPanels[0]->mOpenState != GuiClosed &&
        uint8_t(mPanel->DevicePanelOpen() ? 1 : 0) != mPanelOpenSeen) {
        CloseCrewPanels();
        ShowCrewPanels();
    }
    const float hull = std::clamp(1.0f - ship->State.Damage, 0.0f, 1.0f);
    if (hull != mHull) {
        mHull = hull;
        mHullBar->SetValueAuto(hull);
        mNeedsRefresh = 1;
        MarkDirty();
    }
    if (ship->ShieldDevice) {
        const float shield = ShieldShare(ship);
        if (shield != mShield) {
            mShield = shield;
            mShieldBar->SetValue(shield, 0);
            mNeedsRefresh = 1;
            MarkDirty();
        }
    }
}

void OwnShipPanelHeader::Refresh()
{
    mDirty = 0;
    if (!mNeedsRefresh)
        return;
    const float L = mAbsRect.Left, T = mAbsRect.Top, R = mAbsRect.Right, B = mAbsRect.Bottom;
    const float S = mSwitchButton->mRect.Height();
    DTexture* corner = Tex("panelbkgc");
    const GuiPoint c = GuiImageSize(corner), h = Size("panelbkgh"), v = Size("panelbkgv"), in = Size("panelbkgi");
    DrawFrame(mFrame, {L, T + S, R, B}, {c.Y / 2, c.X / 2, c.Y / 2, c.X / 2}, corner, Tex("panelbkgh"),
              Tex("panelbkgv"), Tex("panelbkgi"), h.X, v.Y, in.X, in.Y, 0xFFFFFFFF, 65, 0);
    std::string title;
    TShip* ship = mPanel->SingleShip();
    if (ship)
        title = ship->DisplayName() ? ship->DisplayName() : "";
    else if (mPanel->mGroupNumber != 0)
        title = FormatNumber(TextTable.Find("taccap_OSP_HdrGrp"), mPanel->mGroupNumber);
    else
        title = FormatNumber(TextTable.Find("taccap_OSP_HdrMulti"), int(mPanel->mShips.size()));
    if (const GuiFont* font = GuiDefaultFont())
        mTitle->SetText({std::floor(L + 4.0f), std::floor(T + S + (14.0f - float(font->LineHeight())) / 2.0f)},
                        Upper(title).c_str(), 0xCCFFFFFF, font, 32);
    const GuiPoint line[2] = {{L + 1.0f, T + S + 14.0f}, {R, T + S + 14.0f}};
    mLine->SetPoints(line, 2, 0xFF5C84AE, 66, GuiLineList);
    if (ship) {
        const GuiPoint ci = GuiImageSize(mClassIcon), ri = GuiImageSize(mRankIcon);
        if (mClassIcon)
            DrawImage(mClassIconQuads, {L + 4.0f, T + S + 17.0f}, mClassIcon, 0xFFFFFFFF, 71);
        if (mRankIcon)
            DrawImage(mRankIconQuads, {L + 4.0f + ci.X + 4.0f, T + S + 17.0f}, mRankIcon, 0xFFFFFFFF, 65);
        DTexture* npc = Tex("NPCIcon");
        const GuiPoint ni = GuiImageSize(npc);
        if (mNpcCount > 0 && npc)
            mCrewStrip->SetTiledQuad(
                {L + 128.0f, T + S + 2.0f, L + 128.0f + ni.X * float(mNpcCount), T + S + 2.0f + ni.Y}, 0xFFFFFFFF, npc,
                ni.X, ni.Y);
        else
            mCrewStrip->SetVisible(false);
        const float y = T + S + 17.0f + std::max(ci.Y, ri.Y) + 2.0f;
        mHullBar->SetRect({L + 4.0f, y, L + 124.0f, y + mHullBar->mRect.Height()});
        mHullBar->Refresh();
        if (ship->ShieldDevice) {
            const float ys = y + mHullBar->mRect.Height() + 2.0f;
            mShieldBar->SetRect({L + 4.0f, ys, L + 124.0f, ys + mShieldBar->mRect.Height()});
            mShieldBar->Refresh();
        }
    }
    mNeedsRefresh = 0;
}

void OwnShipPanelHeader::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mFrame.Draw();
    mLine->Draw();
    mTitle->Draw();
    TShip* ship = mPanel->SingleShip();
    if (!ship)
        return;
    if (mClassIcon)
        mClassIconQuads->Draw();
    if (mRankIcon)
        mRankIconQuads->Draw();
    if (mNpcCount > 0)
        mCrewStrip->Draw();
    mHullBar->Draw();
    if (ship->ShieldDevice)
        mShieldBar->Draw();
}

// ---- energy -------------------------------------------------------------------------------------------------

namespace {
struct EnergyRowSpec {
    const char* Name;
    const char* Caption;
    int Slot;
};
const EnergyRowSpec EnergyRows[4] = {{"Support", "taccap_OSP_Support", 4},
                                     {"Shield", "taccap_OSP_Shield", 2},
                                     {"Weapon", "taccap_OSP_Weapon", 1},
                                     {"Engine", "taccap_OSP_Engine", 3}};
struct EnergyButtonSpec {
    float Level, Lower;
    GuiPoint Pos;
    const char* Tooltip;
};
const EnergyButtonSpec EnergyButtons[3] = {{1.0f, 0.0f, {64, 0}, "tactt_osp_energy_100"},
                                           {1.5f, 1.0f, {109, 0}, "tactt_osp_energy_150"},
                                           {2.0f, 1.5f, {132, 0}, "tactt_osp_energy_200"}};
}  // namespace

EnergyButton::EnergyButton(EnergyRow* row, int index)
    : GuiButton(("Btn" + std::to_string(index)).c_str(), row, GuiRect{100, 0, 120, 10}, row), mRow(row), mIndex(index),
      mLevel(EnergyButtons[index].Level), mLower(EnergyButtons[index].Lower)
{
    mLed = new GuiQuads(true, 4, GuiTriFan);
    mBand = new GuiHPBar(GuiRect{0, 0, 10, 10}, 3);
    mBand->SetMax(mLevel - mLower);
    mBand->SetValue(0.0f, 0);
    BuildQuads();
    const GuiPoint size = GuiImageSize(mStates[1].mFrame);
    const GuiPoint p = EnergyButtons[index].Pos;
    SetRect({p.X, p.Y, p.X + size.X, p.Y + size.Y});
    Button(this, EnergyButtons[index].Tooltip);
}

EnergyButton::~EnergyButton()
{
    delete mLed;
    delete mBand;
}

void EnergyButton::InitStates()
{
    ResetStates();
    DTexture* plain = Tex(mIndex == 0 ? "EnergyBtnBig" : "EnergyBtnSmall");
    DTexture* hover = Tex(mIndex == 0 ? "EnergyBtnBigSel" : "EnergyBtnSmallSel");
    mStates[0].mFrame = mStates[1].mFrame = mStates[2].mFrame = plain;
    mStates[3].mFrame = mStates[4].mFrame = hover;
}

void EnergyButton::OnUpdate(float dt, bool before)
{
    GuiButton::OnUpdate(dt, before);
    if (!before)
        return;
    const float band = mRow->mActual - mLower;
    mBand->SetValue(band > 0.0f ? band : 0.0f, 0);
    MarkDirty();
}

void EnergyButton::Refresh()
{
    const float L = mAbsRect.Left, T = mAbsRect.Top, R = mAbsRect.Right;
    DrawImage(mLed, {L, T + 6.0f}, Tex("EnergyLed"), 0xFFFFFFFF, 0x41);
    mBand->SetRect({L + 1.0f, T + 1.0f, R - 1.0f, T + 1.0f + mBand->mRect.Height()});
    mBand->Refresh();
    GuiButton::Refresh();
}

void EnergyButton::DrawSelf(int layer)
{
    GuiButton::DrawSelf(layer);
    if (layer != 0)
        return;
    if (mRow->mLevel == mLevel)
        mLed->Draw();
    mBand->Draw();
}

void EnergyButton::OnClick() { mRow->SetLevel(mIndex); }

EnergyRow::EnergyRow(EnergySection* section, int category)
    : GuiWidget(EnergyRows[category].Name, section, GuiRect{0, 0, 10, 10}, section), mSection(section),
      mCategory(category)
{
    mCaption = TextTable.Find(EnergyRows[category].Caption);
    const GuiPoint size = Size("EnergyBarBkg");
    SetSize(size.X, size.Y);
    mBackground = new GuiQuads(true, 4, GuiTriFan);
    mCaptionQuads = new GuiQuads(true, 32, 48, GuiTriList);
    for (int i = 0; i < 3; ++i)
        mButtons[i] = new EnergyButton(this, i);
}

EnergyRow::~EnergyRow()
{
    delete mBackground;
    delete mCaptionQuads;
}

int EnergyRow::Slot() const { return EnergyRows[mCategory].Slot; }

void EnergyRow::SetLevel(int index)
{
    if (index < 0 || index > 2)
        return;
    const int slot = Slot();
    for (TShip* ship : mSection->mPanel->mShips) {
        if (!ship)
            continue;
        ship->SetAutoConsType(slot, false, true);
        ship->SetConsumptionType(slot, index, true);
    }
    if (!mSection->mPanel->mShips.empty())
        mLevel = EnergyLevelFactor(index);
}

void EnergyRow::OnUpdate(float, bool before)
{
    if (!before)
        return;
    TShip* ship = mSection->mPanel->SingleShip();
    if (!ship) {
        mActual = 0.0f;
        return;
    }
    const int slot = Slot();
    mLevel = EnergyLevelFactor(ship->Energy.ConsumptionType[slot]);
    const float need = ship->Energy.GroupOutput[slot];
    const float supply = ship->Energy.GroupConsumption[slot];
    mActual = need > 0.0f && std::isfinite(supply / need) ? supply / need : 0.0f;
}

void EnergyRow::Refresh()
{
    const float L = mAbsRect.Left, T = mAbsRect.Top;
    DrawImage(mBackground, {L, T}, Tex("EnergyBarBkg"), 0xFFFFFFFF, 65);
    if (const GuiFont* font = GuiDefaultFont())
        mCaptionQuads->SetText({L + 4.0f, T}, mCaption.c_str(), 0xCCFFFFFF, font, 8);
    mDirty = 0;
}

void EnergyRow::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mBackground->Draw();
    mCaptionQuads->Draw();
}

EnergySection::EnergySection(OwnShipPanel* panel)
    : GuiWidget("Energy", panel, GuiRect{0, 0, 162, 80}, panel), mPanel(panel)
{
    mBackground = new GuiQuads(true, 4, GuiTriFan);
    mBar = new GuiHPBar(GuiRect{0, 0, 10, 10}, 3);
    mBar->SetMax(1.0f);
    for (int i = 0; i < 4; ++i)
        mRows[i] = new EnergyRow(this, i);
}

EnergySection::~EnergySection()
{
    delete mBackground;
    delete mBar;
}

float EnergySection::LayoutHeight()
{
    float y = Size("SupportBkg").Y;
    bool shielded = false;
    for (TShip* ship : mPanel->mShips)
        shielded = shielded || (ship && ship->ShieldDevice);
    for (int i = 0; i < 4; ++i) {
        if (i == 1 && !shielded) {
            mRows[i]->Close(false);
            continue;
        }
        mRows[i]->Open(false);
        mRows[i]->SetPosition({0.0f, y});
        y += mRows[i]->mRect.Height();
    }
    SetSize(162.0f, y);
    MarkDirty();
    return y;
}

void EnergySection::OnUpdate(float, bool before)
{
    if (!before)
        return;
    TShip* ship = mPanel->SingleShip();
    const float max = ship ? ship->Energy.ReserveCapacity : 0.0f;
    mBar->SetValue(max > 0.0f ? std::clamp(ship->Energy.ReserveTotal / max, 0.0f, 1.0f) : 0.0f, 0);
    MarkDirty();
}

void EnergySection::Refresh()
{
    const float L = mAbsRect.Left, T = mAbsRect.Top;
    DrawImage(mBackground, {L, T}, Tex("SupportBkg"), 0xFFFFFFFF, 65);
    mBar->SetRect({L + 4.0f, T + 5.0f, L + 104.0f, T + 5.0f + mBar->mRect.Height()});
    mBar->Refresh();
    mDirty = 0;
}

void EnergySection::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mBackground->Draw();
    mBar->Draw();
}

// ---- fire section ---------------------------------------------------------------------------------------------

namespace {
// Torpedoes: direct weapons that use up ammunition; missiles: area weapons that do.
bool CountsAs(const TDevice* d, bool torpedo)
{
    const UDeviceType* type = d ? d->Type() : nullptr;
    if (!type || d->Category != DeviceWeapon || type->Weapon.CountDec == 0)
        return false;
    return type->Weapon.End.A == (torpedo ? 1 : 3);
}
}  // namespace

LaunchButton::LaunchButton(FireSection* section, bool torpedo)
    : GuiButton(torpedo ? "TorpedoBtn" : "MissileBtn", section, GuiRect{0, 0, 10, 10}, section), mSection(section),
      mTorpedo(torpedo ? 1 : 0)
{
    BuildQuads();
    const GuiPoint size = GuiImageSize(mStates[1].mFrame);
    const float y = torpedo ? 5.0f : 21.0f;
    SetRect({107.0f, y, 107.0f + size.X, y + size.Y});
    Button(this, torpedo ? "tactt_osp_torp" : "tactt_osp_mis");
}

void LaunchButton::InitStates()
{
    ResetStates();
    const std::string x = mTorpedo ? "Torpedo" : "Missile";
    mStates[0].mFrame = Tex((x + "BtnDis").c_str());
    mStates[1].mFrame = Tex((x + "Btn").c_str());
    mStates[2].mFrame = mStates[4].mFrame = Tex((x + "BtnSel").c_str());
    mStates[3].mFrame = Tex((x + "BtnHover").c_str());
    const char* no = TextTable.Find("taccap_OSP_No");
    const char* yes = TextTable.Find("taccap_OSP_Yes");
    mStates[1].mCaption.AssignCStr(no);
    mStates[3].mCaption.AssignCStr(no);
    mStates[2].mCaption.AssignCStr(yes);
    mStates[4].mCaption.AssignCStr(yes);
}

bool LaunchButton::IsActive()
{
    const int index = mTorpedo ? 0 : 1;
    bool any = false;
    for (TShip* ship : mSection->mPanel->mShips) {
        if (!ship || !ship->AIUnit)
            continue;
        any = true;
        if (!ship->Forbid[index])
            return false;
    }
    return any;
}

void LaunchButton::OnClick()
{
    const bool active = IsActive();
    const int index = mTorpedo ? 0 : 1;
    for (TShip* ship : mSection->mPanel->mShips)
        if (ship)
            ship->SetForbidFlag(index, !active, true);
}

FireSection::FireSection(OwnShipPanel* panel) : GuiWidget("Fire", panel, GuiRect{0, 0, 162, 10}, panel), mPanel(panel)
{
    mTorpedoCaption = TextTable.Find("taccap_OSP_Torpedo");
    mMissileCaption = TextTable.Find("taccap_OSP_Missile");
    mBackground = new GuiQuads(true, 4, GuiTriFan);
    for (GuiQuads*& q : mTexts)
        q = new GuiQuads(true, 64, 96, GuiTriList);
    const GuiPoint size = Size("torpedopanel");
    SetSize(size.X, size.Y);
    mTorpedoButton = new LaunchButton(this, true);
    mMissileButton = new LaunchButton(this, false);
}

FireSection::~FireSection()
{
    delete mBackground;
    for (GuiQuads* q : mTexts)
        delete q;
}

void FireSection::OnUpdate(float, bool before)
{
    if (!before)
        return;
    int torpedoes = 0, missiles = 0;
    for (TShip* ship : mPanel->mShips)
        for (TDevice* d = ship ? ship->Devices.First : nullptr; d; d = d->Next) {
            const int count = d->UDev ? std::max(0, d->UDev->Count) : 0;
            if (CountsAs(d, true))
                torpedoes += count;
            else if (CountsAs(d, false))
                missiles += count;
        }
    if (torpedoes != mTorpedoCount || missiles != mMissileCount) {
        mTorpedoCount = torpedoes;
        mMissileCount = missiles;
        MarkDirty();
    }
    mTorpedoButton->SetVisible(mTorpedoCount > 0);
    mMissileButton->SetVisible(mMissileCount > 0);
}

void FireSection::Refresh()
{
    const float L = mAbsRect.Left, T = mAbsRect.Top;
    DrawImage(mBackground, {L, T}, Tex("torpedopanel"), 0xFFFFFFFF, 65);
    if (const GuiFont* font = GuiDefaultFont()) {
        mTexts[0]->SetText({L + 4.0f, T + 5.0f}, mTorpedoCaption.c_str(), 0xCCFFFFFF, font, 16);
        mTexts[1]->SetTextCentred({L + 85.0f, T + 5.0f}, std::to_string(std::max(0, mTorpedoCount)).c_str(), 0xCCBAE0F9,
                                  font, 3);
        mTexts[2]->SetText({L + 4.0f, T + 21.0f}, mMissileCaption.c_str(), 0xCCFFFFFF, font, 16);
        mTexts[3]->SetTextCentred({L + 85.0f, T + 21.0f}, std::to_string(std::max(0, mMissileCount)).c_str(),
                                  0xCCBAE0F9, font, 3);
    }
    mDirty = 0;
}

void FireSection::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mBackground->Draw();
    for (GuiQuads* q : mTexts)
        q->Draw();
}

// ---- behaviour section ---------------------------------------------------------------------------------------

namespace {
struct BehaviourSpec {
    const char* Name;
    const char* Tooltip;
    int Value;
    const char* Icon;
};
const BehaviourSpec Behaviours[4] = {{"Aggressive", "tactt_osp_behaggr", 1, "BhvIcon_Aggressive"},
                                     {"Defensive", "tactt_osp_behdef", 2, "BhvIcon_Defensive"},
                                     {"Cautious", "tactt_osp_behcaut", 3, "BhvIcon_Cautious"},
                                     {"NoFire", "tactt_osp_behnof", 4, "BhvIcon_NoFire"}};
}  // namespace

BehaviourButton::BehaviourButton(BehaviourSection* section, int index)
    : GuiButton((std::string("Btn") + Behaviours[index].Name).c_str(), section, GuiRect{0, 0, 10, 10}, section),
      mSection(section), mIndex(index)
{
    BuildQuads();
    const GuiPoint size = GuiImageSize(mStates[1].mFrame);
    const float x = 13.0f + 34.0f * float(index);
    SetRect({x, 20.0f, x + size.X, 20.0f + size.Y});
    Button(this, Behaviours[index].Tooltip);
}

void BehaviourButton::InitStates()
{
    ResetStates();
    DTexture* icon = Tex(Behaviours[mIndex].Icon);
    DTexture* active = Tex((std::string(Behaviours[mIndex].Icon) + "Sel").c_str());
    mStates[1].mFrame = Tex("BehavBtn");
    mStates[1].mIcon = icon;
    mStates[3].mFrame = Tex("BehavBtnHover");
    mStates[3].mIcon = active;
    mStates[2].mFrame = mStates[4].mFrame = Tex("BehavBtnSel");
    mStates[2].mIcon = mStates[4].mIcon = active;
}

bool BehaviourButton::IsActive()
{
    const std::vector<TShip*>& ships = mSection->mPanel->mShips;
    if (ships.empty())
        return false;
    for (TShip* ship : ships)
        if (!ship || ship->PlayerCommandBehaviour != Behaviours[mIndex].Value)
            return false;
    return true;
}

void BehaviourButton::OnClick()
{
    for (TShip* ship : mSection->mPanel->mShips)
        if (ship)
            ship->SetCommandBehaviour(Behaviours[mIndex].Value, true);
}

BehaviourSection::BehaviourSection(OwnShipPanel* panel)
    : GuiWidget("Behaviour", panel, GuiRect{0, 0, 162, 10}, panel), mPanel(panel)
{
    mCaption = TextTable.Find("taccap_OSP_Behaviour");
    mBackground = new GuiQuads(true, 4, GuiTriFan);
    mCaptionQuads = new GuiQuads(true, 64, 96, GuiTriList);
    const GuiPoint size = Size("behaviourpanelbkg");
    SetSize(size.X, size.Y);
    for (int i = 0; i < 4; ++i)
        mButtons[i] = new BehaviourButton(this, i);
}

BehaviourSection::~BehaviourSection()
{
    delete mBackground;
    delete mCaptionQuads;
}

void BehaviourSection::Refresh()
{
    const float L = mAbsRect.Left, T = mAbsRect.Top;
    DrawImage(mBackground, {L, T}, Tex("behaviourpanelbkg"), 0xFFFFFFFF, 65);
    if (const GuiFont* font = GuiDefaultFont())
        mCaptionQuads->SetText({L + 5.0f, T + 6.0f}, mCaption.c_str(), 0xCCFFFFFF, font, 16);
    mDirty = 0;
}

void BehaviourSection::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mBackground->Draw();
    mCaptionQuads->Draw();
}

// ---- the panel -------------------------------------------------------------------------------------------------

OwnShipPanel::OwnShipPanel(GSTactical* screen)
    : GuiWidget("OSP", nullptr,
                GuiRect{12, float(screen ? screen->mHeight : 600) - 100.0f, 174, float(screen ? screen->mHeight : 600)},
                screen),
      mScreen(screen)
{
    if (screen)
        screen->mChildren->Attach(this);
    mHeader = new OwnShipPanelHeader(this);
    mEnergy = new EnergySection(this);
    mFire = new FireSection(this);
    mBehaviour = new BehaviourSection(this);
}

bool OwnShipPanel::DevicePanelOpen() const { return HudState.OwnPanelState == 1 || HudState.OwnPanelState == 2; }

void OwnShipPanel::SetShips(const std::vector<TShip*>& ships, int groupNumber)
{
    mShips.clear();
    for (TShip* s : ships)
        if (s)
            mShips.push_back(s);
    if (mShips.empty()) {
        mGroupNumber = 0;
        Close(false);
        return;
    }
    mGroupNumber = groupNumber;
    LayoutPanel();
    Open(false);
}

void OwnShipPanel::SetShip(TShip* ship)
{
    std::vector<TShip*> list;
    if (ship)
        list.push_back(ship);
    SetShips(list, 0);
}

void OwnShipPanel::ForgetShip(const TShip* ship)
{
    const auto at = std::find(mShips.begin(), mShips.end(), ship);
    if (at == mShips.end())
        return;
    std::vector<TShip*> rest = mShips;
    rest.erase(rest.begin() + (at - mShips.begin()));
    SetShips(rest, mGroupNumber);
}

void OwnShipPanel::LayoutPanel()
{
    float h = mHeader->LayoutHeight();
    const float fire = mFire->mRect.Height();
    float energy = 0.0f;
    if (!mCompact) {
        energy = mEnergy->LayoutHeight();
        h += energy + fire;
    }
    const float H = float(mScreen ? mScreen->mHeight : 600);
    const float behaviour = mBehaviour->mRect.Height();
    SetRect({mRect.Left, H - (h + behaviour) - 1.0f, mRect.Right, H});
    const float head = mHeader->mRect.Height();
    if (mCompact) {
        mEnergy->Close(false);
        mFire->Close(false);
        mBehaviour->SetPosition({0.0f, head});
    } else {
        mEnergy->Open(false);
        mEnergy->SetPosition({0.0f, head});
        mFire->Open(false);
        mFire->SetPosition({0.0f, head + energy});
        mBehaviour->SetPosition({0.0f, head + energy + fire});
    }
}

void OwnShipPanel::Close(bool animate)
{
    mHeader->CloseCrewPanels();
    GuiWidget::Close(animate);
}

void OwnShipPanel::OnUpdate(float, bool before)
{
    if (!before)
        return;
    // "guiEnable" code 14: the full panel may be shown.
    const TScene* scene = mScreen ? mScreen->Scene() : nullptr;
    const bool full = !scene || scene->GUIEnable[8] != 0;
    if (!full) {
        mHeader->mSwitchButton->Close(false);
        if (!mCompact) {
            mCompact = 1;
            LayoutPanel();
        }
    } else {
        mHeader->mSwitchButton->Open(false);
    }
}
