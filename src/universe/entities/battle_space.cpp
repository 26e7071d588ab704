// Effect areas, obstacles, pipes, places and background images (see battle_space.h).
#include "universe/entities/battle_space.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "script/core/vobject.h"
#include "universe/definitions/definition_reading.h"
#include "universe/io/indent.h"

// Implements block reading and writing, script variables and distance maths for the entities that
// lie in a battle space. Each InitKind sets the kind and defaults. Each Read offers the keyword to
// UEntity first and returns false when neither knows it, while each Write puts the base lines
// first and then its own under keywords that the same class reads. Effect areas and obstacles also
// depend on this pointer: their destructors go through it to make a running battle forget them,
// and it is null while there is none.
UBattleLink* RunningBattle = nullptr;

namespace {

// Lowest radius that a block or a script can set. The inverse-square decay divides by the squared
// radius, so zero must not get through.
constexpr float MinRadius = 0.001f;
constexpr float DegPerRad = 57.29578f;

// A radius read from a file: below 0.001 it would make every distance test meaningless.
float ReadRadius(InFile& file)
{
    const float r = file.ReadFloat();
    // The comparison is negated so that a NaN, which fails every comparison, is rejected too; the
    // second test is then needed only for infinity.
    if (!(r >= MinRadius) || !std::isfinite(r))
        file.InputError("Radius cannot be near zero");
    return r;
}

// A radius as written to a file: whole units, except a radius a script set below half a unit, which
// would otherwise be written as 0 and could not be read back.
void WriteRadius(OutFile& out, const char* indent, float radius)
{
    if (radius < 0.5f)
        out.Printf("%sRadius %G\n", indent, double(radius));
    else
        out.Printf("%sRadius %.0f\n", indent, double(radius));
}

// Reads count numbers in file order. Each is stored before it is tested, so a rejected number has
// already replaced the old value.
void ReadFinite(InFile& file, float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        values[i] = file.ReadFloat();
        if (!std::isfinite(values[i]))
            file.InputError("Invalid number");
    }
}

Vec3 ReadPoint(InFile& file)
{
    float v[3];
    ReadFinite(file, v, 3);
    return {v[0], v[1], v[2]};
}

// Angles as the blocks hold them: degrees a, b, c stored as (b, -a, -c) in radians; written back as
// (-second, first, -third), so a block reads back unchanged.
void WriteOrientation(OutFile& out, const char* in, const float* radians)
{
    // A block line of 10 20 30 is held as 20, -10, -30 degrees in radians; negating the second,
    // taking the first and negating the third gives 10 20 30 again.
    out.Printf("%sOrientation %.0f %.0f %.0f\n", in, double(-radians[1] * DegPerRad), double(radians[0] * DegPerRad),
               double(-radians[2] * DegPerRad));
}

// Copies the bytes instead of writing through a float pointer, so the target needs no float
// alignment.
void PutFloat(uint8_t* at, float value) { std::memcpy(at, &value, sizeof value); }

}  // namespace

// ---- effect areas ---------------------------------------------------------------------------------

UEffect::~UEffect()
{
    // Done in the destructor body, while the members still exist; otherwise the battle could keep
    // pointers to an entity that is gone.
    if (RunningBattle)
        RunningBattle->DropReferences(*this);
}

bool UEffect::InitKind()
{
    // The base goes first so that the kind and defaults set below are the ones that stand.
    UEntity::InitKind();
    Kind = KindEffect;
    Radius = 1000.0f;
    Strength = 1.0f;
    return true;
}

bool UEffect::Prepare()
{
    if (!UEntity::Prepare())
        return false;
    // Only linear decay uses the outer radius. With a radius of 1000, an outer radius of 0 becomes
    // 1500 and one of 800 becomes 1010. Without this the strength would drop straight to nothing
    // at the radius, with no slope between.
    if (DecayType == DecayLinear) {
        if (DecayRad == 0.0f)
            DecayRad = Radius * 1.5f;
        else if (DecayRad <= Radius)
            DecayRad = Radius * 1.01f;
    }
    return true;
}

void UEffect::SetVar(const char* name, float value)
{
    // NaN and infinity are ignored for every name, including those that would go on to the base.
    if (!std::isfinite(value))
        return;
    // Scripts give strength in percent while the field holds a fraction, so 50 is stored as 0.5;
    // GetVar multiplies by 100 again. A radius that is too small is raised to the minimum here,
    // not refused as it is in a block.
    if (StrICmp(name, "radius") == 0)
        Radius = std::max(value, MinRadius);
    else if (StrICmp(name, "decayrad") == 0)
        DecayRad = value;
    else if (StrICmp(name, "strength") == 0)
        Strength = value * 0.01f;
    else
        UEntity::SetVar(name, value);
}

bool UEffect::GetVar(const char* name, float& value)
{
    if (StrICmp(name, "effect") == 0)
        value = 1.0f;
    else if (StrICmp(name, "radius") == 0)
        value = Radius;
    else if (StrICmp(name, "decayrad") == 0)
        value = DecayRad;
    else if (StrICmp(name, "strength") == 0)
        value = Strength * 100.0f;
    else
        return false;
    return true;
}

bool UEffect::Read(InFile& file, const char* k)
{
    // A keyword the base accepts has already had its values read, so it must not be tried again
    // below.
    if (UEntity::Read(file, k))
        return true;
    if (KeyIs(k, "Category"))
        Category = file.ReadInt();
    else if (KeyIs(k, "Center"))
        Center = ReadPoint(file);
    else if (KeyIs(k, "Radius"))
        Radius = ReadRadius(file);
    else if (KeyIs(k, "DecayType"))
        DecayType = file.ReadInt();
    else if (KeyIs(k, "DecayRad"))
        ReadFinite(file, &DecayRad, 1);
    else if (KeyIs(k, "Strength")) {
        // Any finite strength: a script switches an area off with 0, and shadow areas are negative.
        ReadFinite(file, &Strength, 1);
        // Blocks hold percent, the field a fraction: 50 becomes 0.5, and Write turns it back.
        Strength *= 0.01f;
    } else
        return false;
    return true;
}

bool UEffect::Write(OutFile& out, int32_t indent)
{
    UEntity::Write(out, indent);
    const std::string tabs = IndentTabs(indent);
    const char* in = tabs.c_str();
    out.Printf("\n");
    out.Printf("%sCategory %u\n", in, unsigned(Category));
    // A constant area is equally strong at every distance, so its centre and radius are left out
    // of the block.
    if (DecayType != DecayConstant) {
        out.Printf("%sCenter %.0f %.0f %.0f\n", in, double(Center.x), double(Center.y), double(Center.z));
        WriteRadius(out, in, Radius);
    }
    out.Printf("%sDecayType %u\n", in, unsigned(DecayType));
    if (DecayType == DecayLinear)
        out.Printf("%sDecayRad %.0f\n", in, double(DecayRad));
    out.Printf("%sStrength %G\n", in, double(Strength * 100.0f));
    return true;
}

float UEffect::GetStrengthAt(const Vec3& point) const
{
    const float d = Vec3Distance(point, Center);
    switch (DecayType) {
    case DecayConstant: return Strength;
    case DecayLinear:
        if (d <= Radius)
            return Strength;
        if (d >= DecayRad)
            return 0.0f;
        // Reached only for distances strictly between the two radii, so the divisor is above zero.
        // With strength 1, radius 1000 and outer radius 1500, a point at 1250 gets 250 / 500 =
        // 0.5.
        return Strength * (DecayRad - d) / (DecayRad - Radius);
    case DecayInverseSquare: {
        // The squared distance in units of the radius. At twice the radius q is 4 and a quarter of
        // the strength is left; inside the radius the strength is capped at its full value instead
        // of growing towards the centre.
        const float q = d * d / (Radius * Radius);
        return q <= 1.0f ? Strength : Strength / q;
    }
    default: return 0.0f;
    }
}

// The inverse of GetStrengthAt. In both decaying cases a wanted strength at or above the full one
// gives 0.
float UEffect::GetRadiusForStrength(float s) const
{
    switch (DecayType) {
    case DecayLinear:
        if (s <= 0.0f)
            return DecayRad;
        // Solves the linear slope for the distance: strength 1, radii 1000 and 1500 and s 0.5 give
        // 1500 - 250 = 1250. As s is above zero here, passing the test means Strength is too, so
        // the division holds.
        if (s < Strength)
            return DecayRad + s * (Radius - DecayRad) / Strength;
        return 0.0f;
    case DecayInverseSquare:
        // This decay never quite reaches zero, so three radii serve as its limit; a ninth of the
        // strength is left there.
        if (s <= 0.0f)
            return Radius * 3.0f;
        // With strength 1, radius 1000 and s 0.25 the result is the square root of 4 times 1000,
        // or 2000.
        if (s < Strength)
            return std::sqrt(Strength / s) * Radius;
        return 0.0f;
    default: return -1.0f;
    }
}

// ---- obstacles ------------------------------------------------------------------------------------

UObstacle::~UObstacle()
{
    // As with effect areas, the battle must let go of the obstacle before it is destroyed.
    if (RunningBattle)
        RunningBattle->DropReferences(*this);
}

bool UObstacle::InitKind()
{
    UEntity::InitKind();
    Kind = KindObstacle;
    Radius = 1000.0f;
    return true;
}

void UObstacle::SetVar(const char* name, float value)
{
    // A radius that is not finite leaves the old one in place; other names go to the base with
    // their value unchecked.
    if (StrICmp(name, "radius") == 0) {
        if (std::isfinite(value))
            Radius = std::max(value, MinRadius);
    } else {
        UEntity::SetVar(name, value);
    }
}

bool UObstacle::GetVar(const char* name, float& value)
{
    if (StrICmp(name, "obstacle") == 0)
        value = 1.0f;
    else if (StrICmp(name, "radius") == 0)
        value = Radius;
    else
        return false;
    return true;
}

bool UObstacle::Read(InFile& file, const char* k)
{
    if (UEntity::Read(file, k))
        return true;
    if (KeyIs(k, "Center"))
        Center = ReadPoint(file);
    else if (KeyIs(k, "Radius"))
        Radius = ReadRadius(file);
    else if (KeyIs(k, "Races"))
        file.ReadId(Races, 0, RaceCount);
    else if (KeyIs(k, "TargetTypes"))
        file.ReadId(TargetTypes, 1, ObstacleTargetTypes);
    else
        return false;
    return true;
}

bool UObstacle::Write(OutFile& out, int32_t indent)
{
    UEntity::Write(out, indent);
    const std::string tabs = IndentTabs(indent);
    const char* in = tabs.c_str();
    out.Printf("\n");
    out.Printf("%sCenter %.0f %.0f %.0f\n", in, double(Center.x), double(Center.y), double(Center.z));
    WriteRadius(out, in, Radius);
    // The index ranges of both lists must match those Read passes to ReadId: races from 0, target
    // types from 1.
    out.Printf("%sRaces ", in);
    out.PrintIndexList(Races, 0, RaceCount, true);
    out.Printf("%sTargetTypes ", in);
    out.PrintIndexList(TargetTypes, 1, ObstacleTargetTypes, true);
    return true;
}

bool UObstacle::Blocks(int32_t race, int32_t targetType) const
{
    // Either match is enough. The range tests come before the indexing, so a value outside the
    // range simply matches nothing: race -1 with type 5 depends on TargetTypes[5] alone.
    return (race >= 0 && race < RaceCount && Races[race]) ||
           (targetType >= 1 && targetType < ObstacleTargetTypes && TargetTypes[targetType]);
}

// ---- pipes ----------------------------------------------------------------------------------------

bool UPipe::InitKind()
{
    UEntity::InitKind();
    Kind = KindPipe;
    Entry = {0, 0, 0};
    EntryRadius = 1000.0f;
    Exit = {0, 0, 5000};
    ExitInner = 100.0f;
    ExitOuter = 1000.0f;
    return true;
}

bool UPipe::Read(InFile& file, const char* k)
{
    if (UEntity::Read(file, k))
        return true;
    // The entry line carries four numbers, a point and its radius; the exit line carries five, a
    // point, then the inner and the outer radius. Write keeps the same order.
    if (KeyIs(k, "Entry")) {
        Entry = ReadPoint(file);
        ReadFinite(file, &EntryRadius, 1);
    } else if (KeyIs(k, "Exit")) {
        Exit = ReadPoint(file);
        ReadFinite(file, &ExitInner, 1);
        ReadFinite(file, &ExitOuter, 1);
    } else if (KeyIs(k, "ChargeTime")) {
        ReadFinite(file, &ChargeTime, 1);
    } else {
        return false;
    }
    return true;
}

bool UPipe::Write(OutFile& out, int32_t indent)
{
    UEntity::Write(out, indent);
    const std::string tabs = IndentTabs(indent);
    const char* in = tabs.c_str();
    out.Printf("\n");
    out.Printf("%sEntry %.0f %.0f %.0f  %.0f\n", in, double(Entry.x), double(Entry.y), double(Entry.z),
               double(EntryRadius));
    out.Printf("%sExit %.0f %.0f %.0f  %.0f %.0f\n", in, double(Exit.x), double(Exit.y), double(Exit.z),
               double(ExitInner), double(ExitOuter));
    // Left out when not positive; a new pipe starts at 0, so the missing line reads back as no
    // charge time.
    if (ChargeTime > 0.0f)
        out.Printf("%sChargeTime %G\n", in, double(ChargeTime));
    return true;
}

void UPipe::FillTransitOrder(uint8_t order[TransitOrderSize]) const
{
    // Clears the whole order first, so that bytes not set below are zero and nothing from an
    // earlier order remains.
    std::memset(order, 0, TransitOrderSize);
    order[0] = 1;
    order[8] = 1;
    Vec3 u;
    RandomUnitVector(u);
    // Interpolates between the shell's radii: with 100 and 1000, a Rand() of 16384 gives 100 + 900
    // / 2 = 550. Converting to float first keeps the product out of integer arithmetic.
    const float r = ExitInner + float(Rand()) * (ExitOuter - ExitInner) / 32768.0f;
    const Vec3 at = Exit + u * r;
    Vec3 direction;
    // Drawn separately from u, so the direction has no relation to the side of the exit on which
    // the point lies.
    RandomUnitVector(direction);
    // Position and direction lie one after the other, three floats each, in bytes 76 to 99.
    PutFloat(order + 76, at.x);
    PutFloat(order + 80, at.y);
    PutFloat(order + 84, at.z);
    PutFloat(order + 88, direction.x);
    PutFloat(order + 92, direction.y);
    PutFloat(order + 96, direction.z);
}

// ---- places ---------------------------------------------------------------------------------------

bool UPlace::InitKind()
{
    UEntity::InitKind();
    Kind = KindPlace;
    return true;
}

bool UPlace::GetVar(const char* name, float& value)
{
    // Each query creates a new script object from the current fields and returns what IdValue
    // gives for it.
    if (StrICmp(name, "position") == 0)
        value = cScriptObject::IdValue(new VVector(Where));
    else if (StrICmp(name, "orientation") == 0)
        value = cScriptObject::IdValue(new VRotation(Vec3{Orientation[0], Orientation[1], Orientation[2]}));
    else
        return false;
    return true;
}

bool UPlace::Read(InFile& file, const char* k)
{
    if (UEntity::Read(file, k))
        return true;
    if (KeyIs(k, "Position"))
        Where = ReadPoint(file);
    else if (KeyIs(k, "Orientation"))
        file.ReadAngles(Orientation, false);
    else
        return false;
    return true;
}

bool UPlace::Write(OutFile& out, int32_t indent)
{
    UEntity::Write(out, indent);
    const std::string tabs = IndentTabs(indent);
    const char* in = tabs.c_str();
    out.Printf("\n");
    out.Printf("%sPosition %.0f %.0f %.0f\n", in, double(Where.x), double(Where.y), double(Where.z));
    WriteOrientation(out, in, Orientation);
    return true;
}

// ---- background images ----------------------------------------------------------------------------

bool UBgImage::InitKind()
{
    UEntity::InitKind();
    Kind = KindBgImage;
    // White and blend 1 are the values Write leaves out. Changing them here without changing Write
    // would alter saved images on reading.
    Color[0] = Color[1] = Color[2] = Color[3] = 1.0f;
    Blend = 1;
    Scale[0] = Scale[1] = 1.0f;
    return true;
}

bool UBgImage::Read(InFile& file, const char* k)
{
    if (UEntity::Read(file, k))
        return true;
    if (KeyIs(k, "Texture")) {
        // Room for 51 characters and the closing zero.
        char text[52];
        Texture = file.ReadString(text, sizeof text);
    } else if (KeyIs(k, "Color")) {
        ReadFinite(file, Color, 4);
    } else if (KeyIs(k, "Blend")) {
        Blend = file.ReadInt();
    } else if (KeyIs(k, "Orientation")) {
        file.ReadAngles(Orientation, false);
    } else if (KeyIs(k, "Scale")) {
        ReadFinite(file, Scale, 2);
    } else {
        return false;
    }
    return true;
}

bool UBgImage::Write(OutFile& out, int32_t indent)
{
    UEntity::Write(out, indent);
    const std::string tabs = IndentTabs(indent);
    const char* in = tabs.c_str();
    out.Printf("\n");
    if (!Texture.empty())
        out.Printf("%sTexture \"%s\"\n", in, Texture.c_str());
    // One component that differs is enough to write all four, because Read expects four numbers
    // after the keyword.
    if (Color[0] != 1.0f || Color[1] != 1.0f || Color[2] != 1.0f || Color[3] != 1.0f)
        out.Printf("%sColor %G %G %G %G\n", in, double(Color[0]), double(Color[1]), double(Color[2]), double(Color[3]));
    if (Blend != 1)
        out.Printf("%sBlend %u\n", in, unsigned(Blend));
    WriteOrientation(out, in, Orientation);
    out.Printf("%sScale %G %G\n", in, double(Scale[0]), double(Scale[1]));
    return true;
}
