// The capabilities come from the driver: the largest texture, the anisotropy and the point size are
// what OpenGL reports, and creations follow the reported texture limit.
#include <epoxy/gl.h>

#include "gfx_test_device.h"

namespace {

using gfxtest::DeviceFixture;

class Caps : public DeviceFixture { };

TEST_F(Caps, LimitsAreTheDriversOwn)
{
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    GLfloat pointRange[2] = {0, 0};
    glGetFloatv(GL_POINT_SIZE_RANGE, pointRange);
    const bool anisotropic = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                             epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    GLfloat maxAniso = 1.0f;
    if (anisotropic)
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);

    gfx::Caps device{}, adapter{};
    ASSERT_GE(Dev->GetDeviceCaps(&device), 0);
    ASSERT_GE(System->GetDeviceCaps(0, gfx::DeviceType::HAL, &adapter), 0);
    for (const gfx::Caps* c : {&device, &adapter}) {
        EXPECT_EQ(c->MaxTextureWidth, uint32_t(maxTexture));
        EXPECT_EQ(c->MaxTextureHeight, uint32_t(maxTexture));
        EXPECT_FLOAT_EQ(c->MaxPointSize, pointRange[1]);
        const bool offered = (c->TextureFilterCaps & gfx::CapsBits::FilterMinAnisotropic) != 0;
        EXPECT_EQ(offered, anisotropic && maxAniso > 1.0f);
        EXPECT_EQ(c->MaxAnisotropy, offered ? uint32_t(maxAniso) : 1u);
    }

    // A texture one texel wider than the driver's limit is refused before any memory is taken.
    gfx::Texture* t = nullptr;
    EXPECT_EQ(Dev->CreateTexture(uint32_t(maxTexture) + 1, 1, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &t),
              result::InvalidCall);
    EXPECT_EQ(t, nullptr);
}

// Without a driver the null back end reports its own fixed limits.
TEST_F(Caps, TheNullBackEndKeepsItsOwnLimits)
{
    Close();
    Open(gfx::BackEnd::Null, 32, 32);
    gfx::Caps c{};
    ASSERT_GE(Dev->GetDeviceCaps(&c), 0);
    EXPECT_EQ(c.MaxTextureWidth, 8192u);
    EXPECT_EQ(c.MaxAnisotropy, 16u);
    EXPECT_FLOAT_EQ(c.MaxPointSize, 256.0f);
}

}  // namespace

namespace {

// A render target the driver has no memory for (four floats per texel at the largest size the
// driver names: gigabytes) is refused as out of video memory, so that the caller's freeing steps
// run; the device keeps working afterwards.
TEST_F(Caps, AnOpenGlOutOfMemoryErrorIsReportedAsOutOfVideoMemory)
{
    gfx::Caps c{};
    ASSERT_GE(Dev->GetDeviceCaps(&c), 0);
    const uint32_t side = c.MaxTextureWidth;
    gfx::Texture* t = nullptr;
    const gfx::Code r =
        Dev->CreateTexture(side, side, 1, gfx::Usage::RenderTarget, gfx::Format::A32B32G32R32F, gfx::Pool::Default, &t);
    EXPECT_EQ(r, result::OutOfVideoMemory);
    EXPECT_EQ(t, nullptr);
    ASSERT_GE(Dev->CreateTexture(16, 16, 1, gfx::Usage::RenderTarget, gfx::Format::A8R8G8B8, gfx::Pool::Default, &t),
              0);
    t->Release();
}

}  // namespace
