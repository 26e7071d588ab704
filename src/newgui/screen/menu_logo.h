#pragma once
// MenuLogo: the glowing emblem in the middle of the menu screens: the emblem picture with a glow at
// either end, a centre glow that pulses with |sin t| (fully clear at t = 0, pi, 2 pi ...) and the
// bolt images across it. The screen advances mTime, lays it out every frame and draws it in its
// background layer.
#include <vector>

#include "newgui/anim/gui_geometry.h"

class DTexture;
class GSBase;
class GuiQuads;

class MenuLogo {
public:
    explicit MenuLogo(GSBase* owner);
    ~MenuLogo();
    MenuLogo(const MenuLogo&) = delete;
    MenuLogo& operator=(const MenuLogo&) = delete;

    // Looks the textures up and makes the batches.
    void Build();
    void Layout();
    // The bolts, the left, right and centre glows, then the emblem.
    void Draw();

    GSBase* mOwner = nullptr;
    // The rows the emblem may take: centred on the screen when it fits above mRoomBottom, else
    // centred between mRoomTop and mRoomBottom (a bottom of 0: the whole screen).
    float mRoomTop = 0;
    float mRoomBottom = 0;
    float mTime = 0;
    DTexture* mText = nullptr;
    DTexture* mGlowL = nullptr;
    DTexture* mGlowR = nullptr;
    DTexture* mGlowC = nullptr;
    DTexture* mBolts = nullptr;
    int mBoltCount = 0;
    GuiRect mRect;
    GuiQuads* mTextQuads = nullptr;
    GuiQuads* mGlowLQuads = nullptr;
    GuiQuads* mGlowRQuads = nullptr;
    GuiQuads* mGlowCQuads = nullptr;
    std::vector<GuiQuads*> mBoltQuads;

private:
    GuiRect Centred() const;
};
