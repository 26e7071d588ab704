// CPU cost of one draw call through the device layer (DSpace and the OpenGL stand-in: states in the
// Direct3D model, generated fixed-function program, uniform versions, attribute binding) against the
// same drawing issued as plain OpenGL calls with a hand-written program, in the same run and context.
// Each draw changes what a renderer typically changes between meshes: world matrix, texture, blend
// mode, material, vertex and index buffers. The triangles are tiny, so the rasterizer's work is small
// next to the per-call work. The two sides run in many short alternating rounds of the same number of
// draws, so that a change in the machine's load reaches both alike; each side keeps its best round.
// Two ratios are printed: of the wall-clock time, and of the CPU time of the thread issuing the draws.
// The second is the measure of the per-call cost: with a software OpenGL the pixels are drawn by the
// driver's worker threads (the same work on both sides), and on a busy machine their scheduling moves
// the wall-clock time of a round by far more than the difference between the two sides.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "basic/core/settings.h"
#include "basic/device/dspace.h"

namespace {

constexpr int Rings = 6, Segments = 8;  // 96 triangles per mesh

struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};
constexpr uint32_t MeshFvf = gfx::FVF::XYZ | gfx::FVF::Normal | gfx::FVF::Tex1;

void MakeMesh(std::vector<Vertex>& v, std::vector<uint16_t>& idx, float scale)
{
    for (int i = 0; i <= Rings; ++i)
        for (int j = 0; j <= Segments; ++j) {
            const float th = 3.14159f * i / Rings, ph = 6.28318f * j / Segments;
            const float x = std::sin(th) * std::cos(ph), y = std::cos(th), z = std::sin(th) * std::sin(ph);
            v.push_back({x * scale, y * scale, z * scale, x, y, z, float(j) / Segments, float(i) / Rings});
        }
    for (int i = 0; i < Rings; ++i)
        for (int j = 0; j < Segments; ++j) {
            const uint16_t a = uint16_t(i * (Segments + 1) + j), b = uint16_t(a + Segments + 1);
            idx.insert(idx.end(), {a, b, uint16_t(a + 1), uint16_t(a + 1), b, uint16_t(b + 1)});
        }
}

DSpace* Space = nullptr;
std::vector<Vertex> Verts[2];
std::vector<uint16_t> Idx[2];
Matrix Worlds[8];

void BM_DeviceDraw(benchmark::State& state)
{
    DSVertexBuffer* vb[2];
    DSIndexBuffer* ib[2];
    gfx::Texture* tex[4];
    for (int m = 0; m < 2; ++m) {
        vb[m] = Space->CreateVertexBuffer(MeshFvf, sizeof(Vertex), uint32_t(Verts[m].size()), Verts[m].data(), 0,
                                          gfx::Pool::Managed);
        ib[m] = Space->CreateIndexBuffer(uint32_t(Idx[m].size()), Idx[m].data(), 0, gfx::Pool::Managed);
    }
    for (int t = 0; t < 4; ++t) {
        Space->CreateTexture(16, 16, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &tex[t]);
        gfx::LockedRect lr;
        tex[t]->LockRect(0, &lr, nullptr, 0);
        for (int p = 0; p < 16 * 16; ++p)
            static_cast<uint32_t*>(lr.Bits)[p] = 0xFF000000u | uint32_t(p * 977 * (t + 1));
        tex[t]->UnlockRect(0);
    }
    gfx::Material mats[2] = {};
    mats[0].Diffuse = {1, 0.5f, 0.5f, 1};
    mats[1].Diffuse = {0.5f, 1, 0.5f, 1};
    DLight* light = DLight::Create(Space);
    light->Light.Type = gfx::LightType::Directional;
    light->Light.Diffuse = {1, 1, 1, 1};
    light->Light.Direction = {0, 0, 1};
    light->Apply();
    light->Enable(true);
    Space->SetRenderState(gfx::RenderState::Lighting, 1);
    Space->SetColorOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
    Space->SetAlphaOp(0, gfx::TexOp::SelectArg1, gfx::TexArg::Texture);
    Space->SetFVF(MeshFvf);
    Space->SetView(MatrixLookAtLH({0, 0, -50}, {0, 0, 0}, {0, 1, 0}));
    Space->SetProjection(MatrixPerspectiveFovLH(1.0f, 1.0f, 1.0f, 100.0f));
    Space->BeginScene(true);
    // Warm up: the first draws build the generated programs and let the driver compile them.
    for (int m = 0; m < 16; ++m) {
        Space->SetBlendMode(m & 1);
        Space->SetTexture(0, tex[m & 3]);
        Space->SetStream(0, vb[m & 1], sizeof(Vertex));
        Space->SetIndices(ib[m & 1]);
        Space->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, uint32_t(Verts[m & 1].size()), 0,
                                    uint32_t(Idx[m & 1].size() / 3));
    }
    glFinish();
    uint32_t i = 0;
    for (auto _ : state) {
        const int m = int(i & 1);
        Space->SetWorld(Worlds[i & 7]);
        Space->SetTexture(0, tex[(i >> 1) & 3]);
        Space->SetBlendMode((i >> 2) & 1 ? 1 : 0);
        Space->SetMaterial(&mats[(i >> 3) & 1]);
        Space->SetStream(0, vb[m], sizeof(Vertex));
        Space->SetIndices(ib[m]);
        Space->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, uint32_t(Verts[m].size()), 0,
                                    uint32_t(Idx[m].size() / 3));
        ++i;
    }
    glFinish();
    Space->EndScene();
    state.counters["programs_built"] = double(Space->Device->GetStats().ProgramsBuilt);
    Space->SetStream(0, nullptr, 0);
    Space->SetIndices(nullptr);
    Space->SetTexture(0, nullptr);
    delete light;
    for (int m = 0; m < 2; ++m) {
        vb[m]->Release();
        ib[m]->Release();
    }
    for (auto* t : tex)
        t->Release();
}

// The OpenGL bindings and blend state that the plain side changes, saved before it runs and put back
// after it, so that the device's record of what is bound stays true for its next round.
struct SavedGlState {
    GLint Program = 0, VertexArray = 0, ArrayBuffer = 0, ActiveTexture = 0, Texture = 0, DrawFbo = 0, ReadFbo = 0;
    GLint Renderbuffer = 0, BlendSrcRgb = 0, BlendDstRgb = 0, BlendSrcAlpha = 0, BlendDstAlpha = 0;
    GLint BlendEqRgb = 0, BlendEqAlpha = 0, Viewport[4] = {};
    GLboolean Blend = GL_FALSE;

    void Save()
    {
        glGetIntegerv(GL_CURRENT_PROGRAM, &Program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &VertexArray);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &ArrayBuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &ActiveTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &Texture);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &DrawFbo);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &ReadFbo);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &Renderbuffer);
        glGetIntegerv(GL_BLEND_SRC_RGB, &BlendSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &BlendDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &BlendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &BlendDstAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &BlendEqRgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &BlendEqAlpha);
        glGetIntegerv(GL_VIEWPORT, Viewport);
        Blend = glIsEnabled(GL_BLEND);
    }
    void Restore() const
    {
        glUseProgram(GLuint(Program));
        glBindVertexArray(GLuint(VertexArray));
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(ArrayBuffer));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, GLuint(Texture));
        glActiveTexture(GLenum(ActiveTexture));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(DrawFbo));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(ReadFbo));
        glBindRenderbuffer(GL_RENDERBUFFER, GLuint(Renderbuffer));
        glBlendFuncSeparate(GLenum(BlendSrcRgb), GLenum(BlendDstRgb), GLenum(BlendSrcAlpha), GLenum(BlendDstAlpha));
        glBlendEquationSeparate(GLenum(BlendEqRgb), GLenum(BlendEqAlpha));
        glViewport(Viewport[0], Viewport[1], Viewport[2], Viewport[3]);
        if (Blend)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
    }
};

// The same drawing in plain OpenGL: one program written for it, uniforms and bindings set directly.
void BM_PlainGlDraw(benchmark::State& state)
{
    SavedGlState saved;
    saved.Save();
    const char* vsText = R"(#version 330 core
layout(location = 0) in vec3 pos; layout(location = 1) in vec3 nrm; layout(location = 2) in vec2 uv;
uniform mat4 world; uniform mat4 viewProj; uniform vec3 lightDir; uniform vec4 diffuse;
out vec4 col; out vec2 tc;
void main() { vec3 n = normalize(mat3(world) * nrm); col = vec4(diffuse.rgb * max(dot(n, -lightDir), 0.0), diffuse.a);
              tc = uv; gl_Position = viewProj * world * vec4(pos, 1.0); })";
    const char* fsText = R"(#version 330 core
in vec4 col; in vec2 tc; uniform sampler2D tex; out vec4 outColor;
void main() { vec4 t = texture(tex, tc); outColor = vec4(t.rgb * col.rgb, t.a); })";
    auto compile = [](GLenum kind, const char* text) {
        GLuint s = glCreateShader(kind);
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        return s;
    };
    GLuint prog = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, vsText), fs = compile(GL_FRAGMENT_SHADER, fsText);
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    glUseProgram(prog);
    const GLint uWorld = glGetUniformLocation(prog, "world"), uViewProj = glGetUniformLocation(prog, "viewProj");
    const GLint uLight = glGetUniformLocation(prog, "lightDir"), uDiffuse = glGetUniformLocation(prog, "diffuse");
    glUniform1i(glGetUniformLocation(prog, "tex"), 0);
    const Matrix vp =
        MatrixLookAtLH({0, 0, -50}, {0, 0, 0}, {0, 1, 0}) * MatrixPerspectiveFovLH(1.0f, 1.0f, 1.0f, 100.0f);
    glUniformMatrix4fv(uViewProj, 1, GL_FALSE, vp.Data());
    glUniform3f(uLight, 0, 0, 1);
    GLuint vao[2], vbo[2], ibo[2], tex[4], fbo, color, depth;
    glGenVertexArrays(2, vao);
    glGenBuffers(2, vbo);
    glGenBuffers(2, ibo);
    for (int m = 0; m < 2; ++m) {
        glBindVertexArray(vao[m]);
        glBindBuffer(GL_ARRAY_BUFFER, vbo[m]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(Verts[m].size() * sizeof(Vertex)), Verts[m].data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo[m]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(Idx[m].size() * 2), Idx[m].data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(24));
    }
    glGenTextures(4, tex);
    std::vector<uint32_t> pixels(16 * 16);
    glActiveTexture(GL_TEXTURE0);
    for (int t = 0; t < 4; ++t) {
        for (int p = 0; p < 16 * 16; ++p)
            pixels[size_t(p)] = 0xFF000000u | uint32_t(p * 977 * (t + 1));
        glBindTexture(GL_TEXTURE_2D, tex[t]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    glGenFramebuffers(1, &fbo);
    glGenTextures(1, &color);
    glGenRenderbuffers(1, &depth);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 256, 256);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    glViewport(0, 0, 256, 256);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float diffuse[2][4] = {{1, 0.5f, 0.5f, 1}, {0.5f, 1, 0.5f, 1}};
    for (int m = 0; m < 2; ++m) {  // warm up, as for the device
        glBindVertexArray(vao[m]);
        glDrawElements(GL_TRIANGLES, GLsizei(Idx[m].size()), GL_UNSIGNED_SHORT, nullptr);
    }
    glFinish();
    uint32_t i = 0;
    for (auto _ : state) {
        const int m = int(i & 1);
        glUniformMatrix4fv(uWorld, 1, GL_FALSE, Worlds[i & 7].Data());
        glBindTexture(GL_TEXTURE_2D, tex[(i >> 1) & 3]);
        if ((i >> 2) & 1) {
            glEnable(GL_BLEND);
            glBlendEquation(GL_FUNC_ADD);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        glUniform4fv(uDiffuse, 1, diffuse[(i >> 3) & 1]);
        glBindVertexArray(vao[m]);
        glDrawElements(GL_TRIANGLES, GLsizei(Idx[m].size()), GL_UNSIGNED_SHORT, nullptr);
        ++i;
    }
    glFinish();
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(4, tex);
    glDeleteBuffers(2, vbo);
    glDeleteBuffers(2, ibo);
    glDeleteVertexArrays(2, vao);
    glDeleteProgram(prog);
    glDeleteShader(vs);
    glDeleteShader(fs);
    saved.Restore();
}

// Remembers the best wall-clock and CPU time per iteration of each side, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration) {
                // "device/3" and "plain/3": each side keeps its best round.
                const std::string side = r.benchmark_name().substr(0, r.benchmark_name().find('/'));
                Keep(BestNsPerDraw, side, r.GetAdjustedRealTime());
                Keep(BestCpuNsPerDraw, side, r.GetAdjustedCPUTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> BestNsPerDraw, BestCpuNsPerDraw;

private:
    static void Keep(std::map<std::string, double>& best, const std::string& side, double ns)
    {
        auto [at, fresh] = best.emplace(side, ns);
        if (!fresh && ns < at->second)
            at->second = ns;
    }
};

// Rounds of a fixed number of draws (some 30 to 40 ms each here): many short rounds give each side
// more chances of a quiet moment than a few long ones.
constexpr int Rounds = 40;
constexpr int DrawsPerRound = 3000;

}  // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ULVAX_HEADLESS", "1", 0);
    Settings = SettingsDefaults;
    Settings.Display_Gamma = 1.0f;
    MakeMesh(Verts[0], Idx[0], 1.0f);
    MakeMesh(Verts[1], Idx[1], 0.8f);
    for (int k = 0; k < 8; ++k)
        Worlds[k] = MatrixTranslation(float(k % 4) * 4.0f - 6.0f, float(k / 4) * 4.0f - 2.0f, 0.0f);
    Space = new DSpace;
    DS = Space;
    Space->Create(nullptr, 0, 256, 256, DM_WINDOW, true);
    for (int round = 0; round < Rounds; ++round) {
        benchmark::RegisterBenchmark(("device/" + std::to_string(round)).c_str(), BM_DeviceDraw)
            ->Iterations(DrawsPerRound);
        benchmark::RegisterBenchmark(("plain/" + std::to_string(round)).c_str(), BM_PlainGlDraw)
            ->Iterations(DrawsPerRound);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double device = reporter.BestNsPerDraw["device"], plain = reporter.BestNsPerDraw["plain"];
    const double deviceCpu = reporter.BestCpuNsPerDraw["device"], plainCpu = reporter.BestCpuNsPerDraw["plain"];
    if (device > 0 && plain > 0 && deviceCpu > 0 && plainCpu > 0)
        std::printf("device layer / plain OpenGL per draw, best of %d alternating rounds each: CPU time of the "
                    "drawing thread %.2f (%.0f ns / %.0f ns), wall clock %.2f (%.0f ns / %.0f ns)\n",
                    Rounds, deviceCpu / plainCpu, deviceCpu, plainCpu, device / plain, device, plain);
    Space->Destroy();
    delete Space;
    DS = nullptr;
    return 0;
}
