// The lost-device reset with the device resources (release, Reset, create, restore pass with its
// restarts), buffers across a reset, the video-memory steps and the cache budgets, and bad input
// reaching the failure reports.
#include <cstring>
#include <string>
#include <vector>

#include "basic/core/failure.h"
#include "dspace_fixture.h"

namespace {

// Shared log that the recorders append to; its order is what the tests compare. Recorders that are
// locals of a test still add their destructor entries after the comparison.
std::vector<std::string> Events;

// A resource that records its steps; it may destroy another resource, or make a new one, while it is
// restored.
class Recorder : public DSResource {
public:
    // No device is passed in, yet Reset walks these objects: constructing one is what enters it in
    // the resource list, at the end. The order of construction is therefore the order in the
    // expected logs.
    explicit Recorder(std::string name) : Name(std::move(name)) { }
    ~Recorder() override { Events.push_back("~" + Name); }
    void ReleaseResource() override
    {
        Events.push_back("release " + Name);
        // The victims are deleted through the addresses of the test's own pointers, which are
        // nulled so that the test can see the objects are gone.
        for (Recorder** v : ReleaseVictims) {
            delete *v;
            *v = nullptr;
        }
        ReleaseVictims.clear();
    }
    void CreateResource() override { Events.push_back("create " + Name); }
    void RestoreResource() override
    {
        Events.push_back("restore " + Name);
        // The victim is deleted in the middle of the device's restore pass, which takes an entry
        // out of the list being walked.
        if (Victim) {
            delete *Victim;
            *Victim = nullptr;
            Victim = nullptr;
        }
        if (Spawn) {
            *Spawn = new Recorder(Name + "-child");
            // One child per request: if the address were kept, a second restore would overwrite
            // the test's pointer with another child and lose the first.
            Spawn = nullptr;
        }
    }
    std::string Name;
    // Address of the test's pointer to the resource that is destroyed when this one is restored;
    // null for none.
    Recorder** Victim = nullptr;
    // Where to store a resource made when this one is restored; null for none. The child gets no
    // hooks of its own, so the chain ends with it.
    Recorder** Spawn = nullptr;
    std::vector<Recorder**> ReleaseVictims;  // destroyed while this one is released
};

// Opens the device before each test, so recorders made in the test body find it running, and
// offers the whole path from a lost device to a finished reset.
class DSpaceReset : public DSpaceTest {
protected:
    void SetUp() override
    {
        DSpaceTest::SetUp();
        OpenDevice();
        // Destructor entries of the previous test's recorders may still be in the log.
        Events.clear();
    }
    // Takes the device through loss, the two cooperative-level answers and the reset. A failed
    // ASSERT in here leaves only this helper, and the calling test runs on without a reset.
    void LoseAndReset()
    {
        // With 1, the first poll below still answers DeviceLost and the second DeviceNotReset, so
        // the two checks cannot change places. Reset comes only after the second answer.
        Device->Device->ForceLost(1);
        Device->Present();
        ASSERT_TRUE(Device->Lost);
        EXPECT_EQ(Device->TestCooperativeLevel(), result::DeviceLost);
        ASSERT_EQ(Device->TestCooperativeLevel(), result::DeviceNotReset);
        Device->Reset(0, 0);
    }
};

TEST_F(DSpaceReset, ResourcesAreReleasedCreatedAndRestoredInListOrder)
{
    Recorder a("a"), b("b");
    LoseAndReset();
    // Each phase covers the whole list before the next begins. Direct3D 9 refuses a reset while
    // default-pool resources are alive, so every release has to come first, and a restore can
    // count on all resources having been created.
    const std::vector<std::string> expected = {"release a", "release b", "create a",
                                               "create b",  "restore a", "restore b"};
    EXPECT_EQ(Events, expected);
    EXPECT_FALSE(Device->Lost);
    EXPECT_FALSE(Device->FrameParity);
    EXPECT_TRUE(Device->ResetTiming);
    EXPECT_NE(Device->BackBuffer, nullptr);
    EXPECT_NE(Device->ZBuffer, nullptr);
}

TEST_F(DSpaceReset, DestroyingAResourceDuringRestoreRestartsThePassWithoutRestoringTwice)
{
    Recorder* c = nullptr;
    Recorder a("a");
    Recorder b("b");
    // On the heap because b deletes it, and made between b and d so that it is the entry right
    // after the one being restored.
    c = new Recorder("c");
    Recorder d("d");
    b.Victim = &c;  // b destroys c while it is restored
    LoseAndReset();
    // "~c" stands where c's restore would have been. The pass starts over after it, but a and b
    // are not logged again and d still gets its turn.
    const std::vector<std::string> expected = {"release a", "release b", "release c", "release d",
                                               "create a",  "create b",  "create c",  "create d",
                                               "restore a", "restore b", "~c",        "restore d"};
    EXPECT_EQ(Events, expected);
    EXPECT_EQ(c, nullptr);
}

// A render target released first frees the draw buffers made after it: the release walk must not
// step on the freed entries, nor skip the ones after them.
TEST_F(DSpaceReset, ReleasingAResourceThatDestroysTheNextOnesReleasesEveryOtherOnce)
{
    Recorder a("a");
    Recorder* b = new Recorder("b");
    Recorder* c = new Recorder("c");
    Recorder d("d");
    // These are the two entries directly behind a, so the walk loses both its next entry and the
    // one after that.
    a.ReleaseVictims = {&b, &c};
    LoseAndReset();
    // b and c are logged as destroyed without a release of their own, and the later phases see
    // only a and d.
    const std::vector<std::string> expected = {"release a", "~b",       "~c",        "release d",
                                               "create a",  "create d", "restore a", "restore d"};
    EXPECT_EQ(Events, expected);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(c, nullptr);
}

TEST_F(DSpaceReset, AResourceMadeDuringRestoreIsRestoredInTheSamePass)
{
    Recorder* child = nullptr;
    Recorder a("a");
    // The child joins the list while the restore pass is walking it, and the pass must still reach
    // it.
    a.Spawn = &child;
    LoseAndReset();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Events.back(), "restore a-child");
    // The recorder a does not own its child, so the test deletes it, before TearDown closes the
    // device.
    delete child;
}

TEST_F(DSpaceReset, DefaultPoolBuffersAreMadeAgainAndManagedOnesKeepTheirContents)
{
    const uint16_t indices[3] = {0, 1, 2};
    // 64 vertices of 28 bytes, 1792 in all. Being dynamic, this buffer really stays in the default
    // pool and has to be made again by the reset.
    DSVertexBuffer* dynamicVb = Device->CreateVertexBuffer(
        ulvax::test::ScreenFvf, 28, 64, nullptr, gfx::Usage::Dynamic | gfx::Usage::WriteOnly, gfx::Pool::Default);
    DSIndexBuffer* staticIb = Device->CreateIndexBuffer(3, indices, 0, gfx::Pool::Default);
    // A static buffer asked for in the default pool lives in the managed pool.
    EXPECT_EQ(staticIb->Desc.Pool, uint32_t(gfx::Pool::Managed));
    EXPECT_EQ(dynamicVb->Desc.Pool, uint32_t(gfx::Pool::Default));
    EXPECT_EQ(dynamicVb->Desc.Size, 64u * 28u);
    gfx::VertexBuffer* before = dynamicVb->Buffer;
    LoseAndReset();
    ASSERT_NE(dynamicVb->Buffer, nullptr);
    gfx::VertexBufferDesc desc;
    // Asks the new underlying buffer and not the wrapper's Desc, to show that it was made with the
    // same size and usage.
    dynamicVb->Buffer->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 64u * 28u);
    EXPECT_EQ(desc.Usage, uint32_t(gfx::Usage::Dynamic | gfx::Usage::WriteOnly));
    (void)before;
    void* p = nullptr;
    ASSERT_GE(Device->LockIndexBuffer(staticIb, 0, 0, &p, gfx::Lock::ReadOnly), 0);
    EXPECT_EQ(std::memcmp(p, indices, sizeof(indices)), 0);
    staticIb->Buffer->Unlock();
    // Both calls return the new count: creation left 1, so it goes to 2, back to 1 and then to 0,
    // after which staticIb must not be used.
    EXPECT_EQ(staticIb->AddRef(), 2);
    EXPECT_EQ(staticIb->Release(), 1);
    EXPECT_EQ(staticIb->Release(), 0);  // deleted
    dynamicVb->Release();
}

TEST_F(DSpaceReset, ModeChangeResizesTheBackBufferThroughTheResetPass)
{
    Recorder a("a");
    // ChangeMode does not finish the change. It leaves the device marked as lost, and the new size
    // takes effect through the same Reset as after a real loss.
    Device->ChangeMode(96, 48, DM_WINDOW);
    EXPECT_TRUE(Device->Lost);
    // Unlike in LoseAndReset, the first poll already answers DeviceNotReset.
    ASSERT_EQ(Device->TestCooperativeLevel(), result::DeviceNotReset);
    Device->Reset(96, 48);
    gfx::SurfaceDesc d;
    Device->BackBuffer->GetDesc(&d);
    EXPECT_EQ(d.Width, 96u);
    EXPECT_EQ(d.Height, 48u);
    EXPECT_EQ(Device->Viewport.Width, 96u);
    // One recorder, three entries: its release, create and restore.
    EXPECT_EQ(Events.size(), 3u);
    // The device draws at the new size.
    Device->BeginScene(true);
    Device->EndScene();
    Device->Present();
    EXPECT_FALSE(Device->Lost);
}

TEST_F(DSpaceReset, LightsSurviveAReset)
{
    DLight* l = DLight::Create(Device);
    l->Light.Type = gfx::LightType::Directional;
    l->Light.Diffuse = {1, 0.5f, 0.25f, 1};
    l->Light.Direction = {0, 0, 1};
    l->Apply();
    l->Enable(true);
    LoseAndReset();
    // Apply and Enable ran only before the reset, so the values read back from the device must
    // have been set again by the reset. The zeroed struct keeps leftovers from passing for them.
    gfx::Light back{};
    ASSERT_GE(Device->Device->GetLight(uint32_t(l->Slot), &back), 0);
    EXPECT_FLOAT_EQ(back.Diffuse.g, 0.5f);
    bool on = false;
    Device->Device->GetLightEnable(uint32_t(l->Slot), &on);
    EXPECT_TRUE(on);
    delete l;
}

// The shaders read the key and fill light directions from c41 and c44: a reset empties the device's
// constants, and they must be there again before any light changes.
TEST_F(DSpaceReset, KeyAndFillLightDirectionsAreUploadedAgainAfterAReset)
{
    ASSERT_TRUE(Device->ShaderSupport);
    DLight* key = DLight::Create(Device);
    DLight* fill = DLight::Create(Device);
    key->Light.Type = fill->Light.Type = gfx::LightType::Directional;
    key->Light.Diffuse = {1, 1, 1, 1};
    fill->Light.Diffuse = {0.2f, 0.2f, 0.2f, 1};
    // The lengths 2 and 3 are deliberate input for the check below, which expects unit vectors.
    key->Light.Direction = {0, 0, 2};
    fill->Light.Direction = {3, 0, 0};
    for (DLight* l : {key, fill}) {
        l->Apply();
        l->Enable(true);
    }
    LoseAndReset();
    // One array holds both registers: elements 0 to 3 come from c41 and 4 to 7 from c44.
    float c[8] = {};
    ASSERT_GE(Device->Device->GetVertexShaderConstantF(41, c, 1), 0);
    ASSERT_GE(Device->Device->GetVertexShaderConstantF(44, c + 4, 1), 0);
    // The constants hold the direction towards the light at unit length: (0, 0, 2) becomes (0, 0,
    // -1) and (3, 0, 0) becomes (-1, 0, 0).
    const float expected[8] = {0, 0, -1, 0, -1, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(c[i], expected[i]) << i;
    EXPECT_EQ(Device->KeyLight, key);
    EXPECT_EQ(Device->FillLight, fill);
    delete key;
    delete fill;
}

// ---- video memory ---------------------------------------------------------------------------------------

std::vector<std::string> Destroyed;

// A cache entry whose sizes are plain numbers, so a budget can be overrun without allocating
// anything. Destroying it or dropping its bump maps is logged by name, which shows the order the
// device chose.
class FakeItem : public DCacheItem {
public:
    FakeItem(std::string name, int64_t bytes, int32_t refs = 0, int64_t bump = 0)
        : Name(std::move(name)), Bytes(bytes), Bump(bump)
    {
        // RefCount belongs to the base class, so it cannot be set in the initializer list.
        RefCount = refs;
    }
    int64_t CacheBytes() const override { return Bytes; }
    void Destroy() override { Destroyed.push_back(Name); }
    int64_t BumpMapBytes() const override { return Bump; }
    void DropBumpMaps() override
    {
        Destroyed.push_back("bump " + Name);
        // With its bytes at 0 the mesh has nothing more to give, and the next freeing step can
        // turn to another one.
        Bump = 0;
    }
    std::string Name;
    int64_t Bytes, Bump;
};

TEST_F(DSpaceReset, TrimCachesFreesUnreferencedItemsOldestFirstUntilWithinBudget)
{
    // The fixture clears only Events, so this log is emptied by each test that reads it.
    Destroyed.clear();
    Device->Textures.Append(new FakeItem("held", 100 << 20, 1));  // far over the budget but referenced
    Device->Textures.Append(new FakeItem("old", 10 << 20));
    Device->Textures.Append(new FakeItem("new", 10 << 20));
    // The three items total 120 MB. Dropping "old" brings that to 110, which is within 111, so
    // "new" survives; "held" comes first in the list but is passed over because of its reference.
    Device->TextureBudget = 111 << 20;
    Device->TrimCaches();
    EXPECT_EQ(Destroyed, std::vector<std::string>{"old"});
    EXPECT_EQ(Device->Textures.Count, 2);
    Device->FreeUnused();  // budgets taken as 0: everything unreferenced goes
    EXPECT_EQ(Destroyed, (std::vector<std::string>{"old", "new"}));
    EXPECT_EQ(Device->Textures.Count, 1);
    // The budgets of 0 apply only while FreeUnused runs; the value set above must be back
    // afterwards.
    EXPECT_EQ(Device->TextureBudget, 111 << 20);
}

TEST_F(DSpaceReset, FreeVideoMemoryStepsAndTheOutOfMemoryRetry)
{
    Destroyed.clear();
    Device->Meshes.Append(new FakeItem("m1", 10, 1, 500));
    Device->Meshes.Append(new FakeItem("m2", 10, 1, 500));
    int32_t step = 0;
    // Both meshes are referenced, so step 0 frees nothing, but it still returns true and moves the
    // caller's counter to 1. From there each call drops the bump maps of one mesh, and the fourth
    // finds none left and returns false.
    EXPECT_TRUE(Device->FreeVideoMemory(step));
    EXPECT_EQ(step, 1);
    EXPECT_TRUE(Device->FreeVideoMemory(step));  // equal bump bytes: the first mesh goes first
    EXPECT_TRUE(Device->FreeVideoMemory(step));
    EXPECT_FALSE(Device->FreeVideoMemory(step));
    EXPECT_EQ(Destroyed, (std::vector<std::string>{"bump m1", "bump m2"}));
    // A creation that runs out of memory once succeeds after the first step (freeing the unused).
    gfx::Faults().OutOfVideoMemory = 1;
    gfx::Texture* t = nullptr;
    EXPECT_EQ(Device->CreateTexture(16, 16, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &t), result::Ok);
    ASSERT_NE(t, nullptr);
    t->Release();
    // When nothing more can be freed, the texture creation reports out of video memory.
    gfx::Faults().OutOfVideoMemory = 100;
    t = nullptr;
    EXPECT_EQ(Device->CreateTexture(16, 16, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &t),
              result::OutOfVideoMemory);
    EXPECT_EQ(t, nullptr);
    // TearDown closes the device before it resets the faults, so the refusals left over from the
    // 100 are dropped here.
    gfx::Faults().OutOfVideoMemory = 0;
}

// The driver itself running out of memory starts the same freeing steps: a render target of four
// floats per texel at the largest size the driver names (gigabytes) frees the unused textures before
// it is refused as out of video memory.
TEST_F(DSpaceReset, TheDriversOutOfMemoryRunsTheFreeingStepsBeforeItIsReported)
{
    Destroyed.clear();
    Device->Textures.Append(new FakeItem("unused", 10));
    Device->Meshes.Append(new FakeItem("bumpy", 10, 1, 500));
    gfx::Texture* t = nullptr;
    // At 16 bytes per texel a side of 16384, for example, would need 16384 * 16384 * 16 bytes,
    // which is 4 GiB.
    const uint32_t side = Device->MaxTextureWidth;
    EXPECT_EQ(Device->CreateTexture(side, side, 1, gfx::Usage::RenderTarget, gfx::Format::A32B32G32R32F,
                                    gfx::Pool::Default, &t),
              result::OutOfVideoMemory);
    EXPECT_EQ(t, nullptr);
    // The unreferenced texture goes first and the bump maps of the referenced mesh after it, so
    // both kinds of step ran before the failure was returned.
    EXPECT_EQ(Destroyed, (std::vector<std::string>{"unused", "bump bumpy"}));
}

// ---- bad input ----------------------------------------------------------------------------------------

class DSpaceFailure : public DSpaceReset {
protected:
    void SetUp() override
    {
        // Googletest puts its flags back after each test, so the style is set for every one. The
        // child process repeats SetUp and the test body up to its EXPECT_EXIT, and so has its own
        // device and buffers there.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        DSpaceReset::SetUp();
    }
};

TEST_F(DSpaceFailure, LockOutOfRangeIsReportedWithTheCall)
{
    DSVertexBuffer* vb =
        Device->CreateVertexBuffer(ulvax::test::ScreenFvf, 28, 4, nullptr, gfx::Usage::Dynamic, gfx::Pool::Default);
    void* p = nullptr;
    // The buffer holds 4 * 28 = 112 bytes, and a lock of 100 bytes at offset 100 would end at 200.
    // The call itself only returns the error.
    EXPECT_EQ(Device->LockVertexBuffer(vb, 100, 100, &p, 0), result::InvalidCall);
    EXPECT_EQ(p, nullptr);
    // DXCHECK turns the error into a fatal report that quotes the source text of its argument, so
    // the pattern repeats the call literally and must change along with it.
    EXPECT_EXIT(
        DXCHECK(DS->LockVertexBuffer(vb, 100, 100, &p, gfx::Lock::Discard)), ::testing::ExitedWithCode(3),
        "DirectX operation failed.*DS->LockVertexBuffer\\(vb, 100, 100, &p, gfx::Lock::Discard\\).*D3DERR_INVALIDCALL");
    vb->Release();
}

TEST_F(DSpaceFailure, ABufferOfNoBytesIsAFatalDirectXFailure)
{
    // 0 vertices of 28 bytes make a size of 0. No DXCHECK is needed around it: the creating method
    // ends the program itself.
    EXPECT_EXIT(Device->CreateVertexBuffer(ulvax::test::ScreenFvf, 28, 0, nullptr, 0, gfx::Pool::Managed),
                ::testing::ExitedWithCode(3), "DirectX operation failed.*Expression: hr.*D3DERR_INVALIDCALL");
    // 0x80000000 indices of two bytes are 2^32 bytes, which is 0 in 32-bit arithmetic, so this
    // asks for an empty buffer as well.
    EXPECT_EXIT(Device->CreateIndexBuffer(0x80000000u, nullptr, 0, gfx::Pool::Managed), ::testing::ExitedWithCode(3),
                "DirectX operation failed.*D3DERR_INVALIDCALL");
}

TEST_F(DSpaceFailure, AShaderThatDoesNotCompileIsReportedWithItsName)
{
    const gfx::ShaderCode broken{"broken test shader", "void PixelMain() { outColor = undefinedThing; }\n"};
    gfx::PixelShader* ps = nullptr;
    EXPECT_EQ(Device->Device->CreatePixelShader(&broken, &ps), result::InvalidCall);
    // The log carries the name given in the ShaderCode, which is how a failure is traced to its
    // shader.
    EXPECT_NE(std::string(Device->Device->LastShaderLog()).find("broken test shader"), std::string::npos);
    // The shader's name has to come before the failure text in the report.
    EXPECT_EXIT(DXCHECK(DS->Device->CreatePixelShader(&broken, &ps)), ::testing::ExitedWithCode(3),
                "broken test shader.*DirectX operation failed.*CreatePixelShader");
}

TEST_F(DSpaceFailure, AShaderThatDoesNotLinkIsRefused)
{
    // Compiles, but calls a function that nothing defines.
    const gfx::ShaderCode unlinked{"unlinked test shader",
                                   "vec4 Missing();\nvoid PixelMain() { outColor = Missing(); }\n"};
    gfx::PixelShader* ps = nullptr;
    EXPECT_EQ(Device->Device->CreatePixelShader(&unlinked, &ps), result::InvalidCall);
    // A compile error gives InvalidCall too, so it is the log that shows the failure happened at
    // the link.
    EXPECT_NE(std::string(Device->Device->LastShaderLog()).find("does not link"), std::string::npos);
}

TEST_F(DSpaceFailure, ARefusedFormatIsReportedNotDrawnBlack)
{
    gfx::Faults().RefuseFormat = [](uint32_t, uint32_t, uint32_t f) { return f == gfx::Format::DXT5; };
    gfx::Texture* t = nullptr;
    // The refusal comes back as its own code and leaves the decision to the caller; with DXCHECK
    // around the same call it ends the program.
    EXPECT_EQ(Device->CreateTexture(8, 8, 1, 0, gfx::Format::DXT5, gfx::Pool::Managed, &t), result::NotAvailable);
    EXPECT_EXIT(DXCHECK(DS->CreateTexture(8, 8, 1, 0, gfx::Format::DXT5, gfx::Pool::Managed, &t)),
                ::testing::ExitedWithCode(3), "DirectX operation failed.*DS->CreateTexture.*D3DERR_NOTAVAILABLE");
}

TEST_F(DSpaceFailure, ResetWithAnUnreleasedDefaultPoolResourceIsFatal)
{
    gfx::VertexBuffer* stray = nullptr;
    // Made on the underlying device and not through the wrapper, so it is not in the resource list
    // and the release walk cannot free it. Being in the default pool, it makes the device refuse
    // the reset.
    ASSERT_GE(Device->Device->CreateVertexBuffer(64, gfx::Usage::Dynamic, 0, gfx::Pool::Default, &stray), 0);
    EXPECT_EXIT(
        {
            Device->Device->ForceLost(0);
            Device->Reset(0, 0);
        },
        ::testing::ExitedWithCode(3),
        "DirectX operation failed.*Device->Reset\\(&PresentParams\\).*D3DERR_INVALIDCALL");
    // The reset ran only in the child process, so this process still holds its own buffer and
    // gives it back before TearDown closes the device.
    stray->Release();
}

}  // namespace
