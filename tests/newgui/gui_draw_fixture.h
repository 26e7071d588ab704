#pragma once
// The drawing device with a content folder, the GUI renderer on it, and textures drawn from formulas
// for the GUI's pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "basic/texture/content_fixture.h"
#include "basic/texture/texture.h"
#include "newgui/render/gui_quads.h"
#include "newgui/render/gui_render.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_resources.h"
#include "support/test_paths.h"
#include "tex_encode.h"

class GuiDrawTest : public ContentDeviceTest {
protected:
    // A suite that draws a whole screen names its size, and the data pack when it draws the data set's
    // pictures and texts as the game finds them.
    explicit GuiDrawTest(int width = ScreenWidth, int height = ScreenHeight, std::filesystem::path pack = {})
        : ContentDeviceTest("newgui", width, height, std::move(pack))
    { }

    void SetUp() override
    {
        ContentDeviceTest::SetUp();
        GuiRender::Create();
    }
    void TearDown() override
    {
        GuiFreeResources();
        GuiRender::Destroy();
        ContentDeviceTest::TearDown();
    }

    using Pixel = std::function<uint32_t(int x, int y)>;  // 0xAARRGGBB

    // Writes the texture file of a w x h picture and loads it.
    DTexture* MakeTexture(const std::string& name, int w, int h, const Pixel& pixel)
    {
        RgbaImage image;
        image.Width = w;
        image.Height = h;
        image.Pixels.resize(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t c = pixel(x, y);
                uint8_t* p = image.At(x, y);
                p[0] = uint8_t(c >> 16);
                p[1] = uint8_t(c >> 8);
                p[2] = uint8_t(c);
                p[3] = uint8_t(c >> 24);
            }
        TexFileContent content;
        AddFormat(content, image, TexFormatByName("A8R8G8B8"), 1);
        Put(name + ".tex", WriteTexFile(content));
        DTexture* t = Device->GetTexture(name.c_str());
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
    DTexture* SolidTexture(const std::string& name, int w, int h, uint32_t colour)
    {
        return MakeTexture(name, w, h, [colour](int, int) { return colour; });
    }

    // Copies the GUI font the build bakes into the content folder.
    void PutGuiFont()
    {
        const std::filesystem::path baked =
            ulvax::test::BinaryDir() / "generated-data" / "textures" / "fonts" / "arial__1252.tex";
        std::ifstream in(baked, std::ios::binary);
        ASSERT_TRUE(in) << "the build bakes " << baked;
        Put("fonts\\arial__1252.tex",
            std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }

    // Copies a GUI texture of the data set, as the build draws it, into the content folder and loads it.
    // The generators keep the letter case of their names or write lower case: the file is found
    // without regard to case.
    DTexture* DataSetTexture(const std::string& gamePath)
    {
        std::filesystem::path built = ulvax::test::BinaryDir() / "generated-data" / "textures";
        std::string rest = gamePath + ".tex";
        for (size_t start = 0; start <= rest.size();) {
            const size_t end = std::min(rest.find('\\', start), rest.size());
            const std::string part = rest.substr(start, end - start);
            std::filesystem::path next = built / part;
            if (std::filesystem::is_directory(built))
                for (const auto& entry : std::filesystem::directory_iterator(built))
                    if (Lower(entry.path().filename().string()) == Lower(part))
                        next = entry.path();
            built = next;
            start = end + 1;
        }
        std::ifstream in(built, std::ios::binary);
        EXPECT_TRUE(in) << "the build draws " << built;
        Put(gamePath + ".tex",
            std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        DTexture* t = Device->GetTexture(gamePath.c_str());
        EXPECT_NE(t, nullptr) << gamePath;
        return t;
    }
    static std::string Lower(std::string s)
    {
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    // A full-screen quad whose colour runs from `left` to `right` (the pattern behind the pictures).
    void Background(GuiQuads& q, uint32_t left, uint32_t right)
    {
        q.SetQuad({0, 0, float(WindowWidth), float(WindowHeight)}, left, nullptr);
        q.mVertices[1].Colour = right;
        q.mVertices[2].Colour = right;
        q.mMode = 0x02;  // vertex colour, no blending
    }

    // Uploads and draws the batches in one GUI pass on a cleared frame.
    void DrawFrameOf(const std::function<void()>& draw)
    {
        BeginFrame(0xFF000000);
        GuiRender::UploadAll();
        GuiRender::BeginRender();
        draw();
        GuiRender::EndRender();
        EndFrame();
    }

    // One frame: the background, then the current screen over it.
    void DrawScreenOver(GuiQuads& back)
    {
        BeginFrame(0xFF000000);
        GuiRender::UploadAll();
        GuiRender::BeginRender();
        back.Draw();
        GuiRender::EndRender();
        DrawCurrentScreen();
        EndFrame();
    }
    // The current screen drawn over a full-screen gradient from `left` to `right`.
    void DrawScreenOver(uint32_t left, uint32_t right)
    {
        GuiQuads back(false, 4, GuiTriFan);
        Background(back, left, right);
        DrawScreenOver(back);
    }

    std::string Compare(const char* name) { return CompareScreen(std::string("tests/newgui/reference/") + name, 24); }
};
