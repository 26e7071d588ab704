/*
 * Draws a quad over the whole back buffer, textured or plain, with its strength taken from a
 * fader. Create runs Init, which makes the four-vertex batch that Draw refills whenever something
 * would show. Draw reads the fader's intensity without advancing it, so a fade moves only when
 * Step is called as well.
 */
#include "engine/flare/sprite.h"

#include <cstring>

#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "basic/device/screen_vertex.h"
#include "basic/texture/texture.h"

using namespace gfx;

void Fader::Step(float dt)
{
    // Rate is a magnitude; the comparison picks the direction. The clamp catches an overshoot:
    // from 0.9 towards 1 at rate 2 with dt 0.1 the sum is 1.1, and Intensity ends at exactly 1.
    if (Intensity < Target) {
        Intensity += Rate * dt;
        if (Intensity > Target)
            Intensity = Target;
    } else {
        Intensity -= Rate * dt;
        if (Intensity < Target)
            Intensity = Target;
    }
}

Sprite* Sprite::Create(DSpace* ds)
{
    auto* s = new Sprite;
    if (!s->Init(ds)) {
        delete s;
        return nullptr;
    }
    return s;
}

bool Sprite::Init(DSpace* ds)
{
    DS = ds;
    BlendMode = 1;
    Gradient = 0;
    Colour = {0, 0, 0, 1};
    Batch = new DDynVertexBuffer(ds, 4, ScreenVertexFVF, sizeof(ScreenVertex), false, true, true, true);
    // The trial lock finds out here whether the batch has a usable buffer, so that Create can
    // return null instead of a sprite that cannot draw.
    if (!Batch->Lock(0, 4)) {
        Release();
        return false;
    }
    Batch->Unlock();
    SetTexRect(0, 0, 1, 1);
    return true;
}

void Sprite::SetTexRect(float umin, float vmin, float umax, float vmax)
{
    UMin = umin;
    VMin = vmin;
    UMax = umax;
    VMax = vmax;
}

void Sprite::Release()
{
    delete Batch;
    Batch = nullptr;
}

namespace {

// The colour scaled by the intensity the way the blend mode needs it; false when nothing would show.
bool Scaled(ColorF c, int32_t blend, float intensity, uint32_t& argb)
{
    // Mode 1 fades through alpha and keeps the colour; the other modes fade the colour channels
    // and keep alpha. Alpha 0.5 at intensity 0.5 becomes 0.25 in mode 1.
    if (blend == 1) {
        c.a *= intensity;
        if (c.a < 0.001f)
            return false;
    } else {
        c.r *= intensity;
        c.g *= intensity;
        c.b *= intensity;
        if (c.r < 0.001f && c.g < 0.001f && c.b < 0.001f)
            return false;
    }
    argb = ColorToArgb(c);
    return true;
}

}  // namespace

void Sprite::Draw()
{
    if (!Batch || Fade.Intensity < 0.001f)
        return;
    uint32_t top = 0;
    if (!Scaled(Colour, BlendMode, Fade.Intensity, top))
        return;
    uint32_t bottom = top;
    if (Gradient) {
        uint32_t second = 0;
        ColorF c2 = Colour2;
        if (BlendMode == 1)
            c2.a *= Fade.Intensity;
        else
            c2.r *= Fade.Intensity, c2.g *= Fade.Intensity, c2.b *= Fade.Intensity;
        second = ColorToArgb(c2);
        bottom = second;
        LastColour2 = second;
    }
    LastColour = top;
    // The whole strip is written on every draw: the batch lives in video memory that a device reset
    // empties, and a sprite is not a device resource that would be told to refill it.
    auto* v = static_cast<ScreenVertex*>(Batch->Lock(0, 4));
    if (!v)
        return;
    const float w = float(DS->Width), h = float(DS->Height);
    // The strip runs bottom left, top left, bottom right, top right, in pixels with y downwards,
    // so vertices 0 and 2 take the gradient's second colour.
    v[0] = {0, h, 0, 1, bottom, UMin, VMax};
    v[1] = {0, 0, 0, 1, top, UMin, VMin};
    v[2] = {w, h, 0, 1, bottom, UMax, VMax};
    v[3] = {w, 0, 0, 1, top, UMax, VMin};
    Batch->Unlock();
    if (Texture && Texture->Texture) {
        DS->SetTexture(0, Texture->Texture);
        DS->SetColorOp(0, TexOp::Modulate, TexArg::Texture, TexArg::Diffuse);
        DS->SetAlphaOp(0, TexOp::Modulate, TexArg::Texture, TexArg::Diffuse);
    } else {
        DS->DisableStage(0);
    }
    DS->SetBlendMode(BlendMode);
    DS->SetFVF(ScreenVertexFVF);
    DS->SetStream(0, Batch->Buffer, sizeof(ScreenVertex));
    DS->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
    DS->SetBlendMode(0);
}
