/*
 * Reads effect definitions from the text of an effect file. EfxDef::Read takes the top-level
 * keywords and hands each nested part to that part's own Read; they all run through ReadBlock,
 * whose handler recognises a keyword and then takes its values from the file itself. A keyword
 * that does not appear leaves its field alone, so SetDefaults has to run on the zeroed record
 * before Read. The range checks count on InputError not returning, as the code after them uses the
 * value as valid. ReadAniSection adds animated flare kinds.
 */
#include "engine/fx/efx_def.h"

#include <cstring>
#include <strings.h>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "engine/flare/ani_flare.h"
#include "engine/flare/flare_set.h"
#include "engine/fx/fx_keyword.h"
#include "engine/fx/particle_def.h"
#include "engine/fx/particle_manager.h"

namespace {

// Reads the keywords of a block until its closing keyword; a file that ends first was cut short. handle
// returns false for a keyword it does not know, which is the input error "Invalid keyword".
template <class Handler> void ReadBlock(InFile& file, const char* closing, Handler&& handle)
{
    const InBlock block(file, closing);
    char keyword[TokenBufferSize];
    for (;;) {
        const int32_t kind = file.ScanToken(keyword, sizeof keyword);
        if (kind == TokenEnd)
            file.UnexpectedEnd();
        if (kind != TokenIdent)
            file.InputError("Invalid keyword");
        // The test comes before handle because the same word opens and closes a block: in
        // EfxDef::Read the first FLARE opens the part, and the next one, read here, closes it.
        if (strcasecmp(keyword, closing) == 0)
            return;
        if (!handle(keyword))
            file.InputError("Invalid keyword");
    }
}

// The fade envelope keywords shared by most parts.
bool ReadEnvelope(InFile& file, const char* k, float& delay, float& attack, float& sustain, float& decay)
{
    // Nothing is taken from the file unless the keyword matches, so a caller can try this after
    // its own keywords and pass a false on as an unknown keyword.
    if (IsFxKeyword(k, "Delay"))
        delay = file.ReadFloat();
    else if (IsFxKeyword(k, "Attack"))
        attack = file.ReadFloat();
    else if (IsFxKeyword(k, "Sustain"))
        sustain = file.ReadFloat();
    else if (IsFxKeyword(k, "Decay"))
        decay = file.ReadFloat();
    else
        return false;
    return true;
}

// The colour keywords of the flare, strip and snake parts: two colours, their heats and the Planck
// table switch.
bool ReadColorKeys(InFile& file, const char* k, ColorF& color, ColorF& colorB, float& heat, float& heatB, bool& planck)
{
    // The colours take three numbers, the heats one and Planck none: it is a switch that a file
    // can turn on but not off.
    if (IsFxKeyword(k, "Color"))
        ReadEfxColor(file, color);
    else if (IsFxKeyword(k, "ColorB"))
        ReadEfxColor(file, colorB);
    else if (IsFxKeyword(k, "Heat"))
        heat = file.ReadFloat();
    else if (IsFxKeyword(k, "HeatB"))
        heatB = file.ReadFloat();
    else if (IsFxKeyword(k, "Planck"))
        planck = true;
    else
        return false;
    return true;
}

// An animated flare kind of the "ANI" part: 0 (none) or 1..59.
int32_t ReadAniKind(InFile& file)
{
    // Only the range is checked, so a kind from 0 to 59 passes here whether or not it has been
    // defined yet.
    const int32_t kind = file.ReadInt();
    if (kind < 0 || kind > AniKindMax)
        file.InputError("Invalid ani kind");
    return kind;
}

}  // namespace

void ReadEfxColor(InFile& file, ColorF& color)
{
    const Vec3 v = ReadLooseVector(file);
    color = ColorF{v.x, v.y, v.z, 1.0f};
}

void EfxMultiply::Read(InFile& file)
{
    // The four values have no keywords of their own and must all be given in this order. 5 2.0 0.3
    // 0.5 asks for five copies with offsets up to 2.0 along each axis, scales from 0.7 to 1.3 and
    // up to 0.5 of extra delay.
    Count = file.ReadInt();
    // Each copy is a whole extra part: a count beyond this would only exhaust the pools.
    if (Count < 0 || Count > 100)
        file.InputError("Invalid multiply count");
    Spread = file.ReadFloat();
    ScaleVariance = file.ReadFloat();
    DelaySpread = file.ReadFloat();
}

void EfxFlare::Read(InFile& file)
{
    ReadBlock(file, "FLARE", [&](const char* k) {
        // The flag keywords are ORed together, so their order does not matter: Behind includes the
        // NoZTest bit, and Behind with Distant gives 0x1B. ShakeFactor is scaled as it is stored,
        // 0.002 becoming 200. A keyword not matched here goes to the colour keys first and to the
        // envelope only if they refuse it.
        if (IsFxKeyword(k, "Type"))
            Type = file.ReadInt();
        else if (IsFxKeyword(k, "NoZTest"))
            Flags |= 0x1;
        else if (IsFxKeyword(k, "Behind"))
            Flags |= 0x3;
        else if (IsFxKeyword(k, "Distant"))
            Flags |= 0x18;
        else if (IsFxKeyword(k, "Size"))
            Size = file.ReadFloat();
        else if (IsFxKeyword(k, "RFactor"))
            RFactor = file.ReadFloat();
        else if (IsFxKeyword(k, "PulseFactor"))
            PulseFactor = file.ReadFloat();
        else if (IsFxKeyword(k, "ShakeFactor"))
            ShakeFactor = file.ReadFloat() * 100000.0f;
        else if (IsFxKeyword(k, "Multiply"))
            Multiply.Read(file);
        else
            return ReadColorKeys(file, k, Color, ColorB, Heat, HeatB, Planck) ||
                   ReadEnvelope(file, k, Delay, Attack, Sustain, Decay);
        return true;
    });
}

void EfxAni::Read(InFile& file)
{
    ReadBlock(file, "ANI", [&](const char* k) {
        // Index takes two kinds in a row, each held to 0..59. Delay is the only envelope keyword
        // of this part, so Attack, Sustain or Decay is refused.
        if (IsFxKeyword(k, "Index")) {
            Index = ReadAniKind(file);
            IndexMax = ReadAniKind(file);
        } else if (IsFxKeyword(k, "Speed")) {
            Speed = file.ReadFloat();
        } else if (IsFxKeyword(k, "Size")) {
            Size = file.ReadFloat();
        } else if (IsFxKeyword(k, "Color")) {
            ReadEfxColor(file, Color);
        } else if (IsFxKeyword(k, "Delay")) {
            Delay = file.ReadFloat();
        } else if (IsFxKeyword(k, "Multiply")) {
            Multiply.Read(file);
        } else {
            return false;
        }
        return true;
    });
}

void EfxStrip::Read(InFile& file)
{
    ReadBlock(file, "STRIP", [&](const char* k) {
        // A strip is given by Texture or by Ani, whose two numbers are read as a pair. A block
        // with neither leaves both at 0, which means no strip.
        if (IsFxKeyword(k, "Texture")) {
            Texture = file.ReadInt();
        } else if (IsFxKeyword(k, "Ani")) {
            Ani = file.ReadInt();
            AniMax = file.ReadInt();
        } else if (IsFxKeyword(k, "AniSpeed")) {
            AniSpeed = file.ReadFloat();
        } else if (IsFxKeyword(k, "Length")) {
            Length = file.ReadFloat();
        } else if (IsFxKeyword(k, "Radius")) {
            Radius = file.ReadFloat();
        } else if (IsFxKeyword(k, "Additive")) {
            Additive = true;
        } else if (IsFxKeyword(k, "PulseFactor")) {
            PulseFactor = file.ReadFloat();
        } else if (IsFxKeyword(k, "Multiply")) {
            Multiply.Read(file);
        } else {
            return ReadColorKeys(file, k, Color, ColorB, Heat, HeatB, Planck) ||
                   ReadEnvelope(file, k, Delay, Attack, Sustain, Decay);
        }
        return true;
    });
}

void EfxSnake::Read(InFile& file)
{
    ReadBlock(file, "SNAKE", [&](const char* k) {
        // NodeAtt, NodeSus and NodeDec are stored apart from the envelope that ReadEnvelope fills.
        // SetDefaults does not touch them, so they stay 0 when left out.
        if (IsFxKeyword(k, "Texture"))
            Texture = file.ReadInt();
        else if (IsFxKeyword(k, "TexScale"))
            TexScale = file.ReadFloat();
        else if (IsFxKeyword(k, "CrSect"))
            CrSect = true;
        else if (IsFxKeyword(k, "Period"))
            Period = file.ReadFloat();
        else if (IsFxKeyword(k, "Speed"))
            Speed = file.ReadFloat();
        else if (IsFxKeyword(k, "SRadius"))
            SRadius = file.ReadFloat();
        else if (IsFxKeyword(k, "ERadius"))
            ERadius = file.ReadFloat();
        else if (IsFxKeyword(k, "Additive"))
            Additive = true;
        else if (IsFxKeyword(k, "NodeAtt"))
            NodeAtt = file.ReadFloat();
        else if (IsFxKeyword(k, "NodeSus"))
            NodeSus = file.ReadFloat();
        else if (IsFxKeyword(k, "NodeDec"))
            NodeDec = file.ReadFloat();
        else
            return ReadColorKeys(file, k, Color, ColorB, Heat, HeatB, Planck) ||
                   ReadEnvelope(file, k, Delay, Attack, Sustain, Decay);
        return true;
    });
}

void EfxCombust::Read(InFile& file)
{
    ReadBlock(file, "COMBUST", [&](const char* k) {
        // Heat is matched here because the part has no colours and so cannot use ReadColorKeys.
        if (IsFxKeyword(k, "Size"))
            Size = file.ReadFloat();
        else if (IsFxKeyword(k, "Intensity"))
            Intensity = file.ReadFloat();
        else if (IsFxKeyword(k, "Spread"))
            Spread = file.ReadFloat();
        else if (IsFxKeyword(k, "Heat"))
            Heat = file.ReadFloat();
        else
            return ReadEnvelope(file, k, Delay, Attack, Sustain, Decay);
        return true;
    });
}

void EfxSpark::Read(InFile& file)
{
    ReadBlock(file, "SPARK", [&](const char* k) {
        if (IsFxKeyword(k, "Count")) {
            // The limit itself is allowed: 10000 sparks need 20000 vertices. Without Count the
            // part stays off, whatever its speeds.
            Count = file.ReadInt();
            // Each spark takes two vertices of the effect's buffer: a negative or huge count is refused.
            if (Count < 0 || Count > EfxSparkLimit)
                file.InputError("Invalid spark count");
        } else if (IsFxKeyword(k, "Heat")) {
            Heat = file.ReadFloat();
        } else if (IsFxKeyword(k, "HeatDecay")) {
            HeatDecay = file.ReadFloat();
        } else if (IsFxKeyword(k, "MinSpeed")) {
            MinSpeed = file.ReadFloat();
        } else if (IsFxKeyword(k, "MaxSpeed")) {
            MaxSpeed = file.ReadFloat();
        } else {
            return false;
        }
        return true;
    });
}

void EfxRing::Read(InFile& file)
{
    ReadBlock(file, "RING", [&](const char* k) {
        // Speed decides whether there is a ring, and it starts at 0: a block with just Color or
        // Reverse leaves the part off.
        if (IsFxKeyword(k, "Color"))
            ReadEfxColor(file, Color);
        else if (IsFxKeyword(k, "Delay"))
            Delay = file.ReadFloat();
        else if (IsFxKeyword(k, "Speed"))
            Speed = file.ReadFloat();
        else if (IsFxKeyword(k, "Reverse"))
            Reverse = true;
        else
            return false;
        return true;
    });
}

void EfxFlash::Read(InFile& file)
{
    ReadBlock(file, "FLASH", [&](const char* k) {
        if (IsFxKeyword(k, "Type")) {
            Type = file.ReadInt();
            if (Type < 0 || Type > 4)
                file.InputError("Invalid flash type");
        } else if (IsFxKeyword(k, "Radius")) {
            Radius = file.ReadFloat();
        } else if (IsFxKeyword(k, "Color")) {
            ReadEfxColor(file, Color);
        } else if (IsFxKeyword(k, "Heat")) {
            Heat = file.ReadFloat();
        } else if (IsFxKeyword(k, "PulseFactor")) {
            PulseFactor = file.ReadFloat();
        } else {
            return ReadEnvelope(file, k, Delay, Attack, Sustain, Decay);
        }
        return true;
    });
}

void EfxSound::Read(InFile& file)
{
    ReadBlock(file, "SOUND", [&](const char* k) {
        if (IsFxKeyword(k, "Index")) {
            // Both numbers belong to the Index keyword, and the second is taken before the first
            // is checked. Only the first has a range, 0 to 299.
            Index = file.ReadInt();
            Index2 = file.ReadInt();
            if (Index < 0 || Index > 299)
                file.InputError("Invalid sound ID");
        } else if (IsFxKeyword(k, "Level")) {
            Level = file.ReadFloat();
        } else if (IsFxKeyword(k, "Delay")) {
            Delay = file.ReadFloat();
        } else {
            return false;
        }
        return true;
    });
}

void EfxDef::SetDefaults()
{
    const ColorF white{1, 1, 1, 1};
    Flare.Color = Ani.Color = Strip.Color = Snake.Color = Ring.Color = white;
    // A Decay of -1 can be told from a 0 that the file gives. Flash and Sound have no defaults
    // here and keep their zeros.
    Flare.Decay = Strip.Decay = Snake.Decay = Combust.Decay = -1.0f;
    Ani.Speed = Strip.AniSpeed = Combust.Heat = Spark.Heat = 1.0f;
    Snake.TexScale = 20.0f;
    Snake.Period = 0.1f;
    Spark.HeatDecay = 0.1f;
}

void EfxDef::Read(InFile& file)
{
    ReadBlock(file, "EFX", [&](const char* k) {
        if (IsFxKeyword(k, "Link")) {
            // Only the number is kept; LinkDef is not set while the block is read.
            Link = file.ReadInt();
        } else if (IsFxKeyword(k, "NoModColor")) {
            NoModColor = true;
        } else if (IsFxKeyword(k, "Particle")) {
            char name[TokenBufferSize];
            file.ReadString(name, sizeof name);
            StrCopy(ParticleName, name);
            // The particle has to be defined before an effect that names it, and with no particle
            // manager every Particle keyword is refused. The search uses the name as stored in the
            // record.
            ParticleDef = TheParticles ? TheParticles->Find(ParticleName) : nullptr;
            if (!ParticleDef)
                file.InputError("Particle not defined");
            ParticleScale = file.ReadFloat();
        } else if (IsFxKeyword(k, "FLARE")) {
            // Naming a part twice reads into the same record: later values replace earlier ones,
            // and switches stay on.
            Flare.Read(file);
        } else if (IsFxKeyword(k, "ANI")) {
            Ani.Read(file);
        } else if (IsFxKeyword(k, "STRIP")) {
            Strip.Read(file);
        } else if (IsFxKeyword(k, "SNAKE")) {
            Snake.Read(file);
        } else if (IsFxKeyword(k, "COMBUST")) {
            Combust.Read(file);
        } else if (IsFxKeyword(k, "SPARK")) {
            Spark.Read(file);
        } else if (IsFxKeyword(k, "RING")) {
            Ring.Read(file);
        } else if (IsFxKeyword(k, "FLASH")) {
            Flash.Read(file);
        } else if (IsFxKeyword(k, "SOUND")) {
            Sound.Read(file);
        } else {
            return false;
        }
        return true;
    });
}

bool AddAniTexture(int32_t kind, const char* textureName, int32_t blend, int32_t mode, int32_t frames, int32_t columns,
                   int32_t rows)
{
    // The order differs from this function's own: mode and the layout come before the name, and
    // blend is last. The numbers are all int32_t, so a swapped pair would still compile. The
    // layout is not checked here; ReadAniSection does that before it calls.
    return DefineAniKind(kind, mode, frames, columns, rows, textureName, blend);
}

void ReadAniSection(InFile& file)
{
    if (AniTextureCount >= AniTextureLimit)
        file.InputError("No more ani textures enabled");
    const int32_t kind = file.ReadInt();
    if (kind < AniKindFirstDefined || kind >= AniKindCount)
        file.InputError("Invalid ani ID");
    // A non-zero frame count marks a kind as taken. The layout check below refuses frames under 1,
    // so a kind defined here cannot look free afterwards.
    if (AniKinds[kind].Frames != 0)
        file.InputError("Ani ID already defined");
    char name[TokenBufferSize];
    file.ReadString(name, sizeof name);
    // The rest of the section is positional: 1 0 16 4 4 means blend 1, mode 0 and 16 frames in 4
    // columns and 4 rows.
    const int32_t blend = file.ReadInt();
    const int32_t mode = file.ReadInt();
    const int32_t frames = file.ReadInt();
    const int32_t columns = file.ReadInt();
    const int32_t rows = file.ReadInt();
    // The animated flares divide by the frames, columns and rows, and the modes that run back need two
    // frames at least.
    if (mode < 0 || mode > 3 || frames < 1 || ((mode == 2 || mode == 3) && frames < 2) || columns < 1 || rows < 1)
        file.InputError("Invalid ani texture layout");
    if (!AddAniTexture(kind, name, blend, mode, frames, columns, rows))
        file.InputError("Ani texture name too long");
}
