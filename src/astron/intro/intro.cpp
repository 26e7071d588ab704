/*
 * Builds, plays and tears down the intro as one scene driven by a single clock. Run creates all
 * the objects up front and already queues the texts and ring arcs, while Update adds to Time and
 * returns early in the phases before the shot, so cameras, printers and fades stand still until
 * SceneStart and their delays count from there. Render picks its phase from the same clock and
 * thresholds. Within the shot two ramps, FadeA and FadeB, steer the flares, wormhole and flashes.
 * Without a device nothing is drawn, but the clock still runs through to Done.
 */
#include "astron/intro/intro.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "astron/sky/cosmic_background.h"
#include "basic/core/failure.h"
#include "basic/core/log.h"
#include "basic/device/dspace.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "basic/mesh/mesh.h"
#include "basic/mesh/procedural_mesh.h"
#include "basic/texture/grid_mesh.h"
#include "basic/texture/texture.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_set.h"
#include "engine/flare/sprite.h"
#include "engine/fx/engine_fx.h"
#include "engine/scene/mesh_object.h"
#include "engine/sound/music_player.h"
#include "engine/wormhole/wormhole.h"
#include "gui/text_printer.h"
#include "video/bink_player.h"

using namespace gfx;

namespace {

constexpr float TwoPi = 6.2831855f;
constexpr int32_t NoiseFormatRow = 1;  // A4R4G4B4
constexpr int32_t NoiseSize = 64;
constexpr float TextLayoutCentreY = 287.0f;

// The text identifiers of the intro's small texts: one counter for the program's lifetime.
int32_t IntroTextCounter = 0;

// Alpha is left as it was, so scaling by 0 gives black at the same alpha rather than a transparent
// colour.
ColorF Scaled(const ColorF& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

ColorF Lerp(const ColorF& a, const ColorF& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

struct RingGroup {
    int32_t Count;
    float Inner, Outer;
    int32_t Steps;
    float Spin;
};

// From the inside out, with 0.02 between one ring's Outer and the next one's Inner. The counts add
// up to 18 arcs, and the spins are whole degrees in radians, for example 0.08726647 for 5 degrees,
// with the sign giving the direction.
constexpr RingGroup IntroRings[] = {
    {2, 0.16f, 0.20f, 2, 0.08726647f},  {2, 0.22f, 0.26f, 2, -0.05235988f}, {2, 0.28f, 0.32f, 2, -0.12217305f},
    {2, 0.34f, 0.40f, 3, 0.10471976f},  {3, 0.42f, 0.52f, 5, 0.03490658f},  {3, 0.54f, 0.64f, 5, -0.06981317f},
    {4, 0.66f, 0.80f, 7, -0.03490658f},
};

}  // namespace

uint32_t IntroNoiseAlpha(float time, float sceneStart)
{
    if (time >= sceneStart - 0.2f)
        return 255;
    const float a = std::min((time - 12.0f) * 0.125f, 1.0f) * 0.25f;
    if (a <= 0.0f)
        return 0;
    if (a >= 1.0f)
        return 255;
    return uint32_t(a * 255.0f + 0.5f);
}

// Only the scene, the noise texture and Restore can make this fail; the other parts stay null when
// they cannot be made, and Update and Render test for that. After a failure the members built so
// far remain set and are left to the destructor.
bool SIntro::Run(EngineFx* owner, DSpace* device)
{
    if (!Create(owner, device, true))
        return false;
    if (DS) {
        Noise = DTexture::CreateBlank(DS, NoiseSize, NoiseSize, NoiseFormatRow, Pool::Managed, 0, false);
        if (!Noise)
            return false;
    }
    if (FlareSet)
        FlareSet->LoadTextures(true, false, false, true, false);

    if (DS) {
        FadeSprite = Sprite::Create(DS);
        LaceSprite = Sprite::Create(DS);
    }
    if (FadeSprite) {
        FadeSprite->Colour = {1, 1, 1, 1};
        FadeSprite->BlendMode = 6;
    }
    if (LaceSprite) {
        LaceSprite->Texture = DS->GetTexture("fx\\lace");
        // The rectangle runs to 96, far past the texture's edge, so the lace repeats down the
        // screen. That is why both places that draw it switch to wrap addressing first.
        LaceSprite->SetTexRect(0.0f, 0.0f, 0.2f, 96.0f);
        LaceSprite->Colour = {1, 1, 1, 1};
        LaceSprite->BlendMode = 6;
        LaceSprite->Fade.Intensity = 0.3f;
    }

    // The opening video is optional: without its pack the first ten seconds stay dark.
    if (DS) {
        Video = new BinkPlayer();
        Video->Open(DS, owner ? owner->SoundOutput : nullptr, "ulvax_11.dat", nullptr);
        LogoGrid = DGridMesh::Create(DS, 0, 30, 3);
    }
    if (LogoGrid)
        LogoGrid->Interference = 0.2f;
    Logos[0] = DS ? DS->GetTexture("misc\\tavrellogo") : nullptr;
    LogoCount = 1;
    // Eight seconds for each logo after the 16 s at which the first one appears: one logo gives
    // 24. The logo phase, the noise and all cues of the shot are timed from this value.
    SceneStart = 8.0f * float(LogoCount) + 16.0f;

    // The shot's star field, and the wormhole at the centre of the flares.
    if (DS) {
        const float colours[8] = {0.3f, 0.6f, 0.97f, 1.2f, 0.33f, 0.39f, 0.45f, 0.37f};
        Background = new ASystemBackground;
        if (!Background->InitSystemBackground(this, colours, 10000)) {
            delete Background;
            Background = nullptr;
        }
    }
    Wormhole = new SWormhole;
    if (!Wormhole->Init(this, 100000.0f, WormholeFlag::MouthFlare | WormholeFlag::Plates, ColorF{1, 1, 1, 1},
                        NodeKind::Wormhole)) {
        delete Wormhole;
        Wormhole = nullptr;
    }

    if (FlareSet) {
        FlareA = FlareSet->AddItem();
        FlareB = FlareSet->AddItem();
    }
    if (FlareA) {
        FlareA->Flags = 8;
        DFlares::SetBlendType(FlareA, 6, false);
        FlareA->Size = 10.0f;
        FlareA->FlashStrength = 0.8f;
    }
    if (FlareB) {
        FlareB->Flags = 11;
        DFlares::SetBlendType(FlareB, 6, false);
        FlareB->Size = 20.0f;
    }

    if (DS) {
        // A black sphere; without lighting or shaders it shows as a dark disc over the flares.
        DMesh* mesh = MakeSphereSect(DS, 0.0f, TwoPi, 1, 30, 1.5707964f, -1.5707964f, 1, 20, 0, 0, 0, 0, false, false,
                                     FVF::XYZ | FVF::Diffuse | FVF::Specular | FVF::Tex1);
        if (mesh) {
            mesh->SetColors({0, 0, 0, 1}, {0, 0, 0, 1});
            Sphere = new SMeshObject;
            if (Sphere->Init(this, mesh, nullptr, 10)) {
                Sphere->UseShaders = false;
                Sphere->Lighting = false;
            } else {
                delete Sphere;
                Sphere = nullptr;
            }
            // Released on both paths: this drops the reference held here, whether or not the
            // sphere was kept.
            mesh->Release();
        }
    }

    if (DS) {
        PrinterA = new TextPrinter();
        PrinterB = new TextPrinter();
        for (TextPrinter* p : {PrinterA, PrinterB}) {
            p->Init(DS);
            p->AddFont("fonts\\ocr");
        }
    }

    if (!Restore())
        return false;
    const float aspect = DS && DS->Aspect > 0.0f ? DS->Aspect : 4.0f / 3.0f;
    // The field of view is 70 degrees in radians. UpdateRingCentre uses this matrix again to find
    // the flare on the screen, so both must go by the same aspect.
    Projection = MatrixPerspectiveFovLH(1.2217305f, aspect, 1.0f, 500000.0f);
    // The camera starts 80 degrees up and 10 aside, then swings 70 degrees down over ten seconds
    // once the shot begins (it is first advanced then).
    Camera.MinDistance = 1.17549435e-38f;
    Camera.MaxDistance = 3.4028235e38f;
    Camera.LookAt({0.0f, 0.0f, -8010.0f}, {0.0f, 0.0f, -8000.0f}, 0.0f);
    Camera.Orbit(0.0f, {1.3962634f, -0.17453292f, 0.0f});
    // A zero step applies the immediate orbit above, so that the ten-second swing queued next
    // begins from that raised position.
    Camera.Update(0.0f);
    Camera.Orbit(10.0f, {-1.2217305f, 0.0f, 0.0f});
    CameraPos = Camera.Eye;
    Camera.GetViewMatrix(View);

    SphereOffset = 1.0f;
    if (FadeSprite)
        FadeSprite->Fade = {0.0f, 1.0f, 1.0f};

    // The printers are first updated at SceneStart, so this delay ends 16.5 s into the shot, at
    // 40.5 s on the intro's clock. The files share one printer, and the later ones pass 0 because
    // they queue up behind the first.
    PrintTextFile(16.5f, 100, 600, "intro1.txt");
    PrintTextFile(0, 800, 600, "intro2.txt");
    PrintTextFile(0, 300, 600, "intro3.txt");
    PrintTextFile(0, 500, 600, "intro4.txt");
    PrintTextFile(0, 50, 100, "intro5.txt");
    PrintEngineName(20.5f);

    for (const RingGroup& g : IntroRings)
        AddRingGroup(g.Count, g.Inner, g.Outer, g.Steps, g.Spin);
    // The innermost piece is one closed disc from the centre out to 0.14, inside the first ring's
    // 0.16. It gets a delay close to zero, so it leads the arcs, which wait two seconds or more.
    auto* solid = new RingArc();
    solid->Build(this, 0.0f, TwoPi, 1, 0.0f, 0.14f, 10, 0.17453294f, true);
    solid->Delay = 0.0001f;
    solid->Hold = 0.7f;
    // Silence until the logo phase starts the intro's own piece.
    if (Owner && Owner->Music)
        Owner->Music->Start(0);
    return true;
}

// Also has to cope with a half-built intro after a failed Run, and with the video and wormhole
// that Update may already have deleted and set to null.
SIntro::~SIntro()
{
    // The intro's music fades out as it goes.
    if (Owner && Owner->Music)
        Owner->Music->Play(0);
    ClearRings();
    delete PrinterB;
    delete PrinterA;
    PrinterA = PrinterB = nullptr;
    if (FlareSet && FlareA)
        FlareSet->FreeItem(FlareA);
    FlareA = nullptr;
    delete Wormhole;
    Wormhole = nullptr;
    delete Background;
    Background = nullptr;
    delete Sphere;
    Sphere = nullptr;
    // The logos came from the device's GetTexture and are only released, whereas the noise texture
    // was created for this scene alone and is destroyed and deleted.
    for (DTexture*& logo : Logos)
        if (logo) {
            logo->Release();
            logo = nullptr;
        }
    if (Noise) {
        Noise->Destroy();
        delete Noise;
        Noise = nullptr;
    }
    if (Video) {
        Video->Close();
        delete Video;
        Video = nullptr;
    }
    if (LaceSprite && LaceSprite->Texture) {
        LaceSprite->Texture->Release();
        LaceSprite->Texture = nullptr;
    }
    delete LaceSprite;
    delete FadeSprite;
    LaceSprite = FadeSprite = nullptr;
    delete LogoGrid;
    LogoGrid = nullptr;
}

void SIntro::ClearRings()
{
    for (RingArc* arc : Rings)
        delete arc;
    Rings.clear();
}

bool SIntro::AddRingGroup(int32_t count, float inner, float outer, int32_t steps, float spin)
{
    if (count <= 0)
        return true;
    // Turns a random number of 0 to 32767 into an angle of 0 to just under a full turn, so each
    // ring starts at its own place.
    float a0 = float(VisualRand()) * 0.00019174760f;
    const float sector = TwoPi / float(count);
    const float gap = 0.1f * sector;
    for (int32_t i = 0; i < count; ++i) {
        auto* arc = new RingArc();
        // Both ends are pulled in by up to a tenth of the sector, so an arc fills 80 to 100
        // percent of it. With three arcs the sector is 2.094 and each end gives up at most 0.209.
        const float end = a0 + sector - float(VisualRand()) * gap / 32768.0f;
        const float start = a0 + float(VisualRand()) * gap / 32768.0f;
        if (!arc->Build(this, start, end, 4, inner, outer, steps, spin, false))
            return false;
        arc->Hold = 0.3f;
        // Staggers the arcs in steps of 0.2 s that start over after ten: a Rings size of 1 gives
        // 2.0, 10 gives 3.8 and 11 gives 2.0 again. The cast to a signed type keeps the
        // subtraction from wrapping on an empty list.
        arc->Delay = 2.0f + 0.2f * float((int32_t(Rings.size()) - 1) % 10);
        a0 += sector;
    }
    return true;
}

void SIntro::PrintTextFile(float delay, float x, float y, const char* fileName)
{
    if (!PrinterA || !PackChain)
        return;
    char path[300];
    std::snprintf(path, sizeof path, "universe\\texts\\misc\\%s", fileName);
    FileOpenOptions whole;
    whole.ReadWhole = true;
    std::unique_ptr<InFile> file(PackChain->OpenFile(path, nullptr, whole));
    if (!file)
        return;
    TextPrinter& p = *PrinterA;
    p.ResetStyle();
    // A fresh identifier for each file lets the ClearText at the end remove this text without
    // touching the others on the same printer.
    p.Id = IntroTextCounter++;
    p.PenY = y;
    const float colour[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    std::copy(colour, colour + 4, p.Color);
    p.FlickerTime = 0.2f;
    p.FadeOutTime = 4.0f;
    p.Delay = delay;
    // The delay is carried by a single space, then set back to 0 so that it holds up the text once
    // and not at every character.
    p.PutChar(' ');
    p.Delay = 0.0f;
    p.Size = 2.0f;
    if (y <= TextLayoutCentreY) {
        // A bracket right of the text with a line from its middle towards the centre.
        p.PutCharRect(x + 225, y, x + 240, y, 2);
        p.PutCharRect(x + 240, y, x + 240, y + 350, 2);
        p.PutCharRect(x + 225, y + 350, x + 240, y + 350, 2);
        p.PutCharRect(x + 240, TextLayoutCentreY, 510, TextLayoutCentreY, 2);
    } else {
        // The leader line points at (610, 287) and stops 100 units short of it. From x 100, y 600
        // the direction is (-0.852, 0.523), so the line ends near (525, 339). The bracket above
        // uses the same distance, ending at 510.
        float nx = x - 610.0f, ny = y - TextLayoutCentreY;
        const float len = std::sqrt(nx * nx + ny * ny);
        if (len > 0.0f) {
            nx /= len;
            ny /= len;
        }
        p.PutCharRect(x, y - 5, x, y - 20, 2);
        p.PutCharRect(x, y - 20, 610 + 100 * nx, TextLayoutCentreY + 100 * ny, 2);
    }
    p.Size = 3.0f;
    p.WidthFactor = 1.2f;
    char line[1024];
    for (int32_t n = 0; file->ReadLine(line, sizeof line); ++n) {
        // A pause of 0.15 s after every ten lines, again carried by a space, makes the text arrive
        // in blocks.
        if (n > 0 && n % 10 == 0) {
            p.Delay = 0.15f;
            p.PutChar(' ');
            p.Delay = 0.0f;
        }
        p.PenX = x;
        p.Print(line);
        p.PenY += p.Size;
    }
    p.ClearText(p.Id, 0, 2147483647, false);
    file->Close();
}

void SIntro::PrintEngineName(float delay)
{
    if (!PrinterB)
        return;
    TextPrinter& p = *PrinterB;
    p.ResetStyle();
    p.Id = 1000;
    p.PenX = 900;
    p.PenY = 600;
    p.Size = 100.0f;
    const float name[4] = {0.6f, 0.8f, 1.0f, 1.0f};
    std::copy(name, name + 4, p.Color);
    p.FadeOutTime = 2.0f;
    p.Delay = delay;
    p.PutChar(' ');
    p.Delay = 0.05f;
    // Measured while Size is still 100, because the second word is printed at 50 and needs this
    // width to line up with the first.
    const float w = p.TextWidth("HALVERN");
    p.PrintRaw("HALVERN=", 30.0f);
    p.Id = 1001;
    p.PenY = 690;
    p.Size = 50.0f;
    const float word[4] = {0.2f, 0.6f, 1.0f, 1.0f};
    std::copy(word, word + 4, p.Color);
    p.PulseTime = 3.4028235e38f;
    p.PulseRate = 2;
    // Shifts the smaller word so that both end at the same right edge: with a name 400 wide and a
    // word 180 wide it starts at 250, and both end at 430.
    p.PrintRaw("ENGINE=", w + 30.0f - p.TextWidth("ENGINE"));
    // Both lines stay for five seconds. The word is then cleared first and the name follows with
    // no further delay, which their separate identifiers make possible.
    p.Delay = 5.0f;
    p.ClearText(1001, 0, 2147483647, false);
    p.Delay = 0.0f;
    p.ClearText(1000, 0, 2147483647, false);
}

void SIntro::Update(float dt)
{
    if (Done)
        return;
    Time += dt;
    if (Time < 10.0f) {
        if (Video)
            Video->Update(dt);
        return;
    }
    // The video is closed during the pause, before the music starts at 12 s. A step long enough to
    // jump over this window leaves the closing to the destructor.
    if (Time < 12.0f) {
        if (Video) {
            Video->Close();
            delete Video;
            Video = nullptr;
        }
        return;
    }
    if (!MusicStarted) {
        if (Owner && Owner->Music)
            Owner->Music->Start(6);
        MusicStarted = true;
    }
    if (Time < SceneStart) {
        if (LogoGrid)
            LogoGrid->Update(dt);
        return;
    }

    if (!FadeAStarted && Time >= SceneStart + 10.0f) {
        FadeAStarted = true;
        FadeASpeed = 1.0f / 3.0f;
    }
    if (!FadeBStarted && Time >= SceneStart + 13.0f) {
        FadeBStarted = true;
        FadeBSpeed = 1.0f / 3.0f;
    }
    // FadeB started at 13 s and takes three, so the wormhole has faded to black by now and can go
    // without a visible jump. The later code tests the pointer for this reason.
    if (!RingsStarted && Time >= SceneStart + 16.0f) {
        delete Wormhole;
        Wormhole = nullptr;
        RingsStarted = true;
    }
    // At a rate of 0.5 the fade needs up to two seconds. Done is tested before the fade steps at
    // the end of Update, so it is set in the frame after full white is reached.
    if (!EndStarted && Time >= SceneStart + 28.0f) {
        if (FadeSprite) {
            FadeSprite->Fade.Target = 1.0f;
            FadeSprite->Fade.Rate = 0.5f;
        }
        EndStarted = true;
    }
    // Without a fade sprite (no device) the end comes with the fade's two seconds.
    if (EndStarted && (FadeSprite ? FadeSprite->Fade.Intensity == 1.0f : Time >= SceneStart + 30.0f))
        Done = true;

    // The speed is 0 until its cue and a third afterwards, so the ramp rests at 0, rises over
    // three seconds and is then held at 1. FlareA dims by exactly what FlareB gains, and a flare
    // at zero strength is switched off.
    FadeA = std::clamp(FadeA + dt * FadeASpeed, 0.0f, 1.0f);
    if (FlareA) {
        FlareA->Active = FadeA < 1.0f;
        FlareA->ColourA = Scaled({1, 1, 1, 1}, 1.0f - FadeA);
    }
    if (FlareB) {
        FlareB->Active = FadeA > 0.0f;
        FlareB->ColourA = Scaled({1, 1, 1, 1}, FadeA);
    }
    if (Wormhole) {
        Wormhole->StreakColorNear = Scaled({0.3f, 0.3f, 0.2f, 1.0f}, 1.0f - FadeA);
        Wormhole->StreakColorFar = Scaled({0.7f, 0.7f, 0.6f, 1.0f}, 1.0f - FadeA);
    }
    FadeB = std::clamp(FadeB + dt * FadeBSpeed, 0.0f, 1.0f);
    // Squaring keeps the wormhole bright for longer and drops it late: halfway through the ramp it
    // still has 0.75 of its colour.
    if (Wormhole)
        Wormhole->Color = Scaled({1, 1, 1, 1}, 1.0f - FadeB * FadeB);
    FlashColour = Lerp({0.2f, 0.1f, 0.1f, 1.0f}, {0.0f, 0.2f, 0.5f, 1.0f}, FadeB);
    GlowFlashColour = FadeB > 0.0f ? Scaled({0.8f, 0.5f, 0.0f, 1.0f}, FadeB) : ColorF{0, 0, 0, 1};
    if (Owner) {
        const float flash[3] = {FlashColour.r, FlashColour.g, FlashColour.b};
        Owner->AddFlash(0, 2, flash);
        if (FadeB > 0.0f) {
            const float glow[3] = {GlowFlashColour.r, GlowFlashColour.g, GlowFlashColour.b};
            Owner->AddFlash(0, 3, glow);
        }
    }

    // Falls from 1 to 0 in 16 seconds, so the sphere reaches the centre just as the rings begin.
    SphereOffset = std::max(SphereOffset - dt * 0.0625f, 0.0f);
    if (Sphere) {
        // Scaling comes first, so the offset is not multiplied by 650. The sphere starts at (3000,
        // -500, 0) and slides in a straight line to the origin.
        Sphere->Local = MatrixScaling(650.0f) * MatrixTranslation(3000.0f * SphereOffset, -500.0f * SphereOffset, 0.0f);
        Sphere->Dirty = true;
    }

    BlinkTimer -= dt;
    // The timer is set anew instead of being added to, so a long frame flips the toggle once and
    // not several times.
    if (BlinkTimer <= 0.0f) {
        BlinkToggle = !BlinkToggle;
        BlinkTimer = 0.05f;
    }

    SScene::Update(dt);
    // CameraPos and View are copies, so they must be taken again after each camera step; otherwise
    // the ring centre would be projected with the previous frame's view.
    Camera.Update(dt);
    CameraPos = Camera.Eye;
    Camera.GetViewMatrix(View);
    AdvanceFlares(dt);
    UpdateEngineFx(dt);
    if (PrinterA)
        PrinterA->Update(dt);
    if (PrinterB)
        PrinterB->Update(dt);
    // Holding the arcs back until now makes their own delays count from this cue instead of from
    // the start of the shot.
    if (RingsStarted)
        for (RingArc* arc : Rings)
            arc->Update(dt);
    if (FadeSprite)
        FadeSprite->Fade.Step(dt);
}

void SIntro::Render()
{
    if (Done || !DS)
        return;
    if (Time < 12.0f) {
        if (Video)
            Video->Draw();
        return;
    }
    if (Time < SceneStart) {
        RenderLogoPhase();
        return;
    }
    RenderShot();
}

void SIntro::RenderLogoPhase()
{
    if (Time >= 16.0f && LogoGrid) {
        const float t = Time - 16.0f;
        // Picks the logo by whole blocks of eight seconds, and the clamp keeps the index inside
        // the logos that are loaded. The phase is the time within the block.
        const int32_t k = std::clamp(int32_t(t / 8.0f), 0, LogoCount - 1);
        const float phase = std::fmod(t, 8.0f);
        LogoGrid->Texture = Logos[k];
        // Grows quickly from 675 to 810 in the first second, then slowly to 900 at the end of the
        // block. These are layout units, which SetRect turns into pixels with the device's scale.
        const float s = (phase < 1.0f ? 0.75f + 0.15f * phase : 0.9f + 0.014285718f * (phase - 1.0f)) * 900.0f;
        const float cx = 507.0f + 1.25f * phase, cy = 409.0f - 6.25f * phase;
        LogoGrid->Interference = phase < 0.5f   ? 0.6f
                                 : phase < 1.0f ? 0.2f
                                 : phase < 4.0f ? 0.0f
                                 : phase < 5.5f ? 1.0f
                                                : 0.2f;
        LogoGrid->SetRect((cx - s / 2) * DS->ScaleX, (cy - s / 2) * DS->ScaleY, s * DS->ScaleX, s * DS->ScaleY);
        // Fades in over one second, holds until four, then falls to 0 exactly at the end of the
        // eight seconds.
        LogoGrid->Brightness = phase < 1.0f ? phase : phase < 4.0f ? 1.0f : 1.0f - (phase - 4.0f) * 0.25f;
        LogoGrid->Flush();
    }
    if (Noise && Noise->Texture) {
        LockedRect lr{};
        if (DXCheck(Noise->Texture->LockRect(0, &lr, nullptr, 0), "TexNoise->Texture->LockRect(0, &lr, NULL, 0)",
                    __FILE__, __LINE__) >= 0 &&
            lr.Bits) {
            for (int32_t y = 0; y < NoiseSize; ++y) {
                // Rows are found through the pitch, since the driver may make them longer than the
                // 128 bytes of their 64 texels.
                auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.Bits) + y * lr.Pitch);
                // White with a random 4-bit alpha in the top bits: a random number of 20000 gives
                // 9 and the texel 0x9FFF. The strength of the whole picture comes from the alpha
                // passed to Draw.
                for (int32_t x = 0; x < NoiseSize; ++x)
                    row[x] = uint16_t((VisualRand() * 16 / 32768) << 12 | 0x0FFF);
            }
            Noise->Texture->UnlockRect(0);
        }
        DS->SetAddressMode(0, Address::Wrap);
        DS->SetBlendMode(1);
        Noise->Draw(0, 0, float(DS->Width), float(DS->Height), IntroNoiseAlpha(Time, SceneStart) << 24 | 0xCCE5FF,
                    nullptr, 0, 0, 512, 384);
        DS->SetBlendMode(0);
        DS->SetAddressMode(0, Address::Clamp);
    }
    if (LaceSprite) {
        DS->SetAddressMode(0, Address::Wrap);
        LaceSprite->Draw();
        DS->SetAddressMode(0, Address::Clamp);
    }
}

void SIntro::UpdateRingCentre()
{
    const Vec3 at = FlareA ? FlareA->Position : Vec3{};
    const Vec4 p = Vec3Transform(at, View * Projection);
    const float q = p.w != 0.0f ? 1.0f / p.w : 0.0f;
    const float aspect = DS && DS->Aspect > 0.0f ? DS->Aspect : 4.0f / 3.0f;
    // The division by w gives x from -1 to 1 across the screen. Multiplying by the aspect moves it
    // into the rings' space, where RenderShot divides by the aspect again: 0.3 at 4:3 becomes 0.4
    // and lands back on 0.3.
    RingCentre = {p.x * q * aspect, p.y * q};
}

// The order is back to front: scene, flares, flashes, small texts and lace, then the rings and the
// engine name, with the fade last so that it covers everything. Render has already made sure that
// there is a device.
void SIntro::RenderShot()
{
    SScene::Render();
    RenderFlares();
    DrawFlashes();
    if (PrinterA)
        PrinterA->Render();
    if (LaceSprite) {
        DS->SetAddressMode(0, Address::Wrap);
        LaceSprite->Draw();
        DS->SetAddressMode(0, Address::Clamp);
    }
    UpdateRingCentre();
    const float aspect = DS->Aspect > 0.0f ? DS->Aspect : 4.0f / 3.0f;
    // Squeezing x by the aspect keeps the rings round on a wide screen, as their radii are in
    // units of half the screen's height. The scene's own projection is replaced here, so 3-D
    // drawing must be finished.
    DS->SetProjection(MatrixScaling(1.0f / aspect, 1.0f, 1.0f));
    DS->SetView(MatrixIdentity());
    DS->DisableStage(0);
    // Two full passes, so that what the second one draws lies over the first pass of all arcs, not
    // just over its own.
    for (RingArc* arc : Rings)
        arc->Render(false);
    for (RingArc* arc : Rings)
        arc->Render(true);
    if (PrinterB)
        PrinterB->Render();
    if (FadeSprite)
        FadeSprite->Draw();
}
