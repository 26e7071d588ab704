/*
 * Turns keyword text into particle definitions by recursive descent. Each level consumes its own
 * tokens from one shared file reader: a definition reads its parts and emitters, those read
 * properties, a property reads a start value and its effectors, and these end in random ranges.
 * Reading changes just the fields whose keywords occur, so Init has to run first to supply the
 * rest. An emitter can hold a whole definition inline, which leads back into the definition reader
 * one level deeper. Bad input is reported through the reader's InputError at the place where it is
 * found.
 */
#include "engine/fx/particle_def.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "basic/files/in_file.h"
#include "basic/math/random.h"
#include "engine/fx/efx_def.h"
#include "engine/fx/fx_keyword.h"
#include "engine/fx/particle_manager.h"

namespace {

constexpr int MaxNesting = 8;  // definitions nested inside emitters deeper than this are refused
constexpr float MaxEmitterCount = 100000.0f;  // the largest burst an emitter may ask for

// A uniform draw bent by the exponent: above 1 it leans towards 0, below 1 towards 1. A draw of
// 0.5 becomes 0.25 with exponent 2 and about 0.71 with exponent 0.5. Exponent 1 skips the power,
// which would change nothing.
float Shape(float exponent)
{
    float r = VisualRandUnit();
    if (exponent != 1.0f)
        r = std::pow(r, exponent);
    return r;
}

// Integer arithmetic: for draws of 0..32767 the upper half gives 1 and the lower half 0, as 16384
// * 2 / 32768 is 1 and 16383 * 2 / 32768 is 0.
bool FlipSign() { return VisualRand() * 2 / 32768 == 1; }

// An exponent that shapes draws or curves: a negative one (or none that is a number) would raise 0 to
// it and give infinity.
float ReadExponent(InFile& file)
{
    const float e = file.ReadFloat();
    // The negated comparison refuses NaN as well, since every comparison with NaN is false;
    // infinity passes it and is caught by the second test. Zero is accepted.
    if (!(e >= 0.0f) || !std::isfinite(e))
        file.InputError("Invalid exponent");
    return e;
}

// Reads a part block's keywords up to its "END"; handle returns false for an unknown keyword. The
// block begins at the last word read; a file that ends before its END is an input error naming that
// line.
template <class Handler> void ReadPart(InFile& file, const char* unknown, Handler&& handle)
{
    const InBlock block(file);
    char k[TokenBufferSize];
    for (;;) {
        if (file.ScanToken(k, sizeof k) == TokenEnd)
            file.UnexpectedEnd();
        // END is tested before the handler sees the word, so it closes just the innermost open
        // block: an inner ReadPart returns here and the outer one goes on with its own keywords.
        if (IsFxKeyword(k, "END"))
            return;
        // The handler consumes the values that belong to its keyword, so that the next token
        // scanned is again a keyword or END.
        if (!handle(k))
            file.InputError("%s", unknown);
    }
}

}  // namespace

Vec3 ReadLooseVector(InFile& file)
{
    float v[3];
    const bool bracketed = file.ReadToken("<", true);
    for (int i = 0; i < 3; ++i) {
        // Commas are taken only inside brackets. Without brackets a comma is left for the caller,
        // because in a range such as "[1 2 3, 4 5 6]" it is what separates min from max.
        if (bracketed && i)
            file.ReadToken(",", true);
        v[i] = file.ReadFloat();
    }
    if (bracketed)
        file.ReadToken(">");
    return Vec3{v[0], v[1], v[2]};
}

namespace {

// A variable after "e." or "p.".
bool VariableByName(const char* name, int32_t& variable)
{
    static const struct {
        const char* name;
        ParticleVariable variable;
    } names[] = {{"position", VarPosition},           {"velocity", VarVelocity},
                 {"flare.size", VarFlareSize},        {"flare.color", VarFlareColor},
                 {"flare.colorB", VarFlareColorB},    {"sequence.size", VarSequenceSize},
                 {"sequence.color", VarSequenceColor}};
    for (const auto& n : names)
        if (IsFxKeyword(name, n.name)) {
            variable = n.variable;
            return true;
        }
    return false;
}

// The source and variable of an identifier value; false when it names no variable.
bool ReadVariable(const char* ident, int32_t& source, int32_t& variable)
{
    // Has to come before the "e." test below: these names begin with "e." too, and VariableByName
    // does not list them, so they would be refused. The "p." form of either is refused for that
    // reason.
    if (IsFxKeyword(ident, "e.gravity") || IsFxKeyword(ident, "e.wind")) {
        source = ValueEnvironment;
        variable = IsFxKeyword(ident, "e.gravity") ? VarGravity : VarWind;
        return true;
    }
    // The second character is looked at only when the first one matched, so an empty name is not
    // read past its terminator. The name looked up starts after the dot.
    if ((ident[0] == 'e' || ident[0] == 'E') && ident[1] == '.') {
        source = ValueParentVariable;
        return VariableByName(ident + 2, variable);
    }
    if ((ident[0] == 'p' || ident[0] == 'P') && ident[1] == '.') {
        source = ValueOwnVariable;
        return VariableByName(ident + 2, variable);
    }
    return false;
}

ParticleValue FloatValue(float v)
{
    return ParticleValue{ValueLiteral, FloatRange::Constant(v), 0, FloatRange::Constant(1)};
}

ParticleVecValue VecValue(const Vec3& v)
{
    return ParticleVecValue{ValueLiteral, VectorRange::Constant(v), 0, VectorRange::Constant(Vec3{1, 1, 1})};
}

// Dropping the effectors matters when a definition is initialised again: Property::Read appends to
// the list and would otherwise add to the old ones.
void SetDefault(FloatProperty& p, float v)
{
    p.Start = FloatValue(v);
    p.Effectors.clear();
}

void SetDefault(VectorProperty& p, const Vec3& v)
{
    p.Start = VecValue(v);
    p.Effectors.clear();
}

// Overloads that let the Effector template reset its values without knowing whether they are
// floats or vectors.
void DefaultValue(ParticleValue& v) { v = FloatValue(0); }
void DefaultValue(ParticleVecValue& v) { v = VecValue(Vec3{0, 0, 0}); }

}  // namespace

// ---- ranges -----------------------------------------------------------------------------------------

namespace {

// The pointer argument only selects the overload by type; ReadRange passes null and it is not
// read.
float ReadOne(InFile& file, float*) { return file.ReadFloat(); }
Vec3 ReadOne(InFile& file, Vec3*) { return ReadLooseVector(file); }

// A draw of a float or vector range.
template <class Range> auto DrawRange(const Range& r)
{
    // Exponent 0 marks a constant and returns Min without using up a random number. The sign is
    // drawn after the value and negates the whole of it: "[/2, 5]" gives 2..5 or -5..-2, and a
    // vector is mirrored through the origin rather than component by component.
    auto v = r.Min;
    if (r.Exponent == 0.0f)
        return v;
    v = r.Min + Shape(r.Exponent) * (r.Max - r.Min);
    if (r.RandomSign && FlipSign())
        v = -v;
    return v;
}

// A constant, or "[" with an optional "/" (random sign), min "," max and an optional "," exponent "]".
template <class Range> void ReadRange(InFile& file, Range& r)
{
    using T = decltype(r.Min);
    if (!file.ReadToken("[", true)) {
        r = Range::Constant(ReadOne(file, static_cast<T*>(nullptr)));
        return;
    }
    r.RandomSign = file.ReadToken("/", true);
    r.Min = ReadOne(file, static_cast<T*>(nullptr));
    file.ReadToken(",");
    r.Max = ReadOne(file, static_cast<T*>(nullptr));
    // Without a third number the draw is uniform. An explicit exponent of 0 makes the range a
    // constant: "[2, 5, 0]" gives 2 each time, because DrawRange then looks at Min alone.
    r.Exponent = file.ReadToken(",", true) ? ReadExponent(file) : 1.0f;
    file.ReadToken("]");
}

// A variable ("e.name" or "p.name") or a literal range, optionally times "*" a multiplier range; zero
// and one are the literal and multiplier of a variable.
template <class Value, class Range> void ReadValue(InFile& file, Value& v, const Range& zero, const Range& one)
{
    char token[TokenBufferSize];
    // Set before anything is read, so that a value without "*" is multiplied by one.
    v.Multiplier = one;
    if (file.ScanToken(token, sizeof token) == TokenIdent) {
        if (!ReadVariable(token, v.Source, v.Variable))
            file.InputError("Unrecognized particle variable");
        v.Literal = zero;
    } else {
        // The token just scanned is the start of a literal (a number, "[" or "<"), so it goes back
        // for the range reader to take from its beginning.
        file.PutBack();
        v.Source = ValueLiteral;
        v.Variable = 0;
        v.Literal.Read(file);
    }
    // Both forms accept a multiplier, and it has the type of the value: a vector needs a vector
    // here, applied per component, so "e.velocity * <1, 1, 0>" takes over the parent's velocity
    // without its z. The multiplier is drawn separately from the literal.
    if (file.ReadToken("*", true))
        v.Multiplier.Read(file);
}

}  // namespace

float FloatRange::Draw() const { return DrawRange(*this); }

Vec3 VectorRange::Draw() const { return DrawRange(*this); }

void FloatRange::Read(InFile& file) { ReadRange(file, *this); }

void VectorRange::Read(InFile& file) { ReadRange(file, *this); }

// ---- values, effectors and properties ---------------------------------------------------------------

void ParticleValue::Read(InFile& file) { ReadValue(file, *this, FloatRange::Constant(0), FloatRange::Constant(1)); }

void ParticleVecValue::Read(InFile& file)
{
    ReadValue(file, *this, VectorRange::Constant(Vec3{0, 0, 0}), VectorRange::Constant(Vec3{1, 1, 1}));
}

template <class Value> void Effector<Value>::Read(InFile& file, const Effector* previous)
{
    char word[TokenBufferSize];
    // Every field gets a value here because the branches below set only what their keywords carry.
    // With no time given, these defaults leave the effector active from 0 without end.
    Kind = EffectorCons;
    Start = 0;
    End = ParticleForever;
    FromPreviousEnd = false;
    Duration = FloatRange::Constant(0);
    DefaultValue(First);
    DefaultValue(Second);
    Exponent = 1.0f;

    file.ReadIdent(word, sizeof word);
    if (IsFxKeyword(word, "intv")) {
        Start = file.ReadFloat();
        file.ReadToken(",");
        End = file.ReadFloat();
    } else if (IsFxKeyword(word, "to")) {
        // Continues where the previous effector stops, or begins at 0 when it is the first: after
        // "intv 0, 2" a "to 5" covers 2..5.
        Start = previous ? previous->End : 0.0f;
        End = file.ReadFloat();
    } else if (IsFxKeyword(word, "dur")) {
        // The times cannot be fixed while reading, as the duration is drawn for each particle.
        // ParticleInstance::Start works them out from the end of the effector before, or from 0
        // for the first one.
        FromPreviousEnd = true;
        Duration.Read(file);
    } else if (IsFxKeyword(word, "cont")) {
        Start = 0;
        End = ParticleForever;
    } else if (IsFxKeyword(word, "cons") || IsFxKeyword(word, "lerp") || IsFxKeyword(word, "lerpto") ||
               IsFxKeyword(word, "vel")) {
        // The word was already the kind, so it is returned for the second ReadIdent below.
        file.PutBack();  // no time given: always active
    }
    file.ReadIdent(word, sizeof word);
    if (IsFxKeyword(word, "cons")) {
        Kind = EffectorCons;
        First.Read(file);
    } else if (IsFxKeyword(word, "lerp")) {
        // Goes from First to Second between the start and end times. An exponent other than 1
        // bends the curve and also keeps the effector off the plain step paths that StepFormOf
        // chooses.
        Kind = EffectorLerp;
        First.Read(file);
        file.ReadToken(",");
        Second.Read(file);
        if (file.ReadToken(",", true))
            Exponent = ReadExponent(file);
    } else if (IsFxKeyword(word, "lerpto")) {
        // Only a target is read; First keeps its zero default.
        Kind = EffectorLerpTo;
        Second.Read(file);
        if (file.ReadToken(",", true))
            Exponent = ReadExponent(file);
    } else if (IsFxKeyword(word, "vel")) {
        // First is a rate per second: each update adds dt times it to the property.
        Kind = EffectorVel;
        First.Read(file);
    } else {
        file.InputError("Unrecognized effector type");
    }
    file.ReadToken("}");
}

template <class Value> void Property<Value>::Read(InFile& file)
{
    // The start value is optional. A property that opens with "{" keeps the start it already has,
    // normally the default from Init, and gets only effectors.
    bool brace = file.ReadToken("{", true);
    if (!brace) {
        Start.Read(file);
        brace = file.ReadToken("{", true);
    }
    while (brace) {
        Effector<Value> e;
        // The effector is read into a local and appended afterwards, so the pointer to the last
        // element stays valid during the read; the append may move the whole array.
        e.Read(file, Effectors.empty() ? nullptr : &Effectors.back());
        Effectors.push_back(e);
        brace = file.ReadToken("{", true);
    }
}

// The template bodies are in this source file, so other files can link to Property::Read only
// through these two instantiations, which bring in the matching Effector::Read.
template struct Property<ParticleValue>;
template struct Property<ParticleVecValue>;

// ---- emitters and definitions -----------------------------------------------------------------------

void EmitterDef::Read(InFile& file, ParticleManager& manager, int depth)
{
    ReadPart(file, "Unrecognized emitter property", [&](const char* k) {
        if (IsFxKeyword(k, "sphere")) {
            Shape = EmitSphere;
            Radius.Read(file);
        } else if (IsFxKeyword(k, "cone")) {
            Shape = EmitCone;
            MatrixOrientation(Orientation, ReadLooseVector(file));
            // The full opening angle in degrees, read after the axis vector. Emit halves it, so 90
            // spreads directions up to 45 degrees to either side in each of two angles.
            ConeAngle.Read(file);
        } else if (IsFxKeyword(k, "cylinder")) {
            Shape = EmitCylinder;
            MatrixOrientation(Orientation, ReadLooseVector(file));
            Radius.Read(file);
        } else if (IsFxKeyword(k, "maxcount")) {
            // Alone, the count is spent as a burst, limited per update by MaxEmissionsPerFrame;
            // together with a period it is the total the emitter may still spawn.
            HasMaxCount = true;
            MaxCount.Read(file);
            // Both ends are tested because nothing requires min to be the smaller one, and the
            // test is negated so that NaN is refused too.
            if (!(MaxCount.Min >= 0 && MaxCount.Max >= 0 && MaxCount.Min <= MaxEmitterCount &&
                  MaxCount.Max <= MaxEmitterCount))
                file.InputError("Invalid emitter maxcount");
        } else if (IsFxKeyword(k, "period") || IsFxKeyword(k, "distanceperiod")) {
            const bool timed = IsFxKeyword(k, "period");
            FloatRange& r = timed ? Period : DistancePeriod;
            (timed ? HasPeriod : HasDistancePeriod) = true;
            r.Read(file);
            // A period that can be 0 or less would emit without end in one frame.
            const bool positive = r.Exponent == 0.0f ? r.Min > 0 : (r.Min > 0 && r.Max > 0);
            // A constant is judged by Min alone, the only end it draws. Otherwise both ends must
            // be above 0, since draws lie between them. A random sign is refused because "[/1, 2]"
            // would give -2..-1 in half of the draws.
            if (!positive || r.RandomSign)
                file.InputError("Invalid emitter period");
        } else if (IsFxKeyword(k, "velocity")) {
            // A speed along the direction that the emitter's shape picks, hence a float range and
            // not a vector.
            Velocity.Read(file);
        } else if (IsFxKeyword(k, "EMIT")) {
            char name[TokenBufferSize];
            if (file.ScanToken(name, sizeof name) == TokenString) {
                Emitted = manager.Find(name);
            } else {
                // Anything but a string is the first word of an inline definition, which must see
                // that word itself. The definition ends at its own END, and the emitter still
                // needs another one.
                file.PutBack();
                // Tested before the new definition is made. At depth 7 one more level is accepted,
                // at depth 8 it is refused, which bounds the recursion of this reader. Definitions
                // referred to by name do not count.
                if (depth + 1 > MaxNesting)
                    file.InputError("Particle definitions nested too deep");
                ParticleDef* def = manager.NewDef();
                def->Read(file, manager, depth + 1);
                Emitted = def;
            }
        } else {
            return false;
        }
        return true;
    });
}

void ParticleDef::Init()
{
    // A particle without a "duration" does not expire by age.
    Duration = FloatRange::Constant(ParticleForever);
    SetDefault(Position, Vec3{0, 0, 0});
    SetDefault(Velocity, Vec3{0, 0, 0});
    // Type 0 means that the part is absent: ParticleInstance then neither starts nor steps its
    // properties. The strip and snake types work the same way.
    FlareType = 0;
    FlareFlags = 0;
    SetDefault(FlareSize, 0);
    SetDefault(FlarePulse, 1.0f);
    FlareHeat = FlareHasB = FlareHeatB = false;
    SetDefault(FlareColor, Vec3{0, 0, 0});
    SetDefault(FlareColorB, Vec3{0, 0, 0});
    FlareGlow = 1.0f;
    HasSequence = false;
    SeqKind = FloatRange::Constant(0);
    SeqFps = FloatRange::Constant(25);
    SeqStartFrame = FloatRange::Constant(0);
    SetDefault(SeqSize, 0);
    SetDefault(SeqHeight, 1.0f);
    SetDefault(SeqRotation, 0);
    SeqHeat = false;
    SetDefault(SeqColor, Vec3{1, 1, 1});
    SetDefault(SeqAlpha, 1.0f);
    StripType = 0;
    SetDefault(StripEnd, Vec3{0, 0, 0});
    SetDefault(StripEndVelocity, Vec3{0, 0, 0});
    SetDefault(StripRadius, 0);
    SetDefault(StripPulse, 1.0f);
    StripHeat = StripHasB = StripHeatB = false;
    SetDefault(StripColor, Vec3{0, 0, 0});
    SetDefault(StripColorB, Vec3{0, 0, 0});
    SnakeType = 0;
    SnakePeriod = 0.1f;
    SnakeAttack = 0.1f;
    SnakeSustain = 0;
    SnakeDecay = 1.0f;
    SetDefault(SnakeNodeVelocity, Vec3{0, 0, 0});
    SetDefault(SnakeStartRadius, 0);
    SetDefault(SnakeEndRadius, 0);
    SnakeHeat = SnakeHasB = SnakeHeatB = false;
    SetDefault(SnakeColor, Vec3{0, 0, 0});
    SetDefault(SnakeColorB, Vec3{0, 0, 0});
    SnakeTexScale = 1.0f;
    SnakeCrossSect = false;
    Emitters.clear();
    // StateBlockBytes returns its stored result while this flag is set, so it must be cleared for
    // a changed set of effectors to get a new layout.
    StatesLaidOut = false;
    StateBytes = 0;
    Steps.clear();
}

namespace {

// The colour keywords shared by the flare, strip and snake parts.
bool ReadColors(InFile& file, const char* k, bool& heat, bool& hasB, bool& heatB, VectorProperty& color,
                VectorProperty& colorB)
{
    if (IsFxKeyword(k, "color")) {
        color.Read(file);
    } else if (IsFxKeyword(k, "heatcolor")) {
        // With the heat flag the vector is no longer red, green and blue: ParticleColor passes x
        // to HeatColor, scales the result by y and ignores z.
        heat = true;
        color.Read(file);
    } else if (IsFxKeyword(k, "colorB")) {
        // Besides storing the colour, the flag makes ParticleInstance start and step the second
        // colour at all.
        hasB = true;
        colorB.Read(file);
    } else if (IsFxKeyword(k, "heatcolorB")) {
        hasB = true;
        heatB = true;
        colorB.Read(file);
    } else {
        return false;
    }
    return true;
}

// A keyword of a part that names one of its properties.
struct NamedProperty {
    // The overload sets exactly one of the two pointers, which is how ReadNamedProperty knows the
    // type. They point into the definition being read, so an entry must not outlive it.
    NamedProperty(const char* keyword, FloatProperty& p) : Keyword(keyword), Float(&p) { }
    NamedProperty(const char* keyword, VectorProperty& p) : Keyword(keyword), Vector(&p) { }
    const char* Keyword;
    FloatProperty* Float = nullptr;
    VectorProperty* Vector = nullptr;
};

// Reads the property a keyword names (its start value and effectors); false when none of them has it.
bool ReadNamedProperty(InFile& file, const char* k, std::initializer_list<NamedProperty> properties)
{
    for (const NamedProperty& n : properties)
        if (IsFxKeyword(k, n.Keyword)) {
            if (n.Float)
                n.Float->Read(file);
            else
                n.Vector->Read(file);
            return true;
        }
    return false;
}

// A SEQUENCE "type" or "startframe" range, whose max is raised by 0.99 so that the truncated draw covers
// min .. max inclusive.
void ReadWholeRange(InFile& file, FloatRange& r)
{
    r.Read(file);
    // "[1, 3]" becomes 1..3.99 and truncates to 1, 2 or 3. A constant is unaffected, as its draw
    // returns Min.
    r.Max += 0.99f;
}

}  // namespace

void ParticleDef::Read(InFile& file, ParticleManager& manager, int depth)
{
    ReadPart(file, "Unrecognized particle property", [&](const char* k) {
        if (IsFxKeyword(k, "duration")) {
            Duration.Read(file);
        } else if (IsFxKeyword(k, "FLARE")) {
            // Opening the block is enough to turn the flare on; a "type" inside replaces the 1.
            FlareType = 1;
            // The two flag keywords assign rather than combine, so the last one wins; the 3 of
            // "behind" contains the 1 of "nocovertest".
            ReadPart(file, "Unrecognized flare property", [&](const char* p) {
                if (IsFxKeyword(p, "type"))
                    FlareType = file.ReadInt();
                else if (IsFxKeyword(p, "nocovertest"))
                    FlareFlags = 1;
                else if (IsFxKeyword(p, "behind"))
                    FlareFlags = 3;
                else if (IsFxKeyword(p, "reflectf"))
                    FlareGlow = file.ReadFloat();
                else if (!ReadNamedProperty(file, p, {{"size", FlareSize}, {"pulse", FlarePulse}}))
                    return ReadColors(file, p, FlareHeat, FlareHasB, FlareHeatB, FlareColor, FlareColorB);
                return true;
            });
        } else if (IsFxKeyword(k, "SEQUENCE")) {
            HasSequence = true;
            ReadPart(file, "Unrecognized sequence property", [&](const char* p) {
                if (IsFxKeyword(p, "type")) {
                    ReadWholeRange(file, SeqKind);
                    // Max already carries the added 0.99 here, so a kind equal to AniKindMax still
                    // passes and the next whole number does not.
                    if (SeqKind.RandomSign || SeqKind.Min < 0 || SeqKind.Max >= float(AniKindMax + 1))
                        file.InputError("Invalid sequence type");
                } else if (IsFxKeyword(p, "fps")) {
                    SeqFps.Read(file);
                } else if (IsFxKeyword(p, "startframe")) {
                    ReadWholeRange(file, SeqStartFrame);
                } else if (IsFxKeyword(p, "heatcolor")) {
                    SeqHeat = true;
                    SeqColor.Read(file);
                } else {
                    return ReadNamedProperty(file, p,
                                             {{"size", SeqSize},
                                              {"heightf", SeqHeight},
                                              {"rotation", SeqRotation},
                                              {"color", SeqColor},
                                              {"alpha", SeqAlpha}});
                }
                return true;
            });
        } else if (IsFxKeyword(k, "STRIP")) {
            // Unlike FLARE, the block alone turns nothing on: the type stays 0, meaning no strip,
            // until a "type" is read.
            ReadPart(file, "Unrecognized strip property", [&](const char* p) {
                if (IsFxKeyword(p, "type"))
                    StripType = file.ReadInt();
                else if (!ReadNamedProperty(file, p,
                                            {{"endposition", StripEnd},
                                             {"endvelocity", StripEndVelocity},
                                             {"radius", StripRadius},
                                             {"pulse", StripPulse}}))
                    return ReadColors(file, p, StripHeat, StripHasB, StripHeatB, StripColor, StripColorB);
                return true;
            });
        } else if (IsFxKeyword(k, "SNAKE")) {
            SnakeType = 0;
            // A definition with a SNAKE block starts from this period instead of the one from
            // Init. It is set before the block is read so that a "period" inside can still replace
            // it.
            SnakePeriod = 0.05f;
            ReadPart(file, "Unrecognized snake property", [&](const char* p) {
                if (IsFxKeyword(p, "type"))
                    SnakeType = file.ReadInt();
                else if (IsFxKeyword(p, "period"))
                    SnakePeriod = file.ReadFloat();
                else if (IsFxKeyword(p, "attack"))
                    SnakeAttack = file.ReadFloat();
                else if (IsFxKeyword(p, "sustain"))
                    SnakeSustain = file.ReadFloat();
                else if (IsFxKeyword(p, "decay"))
                    SnakeDecay = file.ReadFloat();
                else if (ReadNamedProperty(file, p,
                                           {{"nodevelocity", SnakeNodeVelocity},
                                            {"startradius", SnakeStartRadius},
                                            {"endradius", SnakeEndRadius}}))
                    return true;
                else if (IsFxKeyword(p, "texturescale"))
                    SnakeTexScale = file.ReadFloat();
                else if (IsFxKeyword(p, "crosssectcircles"))
                    SnakeCrossSect = true;
                else
                    return ReadColors(file, p, SnakeHeat, SnakeHasB, SnakeHeatB, SnakeColor, SnakeColorB);
                return true;
            });
        } else if (IsFxKeyword(k, "EMITTER")) {
            // The empty braces zero every field: a sphere of radius 0 with no count, no periods
            // and nothing to emit. Each EMITTER block adds another entry.
            Emitters.push_back(EmitterDef{});
            // The reference holds during the read because definitions nested inside append to
            // their own emitter lists, not to this one.
            EmitterDef& e = Emitters.back();
            e.Orientation = MatrixIdentity();
            // The depth is passed on unchanged; only an inline definition after EMIT raises it.
            e.Read(file, manager, depth);
        } else {
            return ReadNamedProperty(file, k, {{"position", Position}, {"velocity", Velocity}});
        }
        return true;
    });
}
