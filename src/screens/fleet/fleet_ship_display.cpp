/*
 * Draws the fleet screen's ship display: a grid backdrop, the ship in a 3D view with blinking slot
 * markers, its name and type, an info panel and two page buttons. ShowShip hands the screen's ship
 * to the view and the panel; Highlight picks the slot to mark. OnUpdate advances view and blink
 * and marks the widget dirty, Refresh rebuilds the quads in screen coordinates, and DrawSelf draws
 * them around the rendered scene. The info panel shows a ship or a device type, never both, as a
 * list of rows refilled when the subject changes.
 */
#include "screens/fleet/fleet_ship_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "basic/device/dspace.h"
#include "game/game.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/label/gui_label.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/controls/richtext/gui_rich_text.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/render/gui_render.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/text/text_ids.h"
#include "screens/fleet/fleet_common.h"
#include "screens/fleet/fleet_rules.h"
#include "screens/fleet/gs_fleet.h"
#include "script/text/text_table.h"
#include "tactical/display/scene_view.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/race.h"
#include "universe/definitions/ship_type.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

const GuiFont* DisplaySmallFont() { return FontSmall ? FontSmall : GuiDefaultFont(); }
const GuiFont* DisplayLargeFont() { return FontLarge ? FontLarge : GuiDefaultFont(); }

// The statistic labels, looked up once for the program's life.
const std::string* StatLabels()
{
    static std::string labels[10];
    static bool loaded = false;
    if (!loaded) {
        // The order must match the Stat enum below, whose values index the labels.
        const char* const ids[10] = {"fltcap_distat_Damage",    "fltcap_distat_RateofFire", "fltcap_distat_Precision",
                                     "fltcap_distat_Defense",   "fltcap_distat_Integrity",  "fltcap_distat_Emission",
                                     "fltcap_distat_Speed",     "fltcap_distat_Size",       "fltcap_distat_Category",
                                     "fltcap_distat_Efficiency"};
        for (int i = 0; i < 10; ++i)
            labels[i] = TextTable.Find(ids[i]);
        loaded = true;
    }
    return labels;
}
enum {
    StatDamage,
    StatRate,
    StatPrecision,
    StatDefense,
    StatIntegrity,
    StatEmission,
    StatSpeed,
    StatSize,
    StatCategory,
    StatEfficiency
};

// Kind is a device set number, looked up in the type's Sets; Name is the picture used when the
// type has that set.
struct ModelEntry {
    const char* Name;
    int32_t Kind;
};
// The first row whose set the type has wins: a type with sets 110 and 117 shows light_laser. The
// row for set 38, the HiddenDeviceSet, stands last, so it is used only when no other row matches.
const ModelEntry ModelTable[] = {
    {"light_laser", 110},
    {"heavy_laser", 111},
    {"siege_laser", 112},
    {"flak", 113},
    {"plasma_gun", 114},
    {"energy_shell", 115},
    {"energy_bomb", 116},
    {"torpedo", 117},
    {"heavy_plasma", 118},
    {"rocket", 119},
    {"energy_skeeter", 120},
    {"ion_whip", 121},
    {"shield", 122},
    {"fort_shield", 123},
    {"weapon_generator", 124},
    {"other_generator", 125},
    {"energy_cell", 126},
    {"ecm", 127},
    {"eccm", 128},
    {"cloaking_device", 129},
    {"science_scanner", 130},
    {"main_engine", 131},
    {"secondary_engine", 132},
    {"tactical_engine", 133},
    {"stealth_engine", 134},
    {"interplanetary_engine", 135},
    {"discharger", 136},
    {"blinder", 137},
    {"sensor", 138},
    {"Old_fighter", 140},
    {"New_fighter", 145},
    {"New_gunboat", 141},
    {"New_bomber", 142},
    {"New_commando", 143},
    {"Old_commando", 144},
    {"weap_mecha", 38},
};

std::string DisplayTypeName(const UDeviceType* type)
{
    return type ? fleet::Upper(type->Text[0] ? type->Text : type->Key) : std::string();
}

}  // namespace

std::string DevicePictureName(const UDeviceType* type)
{
    if (!type)
        return {};
    // Only human types use the table, and one that matches no row falls through to the
    // civilization form below. Set 117 gives torpedo; a civ_Human type whose only set is 41 gives
    // ByCiv\civ_Human_normal_shield.
    if (IsHumanCivilization(type->Civilization))
        for (const ModelEntry& e : ModelTable)
            if (e.Kind > 0 && e.Kind < DeviceSetCount && type->Sets[e.Kind])
                return e.Name;
    const char* civ = "";
    if (TheUniverse && type->Civilization >= 0 && type->Civilization < CivilizationCount)
        civ = TheUniverse->Civilizations[type->Civilization].Key;
    return std::string("ByCiv\\") + civ + "_" + DeviceCategoryTable[DeviceKindIndex(type)].Icon;
}

// ---- info elements ------------------------------------------------------------------------------------

FleetInfoElement::FleetInfoElement(int kind, float spacing, std::string text, std::string value, float number,
                                   DTexture* picture)
    : mKind(kind), mSpacing(spacing), mText(std::move(text)), mValue(std::move(value)), mNumber(int(number)),
      mPicture(picture)
{
    mTooltip.AssignCStr(TextTable.Find("fltt_InfoPage"));
    const GuiFont* font = DisplaySmallFont();
    const float line = font ? float(font->LineHeight()) : 10.0f;
    // Kind 0 is a heading, 1 rich text, 2 a picture, 3 a label with a text value and 4 a label
    // with six rating boxes. For rich text this height is a one-line guess that Refresh corrects
    // once the text has been laid out.
    switch (kind) {
    case 0:
    case 3:
    case 4: mHeight = line + spacing; break;
    case 2: mHeight = spacing + GuiImageSize(picture).Y; break;
    case 1: mHeight = spacing + line; break;
    default: mHeight = 10; break;
    }
}

FleetInfoElement::~FleetInfoElement() = default;

float FleetInfoElement::Height() { return mHeight; }

void FleetInfoElement::Refresh()
{
    mDirty = 0;
    mQuads.Clear();
    const GuiRect& r = mRect;
    const GuiFont* font = DisplaySmallFont();
    if (!font)
        return;
    const float top = r.Top + mSpacing;
    switch (mKind) {
    case 0: {
        GuiQuads* q = mQuads.Add(NewGlyphBatch(int(mText.size()) + 1)) >= 0 ? mQuads.At(0) : nullptr;
        q->SetText({r.Left, top}, mText.c_str(), fleet::CaptionBlue, font);
        break;
    }
    case 1: {
        const float h = ParseRichText(&mQuads, {r.Left, top}, r.Width(), mText.c_str(), "GUI\\Fleet\\InfoPics", font,
                                      font, GuiRichText::Colours, 0, nullptr);
        const float height = mSpacing + h;
        // The height is replaced only when off by more than half a pixel, which keeps the element
        // from asking for a new layout on each refresh. With spacing 8 and a line of 12 the guess
        // is 20; text 36 high makes it 44, and the next pass finds no difference.
        if (std::fabs(height - mHeight) > 0.5f) {
            mHeight = height;
            Invalidate(true);
        }
        break;
    }
    case 2: {
        GuiQuads* q = mQuads.AddQuads(nullptr, 0xFFFFFFFF, 69, 4, GuiTriFan);
        const GuiPoint s = GuiImageSize(mPicture);
        // Centred and floored to a whole pixel: Left 10, width 201 and an image 128 wide give
        // 46.5, so 46.
        DrawImage(q, {std::floor(r.Left + (r.Width() - s.X) / 2.0f), top}, mPicture, 0xFFFFFFFF, 69);
        break;
    }
    case 3:
    case 4: {
        mQuads.Add(NewGlyphBatch(int(mText.size()) + 1));
        mQuads.At(0)->SetText({r.Left, top}, mText.c_str(), 0xFFE0E0E0, font);
        if (mKind == 3) {
            const std::string value = fleet::Upper(mValue);
            mQuads.Add(NewGlyphBatch(int(value.size()) + 1));
            mQuads.At(1)->SetText({r.Left + fleet::InfoValueX, top}, value.c_str(), fleet::CaptionBlue, font);
        } else {
            DTexture* on = GuiTexture("GUI\\Fleet\\Box1");
            DTexture* off = GuiTexture("GUI\\Fleet\\Box0");
            float x = r.Left + fleet::InfoValueX;
            // mNumber was cut to a whole number in the constructor, so 4.7 lights boxes 0 to 3 and
            // leaves 4 and 5 off. Each box moves x on by its own width plus one pixel.
            for (int i = 0; i < 6; ++i) {
                DTexture* t = i < mNumber ? on : off;
                const GuiPoint s = GuiImageSize(t);
                GuiQuads* q = mQuads.AddQuads(nullptr, fleet::CaptionBlue, 69, 4, GuiTriFan);
                if (t)
                    DrawImage(q, {x, std::floor(top + (float(font->LineHeight()) - s.Y) / 2.0f)}, t, fleet::CaptionBlue,
                              69);
                x += s.X + 1.0f;
            }
        }
        break;
    }
    default: break;
    }
}

void FleetInfoElement::Draw() { mQuads.Draw(); }

// ---- the info panel -----------------------------------------------------------------------------------

FleetDeviceInfo::FleetDeviceInfo(GuiWidget* parent, const GuiRect& rect) : GuiWidget("DevInfo", parent, rect, parent)
{
    mShipTitle = TextTable.Find("fltcap_ShipInfo");
    mDeviceTitle = TextTable.Find("fltcap_DeviceInfo");
    mTooltip.AssignCStr(TextTable.Find("fltt_InfoPage"));
    mFill = fleet::ImageBatch();
    mOutline = fleet::LineBatch(8);
    const float w = rect.Width(), h = rect.Height();
    const GuiFont* font = GuiDefaultFont();
    const float line = font ? float(font->LineHeight()) : 12.0f;
    mTitle = new GuiLabel(this, "", font, GuiPoint{4, 4}, fleet::CaptionBlue, false);
    // The list starts 8 pixels plus a title line down and ends short of the scroll bar: a panel
    // 220 wide gives the list 6 to 194 and the bar 200 to 215. The list is built first because the
    // bar's constructor takes it.
    mList = new GuiList("lstItems", this, {6, 8 + line, w - 26, h - 6}, this);
    mList->mMultiSelect = 0;
    mBar = new GuiScrollBar(2, "sbItems", this, {w - 20, 8 + line, w - 5, h - 6}, mList);
    mList->SetScrollBar(mBar);
}

FleetDeviceInfo::~FleetDeviceInfo()
{
    delete mFill;
    delete mOutline;
}

void FleetDeviceInfo::ShowShip(UShip* ship)
{
    // The same ship again is skipped, unless a device type is on show and the panel has to switch
    // back.
    if (ship == mShownShip && !mShownType)
        return;
    mShownShip = ship;
    mShownType = nullptr;
    mTitle->SetText(mShipTitle.c_str());
    mList->Clear();
    if (!ship)
        return;
    char id[160];
    std::snprintf(id, sizeof id, "scinf-%s", ship->ShipType ? ship->ShipType->Key : "");
    mList->AddItem(new FleetInfoElement(1, 0, TextTable.Find(id)));
}

void FleetDeviceInfo::ShowDevice(const UDeviceType* type)
{
    // A null type still goes on when a ship is shown, to clear the panel; null over nothing, or
    // the same type again, changes nothing.
    if (type == mShownType && (type || !mShownShip))
        return;
    mShownType = type;
    mShownShip = nullptr;
    mTitle->SetText(mDeviceTitle.c_str());
    mList->Clear();
    if (!type)
        return;
    const std::string picture = "Gui\\Fleet\\Pic\\" + DevicePictureName(type);
    if (DTexture* t = GuiTexture(picture.c_str()))
        mList->AddItem(new FleetInfoElement(2, 0, picture, {}, 0, t));
    mList->AddItem(new FleetInfoElement(0, 8, DisplayTypeName(type)));
    const std::string* labels = StatLabels();
    // Text picks the row kind: when set, Value is a text id looked up for kind 3, otherwise Number
    // fills the boxes of kind 4.
    struct Line {
        int Label;
        bool Text;
        float Number;
        std::string Value;
    };
    std::vector<Line> lines;
    switch (type->Category) {
    case DeviceWeapon:
        lines = {{StatCategory, true, 0, type->Info_Category},
                 {StatDamage, false, type->Weapon.Info_Damage, {}},
                 {StatRate, false, type->Weapon.Info_RateOfFire, {}},
                 {StatPrecision, false, type->Weapon.Info_Precision, {}}};
        break;
    case DeviceShield:
        lines = {{StatDefense, false, type->Shield.Info_Defense, {}},
                 {StatIntegrity, false, type->Shield.Info_Integrity, {}},
                 {StatEmission, false, type->Info_Emission, {}}};
        break;
    case DeviceEngine:
        lines = {{StatSpeed, false, type->Engine.Info_Speed, {}},
                 {StatSize, true, 0, type->Info_Size},
                 {StatEmission, false, type->Info_Emission, {}}};
        break;
    case DeviceSupport:
        lines = {{StatCategory, true, 0, type->Info_Category},
                 {StatEfficiency, false, type->Info_Efficiency, {}},
                 {StatSize, true, 0, type->Info_Size},
                 {StatEmission, false, type->Info_Emission, {}}};
        break;
    default: break;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const float spacing = i == 0 ? 4.0f : 2.0f;
        // The clamp matches the six boxes: 7.5 lights all six and -1 none.
        if (l.Text)
            mList->AddItem(new FleetInfoElement(3, spacing, labels[l.Label], TextTable.Find(l.Value.c_str())));
        else
            mList->AddItem(new FleetInfoElement(4, spacing, labels[l.Label], {}, std::clamp(l.Number, 0.0f, 6.0f)));
    }
    char id[160];
    std::snprintf(id, sizeof id, "devinf-%s", type->Key);
    mList->AddItem(new FleetInfoElement(1, 8, TextTable.Find(id)));
}

void FleetDeviceInfo::Layout()
{
    GuiWidget::Layout();
    // The quads hold absolute coordinates, so a moved or resized panel has to rebuild them.
    MarkDirty();
}

void FleetDeviceInfo::Refresh()
{
    mDirty = 0;
    const GuiRect r{mAbsRect.Left + 0.5f, mAbsRect.Top + 0.5f, mAbsRect.Right - 0.5f, mAbsRect.Bottom - 0.5f};
    mFill->SetQuad(r, 0x60000000, nullptr);
    mFill->mMode = 66;
    mFill->Touch();
    const GuiPoint e[8] = {{r.Left, r.Top},     {r.Right, r.Top},   {r.Right, r.Top},   {r.Right, r.Bottom},
                           {r.Right, r.Bottom}, {r.Left, r.Bottom}, {r.Left, r.Bottom}, {r.Left, r.Top}};
    mOutline->SetPoints(e, 8, fleet::FrameBlue, 66, GuiLineList);
}

void FleetDeviceInfo::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    if (mFill->mVisible)
        mFill->Draw();
    if (mOutline->mVisible)
        mOutline->Draw();
}

// ---- page buttons -------------------------------------------------------------------------------------

FleetPageButton::FleetPageButton(GSFleet* screen, GuiWidget* parent, int index, GuiPoint position)
    : GuiButton(index == 0 ? "PageBtn0" : "PageBtn1", parent, GuiRect{0, 0, 10, 10}, parent), mScreen(screen),
      mIndex(index)
{
    ResetStates();
    const char* side = index == 0 ? "Left" : "Right";
    char name[96];
    std::snprintf(name, sizeof name, "Gui\\Fleet\\PageBtn%s", side);
    DTexture* normal = GuiTexture(name);
    std::snprintf(name, sizeof name, "Gui\\Fleet\\PageBtn%sHov", side);
    DTexture* hovered = GuiTexture(name);
    std::snprintf(name, sizeof name, "Gui\\Fleet\\PageBtn%sSel", side);
    DTexture* selected = GuiTexture(name);
    SetTextures(normal, hovered, selected, selected, nullptr);
    SetCaption(fleet::UpperText(index == 0 ? "fltcap_PageInfo" : "fltcap_PageConfig").c_str());
    mTooltip.AssignCStr(TextTable.Find(index == 0 ? "flttt_PageInfo" : "flttt_PageConfig"));
    // The button starts with a placeholder rectangle because its size comes from the normal
    // texture, or is 110 by 22 when that has none. Textures, caption and rectangle are all set
    // before BuildQuads.
    const GuiPoint s = GuiImageSize(normal);
    SetRect({position.X, position.Y, position.X + (s.X > 0 ? s.X : 110.0f), position.Y + (s.Y > 0 ? s.Y : 22.0f)});
    BuildQuads();
}

// Read from the screen's current page instead of a flag of its own, so the two buttons can't both
// be active.
bool FleetPageButton::IsActive() { return mScreen && mScreen->mPage == mIndex; }

void FleetPageButton::OnClick()
{
    if (mScreen)
        mScreen->SetPage(mIndex);
}

// ---- the display --------------------------------------------------------------------------------------

FleetShipDisplay::FleetShipDisplay(GSFleet* screen)
    : GuiWidget("ShipDisp", nullptr, GuiRect{0, 0, 10, 10}, screen), mScreen(screen)
{
    const float W = float(screen->mWidth), H = float(screen->mHeight);
    mSlotSpot = GuiTexture("Gui\\Fleet\\SlotSpot");
    mPageBacking = GuiTexture("Gui\\Fleet\\PageBtnBkg");
    // Only the height is scaled with the screen: 1024 by 768 gives 325, 18 to 996, 298, and at
    // 1080 lines the height is 393.75, floored to 393.
    const GuiRect r{fleet::DisplayLeft, fleet::DisplayTop, W - fleet::DisplayRightInset,
                    fleet::DisplayTop + std::floor(fleet::Scaled(fleet::DisplayHeight, H))};
    SetRect(r);
    screen->mChildren->Attach(this);
    // Room for two points a line, with lines to spare: 671 by 280 reserves 20 lines, and Refresh
    // lays 12 upright and 5 across.
    const int lines = int(r.Width() / fleet::GridStep + 2 + r.Height() / fleet::GridStep + 2);
    mGrid = new GuiQuads(true, lines * 2, GuiLineList);
    mGrid->SetVisible(false);
    mOutline = fleet::LineBatch(8);
    mGradient = new GuiQuads(true, 8, 18, GuiTriList);
    mGradient->SetVisible(false);
    mNameText = NewGlyphBatch(256);
    mTypeText = NewGlyphBatch(256);
    // A hidden marker is made for each point Refresh may have to show, so it only moves, shows and
    // hides them.
    for (int i = 0; i < TSceneView::MaxPoints; ++i)
        mMarkers.AddQuads(nullptr, 0xFFFFFFFF, 69, 4, GuiTriFan)->SetVisible(false);
    mBacking = fleet::ImageBatch();
    const float w = r.Width(), h = r.Height();
    // Relative to the display: 671 wide and 280 high puts the panel at 434 to 654 across and 17 to
    // 263 down.
    const GuiRect info{w - fleet::InfoInset - fleet::InfoWidth, fleet::InfoInset, w - fleet::InfoInset,
                       h - fleet::InfoInset};
    mInfo = new FleetDeviceInfo(this, info);
    const GuiPoint backing = GuiImageSize(mPageBacking);
    // Also relative to the display; Refresh adds the corner. The backing ends where the info panel
    // begins and sits on the bottom edge, and the buttons lie at fixed offsets inside it.
    mBackingPos = {info.Left - (backing.X > 0 ? backing.X : 260.0f), h - (backing.Y > 0 ? backing.Y : 28.0f)};
    mPageButtons[0] = new FleetPageButton(screen, this, 0, {mBackingPos.X + 21.0f, mBackingPos.Y + 3.0f});
    mPageButtons[1] = new FleetPageButton(screen, this, 1, {mBackingPos.X + 139.0f, mBackingPos.Y + 3.0f});
    // In screen coordinates, unlike the panel and backing positions: for 325, 18 to 996, 298 it is
    // 333, 48 to 751, 290, which stops short of the info panel at 759.
    mViewport = {r.Left + 8.0f, r.Top + 30.0f, r.Right - 8.0f - fleet::InfoInset - fleet::InfoWidth, r.Bottom - 8.0f};
    // Without a device there is no view, so the other methods test mView before using it.
    if (DS) {
        mView = std::make_unique<TSceneView>();
        mView->Init(DS, mViewport.Left, mViewport.Top, mViewport.Width(), mViewport.Height());
        mView->Owner = TheGame ? TheGame->Fx : nullptr;  // the game's effects and materials
    }
}

FleetShipDisplay::~FleetShipDisplay()
{
    mView.reset();
    delete mGrid;
    delete mOutline;
    delete mGradient;
    delete mNameText;
    delete mTypeText;
    delete mBacking;
}

void FleetShipDisplay::ShowShip()
{
    UShip* ship = mScreen->mShip;
    char line[320];
    std::snprintf(line, sizeof line, "%s: %s", TextTable.Find("fltcap_ShipName"), ship ? ship->Name() : "");
    mNameLine = fleet::Upper(line);
    const char* typeName =
        ship && ship->ShipType ? (ship->ShipType->Text[0] ? ship->ShipType->Text : ship->ShipType->Key) : "";
    std::snprintf(line, sizeof line, "%s: %s", TextTable.Find("fltcap_ShipType"), typeName);
    mTypeLine = fleet::Upper(line);
    mInfo->ShowShip(ship);
    RebuildView();
    MarkDirty();
}

void FleetShipDisplay::RebuildView()
{
    // The marked slot belonged to the ship shown before, so its number no longer applies.
    mMarkedSlot = 0;
    if (mView)
        mView->FocusShip(mScreen->mShip);
}

void FleetShipDisplay::ReleaseView()
{
    if (mView)
        mView->FocusShip(nullptr);
}

void FleetShipDisplay::ShowShipInfo() { mInfo->ShowShip(mScreen->mShip); }

void FleetShipDisplay::Highlight(uint32_t slot)
{
    // Phase 0 is the brightest point, so a new mark starts its blink there. Slot 0 means no mark.
    mBlinkPhase = 0;
    mMarkedSlot = slot;
    if (mView)
        mView->FocusSlot(slot);
    MarkDirty();
}

void FleetShipDisplay::OnUpdate(float dt, bool before)
{
    GuiWidget::OnUpdate(dt, before);
    if (before)
        return;
    if (mView)
        mView->Update(dt);
    // The absolute cosine repeats after pi, so the phase wraps there without a jump; at 4 radians
    // a second one blink takes about 0.79 seconds.
    mBlinkPhase += 4.0f * dt;
    while (mBlinkPhase > 3.14159265f)
        mBlinkPhase -= 3.14159265f;
    // Ranges from 0.2 to 1, so the marker dims but doesn't vanish: phase 0 gives 1, and half of pi
    // gives 0.2.
    mBlink = std::fabs(std::cos(mBlinkPhase)) * 0.8f + 0.2f;
    // Marker positions and brightness are baked into the quads, so they have to be rebuilt after
    // each step.
    MarkDirty();
}

void FleetShipDisplay::Refresh()
{
    mDirty = 0;
    const GuiRect& r = mAbsRect;
    std::vector<GuiPoint> grid;
    // The first line stands half a step in from the edge: a left edge at 325 gives lines at 353,
    // 409, 465 and on.
    for (float x = std::round(r.Left + 28.0f); x < r.Right; x += fleet::GridStep) {
        grid.push_back({x, r.Top});
        grid.push_back({x, r.Bottom});
    }
    for (float y = std::round(r.Top + 28.0f); y < r.Bottom; y += fleet::GridStep) {
        grid.push_back({r.Left, y});
        grid.push_back({r.Right, y});
    }
    mGrid->SetPoints(grid.data(), int(grid.size()), fleet::FrameBlueHalf, 66, GuiLineList);
    const GuiPoint e[8] = {{r.Left, r.Top},     {r.Right, r.Top},   {r.Right, r.Top},   {r.Right, r.Bottom},
                           {r.Right, r.Bottom}, {r.Left, r.Bottom}, {r.Left, r.Bottom}, {r.Left, r.Top}};
    mOutline->SetPoints(e, 8, fleet::FrameBlue, 66, GuiLineList);
    const float c = (r.Left + r.Right) / 2.0f;
    const float xs[4] = {r.Left + 0.5f, c - 50.0f, c + 50.0f, r.Right - 0.5f};
    GuiPoint g[8];
    for (int i = 0; i < 4; ++i) {
        g[i] = {xs[i], r.Top + 0.5f};
        g[4 + i] = {xs[i], r.Bottom - 0.5f};
    }
    // Points 0 to 3 run along the top and 4 to 7 along the bottom, making three strips of two
    // triangles. The loop after this recolours points 1, 2, 5 and 6, so the outer strips blend
    // from blue to dark.
    const uint16_t idx[18] = {0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6};
    mGradient->SetIndexedPoints(g, 8, idx, 18, fleet::FrameBlueHalf, 66, GuiTriList);
    // The inner columns fade to dark.
    if (mGradient->mVertexCount >= 8)
        for (int i : {1, 2, 5, 6})
            mGradient->mVertices[i].Colour = 0x80000000;
    mGradient->Touch();
    // Markers and backing keep their old state here, which doesn't show, because DrawSelf also
    // stops without a ship.
    if (!mScreen->mShip) {
        mNameText->SetVisible(false);
        mTypeText->SetVisible(false);
        return;
    }
    const GuiFont* large = DisplayLargeFont();
    const GuiFont* font = GuiDefaultFont();
    if (large)
        mNameText->SetText({r.Left + 6.0f, r.Top + 6.0f}, mNameLine.c_str(), 0xFFFFFFFF, large);
    if (font && large)
        mTypeText->SetText({r.Left + 16.0f, r.Top + 6.0f + float(large->LineHeight()) + 2.0f}, mTypeLine.c_str(),
                           fleet::CaptionBlue, font);
    // No marked slot means no markers, and the count is held to the number of markers made.
    const int points = mView && mMarkedSlot ? std::min(mView->PointCount, int32_t(TSceneView::MaxPoints)) : 0;
    // Runs over all the markers, so that going from 5 points to 3 also hides markers 3 and 4.
    for (int i = 0; i < TSceneView::MaxPoints; ++i) {
        if (i >= points || !mSlotSpot) {
            mMarkers.At(i)->SetVisible(false);
            continue;
        }
        // The view's points are relative to its viewport, so the viewport's corner is added.
        DrawImageCentered(mMarkers.At(i), {mViewport.Left + mView->Points[i].x, mViewport.Top + mView->Points[i].y},
                          mSlotSpot, ScaleAlpha(0xFFFFFFFF, mBlink), 69);
    }
    if (mPageBacking)
        DrawImage(mBacking, {r.Left + mBackingPos.X, r.Top + mBackingPos.Y}, mPageBacking, 0xFFFFFFFF, 65);
}

void FleetShipDisplay::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    // Drawing order is stacking order: backdrop, scene, texts, markers, then the backing of the
    // page buttons.
    for (GuiQuads* q : {mGrid, mGradient, mOutline})
        if (q->mVisible)
            q->Draw();
    if (!mScreen->mShip)
        return;
    if (mView && DS) {
        for (int s = 0; s < 4; ++s)
            DS->SetFilter(s, -1);
        mView->Render();
        for (int s = 0; s < 3; ++s)
            DS->SetAddressMode(s, 1);
    }
    for (GuiQuads* q : {mNameText, mTypeText})
        if (q->mVisible)
            q->Draw();
    for (int i = 0; i < mMarkers.Count(); ++i)
        if (mMarkers.At(i)->mVisible)
            mMarkers.At(i)->Draw();
    if (mBacking->mVisible)
        mBacking->Draw();
}

bool FleetShipDisplay::OnPress(GuiPoint, uint32_t code, int)
{
    if (code != GuiButtonLeft)
        return false;
    Highlight(0);
    return true;
}

bool FleetShipDisplay::OnDoubleClick(GuiPoint, uint32_t code, int)
{
    if (code != GuiButtonLeft)
        return false;
    Highlight(0);
    return true;
}

void FleetShipDisplay::GetTooltip(GuiPoint p, String& out)
{
    // p is relative to the display and mViewport is in screen coordinates: with the display at
    // 325, 18 the point 20, 40 becomes 345, 58, which lies inside 333, 48 to 751, 290.
    const GuiPoint abs{p.X + mAbsRect.Left, p.Y + mAbsRect.Top};
    if (RectContains(mViewport, abs))
        out.AssignCStr(TextTable.Find("fltt_Ship3D"));
    else
        out.Clear();
}
