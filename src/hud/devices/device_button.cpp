/*
 * Tests and switches ship devices, and lays out and draws the block heads and device buttons that
 * show them. Once a frame OnUpdate lets UpdateLook turn the device's state into plain fields
 * (look, label pulse, mark, bar value) and marks the button dirty; Refresh then rebuilds the
 * batches from those fields and DrawSelf draws them. A button's box side and bar flag must be set
 * before Build, which creates the batches and the size that Refresh relies on. The helpers at the
 * end place buttons, bind them to devices and find them by type key.
 */
#include "hud/devices/device_button.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "hud/devices/device_block.h"
#include "hud/screen/hud_tags.h"
#include "newgui/controls/gauge/gui_bar.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/text_ids.h"
#include "script/text/text_table.h"
#include "tactical/device/tdevice.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"

// ---- status and switches ------------------------------------------------------------------------------

bool HasAmmunition(const TDevice* device)
{
    // Anything that cannot be shown to lack ammunition counts as supplied: no device, a device
    // that is no weapon, or a weapon without type data. Only a type that uses up ammunition
    // reaches the count at the end.
    if (!device || device->Category != DeviceWeapon)
        return true;
    const UDevice* u = device->UDev;
    const UDeviceType* type = u ? u->Type : nullptr;
    if (!type)
        return true;
    if (type->Weapon.End.A != 1 || type->Weapon.CountDec == 0)
        return true;
    return u->Count > 0;
}

int DeviceStatus(const TDevice* device)
{
    if (!device)
        return 0;
    // A working weapon with a count of 0 gives 2, the same as a disabled device, so it stays
    // visible but cannot be switched.
    switch (device->Condition) {
    case DeviceWorking: return HasAmmunition(device) ? 1 : 2;
    case DeviceDisabled: return 2;
    default: return 0;
    }
}

namespace {
void CancelOwnerCommand(TDevice* device)
{
    if (device->Ship)
        device->Ship->CancelCommand(true);
}
}  // namespace

void ToggleDeviceActive(TDevice* device)
{
    // The status test comes first, so a click on a blocked or missing device leaves the ship's
    // current command running.
    if (DeviceStatus(device) != 1)
        return;
    CancelOwnerCommand(device);
    device->SetActive(!device->IsActive(), true);
}

void SwitchDeviceOn(TDevice* device)
{
    // A device that is already on returns here too, so a needless call does not cancel the ship's
    // command.
    if (DeviceStatus(device) != 1 || device->IsActive())
        return;
    CancelOwnerCommand(device);
    device->SetActive(true, true);
}

void SwitchDeviceOff(TDevice* device)
{
    if (DeviceStatus(device) != 1 || !device->IsActive())
        return;
    CancelOwnerCommand(device);
    device->SetActive(false, true);
}

std::string DeviceLabel(const TDevice* device)
{
    const UDeviceType* type = device ? device->Type() : nullptr;
    // A type with an empty text shows its key instead, so the label is empty only without a type
    // or when both are empty.
    std::string label = type ? (type->Text[0] ? type->Text : type->Key) : "";
    for (char& c : label)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return label;
}

// ---- block head -----------------------------------------------------------------------------------------

BlockHead::BlockHead(const char* name, GuiWidget* parent, float width, GuiEventTarget* listener)
    : GuiWidget(name, parent, GuiRect{0, 0, width, parent ? parent->mRect.Height() : 10.0f}, listener)
{
    BuildHead();
    Caption = name ? name : "";
}

BlockHead::~BlockHead()
{
    delete mCaptionQuads;
    delete mOutline;
    delete mBackground;
}

void BlockHead::BuildHead()
{
    static const char* const Names[3] = {"Gui\\Tactics\\ManualPanel\\BlockHeadLeft",
                                         "Gui\\Tactics\\ManualPanel\\BlockHeadTile",
                                         "Gui\\Tactics\\ManualPanel\\BlockHeadRight"};
    for (int i = 0; i < 3; ++i)
        mHeadTextures[i] = GuiTexture(Names[i]);
    // Room for 24 glyphs at 4 vertices and 6 indices each (96 and 144), the same limit Refresh
    // passes to SetText.
    mCaptionQuads = new GuiQuads(true, 96, 144, GuiTriList);
    mOutline = new GuiQuads(true, 4, GuiLineList);
    mBackground = new GuiQuads(true, 4, GuiTriFan);
}

// The middle tile sets the height of the whole head strip; the text position, the outline and the
// shaded body all start from it.
float BlockHead::HeadHeight() const { return GuiImageSize(mHeadTextures[1]).Y; }

void BlockHead::AlignBottom(float height)
{
    // Uses the parent's height at this moment, so call it after the parent has its final size, and
    // again if that changes. In a parent 200 high, a height of 90 gives a block from 110 to 200.
    const float parentHeight = mParent ? mParent->mRect.Height() : 0.0f;
    SetRect({mRect.Left, parentHeight - height, mRect.Right, parentHeight});
}

void BlockHead::GetAnchor(const char*, GuiPoint& out)
{
    out.X = (mAbsRect.Left + mAbsRect.Right) * 0.5f;
    out.Y = mAbsRect.Top + HeadHeight() * 0.5f;
}

void BlockHead::Refresh()
{
    const GuiRect& r = mAbsRect;
    const float t = HeadHeight();
    DrawFrameBuild(mHead, {r.Left, r.Top, r.Right, r.Top + t}, mHeadTextures[0], mHeadTextures[1], mHeadTextures[2],
                   0xFFFFFFFF, 0x41, 0);
    if (const GuiFont* font = GuiDefaultFont(); font && !Caption.empty())
        mCaptionQuads->SetText({r.Left + 4.0f, r.Top + float(int((t - float(font->LineHeight())) / 2.0f))},
                               Caption.c_str(), 0xCCFFFFFF, font, 24);
    // The points are taken in pairs: a line down the left side from the strip to the bottom, and a
    // short tick one pixel further left at its foot.
    const GuiPoint lines[4] = {{r.Left + 1.0f, r.Top + t - 1.0f},
                               {r.Left + 1.0f, r.Bottom - 1.0f},
                               {r.Left, r.Bottom - 3.0f},
                               {r.Left, r.Bottom - 1.0f}};
    mOutline->SetPoints(lines, 4, 0xFF5C84AE, 0x42, GuiLineList);
    // A vertical fade from transparent to half-transparent blue.
    mBackground->SetQuad({r.Left + 2.0f, r.Top + t, r.Right - 1.0f, r.Bottom - 1.0f}, 0xFFFFFFFF, nullptr);
    // SetQuad gives all corners one colour, so the fade is written straight into the vertices,
    // which needs all four to exist. The first two get alpha 0 and the last two alpha 0x80.
    if (mBackground->mVertexCount == 4) {
        mBackground->mVertices[0].Colour = mBackground->mVertices[1].Colour = 0x005C84AE;
        mBackground->mVertices[2].Colour = mBackground->mVertices[3].Colour = 0x805C84AE;
        mBackground->mMode = 0x42;
        mBackground->Touch();
    }
    mDirty = 0;
}

void BlockHead::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mHead.Draw();
    mOutline->Draw();
    mBackground->Draw();
    if (!Caption.empty())
        mCaptionQuads->Draw();
}

// ---- device button --------------------------------------------------------------------------------------

DeviceButton::DeviceButton(TDevice* device, const char* name, GuiWidget* parent, const GuiRect& rect,
                           GuiEventTarget* listener)
    : GuiClickable(0, name, parent, rect, listener), Device(device), mFont(GuiDefaultFont())
{ }

// The bar, box and mark pointers stay null on buttons built without them, and deleting null does
// nothing. The textures are not deleted here.
DeviceButton::~DeviceButton()
{
    delete mBar;
    delete mLabelQuads;
    delete mMarkQuads;
    delete mBoxQuads;
}

// Set BoxSide and HasBar first, since they decide which batches exist and how large the button is.
// Call it once per button: it allocates new batches without freeing earlier ones. A body of 90 by
// 14 with a box 15 wide and a bar 3 high gives a button of 105 by 17.
void DeviceButton::Build(const DeviceButtonTextures& textures)
{
    for (int i = 0; i < 4; ++i) {
        mBodyTextures[i] = textures.Body[i] ? GuiTexture(textures.Body[i]) : nullptr;
        // Refresh addresses these batches by index, so all four are added even where a texture is
        // missing.
        mBodyQuads.AddQuads(nullptr, 0xFFFFFFFF, 0x41, 4, GuiTriFan);
    }
    float width = 0.0f;
    if (BoxSide == 1 || BoxSide == 2) {
        for (int i = 0; i < 3; ++i)
            mBoxTextures[i] = textures.Box[i] ? GuiTexture(textures.Box[i]) : nullptr;
        mBoxQuads = new GuiQuads(true, 4, GuiTriFan);
        mMarkQuads = new GuiQuads(true, 4, 6, GuiTriList);
        width = GuiImageSize(mBoxTextures[0]).X;
    }
    mLabelQuads = new GuiQuads(true, LabelGlyphs * 4, LabelGlyphs * 6, GuiTriList);
    const GuiPoint body = GuiImageSize(mBodyTextures[0]);
    float height = body.Y;
    width += body.X;
    if (HasBar) {
        // The bar is not attached as a child; the button's own Refresh and DrawSelf place and draw
        // it.
        mBar = new GuiHPBar(GuiRect{0, 0, 10, 10}, 0);
        mBar->SetMax(1.0f);
        height += mBar->mRect.Height();
    }
    SetSize(width, height);
}

void DeviceButton::SetMark(const char* text)
{
    // Keeps only the first character; null or an empty text clears the mark, and DrawSelf then
    // skips it.
    Mark[0] = text && text[0] ? text[0] : 0;
    Mark[1] = 0;
}

void DeviceButton::GetText(GuiPoint, String& out)
{
    const UDeviceType* type = Device ? Device->Type() : nullptr;
    if (!IsVisible() || !type) {
        out.Clear();
        return;
    }
    // The name is looked up under "/" plus the type's key and the tooltip under "-/" plus the same
    // key.
    const std::string id = std::string("/") + type->Key;
    out.AssignCStr(TextTable.Find(id.c_str()));
}

void DeviceButton::GetTooltip(GuiPoint, String& out)
{
    const UDeviceType* type = Device ? Device->Type() : nullptr;
    if (!IsVisible() || !type) {
        out.Clear();
        return;
    }
    const std::string id = std::string("-/") + type->Key;
    out = LookupText(id.c_str());
}

void DeviceButton::OnUpdate(float dt, bool before)
{
    GuiClickable::OnUpdate(dt, before);
    // Update comes in two passes and the work belongs to the first. Marking the button dirty each
    // time makes changes in damage, charge or hover show without anyone reporting them.
    if (!before)
        return;
    UpdateLook();
    MarkDirty();
}

void DeviceButton::Refresh()
{
    const GuiRect& r = mAbsRect;
    const float h = GuiImageSize(mBodyTextures[0]).Y;
    const float boxW = mBoxQuads ? GuiImageSize(mBoxTextures[0]).X : 0.0f;
    // The body takes the picture's height, not the button's, which leaves the strip below it for
    // the bar.
    GuiRect body{r.Left, r.Top, r.Right, r.Top + h};
    GuiRect box{};
    // With a button from 0 to 105 and a box 15 wide, side 1 gives a body from 0 to 90 and a box
    // from 90 to 105; side 2 gives a box from 0 to 15 and a body from 15 to 105.
    if (BoxSide == 1) {
        box = {r.Right - boxW, r.Top, r.Right, r.Top + h};
        body.Right = r.Right - boxW;
    } else if (BoxSide == 2) {
        box = {r.Left, r.Top, r.Left + boxW, r.Top + h};
        body.Left = r.Left + boxW;
    }
    mBody = body;
    // Textures and label colour by look.
    DTexture* bodyTex = mBodyTextures[0];
    DTexture* boxTex = mBoxTextures[0];
    uint32_t colour = 0xCCFFFFFF;
    // Idle keeps the normal pictures and only greys the label; hover changes the pictures of a
    // ready button alone.
    switch (Look) {
    case LookOff:
        bodyTex = mBodyTextures[1];
        boxTex = mBoxTextures[1];
        colour = 0x80D0D0D0;
        break;
    case LookIdle: colour = 0xCCD0D0D0; break;
    case LookReady:
        if (IsHovered()) {
            bodyTex = mBodyTextures[2];
            boxTex = mBoxTextures[2];
        }
        colour = 0xCCFFFFFF;
        break;
    case LookLoading:
    case LookLoaded:
        bodyTex = mBodyTextures[3];
        // The load set has no box picture, so the hover box stands in for it.
        boxTex = mBoxTextures[2];
        colour = 0xFFFFFFFF;
        break;
    default: break;
    }
    if (mBoxQuads)
        DrawImage(mBoxQuads, {box.Left, box.Top}, boxTex, 0xFFFFFFFF, 0x41);
    GuiQuads* first = mBodyQuads.At(0);
    GuiQuads* second = mBodyQuads.At(1);
    if (Look == LookLoading) {
        // A NaN would pass through clamp unchanged and spoil the split position, so any fraction
        // that is not finite counts as 0.
        const float f = std::clamp(std::isfinite(LoadFraction) ? LoadFraction : 0.0f, 0.0f, 1.0f);
        const float w = body.Right - body.Left;
        // The loaded part grows from the box's end (from the left end without a box).
        if (BoxSide == 1) {
            // The split moves left as the charge rises: for a body from 0 to 100 and a fraction of
            // 0.25 it lies at 75, and the load picture covers 75 to 100.
            const float split = body.Right - w * f;
            DrawImageSplit(first, mBodyTextures[2], second, mBodyTextures[3], body, split, 0xFFFFFFFF, 0x41);
        } else {
            // Mirrored: the same fraction puts the split at 25, with the load picture on its left.
            const float split = body.Left + w * f;
            DrawImageSplit(first, mBodyTextures[3], second, mBodyTextures[2], body, split, 0xFFFFFFFF, 0x41);
        }
    } else {
        DrawImage(first, {body.Left, body.Top}, bodyTex, 0xFFFFFFFF, 0x41);
        // Hides the second half left over from an earlier loading look, which would otherwise
        // still be drawn over the body.
        second->SetVisible(false);
    }
    mBodyQuads.At(2)->SetVisible(false);
    mBodyQuads.At(3)->SetVisible(false);
    // The pulse replaces the colour chosen by the look, whichever look that is.
    mLabelColour = PulseLabel ? HudPulseColour() : colour;
    if (mFont && !Label.empty()) {
        const float w = float(mFont->TextWidth(Label.c_str(), LabelGlyphs));
        const float y = r.Top + ((r.Bottom - r.Top) - float(mFont->LineHeight())) / 2.0f;
        // Centred without a box. With one, the text sits against it: ending 3 pixels before a box
        // on the right, or starting 2 pixels after a box on the left.
        float x = body.Left + ((body.Right - body.Left) - w) / 2.0f;
        if (BoxSide == 1)
            x = body.Right - w - 3.0f;
        else if (BoxSide == 2)
            x = body.Left + 2.0f;
        mLabelQuads->SetText({x, y}, Label.c_str(), mLabelColour, mFont, LabelGlyphs);
    }
    // The mark's batch exists only on buttons with a box, so a mark set on any other button is
    // never shown.
    if (mMarkQuads && mFont && Mark[0]) {
        const char glyph[2] = {Mark[0], 0};
        const float w = float(mFont->TextWidth(glyph));
        mMarkQuads->SetText({box.Left + ((box.Right - box.Left) - w) / 2.0f,
                             box.Top + ((box.Bottom - box.Top) - float(mFont->LineHeight())) / 2.0f},
                            glyph, 0xFFFFFFFF, mFont, 1);
    }
    if (mBar) {
        // Moves the bar under the body on every rebuild and keeps the height it already has.
        mBar->SetRect({r.Left, r.Top + h, r.Right, r.Top + h + mBar->mRect.Height()});
        mBar->SetValue(BarValue, DeviceStatus(Device) == 1 ? 0 : 2);
        mBar->Refresh();
    }
    mDirty = 0;
}

void DeviceButton::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    // The pictures go first so that the label and the mark lie on top of them.
    mBodyQuads.Draw();
    if (mBoxQuads)
        mBoxQuads->Draw();
    // Refresh leaves the old glyphs in the batch when the label becomes empty, so they must be
    // skipped here.
    if (!Label.empty())
        mLabelQuads->Draw();
    if (mMarkQuads && Mark[0])
        mMarkQuads->Draw();
    if (mBar)
        mBar->Draw();
}

// ---- what the manual panel's and the own device sections' blocks share (device_block.h) ----------

DeviceButtonTextures WeaponButtonTextures(bool left)
{
    // The pictures must agree with the button's BoxSide: the left set goes with side 1 and the
    // right set with side 2.
    DeviceButtonTextures t;
    if (left) {
        t.Body[0] = "Gui\\Tactics\\ManualPanel\\WeapBtnLeft";
        t.Body[1] = "Gui\\Tactics\\ManualPanel\\WeapBtnLeftDis";
        t.Body[2] = "Gui\\Tactics\\ManualPanel\\WeapBtnLeftHov";
        t.Body[3] = "Gui\\Tactics\\ManualPanel\\WeapBtnLeftLoad";
        t.Box[0] = "Gui\\Tactics\\ManualPanel\\BoxLeft";
        t.Box[1] = "Gui\\Tactics\\ManualPanel\\BoxLeftDis";
        t.Box[2] = "Gui\\Tactics\\ManualPanel\\BoxLeftHov";
    } else {
        t.Body[0] = "Gui\\Tactics\\ManualPanel\\WeapBtnRight";
        t.Body[1] = "Gui\\Tactics\\ManualPanel\\WeapBtnRightDis";
        t.Body[2] = "Gui\\Tactics\\ManualPanel\\WeapBtnRightHov";
        t.Body[3] = "Gui\\Tactics\\ManualPanel\\WeapBtnRightLoad";
        t.Box[0] = "Gui\\Tactics\\ManualPanel\\BoxRight";
        t.Box[1] = "Gui\\Tactics\\ManualPanel\\BoxRightDis";
        t.Box[2] = "Gui\\Tactics\\ManualPanel\\BoxRightHov";
    }
    return t;
}

void PlaceDeviceButton(DeviceButton* button, int index, bool twoColumns, float pitch)
{
    // Two columns fill row by row: with a pitch of 17, index 3 lands at x 114, y 33. In one column
    // the same index lands at x 5, y 67.
    if (twoColumns)
        button->SetPosition({index % 2 == 0 ? 5.0f : 114.0f, 16.0f + pitch * float(index / 2)});
    else
        button->SetPosition({5.0f, 16.0f + pitch * float(index)});
}

void ShowDeviceOn(DeviceButton* button, TDevice* device)
{
    // Set before the null test, so that a closed button does not keep a pointer to its former
    // device.
    button->SetDevice(device);
    if (!device) {
        button->Close(false);
        return;
    }
    button->Label = DeviceLabel(device);
    button->Open(false);
}

bool DeviceButtonAnchor(const DeviceButton* button, const char* key, GuiPoint& out)
{
    const UDeviceType* type = button->Device ? button->Device->Type() : nullptr;
    // Keys are compared without regard to case. On a mismatch `out` stays untouched, so a caller
    // can try the next button or its own fallback.
    if (!type || !key || strcasecmp(type->Key, key) != 0)
        return false;
    const GuiRect& r = button->mAbsRect;
    out = {(r.Left + r.Right) * 0.5f, (r.Top + r.Bottom) * 0.5f};
    return true;
}
