#include "d3d8/flare_readback.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "basic/texture/texture.h"
#include "d3d8/readback_texture.h"
#include "engine/flare/flare_item.h"

namespace {

bool TrueColourBackBuffer(const DSpace* ds) { return ds->TrueColor; }

// Whether the pixel at column i of a locked row equals the marker colour.
bool IsMarker(const uint8_t* row, int32_t i, uint32_t reference, bool trueColour)
{
    if (trueColour) {
        uint32_t v;
        std::memcpy(&v, row + size_t(i) * 4, 4);
        return (v & 0xFFFFFF) == reference;
    }
    uint16_t v;
    std::memcpy(&v, row + size_t(i) * 2, 2);
    return v == (reference & 0xFFFF);
}

}  // namespace

FlarePixelReadBack::FlarePixelReadBack(DFlareSet* set) : Set(set)
{
    Row = DReadbackTexture::Create(set->DS, 128, 2, 0);
    Disc = DReadbackTexture::Create(set->DS, 64, 64, 0);
}

FlarePixelReadBack::~FlarePixelReadBack()
{
    delete Row;
    delete Disc;
}

void FlarePixelReadBack::CalibrateMarker()
{
    DSpace* ds = Set->DS;
    const int32_t head = ds->Head;
    ds->SelectHead(0);
    const ScreenVertex v{0, 0, 0, 1.0f, FlareMarkerColour, 0, 0};
    ds->SetRenderState(gfx::RenderState::DitherEnable, 0);
    ds->DisableStage(0);
    ds->SetFVF(ScreenVertexFVF);
    ++ds->Counters.Values[FrameCounters::Points];
    ds->Device->DrawPrimitiveUP(gfx::PrimitiveType::PointList, 1, &v, sizeof v);
    ds->SetRenderState(gfx::RenderState::DitherEnable, 1);
    Row->Reserve(2, 2);
    const gfx::Rect corner{0, 0, 1, 1};
    const gfx::Point at{0, 0};
    ds->Device->CopyRects(ds->BackBuffer, &corner, 1, Row->Surface, &at);
    int32_t pitch = 0;
    if (const void* bits = Row->Lock(&pitch)) {
        uint32_t first;
        std::memcpy(&first, bits, 4);
        Reference = first & 0xFFFFFF;
    }
    Row->Unlock();
    ds->SelectHead(head);
}

void FlarePixelReadBack::CopyMarkerPixel(const DFlareItem& item)
{
    if (item.TestPoint < 0)
        return;
    const int32_t x = int32_t(item.ScreenX), y = int32_t(item.ScreenY);
    const gfx::Rect r{x, y, x + 1, y + 1};
    const gfx::Point at{item.TestPoint, 0};
    // A pixel off the back buffer is refused and leaves the column as it was; the result is not needed.
    (void)Set->DS->Device->CopyRects(Set->DS->BackBuffer, &r, 1, Row->Surface, &at);
}

bool FlarePixelReadBack::TestPoints()
{
    DSpace* ds = Set->DS;
    if (Reference == 0)
        CalibrateMarker();
    DDynVertexBuffer* points = Set->PointBatch;
    const int32_t n = points->Used;
    if (n > 0) {
        points->Unlock();
        ds->SetRenderState(gfx::RenderState::DitherEnable, 0);
        ds->SetZBuffer(true, false);
        ds->DisableStage(0);
        ds->SetStream(0, points->Buffer, sizeof(ScreenVertex));
        // Colour writes stay on: every marker that passes the depth test leaves its colour in the back
        // buffer, where the copies below find it (the flare sprites are drawn over it afterwards).
        ds->DrawPrimitive(gfx::PrimitiveType::PointList, 0, uint32_t(n));
        ds->SetZBuffer(false, false);
        ds->SetRenderState(gfx::RenderState::DitherEnable, 1);
    }
    Row->Reserve(std::max(n, 1), 2);
    for (DFlareItem* i = Set->Items.First; i; i = i->Next)
        CopyMarkerPixel(*i);
    int32_t pitch = 0;
    RowBits = static_cast<const uint8_t*>(Row->Lock(&pitch));
    return RowBits != nullptr;
}

float FlarePixelReadBack::PointVisibility(const DFlareItem& item)
{
    if (!RowBits || item.TestPoint < 0 || item.TestPoint >= Row->Width)
        return 0.0f;
    return IsMarker(RowBits, item.TestPoint, Reference, TrueColourBackBuffer(Set->DS)) ? 1.0f : 0.0f;
}

void FlarePixelReadBack::EndTest()
{
    Row->Unlock();
    RowBits = nullptr;
}

float FlarePixelReadBack::MeasureDisc(DFlareItem& item)
{
    DSpace* ds = Set->DS;
    // Positions and the radius are taken in a range where their sums stay ints: a disc of any size
    // counts only what lies in the viewport.
    auto whole = [](float v) {
        return std::isnan(v) ? 0 : int32_t(std::clamp(v, -float(MaxDiscRadius), float(MaxDiscRadius)));
    };
    const int32_t x = whole(item.ScreenX), y = whole(item.ScreenY);
    const int32_t r = 1 - whole(-5.0f * item.ScreenSize);
    const int32_t d = 2 * r + 1;
    const gfx::Viewport& vp = ds->Viewport;
    const int32_t left = std::max(x - r, int32_t(vp.X)), right = std::min(x + r + 1, int32_t(vp.X + vp.Width));
    const int32_t top = std::max(y - r, int32_t(vp.Y)), bottom = std::min(y + r + 1, int32_t(vp.Y + vp.Height));
    // The disc's area below needs a side above 5; a measured item is far larger.
    if (right - left <= 0 || bottom - top <= 0 || d <= 5)
        return 0.0f;
    // Only the part on screen is copied and counted, so only that much is reserved: a disc larger
    // than the largest texture the device makes must not end the program.
    Disc->Reserve(right - left, bottom - top);

    DDynVertexBuffer* batch = Set->TestQuadBatch;
    batch->Unlock();
    batch->Used = 0;
    item.AddElementQuad(8, 5.0f, FlareMarkerColour, batch);
    batch->Unlock();
    if (batch->Used < 6)
        return 0.0f;
    Set->GetTextureSlot(0);
    DTexture* disc = Set->Textures[0];
    ds->SetTexture(0, disc ? disc->Texture : nullptr);
    ds->SetRenderState(gfx::RenderState::DitherEnable, 0);
    ds->SetZBuffer(true, false);
    ds->SetColorOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
    ds->SetAlphaOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
    ds->SetBlendMode(1);
    ds->SetStream(0, batch->Buffer, sizeof(ScreenVertex));
    ds->DrawPrimitive(gfx::PrimitiveType::TriangleList, 0, 2);
    ds->SetBlendMode(0);
    ds->SetZBuffer(false, false);
    ds->SetRenderState(gfx::RenderState::DitherEnable, 1);

    const gfx::Rect clipped{left, top, right, bottom};
    const gfx::Point at{0, 0};
    (void)ds->Device->CopyRects(ds->BackBuffer, &clipped, 1, Disc->Surface, &at);
    int32_t pitch = 0;
    const auto* bits = static_cast<const uint8_t*>(Disc->Lock(&pitch));
    if (!bits) {
        Disc->Unlock();
        return 0.0f;
    }
    const bool trueColour = TrueColourBackBuffer(ds);
    int32_t count = 0;
    for (int32_t row = 0; row < bottom - top; ++row)
        for (int32_t col = 0; col < right - left; ++col)
            count += IsMarker(bits + size_t(row) * size_t(pitch), col, Reference, trueColour) ? 1 : 0;
    Disc->Unlock();
    // The share of the disc's inner circle (its side less the soft edge) that shows the marker; the
    // circle's area stays the full one when the viewport clips the square.
    const float area = 0.7853982f * float(d - 5) * float(d - 5);
    return std::clamp((float(count) / area - 0.2f) * 1.25f, 0.0f, 1.0f);
}
