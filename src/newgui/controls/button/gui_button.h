#pragma once
// GuiButton: the push button, base of every named button of the screens and the HUD. For each of the
// clickable's five visual states (0 inactive, 1 normal, 2 active, 3 hovered, 4 active and hovered) it
// has a look: a frame image, a caption and an icon, each with its own colour. Subclasses fill the
// looks in InitStates and may answer IsActive to show the active looks.
#include <cstdint>

#include "basic/core/string.h"
#include "newgui/widget/gui_widget.h"

class DTexture;
class GuiFont;
class GuiQuads;

struct GuiButtonState {
    DTexture* mFrame = nullptr;  // drawn at its own size from the button's top-left corner
    uint32_t mFrameColour = 0;
    String mCaption;
    uint32_t mCaptionColour = 0;
    DTexture* mIcon = nullptr;  // centred in the button
    uint32_t mIconColour = 0;
};

class GuiButton : public GuiClickable {
public:
    GUI_DECLARE_TYPE(GuiButton, GuiClickable)

    static constexpr int StateCount = 5;

    // Empty looks; the creator sets them up and calls BuildQuads.
    GuiButton(const char* name, GuiWidget* parent, const GuiRect& rect, GuiEventTarget* listener);
    ~GuiButton() override;

    // Fills the looks; the base resets looks that nobody set up yet (a button set up through the
    // setters keeps what they set).
    virtual void InitStates()
    {
        if (!mLooksSet)
            ResetStates();
    }
    // Top-left point of the caption: centred in the button on whole pixels.
    virtual void CentreCaption(const String& caption, GuiPoint& out);
    // Top-left point of the icon: centred in the button on whole pixels.
    virtual void IconPos(DTexture* icon, GuiPoint& out);

    // Every look white, without images and caption; the default font.
    void ResetStates();
    // The setters below start from reset looks when nothing set them up before.
    // Frames of the states normal, hovered, active, active-hovered and inactive, in that order.
    void SetTextures(DTexture* normal, DTexture* hovered, DTexture* active, DTexture* activeHovered,
                     DTexture* inactive);
    void SetAllTextures(DTexture* icon, uint32_t colour);
    // The caption of every look (shown with the next rebuild).
    void SetCaption(const char* text);
    // InitStates, then the batches the looks need.
    void BuildQuads();

    bool IsActive() override { return false; }
    void OnVisualStateChanged(int, int) override { MarkDirty(); }
    void Refresh() override;
    void DrawSelf(int layer) override;

    GuiButtonState mStates[StateCount];
    const GuiFont* mFont = nullptr;
    uint8_t mBrightActiveIcon = 0;  // the icon of the active states at double strength
    GuiQuads* mFrameQuads = nullptr;
    GuiQuads* mCaptionQuads = nullptr;
    GuiQuads* mIconQuads = nullptr;
    uint8_t mLooksSet = 0;  // the looks were reset or set up

private:
    void PrepareLooks()
    {
        if (!mLooksSet)
            ResetStates();
    }
    const GuiButtonState& Look() const;
    void MakeCaptionQuads(int length);
};
