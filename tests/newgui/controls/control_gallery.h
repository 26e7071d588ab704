#pragma once
// The test screen of every control: buttons, labels, scroll bars and sliders, a list with its scroll
// bar, a rich text box, edit boxes and a value editor, check boxes, an option selector, gauges, a
// shape box, a quad pair and the phase animation, over a vertical gradient that shows any blending
// fault. The picture tests build it on a drawing device and drive it with synthetic input.
#include <memory>
#include <string>
#include <vector>

#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/gauge/gui_bar.h"
#include "newgui/controls/label/gui_label.h"
#include "newgui/controls/list/gui_list.h"
#include "newgui/controls/option/gui_check_box.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/controls/richtext/gui_rich_text.h"
#include "newgui/controls/shape/gui_phase_anim.h"
#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_font.h"

namespace ulvax::test {

// A list row: a highlight while hovered or selected and its text.
class GalleryRow : public GuiListItem {
public:
    GalleryRow(std::string text, const GuiFont* font) : mText(std::move(text)), mFont(font)
    {
        mTextQuads = std::make_unique<GuiQuads>(false, 4 * 32, 6 * 32, GuiTriList);
    }
    float Height() override { return 16; }
    void OnMouseEnter() override { Hover(true); }
    void OnMouseLeave() override { Hover(false); }
    void OnPress(uint32_t, int) override { SetSelected(!mSelected); }
    void Refresh() override
    {
        const uint32_t fill = mSelected ? 0xC0306090 : (mHovered ? 0x80204060 : 0x40000000);
        mLook.Set(mRect, mSelected ? 0xFF80C0FF : 0x40FFFFFF, fill);
        mTextQuads->SetText({mRect.Left + 4, mRect.Top + 2}, mText.c_str(), 0xFFFFFFFF, mFont);
        mDirty = 0;
    }
    void Draw() override
    {
        mLook.Draw();
        mTextQuads->Draw();
    }

private:
    void Hover(bool on)
    {
        mHovered = on;
        Invalidate(false);
    }
    std::string mText;
    const GuiFont* mFont;
    bool mHovered = false;
    GuiQuadPair mLook;
    std::unique_ptr<GuiQuads> mTextQuads;
};

class ControlGallery : public GSBase {
public:
    // font: the small font of the controls; frame: a picture for the button's frame.
    ControlGallery(GuiEventQueue* queue, int width, int height, const GuiFont* font, DTexture* frame)
        : GSBase(queue, "guitest")
    {
        mWidth = width;
        mHeight = height;
        mBackdrop.SetFrame({0, 0, float(width), float(height)}, 0xFF203050, 0xFF602030, 0);
        GuiPhaseAnimDesc grid;
        grid.Rect = {0, 0, float(width), 40};
        grid.FirstX = grid.FirstY = 4;
        grid.SpacingX = grid.SpacingY = 12;
        grid.Base = 0x60405070;
        grid.Highlight = 0xFFE0F0FF;
        grid.Mode = 2;
        grid.HalfWidthX = 40;
        grid.HalfWidthY = 10;
        grid.Duration = 2;
        grid.Pause = 0.5f;
        mGrid = std::make_unique<GuiPhaseAnim>(grid);
        mGrid->Advance(1.0f);  // the band in the middle of its first sweep
        mPanel.Set({300, 8, 470, 36}, 50, 0xFF102040, 0xFF4080C0, 0xFFC0E0FF);
        mPair.Set({8, 300, 120, 352}, 0xFFFFD040, 0x80000000);

        // Buttons: a framed one with a caption, one with an icon only.
        Button = new GuiButton("go", nullptr, {8, 44, 88, 68}, nullptr);
        Button->ResetStates();
        Button->SetTextures(frame, frame, frame, frame, frame);
        Button->mStates[0].mFrameColour = 0x80808080;
        Button->mStates[3].mFrameColour = 0xFFFFE080;
        Button->mStates[3].mCaptionColour = 0xFF202020;
        Button->SetCaption("LAUNCH");
        Button->BuildQuads();
        mChildren->Attach(Button);
        Icon = new GuiButton("icon", nullptr, {96, 44, 120, 68}, nullptr);
        Icon->ResetStates();
        Icon->SetAllTextures(GuiTexture("GUI\\IconSucc"), 0xFF40FF40);
        Icon->BuildQuads();
        mChildren->Attach(Icon);

        // Labels: plain, centred, with colour mark-up.
        GuiLabel::Init(this, "Plain label", font, {130, 48}, 0xFFFFFFFF, false);
        GuiLabel::Init(this, "Centred", font, {250, 56}, 0xFFFFC040, true);
        auto* marked = GuiLabel::Init(this, "Hull {1}72%{0} shields {2}down", font, {300, 48}, 0xFFFFFFFF, false);
        const uint32_t colours[3] = {0xFFD0D0D0, 0xFF40FF40, 0xFFFF4040};
        marked->SetColours(colours, 3);

        // Range controls: a vertical scroll bar, the slider, the horizontal slider bar.
        Bar = new GuiScrollBar(0, "bar", nullptr, {8, 76, 24, 236}, nullptr);
        mChildren->Attach(Bar);
        Bar->SetMax(100);
        Bar->SetValueClamped(30, false);
        Slider = new GuiSlider("slider", nullptr, {300, 200, 460, 220}, nullptr);
        mChildren->Attach(Slider);
        Slider->SetValueClamped(0.5f, false);
        Wide = new GuiScrollBar(4, "wide", nullptr, {300, 226, 460, 246}, nullptr);
        mChildren->Attach(Wide);
        Wide->SetMax(10);
        Wide->SetValueClamped(8, false);

        // A list of rows with its own scroll bar on the right.
        List = new GuiList("list", nullptr, {32, 76, 144, 188}, nullptr);
        mChildren->Attach(List);
        for (int i = 0; i < 12; ++i)
            List->AddItem(new GalleryRow("Row " + std::to_string(i + 1), font));
        List->mStep = 0.2f;
        ListBar = new GuiScrollBar(1, "listbar", nullptr, {144, 76, 160, 188}, nullptr);
        mChildren->Attach(ListBar);
        List->SetScrollBar(ListBar);
        List->Item(2)->SetSelected(true);

        // Rich text: heading, colours, a picture from the GUI folder and wrapped lines.
        Text = GuiRichText::Init("text", this, {168, 76, 296, 188}, 1, font, 0xFFFFFFFF);
        Text->SetText("\\h{Briefing}\\p{IconSucc}Escort the \\c1tanker\\c0 to the gate and keep "
                      "\\c2every\\c0 escort alive.\\p{}\\nThe \\c4patrol\\c0 waits beyond the belt; "
                      "a long text wraps and scrolls.",
                      "GUI");

        // Edit boxes: one being typed into, one showing its hint; a numeric value editor.
        GuiEditParams params = GuiDefaultEditParams;
        params.mMaxLength = 24;
        Edit = new GuiEditBox(params, "edit", nullptr, {8, 244, 160, 264}, nullptr);
        Edit->SetCaption("Name:");
        mChildren->Attach(Edit);
        Hint = new GuiEditBox(params, "hint", nullptr, {8, 270, 160, 290}, nullptr);
        Hint->SetHintText("CALL SIGN");
        Hint->ShowHint(true);
        mChildren->Attach(Hint);
        Editor = GuiValueEditor::Numeric(this, {168, 244, 296, 268}, "Ships", true, nullptr, 84, 1, 16, true);
        Editor->SetValue(12);

        // Check boxes: ticked, unticked, switched off; an option selector with its check box.
        for (int i = 0; i < 3; ++i) {
            Checks[i] = new GuiCheckBox({300.0f + 24 * i, 252, 316.0f + 24 * i, 268}, nullptr, nullptr);
            mChildren->Attach(Checks[i]);
        }
        Checks[1]->SetTicked(false);
        Checks[2]->SetVisible(false);
        Combo = new GuiCombo(this, {168, 274, 470, 298}, 100, "Difficulty", true, nullptr);
        for (const char* entry : {"Cadet", "Captain", "Admiral"})
            Combo->AddItem(entry);

        // Gauges: hit-point bars at three levels, a big one and a flat one.
        const float values[3] = {0.8f, 0.5f, 0.2f};
        for (int i = 0; i < 3; ++i) {
            Bars.push_back(std::make_unique<GuiHPBar>(GuiRect{300, 80.0f + 14 * i, 400, 90.0f + 14 * i}, 0));
            Bars.back()->SetValueAuto(values[i]);
        }
        Bars.push_back(std::make_unique<GuiHPBar>(GuiRect{300, 124, 460, 136}, 1));
        Bars.back()->SetValueAuto(0.9f);
        Bars.push_back(std::make_unique<GuiHPBar>(GuiRect{300, 144, 460, 150}, 4));
        Bars.back()->SetValue(0.4f, 0);  // the flat gauge has only its full-level fill
    }

    // The gauges are rebuilt before the frame's upload.
    void OnUpdate(float, bool before) override
    {
        if (before)
            for (auto& bar : Bars)
                bar->Refresh();
    }
    void Draw(int layer) override
    {
        if (layer != 0)
            return;
        mBackdrop.Draw();
        mGrid->Draw();
        mPanel.Draw();
        mPair.Draw();
        for (auto& bar : Bars)
            bar->Draw();
    }

    GuiButton* Button = nullptr;
    GuiButton* Icon = nullptr;
    GuiScrollBar* Bar = nullptr;
    GuiSlider* Slider = nullptr;
    GuiScrollBar* Wide = nullptr;
    GuiList* List = nullptr;
    GuiScrollBar* ListBar = nullptr;
    GuiRichText* Text = nullptr;
    GuiEditBox* Edit = nullptr;
    GuiEditBox* Hint = nullptr;
    GuiValueEditor* Editor = nullptr;
    GuiCheckBox* Checks[3] = {};
    GuiCombo* Combo = nullptr;
    std::vector<std::unique_ptr<GuiBar>> Bars;
    GuiShapeBox mBackdrop;
    std::unique_ptr<GuiPhaseAnim> mGrid;
    GuiShapeBox mPanel;
    GuiQuadPair mPair;
};

}  // namespace ulvax::test
