#pragma once
// The HUD's device widgets. BlockHead is a titled block of a device panel: a head strip with its
// caption and a shaded body below it. DeviceButton is one device of a ship shown as a small button:
// a body picture (with an optional box at one end holding a one-character mark), a label, a
// hit-point bar under the body and a load indicator that fills the body while the device charges.
// Derived buttons decide once a frame how their device's state maps onto the look (UpdateLook) and
// what a click does. The free functions test a device's status and switch it on and off through the
// replicated setters, so that a network client asks the server instead of acting.
#include <cstdint>
#include <string>

#include "newgui/render/gui_quad_list.h"
#include "newgui/widget/gui_widget.h"

class DTexture;
class GuiFont;
class GuiHPBar;
class GuiQuads;
class TDevice;

// 0 gone (no device, destroyed or an unknown condition), 1 ready (working, with ammunition), 2
// blocked (disabled, or working without ammunition).
int DeviceStatus(const TDevice* device);
// Only weapons whose type uses up ammunition (End kind 1 with a CountDec) can run out.
bool HasAmmunition(const TDevice* device);
// On a ready device only: the owning ship's command is cancelled, then the device switched.
void ToggleDeviceActive(TDevice* device);
void SwitchDeviceOn(TDevice* device);
void SwitchDeviceOff(TDevice* device);
// The localized name of the device's type in upper case ("" without a type).
std::string DeviceLabel(const TDevice* device);

class BlockHead : public GuiWidget {
public:
    GUI_DECLARE_TYPE(BlockHead, GuiWidget)

    BlockHead(const char* name, GuiWidget* parent, float width, GuiEventTarget* listener);
    ~BlockHead() override;

    // The height the block needs below its parent's bottom.
    virtual float ContentHeight() { return 90.0f; }
    // Keeps the horizontal extent; the block fills the parent's bottom `height` pixels.
    void AlignBottom(float height);
    // The middle of the head strip.
    void GetAnchor(const char* name, GuiPoint& out) override;
    void Refresh() override;
    void DrawSelf(int layer) override;
    float HeadHeight() const;

    std::string Caption;
    GuiQuadList mHead;
    GuiQuads* mCaptionQuads = nullptr;
    GuiQuads* mOutline = nullptr;
    GuiQuads* mBackground = nullptr;
    DTexture* mHeadTextures[3] = {};

private:
    void BuildHead();
};

enum DeviceLook : int { LookOff = 0, LookIdle = 1, LookReady = 2, LookLoading = 3, LookLoaded = 4 };

// The four texture sets of a device button; the load set has no box.
struct DeviceButtonTextures {
    const char* Body[4] = {};  // normal, disabled, hover, load
    const char* Box[3] = {};  // normal, disabled, hover; none without a box
};

class DeviceButton : public GuiClickable {
public:
    GUI_DECLARE_TYPE(DeviceButton, GuiClickable)

    static constexpr int LabelGlyphs = 16;

    DeviceButton(TDevice* device, const char* name, GuiWidget* parent, const GuiRect& rect, GuiEventTarget* listener);
    ~DeviceButton() override;

    // Loads the textures, makes the batches (and the bar with HasBar) and sizes the button: the body
    // picture's width plus the box's, its height plus the bar's.
    void Build(const DeviceButtonTextures& textures);
    // Maps the device's state onto the look (derived buttons).
    virtual void UpdateLook() { }
    void SetDevice(TDevice* device) { Device = device; }
    void SetLabel(const char* text) { Label = text ? text : ""; }
    void SetMark(const char* text);

    void GetText(GuiPoint p, String& out) override;
    void GetTooltip(GuiPoint p, String& out) override;
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;
    void OnVisualStateChanged(int, int) override { MarkDirty(); }
    bool IsActive() override { return false; }

    // The body's rectangle (screen) without the box, as of the last rebuild.
    GuiRect BodyRect() const { return mBody; }

    TDevice* Device = nullptr;
    int BoxSide = 0;  // 0 none, 1 right end, 2 left end
    int Look = LookReady;
    bool PulseLabel = false;
    float LoadFraction = 0.0f;
    char Mark[4] = {};
    std::string Label = "DEVICE";
    bool HasBar = false;
    float BarValue = 1.0f;
    GuiHPBar* mBar = nullptr;
    GuiQuads* mLabelQuads = nullptr;
    GuiQuads* mMarkQuads = nullptr;
    GuiQuadList mBodyQuads;
    GuiQuads* mBoxQuads = nullptr;
    DTexture* mBodyTextures[4] = {};
    DTexture* mBoxTextures[3] = {};
    const GuiFont* mFont = nullptr;
    uint32_t mLabelColour = 0;  // the label's colour at the last rebuild

private:
    GuiRect mBody;
};
