/*
 * Shows two kinds of picture inside the interface: a mesh drawn by a view object, and a character
 * portrait drawn as a textured grid. Both are made through Setup, which Read, Create and Clone
 * share and which fails if the drawing object cannot be made. Update then places the picture and
 * advances it, and Draw puts out what Update prepared. The mesh component hands its work to the
 * view that MakeView supplies. The portrait plays a range of face frames through a ramp and can
 * show static noise in their place for a time.
 */
#include "gui/components/gc_mesh.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "basic/core/text.h"
#include "basic/device/dspace.h"
#include "basic/files/in_file.h"
#include "basic/formats/tex_file.h"
#include "basic/math/random.h"
#include "basic/texture/grid_mesh.h"
#include "basic/texture/texture.h"
#include "gui/components/gc_keyword.h"
#include "gui/core/gc_read_budget.h"
#include "gui/gc_desktop.h"

// ---- GcMesh -------------------------------------------------------------------------------------------

GcMesh::~GcMesh()
{
    // The view goes first because Draw may have handed it the texture, whose reference is given up
    // next.
    View.reset();
    if (Texture)
        Texture->Release();
}

// Only the header is read from the file; the rest starts from default settings, and SetMesh can
// choose a mesh later.
GcComponent* GcMesh::Read(GcDesktop* desktop, const char* name, InFile* file)
{
    auto mesh = std::make_unique<GcMesh>(desktop);
    mesh->ReadHeader(file);
    if (!mesh->Setup(name, MeshSettings{}))
        return nullptr;
    return mesh.release();
}

GcMesh* GcMesh::Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                       const MeshSettings& settings)
{
    auto mesh = std::make_unique<GcMesh>(desktop);
    mesh->SetHeader(x, y, width, height);
    if (!mesh->Setup(name, settings))
        return nullptr;
    return mesh.release();
}

bool GcMesh::Setup(const char* name, const MeshSettings& settings)
{
    Prepare(name);
    // MakeView is a hook that has to be set before any mesh component is made; without it Setup
    // fails and the makers return null.
    if (!MakeView)
        return false;
    View.reset(MakeView(Desktop ? Desktop->Device : nullptr));
    if (!View)
        return false;
    View->TurnRate = settings.TurnRate;
    std::copy(settings.LightDir, settings.LightDir + 3, View->EyeDir);
    View->EyeDistance = settings.LightScale;
    View->DistanceBySize = settings.LightBySize;
    Settings = settings;
    // The settings' name is the one asked for; the view shows none until SetMesh.
    Settings.MeshName[0] = '\0';
    // The stored name had to be blanked first: SetMesh returns early when the name equals
    // Settings.MeshName, and the new view would never be told its mesh.
    if (settings.MeshName[0])
        SetMesh(settings.MeshName, 0);
    return true;
}

// The copy gets a view of its own, and Setup selects the mesh again from the name in Settings,
// with flags of 0.
GcComponent* GcMesh::Clone() const
{
    auto mesh = std::make_unique<GcMesh>(Desktop);
    mesh->CopyBaseFrom(*this);
    if (!mesh->Setup(Name, Settings))
        return nullptr;
    return mesh.release();
}

bool GcMesh::Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                    const ColorF& addColor)
{
    if (!GcComponent::Update(originX, originY, dt, viewport, mulColor, addColor))
        return false;
    if (View) {
        // The rectangle is position and size, not two corners, and must be set before Render uses
        // it.
        View->Rect[0] = originX + X;
        View->Rect[1] = originY + Y;
        View->Rect[2] = float(Width);
        View->Rect[3] = float(Height);
        View->Render(dt, viewport);
    }
    return true;
}

bool GcMesh::Draw(const GcViewport* viewport)
{
    if (!GcComponent::Draw(viewport))
        return false;
    if (View) {
        if (Texture)
            View->SetTexture(Texture);
        View->Draw(viewport);
    }
    if (Desktop)
        Desktop->PrepareDraw();
    return true;
}

// Null counts as the empty name. Names are compared without regard to case, and asking for the
// current name again does nothing, even with other flags.
void GcMesh::SetMesh(const char* name, int32_t flags)
{
    if (!name)
        name = "";
    if (strcasecmp(name, Settings.MeshName) == 0)
        return;
    if (View)
        View->SetMeshByName(name, flags);
    StrCopy(Settings.MeshName, sizeof Settings.MeshName, name);
}

void GcMesh::SetTexture(DTexture* texture)
{
    if (texture == Texture)
        return;
    // The component holds one reference to its texture. The new one is taken before the old one is
    // released.
    if (texture)
        texture->AddRef();
    if (Texture)
        Texture->Release();
    Texture = texture;
    // Draw passes a texture on only when there is one, so the view has to be told here that it is
    // gone.
    if (!Texture && View)
        View->SetTexture(nullptr);
}

// ---- GcNpc --------------------------------------------------------------------------------------------

GcNpc::GcNpc(GcDesktop* desktop) : GcComponent(desktop) { TypeCode = GcTypeNpc; }

// The portrait may still point at the noise texture, so it is destroyed before the texture.
GcNpc::~GcNpc()
{
    Portrait.reset();
    if (NoiseTex) {
        NoiseTex->Destroy();
        delete NoiseTex;
    }
}

GcComponent* GcNpc::Read(GcDesktop* desktop, const char* name, InFile* file)
{
    auto npc = std::make_unique<GcNpc>(desktop);
    npc->ReadHeader(file);
    NpcSettings s;
    char word[TokenBufferSize];
    while (GcComponent::NextWord(file, word, sizeof word)) {
        if (IsGcKeyword(word, "Efx"))
            s.Efx = file->ReadInt();
        else if (IsGcKeyword(word, "Shape"))
            GcComponent::ReadBool(file, s.Shape);
        else
            npc->ReadKeyword(file, word);
    }
    // The cost is charged before Setup creates the grid and the noise texture, so the budget is
    // asked before the memory is taken.
    GcReadBudget::Charge(file, MeshWeight() + NoiseWeight(s));
    if (!npc->Setup(name, s))
        return nullptr;
    return npc.release();
}

int64_t GcNpc::NoiseWeight(const NpcSettings& settings)
{
    // Static noise is a texture of NoiseSize x NoiseSize texels of two bytes, filled again every frame
    // while it shows: a component's worth of work for every 256 of them.
    return settings.Efx == 1 ? int64_t(NoiseSize) * NoiseSize * 2 / BytesPerUnit : 0;
}

// The division rounds up, so a started unit counts in full: with units of 512 bytes, 513 bytes
// would weigh 2.
int64_t GcNpc::MeshWeight()
{
    // About 16 KB, and making it costs some tenths of a millisecond: a plain portrait weighs 33.
    return (DGridMesh::KeptBytes(GridRows, GridColumns) + BytesPerUnit - 1) / BytesPerUnit;
}

int64_t GcNpc::Weight() const { return 1 + MeshWeight() + NoiseWeight(Settings); }

GcNpc* GcNpc::Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                     const NpcSettings& settings)
{
    auto npc = std::make_unique<GcNpc>(desktop);
    npc->SetHeader(x, y, width, height);
    if (!npc->Setup(name, settings))
        return nullptr;
    return npc.release();
}

bool GcNpc::Setup(const char* name, const NpcSettings& settings)
{
    Prepare(name);
    Settings = settings;
    // The ramp writes into FaceFrame, from which Update picks the frame.
    FaceRamp.Init(&FaceFrame);
    DSpace* ds = Desktop ? Desktop->Device : nullptr;
    if (!ds)
        return false;
    Portrait.reset(DGridMesh::Create(ds, 1, GridRows, GridColumns));
    if (!Portrait)
        return false;
    Portrait->SetProfile(Settings.Shape ? 1 : 0);
    if (Settings.Efx == 1) {
        // A failure here does not fail Setup. FillNoise does nothing without a texture, and Draw
        // skips a portrait that has none.
        NoiseTex =
            DTexture::CreateBlank(ds, NoiseSize, NoiseSize, TexFormatByName("R5G6B5"), gfx::Pool::Managed, 0, false);
        StaticTimer = 0.0f;
    }
    TypeCode = GcTypeNpc;
    return true;
}

GcComponent* GcNpc::Clone() const
{
    auto npc = std::make_unique<GcNpc>(Desktop);
    npc->CopyBaseFrom(*this);
    if (!npc->Setup(Name, Settings))
        return nullptr;
    return npc.release();
}

// Shows the component even if no face is found; Face is then reset, so that no frames of an
// earlier character remain. The range is cut to the frame count: with 12 frames, 10 to 19 becomes
// 10 to 12. Equal ends hold a single frame.
void GcNpc::ShowFace(int32_t npcIndex, int32_t from, int32_t to, int32_t layer, int32_t state, int32_t end)
{
    Show();
    NpcIndex = npcIndex;
    Layer = layer;
    HasFace = FaceSource && FaceSource(npcIndex, Face) && Face.Frames;
    if (!HasFace) {
        Face = GcNpcFace{};
        return;
    }
    const int32_t n = Face.FrameCount;
    FaceRamp.Max = float(std::min(n, to));
    FaceRamp.Min = float(std::min(n, from));
    FaceFrame = FaceRamp.Min;
    FaceRamp.Speed = FramesPerSecond;
    FaceRamp.State = state;
    FaceRamp.Mode = from == to ? RampStop : end;
}

DTexture* GcNpc::ShownTexture() const { return Portrait ? Portrait->Texture : nullptr; }

void GcNpc::FillNoise()
{
    if (!NoiseTex || !NoiseTex->Texture)
        return;
    gfx::LockedRect lr{};
    if (NoiseTex->Texture->LockRect(0, &lr, nullptr, 0) < 0 || !lr.Bits)
        return;
    // Rows are stepped by the pitch of the locked surface, which may be wider than the texels of a
    // row.
    for (int32_t y = 0; y < NoiseTex->TexHeight; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.Bits) + size_t(y) * size_t(lr.Pitch));
        // The integer division turns a random number into 0 or 1: 16383 * 2 / 32768 is 0 and 16384
        // * 2 / 32768 is 1, so texels are either black or white.
        for (int32_t x = 0; x < NoiseTex->TexWidth; ++x)
            row[x] = VisualRand() * 2 / 32768 != 0 ? 0xFFFF : 0;
    }
    NoiseTex->Texture->UnlockRect(0);
    ++NoiseFills;
}

bool GcNpc::Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                   const ColorF& addColor)
{
    if (!GcComponent::Update(originX, originY, dt, viewport, mulColor, addColor))
        return false;
    // When a range has run out, an idle portrait picks another. Mode 1 takes ten frames from 30,
    // 40 or 50: a random 20000 gives 20000 * 3 / 32768 = 1, hence frames 40 to 49. Mode 2 starts
    // at 0 or 10.
    if (FaceRamp.State == RampStopped && !Paused) {
        if (IdleMode == 1) {
            const int32_t s = 30 + 10 * (VisualRand() * 3 / 32768);
            ShowFace(NpcIndex, s, s + 9, Layer, 1, 0);
        } else if (IdleMode == 2) {
            const int32_t s = 10 * (VisualRand() * 2 / 32768);
            ShowFace(NpcIndex, s, s + 9, Layer, 1, 0);
        }
    }
    if (!Portrait)
        return true;
    Portrait->Update(dt);
    // The frames wait while the static runs, so the face does not play on unseen behind it.
    if (!StaticRunning())
        FaceRamp.Update(dt);
    if (!HasFace)
        return true;
    StaticTimer += dt;
    if (Settings.Efx == 1 && StaticTimer < StaticTime) {
        FillNoise();
        Portrait->Texture = NoiseTex;
    } else {
        const int32_t frame = int32_t(FaceFrame);
        // The ramp may reach the frame count itself, one past the last frame. The portrait then
        // has no texture and Draw leaves it out.
        Portrait->Texture = frame >= 0 && frame < Face.FrameCount ? Face.Frames[frame] : nullptr;
    }
    if (Portrait->Texture && Desktop) {
        const float sx = Desktop->ScaleX(), sy = Desktop->ScaleY();
        // Position and size are scaled to the screen and the corner moves half a pixel up and
        // left. At scale 2, a left edge of 10 and a width of 50 become 19.5 and 100.5.
        Portrait->SetRect((originX + X) * sx - 0.5f, (originY + Y) * sy - 0.5f, sx * float(Width) + 0.5f,
                          sy * float(Height) + 0.5f);
    }
    return true;
}

bool GcNpc::Draw(const GcViewport* viewport)
{
    if (!GcComponent::Draw(viewport))
        return false;
    if (Desktop && Desktop->Device)
        Desktop->Device->SetBlendMode(0);
    if (Portrait && Portrait->Texture)
        Portrait->Flush();
    if (Desktop)
        Desktop->PrepareDraw();
    return true;
}

bool GcNpc::OnInput(int32_t x, int32_t y, uint32_t message, int32_t param)
{
    // The base class still sees the message, but its answer is dropped: a portrait reports input
    // as not handled.
    GcComponent::OnInput(x, y, message, param);
    return false;
}
