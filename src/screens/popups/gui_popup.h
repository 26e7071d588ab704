#pragma once
// GuiPopup: the framed window the menu screens open over themselves (the client options, the campaign
// pop-ups). A dark backdrop with an outline, a nine-piece frame inset 20 at the sides and 14 at the top
// and bottom, a title box with the caption, and a content rectangle below the title in which derived
// pop-ups lay out their widgets. A pop-up is made closed at the head of its owner screen's widgets and
// comes to the front each time it opens, so it draws and takes input above the screen's other widgets.
//
// The small buttons of the pop-ups: OkCancelBar (the OK and Cancel pair), PopupCloseButton (the "X" in
// the top-right corner) and PopupSimpleButton (a plain text button). They talk to their listener with
// the four notifications below.
#include <cstdint>

#include "basic/core/string.h"
#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/widget/gui_widget.h"

class DTexture;
class GSBase;
class GuiQuadList;
class GuiQuads;
class OkCancelBar;

// The notifications of the pop-ups, distinct from every other notification id.
int PopupOkEvent();  // OK of a bar clicked; data: the bar
int PopupCancelEvent();  // Cancel of a bar clicked; data: the bar
int PopupSelectedQueryEvent();  // a bar button asks for its selected look; data: PopupSelectedQuery*
int PopupClosedEvent();  // a pop-up that closed itself tells its owner screen

struct PopupSelectedQuery {
    uint8_t IsOk = 0;
    uint8_t Answer = 0;  // the listener sets 1 for the selected look
};

class GuiPopup : public GuiWidget {
public:
    GUI_DECLARE_TYPE(GuiPopup, GuiWidget)

    // A closed pop-up over the rectangle (screen pixels), first among the owner's widgets.
    GuiPopup(const char* name, GSBase* owner, const GuiRect& rect, const char* caption);
    ~GuiPopup() override;

    // Opens and comes to the front of the owner's widgets.
    void Open(bool animate) override;
    // Clears the owner screen's keyboard focus, then closes.
    void Close(bool animate) override;
    void DrawSelf(int layer) override;
    void Refresh() override;

    bool IsOpen() const { return mOpenState == GuiOpen || mOpenState == GuiOpening; }
    // The content rectangle in screen pixels.
    GuiRect ContentAbs() const;
    // Where an OK/Cancel bar of that size sits: centred in the content rectangle, on its bottom
    // (relative to the pop-up).
    GuiPoint BarPosition(GuiPoint barSize) const;

    GSBase* mOwner = nullptr;
    String mPopupCaption;
    GuiRect mContent;  // relative to the pop-up's top-left corner, written by Refresh
    DTexture* mFrameTextures[8] = {};  // TL, T, TR, L, R, BL, B, BR
    GuiQuadList* mFrame = nullptr;
    GuiQuadPair mBackdrop;
    GuiShapeBox mTitleBox;
    GuiQuads* mCaptionQuads = nullptr;
};

// One button of the OK/Cancel bar ("BtnOK", "BtnCancel").
class OkCancelButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(OkCancelButton, GuiButton)
    OkCancelButton(OkCancelBar* bar, bool isOk, const char* caption, GuiPoint position);

    void InitStates() override;
    // Centred, then 5 pixels up.
    void CentreCaption(const String& caption, GuiPoint& out) override;
    void OnClick() override;
    // The listener answers the selected-state query.
    bool IsActive() override;

    OkCancelBar* mBar = nullptr;
    uint8_t mIsOk = 0;
    String mLabel;
};

class OkCancelBar : public GuiWidget {
public:
    GUI_DECLARE_TYPE(OkCancelBar, GuiWidget)

    // Captions "mpcap_OK" and "mpcap_Cancel"; at the position relative to the parent (or on the
    // screen, attached to the owner's widgets, without a parent).
    OkCancelBar(GSBase* owner, GuiWidget* parent, GuiPoint position);
    OkCancelBar(GSBase* owner, GuiWidget* parent, GuiPoint position, const char* okCaption, const char* cancelCaption);

    void SetButtonVisible(bool ok, bool visible);
    void Refresh() override { mDirty = 0; }

    GuiEventTarget* mOwner = nullptr;  // receives the notifications
    OkCancelButton* mOk = nullptr;
    OkCancelButton* mCancel = nullptr;
};

// The pop-up's close button ("CloseBtn"): 61 left of the pop-up's right edge, 28 below its top.
class PopupCloseButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(PopupCloseButton, GuiButton)
    explicit PopupCloseButton(GuiPopup* popup);
    void InitStates() override;
    void OnClick() override;

    GuiPopup* mPopup = nullptr;
};

// A plain text button of a pop-up; its click reaches the listener as the ordinary button click.
class PopupSimpleButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(PopupSimpleButton, GuiButton)
    PopupSimpleButton(const char* name, GuiWidget* parent, const char* caption, GuiPoint position,
                      GuiEventTarget* listener);
    void InitStates() override;

    String mLabel;
};
