// The null back end of the dedicated server: the shared state model checks and counts everything, and
// nothing reaches a display or OpenGL.
#include <SDL2/SDL.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfx_test_device.h"

using namespace gfx;
using namespace gfxtest;

namespace {

class NullBackEnd : public DeviceFixture {
protected:
    void SetUp() override { Open(BackEnd::Null, 32, 32); }
};

// Reset is refused while any default-pool resource lives, on the null device as on the OpenGL one:
// the dedicated server's lost-device handling relies on that count.
TEST_F(NullBackEnd, CountsEveryDefaultPoolResourceForReset)
{
    struct Case {
        const char* Name;
        std::function<Object*(Device*)> Make;
    };
    const std::vector<Case> cases = {
        {"vertex buffer",
         [](Device* d) -> Object* {
             VertexBuffer* b = nullptr;
             d->CreateVertexBuffer(64, 0, ScreenFvf, Pool::Default, &b);
             return b;
         }},
        {"index buffer",
         [](Device* d) -> Object* {
             IndexBuffer* b = nullptr;
             d->CreateIndexBuffer(64, 0, Format::Index16, Pool::Default, &b);
             return b;
         }},
        {"texture",
         [](Device* d) -> Object* {
             Texture* t = nullptr;
             d->CreateTexture(16, 16, 1, 0, Format::A8R8G8B8, Pool::Default, &t);
             return t;
         }},
        {"cube texture",
         [](Device* d) -> Object* {
             CubeTexture* t = nullptr;
             d->CreateCubeTexture(8, 1, 0, Format::A8R8G8B8, Pool::Default, &t);
             return t;
         }},
        {"render target",
         [](Device* d) -> Object* {
             Surface* s = nullptr;
             d->CreateRenderTarget(16, 16, Format::A8R8G8B8, 0, 0, true, &s);
             return s;
         }},
        {"depth surface",
         [](Device* d) -> Object* {
             Surface* s = nullptr;
             d->CreateDepthStencilSurface(16, 16, Format::D24S8, 0, 0, false, &s);
             return s;
         }},
        {"plain surface",
         [](Device* d) -> Object* {
             Surface* s = nullptr;
             d->CreateOffscreenPlainSurface(16, 16, Format::A8R8G8B8, Pool::Default, &s);
             return s;
         }},
        {"query",
         [](Device* d) -> Object* {
             Query* q = nullptr;
             d->CreateQuery(QueryType::Occlusion, &q);
             return q;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Object* o = c.Make(Dev);
        ASSERT_NE(o, nullptr);
        Dev->ForceLost(0);
        PresentParameters pp = Params;
        EXPECT_EQ(Dev->Reset(&pp), result::InvalidCall);
        o->Release();
        EXPECT_EQ(Dev->Reset(&pp), result::Ok);
    }
    // Managed resources survive a reset and are not counted.
    Texture* managed = nullptr;
    ASSERT_GE(Dev->CreateTexture(16, 16, 1, 0, Format::A8R8G8B8, Pool::Managed, &managed), 0);
    PresentParameters pp = Params;
    EXPECT_EQ(Dev->Reset(&pp), result::Ok);
    managed->Release();
}

// A whole frame with a render target, shaders, a query and a read-back: every call is checked and
// accepted, draws are counted, and no OpenGL context, program or upload is ever made.
TEST_F(NullBackEnd, RunsFramesWithoutOpenGLAndDrawsNothing)
{
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    Surface* rt = nullptr;
    ASSERT_GE(Dev->CreateRenderTarget(8, 8, Format::A8R8G8B8, 0, 0, true, &rt), 0);
    VertexBuffer* vb = nullptr;
    ASSERT_GE(Dev->CreateVertexBuffer(4 * sizeof(ScreenVertex), Usage::Dynamic, ScreenFvf, Pool::Default, &vb), 0);
    void* p = nullptr;
    ASSERT_GE(vb->Lock(0, 0, &p, Lock::Discard), 0);
    std::memset(p, 0, 4 * sizeof(ScreenVertex));
    ASSERT_GE(vb->Unlock(), 0);
    PixelShader* ps = nullptr;
    const ShaderCode text{"null", "void PixelMain() { outColor = vec4(1.0); }\n"};
    ASSERT_EQ(Dev->CreatePixelShader(&text, &ps), result::Ok);
    Query* q = nullptr;
    ASSERT_GE(Dev->CreateQuery(QueryType::Occlusion, &q), 0);

    ASSERT_GE(Dev->SetRenderTarget(0, rt), 0);
    ASSERT_GE(Dev->Clear(0, nullptr, ClearFlags::Target, 0xFFFFFFFFu, 1.0f, 0), 0);
    ASSERT_GE(Dev->BeginScene(), 0);
    ASSERT_GE(Dev->SetPixelShader(ps), 0);
    ASSERT_GE(Dev->SetFVF(ScreenFvf), 0);
    ASSERT_GE(Dev->SetStreamSource(0, vb, 0, sizeof(ScreenVertex)), 0);
    ASSERT_GE(q->Issue(Issue::Begin), 0);
    EXPECT_GE(Dev->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), 0);
    EXPECT_EQ(Dev->DrawPrimitive(PrimitiveType::TriangleStrip, 2, 2), result::InvalidCall);  // past the end
    ASSERT_GE(q->Issue(Issue::End), 0);
    ASSERT_GE(Dev->EndScene(), 0);
    uint32_t pixels = 99;
    EXPECT_EQ(q->GetData(&pixels, 4, GetDataFlags::Flush), result::Ok);
    EXPECT_EQ(pixels, 0u);
    // The clear to white drew nothing: the target reads back as zeros.
    LockedRect lr{};
    ASSERT_GE(rt->LockRect(&lr, nullptr, Lock::ReadOnly), 0);
    uint32_t first;
    std::memcpy(&first, lr.Bits, 4);
    EXPECT_EQ(first, 0u);
    rt->UnlockRect();
    EXPECT_GE(Dev->Present(nullptr, nullptr, nullptr, nullptr), 0);

    const DeviceStats stats = Dev->GetStats();
    EXPECT_EQ(stats.DrawCalls, 1u);
    EXPECT_EQ(stats.ProgramsBuilt, 0u);
    EXPECT_EQ(stats.ProgramSwitches, 0u);
    EXPECT_EQ(stats.BufferUploads, 0u);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);

    Dev->SetPixelShader(nullptr);
    Dev->SetStreamSource(0, nullptr, 0, 0);
    Surface* bb = nullptr;
    ASSERT_GE(Dev->GetBackBuffer(0, 0, 0, &bb), 0);
    Dev->SetRenderTarget(0, bb);
    bb->Release();
    q->Release();
    ps->Release();
    vb->Release();
    rt->Release();
}

}  // namespace
