#pragma once
// GcWindow ("BOUNDER"): the framed window of the old GUI. It owns a client container holding the
// components listed under "Contains", an optional title (an edit box), an optional vertical scroll bar
// whose thumb the mouse drags, a background chosen by number, a frame with an optional glow, and an
// optional opening effect (a growing outline, or the client's roll-out).
#include <cstdint>
#include <memory>

#include "basic/math/key_track.h"
#include "gui/core/gc_component.h"

class DShape;
class GcContainer;
class GcEditBox;

struct WindowSettings {
    bool HasTitle = false;
    bool SizeFit = false;
    bool BorderGlow = true;
    int32_t CutPos = 0;
    float CutSize = 6.0f;
    int32_t TitleFont = 1;
    int32_t HeadHeight = 16;
    int32_t ScrollStyle = 0;  // 0 none, 2 drawn, other: room and scrolling without a bar
    char TitleText[128] = {};
    int32_t Style = 0;  // 0 framed window, 1 cut-corner panel, 2 bracket frame with a title tab
    int32_t Efx = 0;  // 0 none, 1 growing outline, 2 and 3 the client's roll-out
    ColorF BgrCol1{0, 0, 0, 0}, BgrCol2{0, 0, 0, 0};
    ColorF BorderColor{0, 0, 0, 0}, TitleColor{0, 0, 0, 0};
    ColorF ScrollColor{0, 0, 0, 0};
    int32_t BgrStyle = 0;
};

class GcWindow : public GcComponent {
public:
    explicit GcWindow(GcDesktop* desktop);
    ~GcWindow() override;
    static GcComponent* Read(GcDesktop* desktop, const char* name, InFile* file);

    void PlayShowAnim() override;
    bool Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                const ColorF& addColor) override;
    bool Draw(const GcViewport* viewport) override;
    bool OnInput(int32_t x, int32_t y, uint32_t message, int32_t param) override;
    bool Show() override;
    bool Hide() override;
    void Enable() override;
    void Disable() override;
    bool MoveBy(float dx, float dy) override;
    bool SetSize(int32_t width, int32_t height) override;
    GcComponent* Clone() const override;
    int64_t Weight() const override;
    void SetPage(GcPage* page) override;
    void ClearPage() override;
    void AddChild(GcComponent* child) override;
    void RemoveChild(GcComponent* child) override;
    void Collect(PtrList& list) override;
    void AfterLoad() override;
    void MarkDirty() override;
    GcContainer* ClientContainer() const override { return Client; }
    void Drag(int32_t x, int32_t y) override { DragThumb(x, y); }

    GcComponent* Find(const char* name) const;
    void SetTitle(const char* text);
    void LayoutClient();
    void FitToContent();
    void DragThumb(int32_t x, int32_t y);

    WindowSettings Settings;
    bool EfxRunning = false;
    float EfxClock = 0.0f;
    GcEditBox* Title = nullptr;  // owned
    GcContainer* Client = nullptr;  // owned
    DTexture* BackgroundTexture = nullptr;
    bool ScrollBarShown = false;
    float Thumb[4] = {};  // left, top, right, bottom (window coordinates)
    float ThumbArea[4] = {};
    std::unique_ptr<DShape> Outline;
    KeyTrack EfxTracks[3];  // width, height, blink
    float EfxWidth = 0.0f, EfxHeight = 0.0f, EfxBlink = 0.0f;

private:
    // The set-up after reading: the client container, the settings, the title and the effect.
    bool Setup(const char* name, const WindowSettings& settings);
    void EmitBackground(float l, float t, float r, float b);
};
