// Textures on the drawing device: ".tex" files written by the encoder load through the pack chain in
// every pixel format the loader may choose, the cache finds names without regard to case and trims
// unreferenced textures to the budget, bad files are refused without harm, and two-dimensional
// drawing clips as it should.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "basic/files/in_file.h"
#include "basic/texture/texture.h"
#include "device_fixture.h"
#include "support/test_host.h"
#include "support/test_paths.h"
#include "tex_encode.h"

namespace {

RgbaImage TwoHalves(int w, int h, const uint8_t left[4], const uint8_t right[4])
{
    RgbaImage image;
    image.Width = w;
    image.Height = h;
    image.Pixels.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(image.At(x, y), x < w / 2 ? left : right, 4);
    return image;
}

RgbaImage Noise(int w, int h)
{
    RgbaImage image;
    image.Width = w;
    image.Height = h;
    image.Pixels.resize(size_t(w) * h * 4);
    uint32_t s = 12345;
    for (auto& p : image.Pixels) {
        s = s * 1103515245u + 12345u;
        p = uint8_t(s >> 16);
    }
    return image;
}

class TextureTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        Folder = ulvax::test::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "%s/", Folder.c_str());
    }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(Folder / (name + ".tex"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // The rows of a level of the device texture, as many bytes per row as the file stores.
    std::vector<uint8_t> LevelRows(DTexture* t, uint32_t level, int rows, int rowBytes)
    {
        std::vector<uint8_t> out;
        gfx::LockedRect lr{};
        if (t->Texture->LockRect(level, &lr, nullptr, gfx::Lock::ReadOnly) < 0) {
            ADD_FAILURE() << "level " << level << " cannot be locked";
            return out;
        }
        for (int r = 0; r < rows; ++r) {
            const uint8_t* p = static_cast<const uint8_t*>(lr.Bits) + size_t(r) * lr.Pitch;
            out.insert(out.end(), p, p + rowBytes);
        }
        t->Texture->UnlockRect(level);
        return out;
    }

    std::filesystem::path Folder;
};

}  // namespace

// Each pixel format alone in a file: the loader takes the plain 8, 32 and 16-bit rows and the
// compressed ones when the device supports them; bump maps and the 64 and 128-bit rows are never
// chosen, so such a file is refused.
TEST_F(TextureTest, EveryPixelFormatLoadsWhatTheWriterWrote)
{
    const RgbaImage image = Noise(8, 4);
    for (int f = 0; f < TexFormatCount; ++f) {
        SCOPED_TRACE(TexFormats[f].Name);
        TexFileContent content;
        AddFormat(content, image, f, 0);
        const std::string name = std::string("fmt_") + TexFormats[f].Name;
        Write(name, WriteTexFile(content));
        DTexture* t = Device->GetTexture(name.c_str());
        const bool choosable = !(TexFormats[f].Flags & TexBumpMap) && TexFormats[f].Bits <= 32;
        if (!choosable || !Device->FormatSupported[f]) {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->PixelFormat, f);
        EXPECT_EQ(t->Width, 8);
        EXPECT_EQ(t->Height, 4);
        EXPECT_EQ(t->TexWidth, 8);
        EXPECT_EQ(t->MipLevels, 4);  // 8 x 4, 4 x 2, 2 x 1, 1 x 1
        EXPECT_EQ(t->MipReduce, 0);
        EXPECT_GT(t->Bytes, 0);
        for (uint32_t level = 0; level < 4; ++level) {
            const TexLevelData& written = content.Formats[f][level];
            EXPECT_EQ(LevelRows(t, level, written.Rows, written.RowBytes), written.Bytes) << "level " << level;
        }
    }
}

TEST_F(TextureTest, TheFirstSupportedFormatInTheLoadersOrderIsChosen)
{
    const RgbaImage image = Noise(4, 4);
    struct Case {
        std::vector<int> Formats;
        int Expected;
    };
    const Case cases[] = {
        {{5, 6}, 5},  // P8 before DXT1
        {{0, 6}, 0},  // R5G6B5 before DXT1
        {{0, 4}, 4},  // 32-bit before 16-bit
        {{11, 1}, 1},  // a bump map is never chosen
    };
    int n = 0;
    for (const Case& c : cases) {
        bool supported = true;
        for (int f : c.Formats)
            supported = supported && Device->FormatSupported[f];
        if (!supported)
            continue;
        TexFileContent content;
        for (int f : c.Formats)
            AddFormat(content, image, f, 1);
        const std::string name = "choice" + std::to_string(n++);
        Write(name, WriteTexFile(content));
        DTexture* t = Device->GetTexture(name.c_str());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->PixelFormat, c.Expected) << name;
    }
    EXPECT_GT(n, 0) << "the device supports none of the formats of the cases";
}

TEST_F(TextureTest, DetailSettingSkipsTopLevelsButNeverTheOnlyOne)
{
    ASSERT_TRUE(Device->FormatSupported[4]);
    TexFileContent mipped;
    AddFormat(mipped, Noise(64, 32), 4, 0);
    Write("mipped", WriteTexFile(mipped));
    TexFileContent single;
    AddFormat(single, Noise(64, 32), 4, 1);
    Write("single", WriteTexFile(single));

    Device->TexQuality = 0;
    DTexture* reduced = Device->GetTexture("mipped");
    ASSERT_NE(reduced, nullptr);
    EXPECT_EQ(reduced->MipReduce, 2);
    gfx::SurfaceDesc desc{};
    ASSERT_GE(reduced->Texture->GetLevelDesc(0, &desc), 0);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Height, 8u);
    EXPECT_EQ(reduced->Texture->GetLevelCount(), uint32_t(reduced->MipLevels - 2));
    // The device's level 0 holds the file's level 2.
    const TexLevelData& third = mipped.Formats[4][2];
    EXPECT_EQ(LevelRows(reduced, 0, third.Rows, third.RowBytes), third.Bytes);

    DTexture* full = Device->GetTexture("single");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->MipReduce, 0);
    ASSERT_GE(full->Texture->GetLevelDesc(0, &desc), 0);
    EXPECT_EQ(desc.Width, 64u);
}

TEST_F(TextureTest, ImageSizesRoundUpToPowersOfTwo)
{
    ASSERT_TRUE(Device->FormatSupported[0]);
    TexFileContent content;
    AddFormat(content, Noise(640, 480), 0, 1);
    Write("wide", WriteTexFile(content));
    DTexture* t = Device->GetTexture("wide");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->TexWidth, 1024);
    EXPECT_EQ(t->TexHeight, 512);
    gfx::SurfaceDesc desc{};
    ASSERT_GE(t->Texture->GetLevelDesc(0, &desc), 0);
    EXPECT_EQ(desc.Width, 1024u);
    EXPECT_EQ(desc.Height, 512u);
    // The file's rows fill the top left of the level.
    EXPECT_EQ(LevelRows(t, 0, 480, 1280), content.Formats[0][0].Bytes);

    Device->SquareTextures = true;
    Write("wide2", WriteTexFile(content));
    DTexture* square = Device->GetTexture("wide2");
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->TexWidth, 1024);
    EXPECT_EQ(square->TexHeight, 1024);
}

TEST_F(TextureTest, CacheFindsNamesWithoutRegardToCaseAndRetriesFailedNames)
{
    TexFileContent content;
    AddFormat(content, Noise(4, 4), 4, 1);
    content.Extra = {'t', 'a', 'b', 'l', 'e'};
    Write("Ship", WriteTexFile(content));

    DTexture* a = Device->GetTexture("Ship");
    ASSERT_NE(a, nullptr);
    DTexture* b = Device->GetTexture("ship");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->RefCount, 2);
    EXPECT_STREQ(a->Name, "Ship");
    ASSERT_EQ(a->ExtraSize, 5);
    EXPECT_EQ(0, std::memcmp(a->ExtraData, "table", 5));
    EXPECT_EQ(a->Release(), 1);
    EXPECT_EQ(a->Release(), 0);
    EXPECT_EQ(a->Release(), 0);  // never below zero

    EXPECT_EQ(Device->GetTexture("later"), nullptr);
    Write("later", WriteTexFile(content));
    EXPECT_NE(Device->GetTexture("later"), nullptr);
}

TEST_F(TextureTest, UnreferencedTexturesAreTrimmedToTheBudgetOldestFirst)
{
    TexFileContent content;
    AddFormat(content, Noise(64, 64), 4, 1);  // 16 KiB each
    for (const char* name : {"t1", "t2", "t3", "t4"})
        Write(name, WriteTexFile(content));
    DTexture* t1 = Device->GetTexture("t1");
    DTexture* t2 = Device->GetTexture("t2");
    DTexture* t3 = Device->GetTexture("t3");
    ASSERT_TRUE(t1 && t2 && t3);
    const int32_t bytes = t1->Bytes;
    ASSERT_GE(bytes, 64 * 64 * 4);
    t1->Release();
    t2->Release();  // t3 stays referenced
    Device->TextureBudget = 2 * bytes;

    ASSERT_NE(Device->GetTexture("t4"), nullptr);  // every load trims the caches
    // Four textures were over the budget of two: t1 (the oldest unreferenced) went first, then t2.
    EXPECT_EQ(Device->TextureCache.count("t1"), 0u);
    EXPECT_EQ(Device->TextureCache.count("t2"), 0u);
    EXPECT_EQ(Device->TextureCache.at("t3"), t3);
    EXPECT_EQ(Device->Textures.Count, 2);

    // A referenced texture is never freed, however far the budget is exceeded.
    Device->TextureBudget = 0;
    Device->TrimCaches();
    EXPECT_EQ(Device->TextureCache.at("t3"), t3);
    EXPECT_EQ(t3->RefCount, 1);
}

TEST_F(TextureTest, BadFilesAreRefusedAndLeaveNothingBehind)
{
    TexFileContent content;
    AddFormat(content, Noise(8, 8), 4, 0);
    content.Extra = {1, 2, 3};
    const std::vector<uint8_t> good = WriteTexFile(content);
    const int before = Device->Textures.Count;

    std::vector<uint8_t> cut(good.begin(), good.begin() + 150);
    Write("cut", cut);
    std::vector<uint8_t> magic = good;
    magic[10] = 0;
    Write("magic", magic);
    std::vector<uint8_t> huge = good;
    huge[11] = huge[12] = 0xFF;  // 65535 wide: the stored rows are no longer the level's rows
    huge[103] = 0xFF;
    Write("huge", huge);
    std::vector<uint8_t> mips = good;
    mips[15 + 5 * 4 + 4] = 30;
    Write("mips", mips);
    std::vector<uint8_t> extra = good;
    extra[99] = 4;  // the block would end one byte past the file
    Write("extra", extra);

    for (const char* name : {"cut", "magic", "huge", "mips", "extra", "missing", ""})
        EXPECT_EQ(Device->GetTexture(name), nullptr) << name;
    EXPECT_EQ(Device->Textures.Count, before);
    Write("good", good);
    EXPECT_NE(Device->GetTexture("good"), nullptr);
}

TEST_F(TextureTest, TextureReferencesInBinaryFilesAreReadSafely)
{
    TexFileContent content;
    AddFormat(content, Noise(4, 4), 4, 1);
    Write("ref", WriteTexFile(content));

    std::vector<uint8_t> refs;
    auto add = [&](int16_t length, const std::string& text) {
        refs.push_back(uint8_t(length));
        refs.push_back(uint8_t(uint16_t(length) >> 8));
        refs.insert(refs.end(), text.begin(), text.end());
    };
    add(3, "ref");
    add(0, "");
    add(300, std::string(300, 'x'));  // longer than a name: cut, the rest skipped
    add(3, "ref");
    add(-5, "");
    {
        std::ofstream out(Folder / "refs.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(refs.data()), std::streamsize(refs.size()));
        out << '\x09';  // a length cut short by the end of the file
    }
    const std::string path = Folder.string() + "/";
    InFile* file = PackChain->OpenFile("refs.bin", path.c_str(), {.ReadWhole = true});
    ASSERT_NE(file, nullptr);
    DTexture* first = ReadTextureRef(file, Device);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ReadTextureRef(file, Device), nullptr);  // empty name
    EXPECT_EQ(ReadTextureRef(file, Device), nullptr);  // 259 x's: no such texture
    EXPECT_EQ(ReadTextureRef(file, Device), first);  // the long name was skipped whole
    EXPECT_EQ(ReadTextureRef(file, Device), nullptr);  // negative length
    EXPECT_EQ(ReadTextureRef(file, Device), nullptr);  // truncated
    delete file;
}

// A quad whose left half is clipped away shows the right half of the texture, with the texture's
// coordinates cut at the same place.
TEST_F(TextureTest, DrawWithAClipRectangleShowsTheMatchingPartOfTheTexture)
{
    const uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
    TexFileContent content;
    AddFormat(content, TwoHalves(64, 64, red, blue), 4, 1);
    Write("halves", WriteTexFile(content));
    DTexture* t = Device->GetTexture("halves");
    ASSERT_NE(t, nullptr);

    BeginFrame(0xFF000000);
    Device->SetFilter(0, gfx::Filter::Point);
    Device->SetBlendMode(0);
    const gfx::Rect clip{48, 0, 200, 200};
    t->Draw(16, 16, 144, 80, 0xFFFFFFFF, &clip);  // 128 x 64 pixels, the texture's seam at x = 80
    EndFrame();

    int w = 0;
    std::vector<uint32_t> px = ReadPixels(nullptr, &w);
    auto at = [&](int x, int y) { return px[size_t(y) * w + x]; };
    EXPECT_LE(ColourDistance(at(40, 40), 0x000000), 8) << "the clipped part stays clear";
    EXPECT_LE(ColourDistance(at(60, 40), 0xFF0000), 8) << "left of the seam: red";
    EXPECT_LE(ColourDistance(at(100, 40), 0x0000FF), 8) << "right of the seam: blue";
    EXPECT_LE(ColourDistance(at(150, 40), 0x000000), 8) << "right of the quad";
}

// The data set's textures, written by ulvax-tex at build time, load from the built data pack along
// the game's texture folder.
TEST_F(TextureTest, TheDataSetsTexturesLoadFromTheBuiltPack)
{
    CloseDataPacks();
    const std::string bin = (ulvax::test::BinaryDir() / "bin").string() + "/";
    ASSERT_TRUE(std::filesystem::exists(bin + "ulvax_00.dat")) << "the data pack is built with the programs";
    OpenDataPacks(bin.c_str(), "");
    std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "textures\\");
    struct Case {
        const char* Name;
        int Width;
        bool HasAlpha;
    };
    const Case cases[] = {{"fx\\illum_map", 64, false}, {"fx\\expring", 128, true}, {"test\\checker", 64, false}};
    for (const Case& c : cases) {
        DTexture* t = Device->GetTexture(c.Name);
        ASSERT_NE(t, nullptr) << c.Name;
        EXPECT_EQ(t->Width, c.Width) << c.Name;
        EXPECT_EQ((TexPixForms[t->PixelFormat].Flags & TexHasAlpha) != 0, c.HasAlpha) << c.Name;
    }
    CloseDataPacks();
}

TEST_F(TextureTest, WithoutAManagedPoolTexturesAreStagedIntoTheDefaultPool)
{
    TexFileContent content;
    AddFormat(content, Noise(16, 16), 4, 0);
    Write("staged", WriteTexFile(content));
    Device->ManagedPool = false;
    DTexture* t = Device->GetTexture("staged");
    ASSERT_NE(t, nullptr);
    gfx::SurfaceDesc desc{};
    ASSERT_GE(t->Texture->GetLevelDesc(0, &desc), 0);
    EXPECT_EQ(desc.Pool, uint32_t(gfx::Pool::Default));
    EXPECT_EQ(t->Texture->GetLevelCount(), 5u);
    EXPECT_GT(t->Bytes, 16 * 16 * 4);
}

// The dedicated server reads no pixels: the texture keeps its sizes and extra data only. As every
// load, it redraws the loading screen once done.
TEST_F(TextureTest, TheDedicatedServerKeepsSizesAndExtraDataWithoutPixels)
{
    ulvax::test::TestHost host;
    host.Dedicated = true;
    TexFileContent content;
    AddFormat(content, Noise(32, 8), 4, 0);
    content.Extra = {9, 8, 7};
    Write("server", WriteTexFile(content));
    DTexture* t = Device->GetTexture("server");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Texture, nullptr);
    EXPECT_EQ(t->Width, 32);
    EXPECT_EQ(t->Height, 8);
    EXPECT_EQ(t->Bytes, 0);
    ASSERT_EQ(t->ExtraSize, 3);
    EXPECT_EQ(t->ExtraData[2], 7);
    EXPECT_EQ(host.Redraws, 1);
}

TEST_F(TextureTest, ATextureLargerThanTheDeviceAllowsLoadsFromASmallerLevelOrNotAtAll)
{
    TexFileContent content;
    AddFormat(content, Noise(64, 32), 4, 0);  // 7 levels
    Write("big", WriteTexFile(content));
    TexFileContent single;
    AddFormat(single, Noise(64, 32), 4, 1);
    Write("bigsingle", WriteTexFile(single));
    Device->MaxTextureWidth = 16;
    Device->MaxTextureHeight = 16;

    DTexture* t = Device->GetTexture("big");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->MipReduce, 2);
    gfx::SurfaceDesc desc{};
    ASSERT_GE(t->Texture->GetLevelDesc(0, &desc), 0);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Height, 8u);
    const TexLevelData& third = content.Formats[4][2];
    EXPECT_EQ(LevelRows(t, 0, third.Rows, third.RowBytes), third.Bytes);

    EXPECT_EQ(Device->GetTexture("bigsingle"), nullptr);
}
