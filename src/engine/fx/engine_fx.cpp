/*
 * Reads the engine's configuration files and puts what they define to use. LoadConfig has to come
 * first, because it creates the sound table and music player that the section readers and Init use
 * without a test. Text flows through LoadFile into ReadSection, which hands each section to its
 * reader. After that, Update drives the owned managers once per call, AddFlash sums colours that
 * DrawFlashes shows and clears, and Done releases the owned objects.
 */
#include "engine/fx/engine_fx.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "basic/app/dapplication.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "basic/device/dspace.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "basic/mesh/mesh.h"
#include "basic/mesh/procedural_mesh.h"
#include "basic/sound/wave_io.h"
#include "basic/texture/texture.h"
#include "engine/flare/ani_flare.h"
#include "engine/flare/sprite.h"
#include "engine/fx/fx_keyword.h"
#include "engine/fx/particle_manager.h"
#include "engine/sound/music_player.h"
#include "engine/sound/sound_entries.h"
#include "engine/sound/sound_table.h"

namespace {

constexpr float DegToRad = 0.017453293f;
// The field of view used when the rendering file gives none: without one the star-system view's
// projection would stay all zero and draw nothing.
constexpr float DefaultFov = 60.0f * DegToRad;

}  // namespace

EngineFx::EngineFx() = default;

EngineFx::~EngineFx() { Done(); }

bool EngineFx::LoadConfig(DApplication*, DSpace* device, WaveIO* sound)
{
    LogIndentScope indent;
    DS = device;
    SoundOutput = sound;
    if (DS) {
        const int32_t blends[FlashSlots - 1] = {3, 7, 6, 8};
        for (int i = 0; i < FlashSlots - 1; ++i) {
            FlashSprites[i] = Sprite::Create(DS);
            if (FlashSprites[i])
                FlashSprites[i]->BlendMode = blends[i];
        }
    }
    // Both objects must exist before the first LoadFile, since ReadSection calls them without a
    // test whichever file holds the sound or music section.
    Sounds = std::make_unique<SoundTable>(sound);
    Music = std::make_unique<MusicPlayer>(sound);

    LoadFile("universe\\engine\\rendering.ini");
    // Zero marks an angle that rendering.ini did not give; the test has to run after that file is
    // read.
    for (float& f : FOV)
        if (f == 0)
            f = DefaultFov;
    if (TheApp) {
        StrCopy(TheApp->ShotFormat, ShotFormat);
        TheApp->ShotQuality = ShotQuality;
    }
    LoadFile("universe\\engine\\sound.ini");
    LoadFile("universe\\engine\\mod_sound.ini");
    Particles = std::make_unique<ParticleManager>();
    LoadFile("universe\\engine\\mod_ani.ini");
    LoadFile("universe\\engine\\efx.ini");
    LoadFile("universe\\engine\\mod_efx.ini");
    if (SoundOutput)
        for (int32_t g = 0; g < 5; ++g)
            SetGroupVolume(g, Settings.Sound_Levels[g]);
    // Handed over after the last file, because a SOUNDSYSTEM section may stand in any of them and
    // the last value read wins.
    Music->FadeTime = MusicFade;
    return true;
}

bool EngineFx::Init()
{
    if (!LoadRing())
        return false;
    return Sounds->Init() && Sounds->LoadSamples();
}

bool EngineFx::LoadRing()
{
    if (RingTexture)
        return true;
    if (!DS)
        return false;
    RingTexture = DS->GetTexture("fx\\expring");
    if (!RingTexture)
        return false;
    if (!RingMesh)
        RingMesh = MakeRing(DS, 0.5f, 1.0f, 30);
    return RingMesh != nullptr;
}

void EngineFx::Update(float dt)
{
    if (Particles)
        Particles->Update(dt);
    if (Sounds)
        Sounds->Update(dt);
    if (Music)
        Music->Update(dt);
}

void EngineFx::AddFlash(int32_t head, int32_t slot, const float color[3])
{
    if (head < 0 || head >= FlashHeads || slot < 1 || slot >= FlashSlots)
        return;
    // Flashes add up per head and slot, so two of 0.3 red give 0.6. The sum may pass 1;
    // DrawFlashes limits it later.
    ColorF& c = FlashColors[head][slot];
    c.r += color[0];
    c.g += color[1];
    c.b += color[2];
    c.a = 1.0f;
    if (FlashSprites[slot - 1])
        FlashSprites[slot - 1]->Fade.Intensity = 1.0f;
}

void EngineFx::DrawFlashes()
{
    const int32_t head = DS ? DS->Head : 0;
    if (head < 0 || head >= FlashHeads)
        return;
    for (int slot = 1; slot < FlashSlots; ++slot) {
        ColorF c = FlashColors[head][slot];
        // The weights sum to 1, so the colour (2, 2, 2) has luminance 2, gets the factor 0.25 and
        // is drawn as (0.5, 0.5, 0.5). One factor for the three channels keeps the hue.
        const float l = 0.2125f * c.r + 0.7154f * c.g + 0.0721f * c.b;
        if (l > 0.5f) {
            const float f = 0.5f / l;
            c.r *= f;
            c.g *= f;
            c.b *= f;
        }
        if (Sprite* s = FlashSprites[slot - 1]) {
            s->Colour = c;
            s->Draw();
        }
    }
    // Slot 2 is drawn again on top of the later slots, with the colour the loop left in its
    // sprite.
    if (FlashSprites[1])
        FlashSprites[1]->Draw();
    // Heads 1 and 2 must not clear: the reset wipes the colours of all heads and the intensity of
    // the shared sprites, so the heads still to come would lose their flashes.
    if (head == 0 || head == 3)
        ResetFlashes();
}

void EngineFx::ResetFlashes()
{
    for (Sprite* s : FlashSprites)
        if (s)
            s->Fade.Intensity = 0.0f;
    for (int h = 0; h < FlashHeads; ++h)
        for (int s = 1; s < FlashSlots; ++s)
            FlashColors[h][s] = ColorF{0, 0, 0, 1};
}

void EngineFx::SetGroupVolume(int32_t group, float level)
{
    if (group < 0 || group > 4 || !SoundOutput)
        return;
    // Levels map linearly to hundredths of a decibel: 0.25 gives -4000 + 1000 = -3000. Anything at
    // or below 0 jumps to -10000 instead of ending at -4000.
    SoundOutput->SetLevel(level > 0 ? -4000 - int32_t(std::max(level, 0.0f) * -4000.0f) : -10000, group);
}

// Each pointer is cleared after its release, so an explicit call followed by the destructor's call
// releases nothing twice.
void EngineFx::Done()
{
    ResetAniKinds();  // the animated kinds and textures the engine files defined
    Music.reset();
    Sounds.reset();
    Particles.reset();
    if (RingMesh) {
        RingMesh->Release();
        RingMesh = nullptr;
    }
    if (RingTexture) {
        RingTexture->Release();
        RingTexture = nullptr;
    }
    for (Sprite*& s : FlashSprites) {
        delete s;  // releases its vertex batch
        s = nullptr;
    }
}

// ---- files ------------------------------------------------------------------------------------------

void EngineFx::LoadFile(const char* name)
{
    InFile* file = PackChain ? PackChain->OpenFile(name, nullptr, FileOpenOptions{.ReadWhole = true}) : nullptr;
    if (!file)
        return;
    LogIndentScope indent;
    ReadSection(*file);
    file->Close();
    delete file;
}

void EngineFx::ReadSection(InFile& file)
{
    char keyword[TokenBufferSize];
    for (;;) {
        // An empty keyword ends the loop. Each reader consumes its own section, so the next word
        // is again a section name.
        file.ReadIdent(keyword, sizeof keyword, nullptr, true);
        if (!keyword[0])
            return;
        if (IsFxKeyword(keyword, "RENDERING"))
            ReadRendering(file);
        else if (IsFxKeyword(keyword, "SOUNDSYSTEM"))
            ReadSoundSystem(file);
        else if (IsFxKeyword(keyword, "SOUNDGROUPS"))
            Sounds->ReadGroups(file);
        else if (IsFxKeyword(keyword, "SOUNDS"))
            Sounds->ReadSounds(file);
        else if (IsFxKeyword(keyword, "MUSIC"))
            Music->ReadSection(file);
        else if (IsFxKeyword(keyword, "Ani"))
            ReadAniSection(file);
        else if (IsFxKeyword(keyword, "EFX"))
            ReadEfx(file);
        else
            file.InputError("Invalid keyword");
    }
}

void EngineFx::ReadRendering(InFile& file)
{
    // The section name both opens and closes the section: reading goes on until RENDERING appears
    // again, and running out of input before that is an error.
    const InBlock block(file, "RENDERING");
    char k[TokenBufferSize];
    for (;;) {
        const int32_t kind = file.ScanToken(k, sizeof k);
        if (kind == TokenEnd)
            file.UnexpectedEnd();
        if (kind == TokenIdent && IsFxKeyword(k, "RENDERING"))
            return;
        if (kind != TokenIdent)
            file.InputError("Invalid keyword");
        if (IsFxKeyword(k, "FOV")) {
            for (float& f : FOV)
                f = file.ReadFloat() * DegToRad;
        } else if (IsFxKeyword(k, "Inscriptions")) {
            Inscriptions = true;
        } else if (IsFxKeyword(k, "ShotFormat")) {
            char word[TokenBufferSize];
            if (file.ScanToken(word, sizeof word) == TokenEnd)
                file.UnexpectedEnd();
            // Lower case lets JPG match the test below. The cast matters because tolower is
            // undefined for negative char values.
            for (char* c = word; *c; ++c)
                *c = char(std::tolower(static_cast<unsigned char>(*c)));
            StrCopy(ShotFormat, word);
            // Only jpg is followed by a quality number. After another format a number would reach
            // the keyword loop and raise an input error.
            if (std::strcmp(ShotFormat, "jpg") == 0)
                ShotQuality = file.ReadInt();
        } else if (IsFxKeyword(k, "EmvPath")) {
            char path[TokenBufferSize];
            file.ReadString(path, sizeof path);
            StrCopy(EmvPath, path);
        } else if (IsFxKeyword(k, "FakeLods")) {
            FakeLods = true;
        } else {
            file.InputError("Invalid keyword");
        }
    }
}

void EngineFx::ReadSoundSystem(InFile& file)
{
    const InBlock block(file, "SOUNDSYSTEM");
    char k[TokenBufferSize];
    for (;;) {
        const int32_t kind = file.ScanToken(k, sizeof k);
        if (kind == TokenEnd)
            file.UnexpectedEnd();
        if (kind == TokenIdent && IsFxKeyword(k, "SOUNDSYSTEM"))
            return;
        if (kind == TokenIdent && IsFxKeyword(k, "MusicFade"))
            MusicFade = file.ReadFloat();
        else
            file.InputError("Invalid keyword");
    }
}

void EngineFx::ReadEfx(InFile& file)
{
    // ID 0 is kept free: it marks an unused slot in Defs and, as a link, means no link.
    const int32_t id = file.ReadInt();
    if (id < 1 || id >= EfxDefCount)
        file.InputError("Invalid effect ID");
    EfxDef& def = Defs[id];
    if (def.Id)
        file.InputError("Effect ID already defined");
    def.Id = id;
    def.Read(file);
    if (def.Link == 0)
        return;
    // A link outside the table would point past it, and a chain of links that comes back to an effect
    // would spawn linked effects without end.
    if (def.Link < 1 || def.Link >= EfxDefCount)
        file.InputError("Invalid effect link");
    // Example: effect 5 links to 7 and is read first; Defs[7].Link is still 0, so the walk ends.
    // When 7 arrives with a link to 5, the walk goes from 5 to 7 and meets its own ID.
    for (int32_t j = def.Link, steps = 0; j != 0 && steps < EfxDefCount; j = Defs[j].Link, ++steps)
        if (j == id)
            file.InputError("Effect link forms a cycle");
    // The target may be defined later: the pointer aims at a slot of the fixed Defs array, which
    // does not move.
    def.LinkDef = &Defs[def.Link];
}

int32_t EngineFx::ReadGroupEntry(InFile& file) { return ReadSoundGroupEntry(file); }

// The leading :: picks the free function; without it the method would call itself. The same holds
// for ReadMusicEntry below.
void EngineFx::ReadSoundEntry(InFile& file, SoundEntry& entry) { ::ReadSoundEntry(file, entry); }

void EngineFx::ReadMusicEntry(InFile& file, MusicEntry& entry) { ::ReadMusicEntry(file, entry); }
