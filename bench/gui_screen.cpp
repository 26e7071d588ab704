// A screen of 500 widgets with text, updated and drawn every frame through the new GUI (widget tree
// update, refresh of the changed batches, upload, drawing), beside the same glyph quads written into
// one vertex buffer and drawn with one call directly on the device. Both sides change every text
// every frame; the widgets keep their text in static batches, as widgets make them. The two run in alternating rounds; each keeps its best round, and the ratio of the two
// and the GUI's draw calls per frame are printed at the end.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "basic/core/settings.h"
#include "basic/device/dspace.h"
#include "basic/device/screen_vertex.h"
#include "basic/formats/tex_file.h"
#include "basic/texture/texture.h"
#include "newgui/render/gui_quads.h"
#include "newgui/render/gui_render.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_font.h"
#include "newgui/widget/gui_widget.h"

namespace {

constexpr int Widgets = 500;
constexpr int Chars = 9;  // "Item 0000"

DSpace* Space = nullptr;
DTexture* FontTexture = nullptr;
GuiFont* Font = nullptr;
int Frame = 0;

// A font table of 8 x 16 glyphs in a 16 x 16 grid of the texture.
std::vector<uint8_t> FontTable()
{
    std::vector<uint8_t> t(GuiFont::TableSize, 0);
    t[0] = 16;
    for (int c = 32; c < 128; ++c) {
        const float u0 = float(c % 16) / 16, v0 = float(c / 16) / 16;
        const float f[4] = {u0, v0, u0 + 0.5f / 16, v0 + 1.0f / 16};
        t[size_t(3 + 17 * c)] = 8;
        std::memcpy(&t[size_t(4 + 17 * c)], f, sizeof f);
    }
    return t;
}

void ItemText(char* out, int widget, int frame) { std::snprintf(out, 16, "Item %04d", (widget + frame) % 10000); }

// Twelve columns of labels, rows 18 pixels apart.
GuiPoint ItemPos(int i) { return {float(8 + (i % 12) * 84), float(4 + (i / 12) * 18)}; }

class Label : public GuiWidget {
public:
    Label(int index, GSBase* screen)
        : GuiWidget(nullptr, nullptr,
                    GuiRect{ItemPos(index).X, ItemPos(index).Y, ItemPos(index).X + 90, ItemPos(index).Y + 14}, nullptr),
          Index(index), Text(false, 4 * Chars, 6 * Chars, GuiTriList)
    {
        screen->mChildren->Attach(this);
    }
    void OnUpdate(float, bool before) override
    {
        if (before)
            mDirty = 1;  // the text changes every frame
    }
    void Refresh() override
    {
        char text[16];
        ItemText(text, Index, Frame);
        Text.SetText({mAbsRect.Left, mAbsRect.Top}, text, 0xFFFFFFFF, Font);
        GuiWidget::Refresh();
    }
    void DrawSelf(int layer) override
    {
        if (layer == 0)
            Text.Draw();
    }
    int Index;
    GuiQuads Text;
};

double GuiDrawCalls = 0;

void BM_Gui(benchmark::State& state)
{
    GuiRender::Create();
    GSBase* screen = new GSBase(nullptr, "bench");
    screen->Activate(false);
    for (int i = 0; i < Widgets; ++i)
        new Label(i, screen);
    Space->BeginScene(true);
    for (auto _ : state) {
        ++Frame;
        UpdateCurrentScreen(0.016f);
        DrawCurrentScreen();
    }
    Space->EndScene();
    glFinish();
    GuiDrawCalls = GuiRender::DrawCalls;
    state.counters["draw_calls"] = GuiDrawCalls;
    delete screen;
    GuiRender::Destroy();
}

// The same glyph quads built straight into one dynamic vertex buffer and drawn with one call, with
// the same state the GUI sets for text.
void BM_Direct(benchmark::State& state)
{
    const int quads = Widgets * Chars;
    DSVertexBuffer* vb = Space->CreateVertexBuffer(ScreenVertexFVF, sizeof(ScreenVertex), uint32_t(4 * quads), nullptr,
                                                   gfx::Usage::WriteOnly | gfx::Usage::Dynamic, gfx::Pool::Default);
    std::vector<uint16_t> indices;
    for (int q = 0; q < quads; ++q)
        for (int k : {0, 1, 2, 1, 2, 3})
            indices.push_back(uint16_t(4 * q + k));
    DSIndexBuffer* ib = Space->CreateIndexBuffer(uint32_t(indices.size()), indices.data(), 0, gfx::Pool::Managed);
    Space->BeginScene(true);
    for (auto _ : state) {
        ++Frame;
        ScreenVertex* v = nullptr;
        Space->LockVertexBuffer(vb, 0, 0, reinterpret_cast<void**>(&v), gfx::Lock::Discard);
        for (int i = 0; i < Widgets; ++i) {
            char text[16];
            ItemText(text, i, Frame);
            GuiPoint pen = ItemPos(i);
            for (const char* p = text; *p; ++p) {
                const GuiGlyph g = Font->GetGlyph(p);
                const float w = float(Font->QuadWidth(g)), h = float(Font->LineHeight());
                *v++ = {pen.X + 0.5f, pen.Y + 0.5f, 0, 1, 0xFFFFFFFF, g.uLeft, g.vTop};
                *v++ = {pen.X + w + 0.5f, pen.Y + 0.5f, 0, 1, 0xFFFFFFFF, g.uRight, g.vTop};
                *v++ = {pen.X + 0.5f, pen.Y + h + 0.5f, 0, 1, 0xFFFFFFFF, g.uLeft, g.vBottom};
                *v++ = {pen.X + w + 0.5f, pen.Y + h + 0.5f, 0, 1, 0xFFFFFFFF, g.uRight, g.vBottom};
                pen.X += Font->Advance(g);
            }
        }
        vb->Buffer->Unlock();
        Space->SetFVF(ScreenVertexFVF);
        FontTexture->Bind(0);
        Space->SetFilter(0, 2);
        Space->SetTextureFactor(0xFFFFFFFF);
        GuiRender::SetCombineMode(0x45);
        Space->SetStream(0, vb, sizeof(ScreenVertex));
        Space->SetIndices(ib);
        Space->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, uint32_t(4 * quads), 0, uint32_t(2 * quads));
    }
    Space->EndScene();
    glFinish();
    Space->SetStream(0, nullptr, 0);
    Space->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

// Remembers the best time per frame of each side, for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration) {
                const std::string side = r.benchmark_name().substr(0, r.benchmark_name().find('/'));
                const double ns = r.GetAdjustedRealTime();
                auto [at, fresh] = Best.emplace(side, ns);
                if (!fresh && ns < at->second)
                    at->second = ns;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Best;
};

constexpr int Rounds = 5;

}  // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ULVAX_HEADLESS", "1", 0);
    Settings = SettingsDefaults;
    Space = new DSpace;
    DS = Space;
    Space->Create(nullptr, 0, 1024, 768, DM_WINDOW, true);
    FontTexture = DTexture::CreateBlank(Space, 256, 256, TexFormatByName("A8R8G8B8"), gfx::Pool::Managed, 0, false);
    const std::vector<uint8_t> table = FontTable();
    Font = GuiFontList::Add(FontTexture, table.data(), int(table.size()), 1.0f);
    for (int round = 0; round < Rounds; ++round) {
        benchmark::RegisterBenchmark(("gui/" + std::to_string(round)).c_str(), BM_Gui)->MinTime(0.3);
        benchmark::RegisterBenchmark(("direct/" + std::to_string(round)).c_str(), BM_Direct)->MinTime(0.3);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double gui = reporter.Best["gui"], direct = reporter.Best["direct"];
    if (gui > 0 && direct > 0)
        std::printf("GUI framework / direct drawing, time per frame of %d text widgets, best of %d alternating rounds "
                    "each: %.2f (%.0f us / %.0f us); GUI draw calls per frame: %.0f\n",
                    Widgets, Rounds, gui / direct, gui / 1000, direct / 1000, GuiDrawCalls);
    GuiFontList::Clear();
    return 0;
}
