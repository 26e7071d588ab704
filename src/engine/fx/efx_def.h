#pragma once
// Effect definitions: one visual and audible effect (an explosion, an engine glow, a weapon flash) as a
// set of optional parts, read from the EFX blocks of the engine files and numbered 1..399 by effect ID.
// Effect instances copy a definition when they are spawned and bring its parts to life.
#include <cstdint>

#include "basic/math/color.h"

class InFile;
struct ParticleDef;

inline constexpr int EfxDefCount = 400;  // effect IDs 1..399; entry 0 is never defined
// The most sparks an effect file may give one effect (each takes two vertices of the effect's buffer).
inline constexpr int32_t EfxSparkLimit = 10000;
inline constexpr int EfxParticleNameSize = 52;
inline constexpr int AniKindMax = 59;  // animated flare kinds 1..59

// Extra copies of a part spawned around the effect.
struct EfxMultiply {
    void Read(InFile& file);

    int32_t Count;
    float Spread;  // half edge of the cube in which each copy's offset is chosen
    float ScaleVariance;  // each copy's scale is drawn from 1 - v .. 1 + v
    float DelaySpread;  // each copy's delays are raised by a random amount in 0 .. this
};

struct EfxFlare {
    void Read(InFile& file);

    int32_t Type;  // lens-flare style 1..14; 0 = no flare
    uint8_t Flags;  // 0x1 no occlusion test, 0x3 never visible, 0x18 distant, 0x20 throws no light
    float Size;
    ColorF Color, ColorB;
    float Heat, HeatB;
    bool Planck;
    float RFactor;
    float Delay, Attack, Sustain, Decay;
    float PulseFactor;
    float ShakeFactor;  // stored x 100000
    EfxMultiply Multiply;
};

struct EfxAni {
    void Read(InFile& file);

    int32_t Index, IndexMax;  // animated flare kind; with IndexMax a random kind of Index..IndexMax
    float Speed;  // frame rate = Speed x 25
    float Size;
    ColorF Color;
    float Delay;
    EfxMultiply Multiply;
};

struct EfxStrip {
    void Read(InFile& file);

    int32_t Texture;  // trail texture slot; 0 = no strip unless Ani is given
    int32_t Ani, AniMax;
    float AniSpeed;
    float Length;
    float Radius;
    ColorF Color, ColorB;
    float Heat, HeatB;
    bool Planck;
    bool Additive;
    float Delay, Attack, Sustain, Decay;
    float PulseFactor;
    EfxMultiply Multiply;
};

struct EfxSnake {
    void Read(InFile& file);

    int32_t Texture;  // 0 = no snake
    float TexScale;
    bool CrSect;
    float Period;
    float Speed;
    float SRadius, ERadius;
    ColorF Color, ColorB;
    float Heat, HeatB;
    bool Planck;
    bool Additive;
    float Delay, Attack, Sustain, Decay;
    float NodeAtt, NodeSus, NodeDec;
};

struct EfxCombust {
    void Read(InFile& file);

    float Size;  // 0 = no combustion
    float Intensity;
    float Spread;
    float Heat;
    float Delay, Attack, Sustain, Decay;
};

struct EfxSpark {
    void Read(InFile& file);

    int32_t Count;  // 0 = no sparks
    float Heat;
    float HeatDecay;
    float MinSpeed, MaxSpeed;
};

struct EfxRing {
    void Read(InFile& file);

    ColorF Color;
    float Delay;
    float Speed;  // growth of the radius per second; 0 = no ring
    bool Reverse;
};

struct EfxFlash {
    void Read(InFile& file);

    int32_t Type;  // flash slot 1..4; 0 = no flash
    float Radius;
    ColorF Color;
    float Heat;
    float Delay, Attack, Sustain, Decay;
    float PulseFactor;
};

struct EfxSound {
    void Read(InFile& file);

    int32_t Index, Index2;  // sound ID 1..299 and the second value handed to the 3-D playback
    float Level;
    float Delay;
};

struct EfxDef {
    // The defaults of every part on a zero-filled record.
    void SetDefaults();
    // The body of an EFX block up to its closing "EFX" (the dispatcher has read the ID).
    void Read(InFile& file);

    int32_t Id;  // 0 = not defined
    int32_t Link;
    EfxDef* LinkDef;
    bool NoModColor;
    char ParticleName[EfxParticleNameSize];
    ::ParticleDef* ParticleDef;  // resolved from ParticleName
    float ParticleScale;
    EfxFlare Flare;
    EfxAni Ani;
    EfxStrip Strip;
    EfxSnake Snake;
    EfxCombust Combust;
    EfxSpark Spark;
    EfxRing Ring;
    EfxFlash Flash;
    EfxSound Sound;
};

// An "Ani" section: one animated texture appended to the animated textures and bound to a new
// animated flare kind 40..59.
void ReadAniSection(InFile& file);
// Appends the texture and defines the kind; false when the name does not fit the table.
bool AddAniTexture(int32_t kind, const char* textureName, int32_t blend, int32_t mode, int32_t frames, int32_t columns,
                   int32_t rows);

// Colours of effect files: three floats, optionally between "<" and ">" (with or without commas),
// alpha 1.0.
void ReadEfxColor(InFile& file, ColorF& color);
