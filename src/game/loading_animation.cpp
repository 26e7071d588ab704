#include "game/loading_animation.h"

#include "basic/device/dspace.h"
#include "basic/texture/texture.h"

bool GLoadingAnimation::Init(DSpace* device, int32_t x, int32_t y)
{
    Done();
    X = x;
    Y = y;
    Device = device;
    Total = Count = 0;
    ShownPicture = -1;
    if (Device)
        Texture = Device->GetTexture("gui\\loading");
    return Texture != nullptr;
}

void GLoadingAnimation::Draw(bool overFrame)
{
    ++Count;
    ++Total;
    if (!Device || !Texture || Device->Lost)
        return;
    // A loader called while a frame is being drawn (a texture met by the renderer) cannot put the
    // picture on the screen: the frame's own present follows.
    if (Device->InScene)
        return;
    const int32_t picture = Picture();
    if (picture == ShownPicture && !overFrame)
        return;
    // The back buffer holds no usable picture after a present, so a redraw between frames starts
    // from a cleared screen.
    Device->BeginScene(!overFrame);
    Device->SetBlendMode(0);
    const float x0 = float(X), y0 = float(Y);
    const float v0 = float(picture * LoadingPictureHeight);
    Texture->Draw(x0, y0, x0 + LoadingPictureWidth, y0 + LoadingPictureHeight, 0xFFFFFFFFu, nullptr, 0.0f, v0,
                  float(LoadingPictureWidth), v0 + LoadingPictureHeight);
    Texture->DrawQuad();
    Device->EndScene();
    Device->Present();
    ShownPicture = picture;
    ++Presented;
}

void GLoadingAnimation::Done()
{
    if (Texture)
        Texture->Release();
    Texture = nullptr;
    Device = nullptr;
    ShownPicture = -1;
}
