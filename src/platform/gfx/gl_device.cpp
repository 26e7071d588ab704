// The OpenGL back end of the drawing device: the context and its window, presenting, clears, the gamma
// ramp, copies between render targets and the cached framebuffers. Drawing and programs are in
// gl_device_draw.cpp, the storage of resources in gl_resources.cpp.
#include "platform/gfx/gl_device.h"
#include <dlfcn.h>
#include <link.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/gfx/gfx_image.h"
#include "platform/window/system_window.h"

namespace {

// Keeps every library loaded so far (the OpenGL driver among them) in memory for the rest of the
// run. SDL unloads the driver with the last OpenGL window; what the driver keeps per thread then
// points into unloaded code, which crashes the leak checker's scan at exit.
void PinLoadedLibraries()
{
    static bool pinned = false;
    if (pinned)
        return;
    pinned = true;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0])
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

}  // namespace

namespace gfx {

DeviceImpl* NewGlDevice(const PresentParameters& params, SystemWindow* focus) { return new GlDevice(params, focus); }

GlDevice::~GlDevice()
{
    ReleaseOwnObjects();
    if (Context) {
        for (auto& p : Programs)
            glDeleteProgram(p.second.Name);
        for (auto& s : FixedVertexShaders)
            glDeleteShader(s.second.first);
        for (auto& s : FixedPixelShaders)
            glDeleteShader(s.second.first);
        for (auto& f : Fbos)
            glDeleteFramebuffers(1, &f.second);
        if (ProbeVs)
            glDeleteShader(ProbeVs);
        if (ProbeFs)
            glDeleteShader(ProbeFs);
        if (WrapGs)
            glDeleteShader(WrapGs);
        if (PresentProgram)
            glDeleteProgram(PresentProgram);
        if (GammaTexture)
            glDeleteTextures(1, &GammaTexture);
        glDeleteSamplers(MaxSamplers, Samplers);
        GLuint bufs[2] = {UpVertexBuffer, UpIndexBuffer};
        glDeleteBuffers(2, bufs);
        DropVertexArrays(0);
        glDeleteVertexArrays(1, &Vao);
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(Context));
    }
    if (OwnWindow)
        SDL_DestroyWindow(OwnWindow);
}

bool GlDevice::StartBackEnd(std::string& error)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SystemWindow* w = Params.DeviceWindow ? Params.DeviceWindow : Focus;
    Window = Faults().PresentWindow ? Faults().PresentWindow : w ? w->Native() : nullptr;
    WindowIsGl = Window && (SDL_GetWindowFlags(Window) & SDL_WINDOW_OPENGL);
    if (WindowIsGl)
        Context = SDL_GL_CreateContext(Window);
    if (!Context) {
        // The window was made without OpenGL (or there is none): the context lives on a hidden
        // window of our own and Present copies the picture into the window's surface. That surface
        // is the system's own pixels, not a texture of an SDL renderer with an OpenGL context of its
        // own: such a renderer loses its picture when the window is resized while ours is current,
        // and the window shows no new frame again.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "software", SDL_HINT_DEFAULT);
        OwnWindow = SDL_CreateWindow("gfx", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!OwnWindow) {
            error = std::string("cannot make a window for OpenGL: ") + SDL_GetError();
            return false;
        }
        WindowIsGl = false;
        Context = SDL_GL_CreateContext(OwnWindow);
    }
    if (!Context) {
        error = std::string("cannot make an OpenGL 3.3 core context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(WindowIsGl ? Window : OwnWindow, static_cast<SDL_GLContext>(Context));
    PinLoadedLibraries();
    if (epoxy_gl_version() < 33) {
        error = "OpenGL 3.3 is not available";
        return false;
    }
    SDL_GL_SetSwapInterval(0);
    S3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc") && !Faults().NoCompressedTextures;
    Anisotropy = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                 epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    Limits.MaxTextureSize = uint32_t(std::max(maxTexture, 64));
    Limits.MaxAnisotropy = 0;
    if (Anisotropy) {
        GLfloat maxAniso = 0.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
        Limits.MaxAnisotropy = maxAniso >= 1.0f ? uint32_t(maxAniso) : 0;
        Anisotropy = Limits.MaxAnisotropy > 1;
    }
    GLfloat pointRange[2] = {1.0f, 1.0f};
    glGetFloatv(GL_POINT_SIZE_RANGE, pointRange);
    Limits.MaxPointSize = pointRange[1];
    OpenGLDriverLimits() = Limits;
    glGenVertexArrays(1, &Vao);
    glBindVertexArray(Vao);
    BaseVao.Name = Vao;
    BoundVao = &BaseVao;
    glGenSamplers(MaxSamplers, Samplers);
    for (int i = 0; i < MaxSamplers; ++i)
        glBindSampler(GLuint(i), Samplers[i]);
    glGenBuffers(1, &UpVertexBuffer);
    glGenBuffers(1, &UpIndexBuffer);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    glFrontFace(GL_CCW);
    return true;
}

void GlDevice::ApplyWindowMode()
{
    if (!Window)
        return;
    // Mouse points of the window are taken in the back buffer's pixels.
    if (SystemWindow* sw = FindSystemWindow(SDL_GetWindowID(Window)))
        sw->SetBackBufferSize(int(Params.BackBufferWidth), int(Params.BackBufferHeight));
    // Full screen covers the desktop and the back buffer is scaled onto it when presented; a
    // window takes the back buffer's size.
    const bool full = (SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN) != 0;
    const int display = std::max(SDL_GetWindowDisplayIndex(Window), 0);
    if (!Params.Windowed && !full) {
        // Full screen is a request to the window manager; without one nobody answers it and the window
        // keeps its size while SDL takes it for the desktop's, so that only part of the picture shows.
        // The window first covers the desktop itself, so it has the desktop's size either way.
        SDL_Rect desk{};
        if (SDL_GetDisplayBounds(display, &desk) == 0 && desk.w > 0 && desk.h > 0) {
            SDL_SetWindowPosition(Window, desk.x, desk.y);
            SDL_SetWindowSize(Window, desk.w, desk.h);
        }
        SDL_SetWindowFullscreen(Window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else if (Params.Windowed) {
        if (full)
            SDL_SetWindowFullscreen(Window, 0);
        // A picture larger than the desktop's free area is shown whole in a window that fits it.
        SDL_Rect area{};
        int maxW = 0, maxH = 0;
        if (SDL_GetDisplayUsableBounds(display, &area) == 0) {
            // The frame is known only once the window manager has framed the window; until then a
            // title bar and thin edges are assumed, so that a framed window still fits.
            int top = 0, left = 0, bottom = 0, right = 0;
            if (SDL_GetWindowBordersSize(Window, &top, &left, &bottom, &right) != 0 ||
                top + left + bottom + right == 0) {
                top = 32;
                left = right = bottom = 4;
            }
            maxW = area.w - left - right;
            maxH = area.h - top - bottom;
        }
        int fitW = 0, fitH = 0;
        FitSize(int(Params.BackBufferWidth), int(Params.BackBufferHeight), maxW, maxH, fitW, fitH);
        int w = 0, h = 0;
        SDL_GetWindowSize(Window, &w, &h);
        if (w != fitW || h != fitH) {
            SDL_SetWindowSize(Window, fitW, fitH);
            if (fitW != int(Params.BackBufferWidth) || fitH != int(Params.BackBufferHeight))
                SDL_SetWindowPosition(Window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                      SDL_WINDOWPOS_CENTERED_DISPLAY(display));
        }
    }
}

void GlDevice::StatesDefaulted()
{
    Current = nullptr;
    Bound = BoundAttrs{};
}

void GlDevice::PresentFrame()
{
    TextureStore* store = BackBufferSurface->Store;
    if (!WindowIsGl) {
        // No OpenGL on the window: copy the picture into its surface (when there is a window).
        if (!Window)
            return;
        // Making the window's surface may switch the current OpenGL context (SDL can keep the
        // surface in a renderer of its own): take ours back before reading and after showing.
        SDL_Surface* ws = SDL_GetWindowSurface(Window);
        SDL_GL_MakeCurrent(OwnWindow, static_cast<SDL_GLContext>(Context));
        if (!ws)
            return;
        const uint32_t w = store->Width, h = store->Height;
        std::vector<uint32_t>& px = PresentPixels;
        px.resize(size_t(w) * h);
        GLuint fbo = ReadFramebufferFor(store, 0, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, px.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        FramebufferDirty = true;
        if (!GammaIdentity)
            for (uint32_t& c : px)
                c = (c & 0xFF000000u) | (uint32_t(Gamma.red[(c >> 16) & 255] >> 8) << 16) |
                    (uint32_t(Gamma.green[(c >> 8) & 255] >> 8) << 8) | uint32_t(Gamma.blue[c & 255] >> 8);
        SDL_Surface* src =
            SDL_CreateRGBSurfaceWithFormatFrom(px.data(), int(w), int(h), 32, int(w * 4), SDL_PIXELFORMAT_ARGB8888);
        if (src) {
            SDL_BlitScaled(src, nullptr, ws, nullptr);
            SDL_FreeSurface(src);
            SDL_UpdateWindowSurface(Window);
            SDL_GL_MakeCurrent(OwnWindow, static_cast<SDL_GLContext>(Context));
        }
        return;
    }
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(Window, &dw, &dh);
    GLuint fbo = ReadFramebufferFor(store, 0, 0);
    if (GammaIdentity) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Our row 0 is the top row; the window's is the bottom one.
        glBlitFramebuffer(0, 0, GLint(store->Width), GLint(store->Height), 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
    } else {
        if (!PresentProgram) {
            const char* vs =
                "#version 330 core\nout vec2 uv;\nvoid main(){vec2 p=vec2((gl_VertexID<<1)&2,gl_VertexID&2);"
                "uv=vec2(p.x,1.0-p.y);gl_Position=vec4(p*2.0-1.0,0.0,1.0);}\n";
            const char* fs =
                "#version 330 core\nin vec2 uv;out vec4 o;uniform sampler2D img;uniform sampler2D ramp;\n"
                "void main(){vec4 c=texture(img,uv);o=vec4(texture(ramp,vec2(c.r*255.0/256.0+0.5/256.0,0.5)).r,"
                "texture(ramp,vec2(c.g*255.0/256.0+0.5/256.0,0.5)).g,texture(ramp,vec2(c.b*255.0/256.0+0.5/"
                "256.0,0.5)).b,1.0);}\n";
            GLuint v, f;
            CompileShader(GL_VERTEX_SHADER, vs, "present", v);
            CompileShader(GL_FRAGMENT_SHADER, fs, "present", f);
            PresentProgram = glCreateProgram();
            glAttachShader(PresentProgram, v);
            glAttachShader(PresentProgram, f);
            glLinkProgram(PresentProgram);
            glDeleteShader(v);
            glDeleteShader(f);
            glUseProgram(PresentProgram);
            glUniform1i(glGetUniformLocation(PresentProgram, "img"), MaxSamplers);
            glUniform1i(glGetUniformLocation(PresentProgram, "ramp"), MaxSamplers + 1);
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glViewport(0, 0, dw, dh);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_CULL_FACE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glUseProgram(PresentProgram);
        glActiveTexture(GL_TEXTURE0 + MaxSamplers);
        glBindTexture(GL_TEXTURE_2D, store->Name);
        glBindSampler(MaxSamplers, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glActiveTexture(GL_TEXTURE0 + MaxSamplers + 1);
        glBindTexture(GL_TEXTURE_2D, GammaTexture);
        glBindSampler(MaxSamplers + 1, 0);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0 + MaxSamplers);
        glBindTexture(GL_TEXTURE_2D, 0);
        glUseProgram(0);
        BoundProgram = 0;
        Current = nullptr;
        RasterDirty = true;
    }
    SDL_GL_SwapWindow(Window);
    FramebufferDirty = true;
    CurrentFbo = ~0u;
}

void GlDevice::ClearTarget(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil)
{
    ApplyFramebuffer();
    GLbitfield mask = 0;
    if (flags & ClearFlags::Target) {
        mask |= GL_COLOR_BUFFER_BIT;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // A target without alpha (X8R8G8B8, the back buffer) reads as alpha 1 when blended with.
        const bool targetAlpha = GetFormatInfo(RenderTarget->Format).HasAlpha ||
                                 RenderTarget->Format == Format::A16B16G16R16F ||
                                 RenderTarget->Format == Format::A32B32G32R32F;
        glClearColor(((color >> 16) & 255) / 255.0f, ((color >> 8) & 255) / 255.0f, (color & 255) / 255.0f,
                     targetAlpha ? (color >> 24) / 255.0f : 1.0f);
    }
    if (flags & ClearFlags::ZBuffer) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
    }
    if (flags & ClearFlags::Stencil) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFF);
        glClearStencil(GLint(stencil & 0xFF));
    }
    glEnable(GL_SCISSOR_TEST);
    // The clear covers the viewport (and the scissor rectangle when its test is on), or the given
    // rectangles within it.
    int32_t x0 = int32_t(VP.X), y0 = int32_t(VP.Y), x1 = int32_t(VP.X + VP.Width), y1 = int32_t(VP.Y + VP.Height);
    if (RS[RenderState::ScissorTestEnable]) {
        x0 = std::max(x0, Scissor.left);
        y0 = std::max(y0, Scissor.top);
        x1 = std::min(x1, Scissor.right);
        y1 = std::min(y1, Scissor.bottom);
    }
    auto clearRect = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
        l = std::max(l, x0);
        t = std::max(t, y0);
        r = std::min(r, x1);
        b = std::min(b, y1);
        if (l >= r || t >= b)
            return;
        glScissor(l, t, r - l, b - t);
        glClear(mask);
    };
    if (count && rects)
        for (uint32_t i = 0; i < count; ++i)
            clearRect(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
    else
        clearRect(x0, y0, x1, y1);
    RasterDirty = true;
}

void GlDevice::GammaChanged()
{
    if (!GammaTexture)
        glGenTextures(1, &GammaTexture);
    glActiveTexture(GL_TEXTURE0 + MaxSamplers);
    glBindTexture(GL_TEXTURE_2D, GammaTexture);
    std::vector<uint16_t> rgb(256 * 3);
    for (int i = 0; i < 256; ++i) {
        rgb[i * 3] = Gamma.red[i];
        rgb[i * 3 + 1] = Gamma.green[i];
        rgb[i * 3 + 2] = Gamma.blue[i];
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, 256, 1, 0, GL_RGB, GL_UNSIGNED_SHORT, rgb.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GlDevice::StretchTarget(SurfaceImpl& source, const Rect& sr, SurfaceImpl& destination, const Rect& dr,
                             uint32_t filter)
{
    SurfaceImpl* src = &source;
    SurfaceImpl* dst = &destination;
    if (!src->Store->IsRenderTarget())
        src->Store->Upload(src->Face, src->Level);
    GLuint readFbo = ReadFramebufferFor(src->Store, src->Face, src->Level);
    GLuint drawFbo = 0;
    glGenFramebuffers(1, &drawFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
    if (dst->Store->Cube)
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + dst->Face,
                               dst->Store->Name, GLint(dst->Level));
    else
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dst->Store->Name,
                               GLint(dst->Level));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom, GL_COLOR_BUFFER_BIT,
                      filter == ImageFilter::None || filter == ImageFilter::Point || filter == Filter::Point
                          ? GL_NEAREST
                          : GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &drawFbo);
    FramebufferDirty = true;
    CurrentFbo = ~0u;
    RasterDirty = true;
}

Code GlDevice::MakeDepthStorage(SurfaceImpl& s)
{
    GlFormat g;
    if (!GetGlFormat(s.Format, S3tc, g) || !g.Depth)
        return result::NotAvailable;
    ClearGlErrors();
    glGenRenderbuffers(1, &s.Renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, s.Renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, g.Internal, GLsizei(s.Width), GLsizei(s.Height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return GlResult();
}

void GlDevice::DeleteDepthStorage(SurfaceImpl& s)
{
    if (!s.Renderbuffer)
        return;
    DropFramebuffersUsing(2, s.Renderbuffer);
    glDeleteRenderbuffers(1, &s.Renderbuffer);
    s.Renderbuffer = 0;
}

void GlDevice::ClearGlErrors()
{
    // glGetError reports one error flag per call; a lost context keeps reporting, so the loop is
    // bounded.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) { }
}

Code GlDevice::GlResult()
{
    Code r = result::Ok;
    for (int i = 0; i < 64; ++i) {
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR)
            break;
        if (e == GL_OUT_OF_MEMORY)
            r = result::OutOfVideoMemory;
        else if (r >= 0)
            r = result::NotAvailable;
    }
    return r;
}

// ---- helpers -------------------------------------------------------------------

void GlDevice::BindUploadBuffer(GLuint name)
{
    glBindBuffer(GL_ARRAY_BUFFER, name);
    Bound.LayoutId = 0;  // the array-buffer binding changed under the attribute state
}

// Deletes every cached framebuffer whose key holds the GL object in the given slot (0 the colour
// texture, 2 the depth renderbuffer), so a deleted name never stays attached.
void GlDevice::DropFramebuffersUsing(size_t keySlot, GLuint name)
{
    for (auto it = Fbos.begin(); it != Fbos.end();) {
        if (it->first[keySlot] == name) {
            if (CurrentFbo == it->second)
                CurrentFbo = ~0u;
            glDeleteFramebuffers(1, &it->second);
            it = Fbos.erase(it);
        } else {
            ++it;
        }
    }
    FramebufferDirty = true;
}

GLuint GlDevice::ReadFramebufferFor(TextureStore* store, uint32_t face, uint32_t level)
{
    std::array<GLuint, 4> key{store->Name, (face << 16) | level, 0, 1};
    auto it = Fbos.find(key);
    if (it != Fbos.end())
        return it->second;
    GLuint fbo;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (store->Cube)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, store->Name,
                               GLint(level));
    else
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, store->Name, GLint(level));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    CurrentFbo = ~0u;
    FramebufferDirty = true;
    Fbos[key] = fbo;
    return fbo;
}

}  // namespace gfx
