#pragma once
// GcStatus ("STATUS"): a fill level from 0 to 1 shown as a plain bar, a row or column of texture
// tiles, a textured band, or a pixel-exact textured strip with a frame. GcSlider ("SLIDER"): a
// horizontal slider whose knob the left mouse button drags, continuous (0 to 1) or stepped (a
// position index); it reports every change to its page and screen.
#include "gui/core/gc_component.h"

struct StatusSettings {
    int32_t Style = 0;
    ColorF BarColor{1, 1, 1, 1}, BarColor2{1, 1, 1, 1}, BarColor3{1, 1, 1, 1};
    float TileWidth = 0.0f, TileHeight = 0.0f;
    int32_t Align = 0;  // 1: the fill starts at the other end
    char TextureName[128] = {};
};

class GcStatus : public GcComponent {
public:
    explicit GcStatus(GcDesktop* desktop) : GcComponent(desktop) { }
    ~GcStatus() override;
    static GcComponent* Read(GcDesktop* desktop, const char* name, InFile* file);
    static GcStatus* Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                            const StatusSettings& settings);

    bool Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                const ColorF& addColor) override;
    bool Draw(const GcViewport* viewport) override;
    bool OnInput(int32_t x, int32_t y, uint32_t message, int32_t param) override;
    GcComponent* Clone() const override;
    // The fill level, kept within 0..1.
    void SetValue(float value);

    StatusSettings Settings;
    float Value = 0.0f;
    DTexture* Texture = nullptr;

private:
    friend struct GcBlockReader;
    void Setup(const char* name, const StatusSettings& settings);
};

struct SliderSettings {
    int32_t Vertical = 0;
    int32_t Continuous = 1;
    int32_t Steps = 0;
    int32_t Style = 0;
    ColorF LineColor{0, 0, 0, 0}, SliderColor{0, 0, 0, 0}, ScaleColor{0, 0, 0, 0};
};

// The slider's notification: (n << 16) + SliderEvent.
inline constexpr int32_t SliderEvent = 4000;

class GcSlider : public GcComponent {
public:
    explicit GcSlider(GcDesktop* desktop) : GcComponent(desktop) { }
    ~GcSlider() override;
    static GcComponent* Read(GcDesktop* desktop, const char* name, InFile* file);
    static GcSlider* Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                            const SliderSettings& settings);

    bool Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                const ColorF& addColor) override;
    bool Draw(const GcViewport* viewport) override;
    bool OnInput(int32_t x, int32_t y, uint32_t message, int32_t param) override;
    GcComponent* Clone() const override;
    void SetValue(float v);
    // Where the knob stands (0..1 of the width).
    float KnobFraction() const;

    SliderSettings Settings;
    GcHandler OnChange = nullptr;
    float Value = 0.0f;
    DTexture* Knob = nullptr;
    // Whether the left mouse button is held (the game object's button state; tests set it).
    static bool (*LeftButtonHeld)();

private:
    friend struct GcBlockReader;
    void Setup(const char* name, const SliderSettings& settings);
};
