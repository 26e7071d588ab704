#pragma once
// Particle definitions, read from ".prt" files: how long one particle lives, how it moves, what it
// shows (a lens flare, an animated sprite sequence, a strip, a snake trail) and which emitters it
// carries. An emitter spawns particles of another definition, so a definition is the root of a tree
// of particle kinds. Every number can be a random range, can name a variable of the particle or of its
// parent, and can be changed over the particle's life by a list of effectors.
#include <cstdint>
#include <string>
#include <vector>

#include "basic/math/matrix.h"
#include "basic/math/vector.h"

class InFile;
class ParticleManager;
struct ParticleDef;

inline constexpr float ParticleForever = 3.4028235e38f;  // the largest float: no end

// A vector in a file: three numbers, optionally between "<" and ">" and separated by commas.
Vec3 ReadLooseVector(InFile& file);

// A random float: with exponent 0 the constant Min, otherwise Min + r x (Max - Min) with r uniform in
// [0, 1) raised to the exponent, negated in one draw of two when RandomSign is set.
struct FloatRange {
    float Draw() const;
    void Read(InFile& file);
    static FloatRange Constant(float v) { return FloatRange{v, v, 0.0f, false}; }

    float Min, Max, Exponent;
    bool RandomSign;
};

// A random point on the segment from Min to Max (one r for all three components).
struct VectorRange {
    Vec3 Draw() const;
    void Read(InFile& file);
    static VectorRange Constant(const Vec3& v) { return VectorRange{v, v, 0.0f, false}; }

    Vec3 Min, Max;
    float Exponent;
    bool RandomSign;
};

// Where a start value comes from.
enum ParticleValueSource : int32_t {
    ValueLiteral = 0,
    ValueEnvironment = 1,  // the parent particle's gravity or wind
    ValueParentVariable = 2,
    ValueOwnVariable = 3,
};

// The variables a value can name ("e." for the parent particle, "p." for the particle itself).
enum ParticleVariable : int32_t {
    VarPosition = 0,
    VarVelocity,
    VarFlareSize,
    VarFlareColor,
    VarFlareColorB,
    VarSequenceSize,
    VarSequenceColor,
    VarGravity,  // environment only
    VarWind,  // environment only
};

struct ParticleValue {
    void Read(InFile& file);

    int32_t Source;
    FloatRange Literal;
    int32_t Variable;
    FloatRange Multiplier;
};

struct ParticleVecValue {
    void Read(InFile& file);

    int32_t Source;
    VectorRange Literal;
    int32_t Variable;
    VectorRange Multiplier;
};

enum EffectorKind : int32_t { EffectorCons = 0, EffectorLerp = 1, EffectorLerpTo = 2, EffectorVel = 3 };

template <class Value> struct Effector {
    // Reads "{ time kind }" after its "{"; previous is the property's effector before this one.
    void Read(InFile& file, const Effector* previous);

    int32_t Kind;
    float Start, End;
    bool FromPreviousEnd;  // "dur": starts where the previous one ended, lasts a drawn Duration
    FloatRange Duration;
    Value First, Second;
    float Exponent;
};
using FloatEffector = Effector<ParticleValue>;
using VectorEffector = Effector<ParticleVecValue>;

template <class Value> struct Property {
    void Read(InFile& file);

    Value Start;
    std::vector<Effector<Value>> Effectors;
    // Where the running states of these effectors lie in a particle's state block, or, for a single
    // effector of a plain kind, at which rows of the columns of states (laid out by
    // ParticleInstance::StateBlockBytes): start and end at FloatRow and the next; the first and second
    // value at the two rows after those (a float property) or at VectorRow and the next.
    mutable uint32_t StateOffset = 0;
    mutable bool InColumns = false;
    mutable uint8_t FloatRow = 0, VectorRow = 0;
};
using FloatProperty = Property<ParticleValue>;
using VectorProperty = Property<ParticleVecValue>;

// One step of a particle's update, chosen once per definition when its state block is laid out: a
// property moved by another (its velocity) or a property's effectors, run by a path made for their
// kind when the property has a single plain effector.
struct ParticleUpdateStep {
    uint8_t Form;  // ParticleInstance::StepForm
    uint8_t Property;  // index in ParticleInstance's table of properties
    uint8_t Source;  // the velocity of a moved property
    bool Columns;  // the effector's state lies in the columns of states, at the property's rows
    uint32_t States;  // the offset of the property's effector states in the state block
    uint8_t FloatRow, VectorRow;
};

enum EmitterShape : int32_t { EmitSphere = 0, EmitCone = 1, EmitCylinder = 2 };

struct EmitterDef {
    void Read(InFile& file, ParticleManager& manager, int depth);

    int32_t Shape;
    Matrix Orientation;
    FloatRange ConeAngle;  // degrees, the full opening angle
    FloatRange Radius;
    bool HasMaxCount;
    FloatRange MaxCount;
    bool HasPeriod;
    FloatRange Period;  // seconds
    bool HasDistancePeriod;
    FloatRange DistancePeriod;  // world units
    FloatRange Velocity;
    ParticleDef* Emitted;  // none: the emitter spawns nothing
};

struct ParticleDef {
    // The defaults of every property.
    void Init();
    // Keywords up to "END". depth counts the definitions nested inside emitters.
    void Read(InFile& file, ParticleManager& manager, int depth);

    std::string Name;
    FloatRange Duration;
    VectorProperty Position;
    VectorProperty Velocity;

    int32_t FlareType;  // 0 = no flare
    int32_t FlareFlags;
    FloatProperty FlareSize;
    FloatProperty FlarePulse;
    bool FlareHeat, FlareHasB, FlareHeatB;
    VectorProperty FlareColor;
    VectorProperty FlareColorB;
    float FlareGlow;

    bool HasSequence;
    FloatRange SeqKind;
    FloatRange SeqFps;
    FloatRange SeqStartFrame;
    FloatProperty SeqSize;
    FloatProperty SeqHeight;
    FloatProperty SeqRotation;
    bool SeqHeat;
    VectorProperty SeqColor;
    FloatProperty SeqAlpha;

    int32_t StripType;  // 0 = no strip
    VectorProperty StripEnd;
    VectorProperty StripEndVelocity;
    FloatProperty StripRadius;
    FloatProperty StripPulse;
    bool StripHeat, StripHasB, StripHeatB;
    VectorProperty StripColor, StripColorB;

    int32_t SnakeType;  // 0 = no snake
    float SnakePeriod;
    float SnakeAttack, SnakeSustain, SnakeDecay;
    VectorProperty SnakeNodeVelocity;
    FloatProperty SnakeStartRadius, SnakeEndRadius;
    bool SnakeHeat, SnakeHasB, SnakeHeatB;
    VectorProperty SnakeColor, SnakeColorB;
    float SnakeTexScale;
    bool SnakeCrossSect;

    std::vector<EmitterDef> Emitters;

    // The size of a particle's state block and the steps of a particle's update, once laid out
    // (ParticleInstance::StateBlockBytes); Init clears them.
    mutable bool StatesLaidOut = false;
    mutable uint32_t StateBytes = 0;
    mutable std::vector<ParticleUpdateStep> Steps;
};
