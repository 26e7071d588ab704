#pragma once
// GcTextBox ("TEXTBOX"): a list box for text whose cells are edit boxes (or nested text boxes for
// multi-line columns), filled by word-wrapping a text, with four reveal effects: typed rows, typed
// rows with a fade, a stream of random digits, appearing rows.
#include <memory>
#include <string>
#include <vector>

#include "gui/components/gc_list_box.h"

struct TextColumn {
    bool HasBorder = false, HasBackground = false;
    int32_t FontSize = 0;
    ColorF BorderColor{0, 0, 0, 0}, BackgroundColor{0, 0, 0, 0}, TextColor{0, 0, 0, 0};
    int32_t CellWidth = 0;
    int32_t Align = 1;
    float CharSpacing = 0.0f;
    float Spacing = 0.0f;
};

class GcTextBox : public GcListBox {
public:
    explicit GcTextBox(GcDesktop* desktop) : GcListBox(desktop) { }
    static GcComponent* Read(GcDesktop* desktop, const char* name, InFile* file);
    static GcTextBox* Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                             const std::vector<TextColumn>& columns, const ListBoxSettings& settings, bool upperCase,
                             bool multiline);

    void PlayShowAnim() override;
    bool Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                const ColorF& addColor) override;
    bool Show() override;
    GcComponent* Clone() const override;
    bool InitText(const char* name, const std::vector<TextColumn>& columns, const ListBoxSettings& settings);
    void ClearText();

    bool EffectRunning = false;
    bool UpperCase = false, Multiline = false;
    std::vector<TextColumn> TextColumns;
    std::string TextId;
    int32_t EffectRow = 0;
    float EffectTimer = 0.0f;
    int32_t EffectIndex = 0;
    int32_t ScrambleLength = 0;
    float RevealCount = 0.0f;
    std::unique_ptr<ValueRamp> RevealRamp;

private:
    GcComponent* FirstCell(int32_t row);
};
