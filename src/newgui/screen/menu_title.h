#pragma once
// MenuTitle ("Title"): the title bar of the menu screens, 660 pixels wide at the top centre: a
// three-piece bar with a gradient panel inside it and the screen's title in upper case, centred, or
// left-aligned beside a second, smaller text at its right end.
#include "basic/core/string.h"
#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/widget/gui_widget.h"

class DTexture;
class GSBase;
class GuiQuads;

class MenuTitle : public GuiWidget {
public:
    GUI_DECLARE_TYPE(MenuTitle, GuiWidget)

    // The longest title shown; longer ones are cut.
    static constexpr int MaxCharacters = 64;

    MenuTitle(GSBase* screen, const char* caption);
    ~MenuTitle() override;

    // The right-hand text; an empty text removes it and centres the title again.
    void SetCaption2(const char* text);
    void Refresh() override;
    void DrawSelf(int layer) override;

    GSBase* mOwner = nullptr;
    String mCaption1;
    String mCaption2;
    DTexture* mLeft = nullptr;
    DTexture* mMiddle = nullptr;
    DTexture* mRight = nullptr;
    GuiQuadList mBarQuads{true};
    GuiShapeBox mShape;
    GuiQuads* mText1Quads = nullptr;
    GuiQuads* mText2Quads = nullptr;

private:
    void BuildBar();
};
