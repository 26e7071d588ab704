/*
 * Ties pick volumes to scene objects and answers geometric questions about them: whether a point
 * lies inside, where a ray strikes, whether two volumes meet. Link keeps the scene's volume list,
 * the volume's owner and the owner's volume in step, and the destructor undoes those ties. The
 * ellipsoid does its tests in a space where it is the unit sphere, reached through FromWorld.
 * Records are checked in local variables before their values reach the members.
 */
#include "engine/pick_volume.h"

#include <cmath>
#include <cstring>

#include "basic/core/little_endian.h"
#include "basic/core/log.h"
#include "basic/files/out_file.h"
#include "basic/math/random.h"
#include "engine/scene.h"

namespace {

float LoadFloat(const uint8_t* p)
{
    // Going through an integer and memcpy gives the same value on any host byte order and needs no
    // alignment of p, which matters because the floats of a base record start at offset 1.
    const uint32_t bits = LoadLe32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void StoreFloat(uint8_t* p, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    StoreLe32(p, bits);
}

// Reads exactly count bytes; false (and a log line naming the file) on a short record.
bool ReadRecord(OutFile& file, uint8_t* bytes, uint32_t count, const char* what)
{
    const uint32_t got = file.ReadBytes(bytes, count);
    if (got == count)
        return true;
    LogPrint("%s: the record in \"%s\" is short (%u of %u bytes)", what, file.Name.c_str(), got, count);
    return false;
}

// False for a NaN or an infinity, either of which would spread through the later ray and distance
// arithmetic.
bool AllFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

}  // namespace

PickVolume::~PickVolume()
{
    // The owner may already hold another volume, so its pointer is cleared only if it still refers
    // to this one.
    if (Owner && Owner->Volume == this)
        Owner->Volume = nullptr;
    if (Scene)
        Scene->Volumes.Remove(this);
}

void PickVolume::Link(SObject* owner)
{
    // Leaves the old scene's list before Scene is overwritten; afterwards that list could no
    // longer be found.
    if (Scene)
        Scene->Volumes.Remove(this);
    Scene = owner->Scene;
    if (Scene)
        Scene->Volumes.Append(this);
    Owner = owner;
    // An owner has one volume and owns it. The destructor of the replaced volume clears
    // owner->Volume, so the new pointer has to be stored after the delete.
    if (owner->Volume && owner->Volume != this)
        delete owner->Volume;
    owner->Volume = this;
}

bool PickVolume::Attach(SObject* owner)
{
    Link(owner);
    Active = 1;
    return true;
}

bool PickVolume::Collide(PickVolume* other)
{
    // Shoots a ray from this centre towards the other centre and asks whether the point where it
    // strikes the other volume lies inside this one. Random is switched off meanwhile so that the
    // nearest strike is used and the answer is repeatable.
    const Vec3 direction = Vec3Normalize(other->Centre - Centre);
    const bool random = other->Random;
    other->Random = false;
    float t = 0.0f;
    const bool hit = other->RayHit(Centre, direction, t);
    other->Random = random;
    if (!hit)
        return false;
    return PointInside(Centre + direction * t);
}

bool PickVolume::ReadBase(OutFile& file, bool& random, Vec3& centre)
{
    uint8_t bytes[RecordBytes];
    if (!ReadRecord(file, bytes, RecordBytes, "PickVolume::Read"))
        return false;
    // Layout: one flag byte, then x, y and z as little-endian floats at offsets 1, 5 and 9,
    // without padding.
    const float c[3] = {LoadFloat(bytes + 1), LoadFloat(bytes + 5), LoadFloat(bytes + 9)};
    if (bytes[0] > 1 || !AllFinite(c, 3)) {
        LogPrint("PickVolume::Read: the record in \"%s\" holds an impossible flag or centre", file.Name.c_str());
        return false;
    }
    random = bytes[0] != 0;
    centre = {c[0], c[1], c[2]};
    return true;
}

bool PickVolume::WriteBase(OutFile& file)
{
    uint8_t bytes[RecordBytes];
    bytes[0] = Random ? 1 : 0;
    StoreFloat(bytes + 1, Centre.x);
    StoreFloat(bytes + 5, Centre.y);
    StoreFloat(bytes + 9, Centre.z);
    return file.Write(bytes, RecordBytes) == RecordBytes;
}

bool PickVolume::Read(OutFile& file, SObject* owner)
{
    // Linking comes before reading, so a failed read returns false with the volume attached and
    // its flag and centre unchanged.
    Link(owner);
    bool random = false;
    Vec3 centre{};
    if (!ReadBase(file, random, centre))
        return false;
    Random = random;
    Centre = centre;
    return true;
}

bool PickVolume::Write(OutFile& file) { return WriteBase(file); }

// ---- the ellipsoid --------------------------------------------------------------------------------------

bool PickEllipsoid::PointInside(const Vec3& point)
{
    Vec3 p{};
    VecDirection(p, point, FromWorld);
    return Vec3LengthSq(p) <= 1.0f;
}

// Solves a*t*t + b*t + c = 0 for the unit sphere. With o = (0,0,-3) and d = (0,0,1), a = 1, b = -6
// and c = 8, so the roots are 2 and 4. An origin on or inside the surface (c <= 0) gives no hit.
bool PickEllipsoid::RayHit(const Vec3& origin, const Vec3& direction, float& t)
{
    if (!Owner || !Owner->Enabled)
        return false;
    Vec3 o{}, p{};
    VecDirection(o, origin, FromWorld);
    const float c = Vec3LengthSq(o) - 1.0f;
    if (c <= 0.0f)
        return false;
    VecDirection(p, origin + direction, FromWorld);
    // Taking the difference of two transformed points keeps t in units of the world direction, so
    // the caller can use origin + direction * t.
    const Vec3 d = p - o;
    const float a = Vec3LengthSq(d);
    const float b = 2.0f * Vec3Dot(d, o);
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f || a == 0.0f)
        return false;
    const float root = std::sqrt(disc);
    const float tFar = (-b + root) / (2.0f * a);
    const float tNear = (-b - root) / (2.0f * a);
    // As c is positive here, both roots have the same sign: a positive tFar means that the whole
    // chord lies ahead.
    if (!(tFar > 0.0f))
        return false;
    // Picks a point on the chord inside the ellipsoid: for roots 2 and 4, a random value of 0
    // gives 4 and 16384 gives 3.
    if (Random)
        t = tFar + float(Rand()) * (tNear - tFar) / 32768.0f;
    else
        t = tNear < tFar ? tNear : tFar;
    return true;
}

bool PickEllipsoid::Read(OutFile& file, SObject* owner)
{
    Link(owner);
    bool random = false;
    Vec3 centre{};
    if (!ReadBase(file, random, centre))
        return false;
    uint8_t bytes[128];
    if (!ReadRecord(file, bytes, sizeof bytes, "PickEllipsoid::Read"))
        return false;
    // The first 16 floats are ToWorld and the next 16 FromWorld. Both are stored, and nothing here
    // derives one from the other.
    float values[32];
    for (int i = 0; i < 32; ++i)
        values[i] = LoadFloat(bytes + 4 * i);
    if (!AllFinite(values, 32)) {
        LogPrint("PickEllipsoid::Read: the record in \"%s\" holds a matrix that is not finite", file.Name.c_str());
        return false;
    }
    Random = random;
    Centre = centre;
    std::memcpy(ToWorld.Data(), values, 64);
    std::memcpy(FromWorld.Data(), values + 16, 64);
    return true;
}

bool PickEllipsoid::Write(OutFile& file)
{
    if (!WriteBase(file))
        return false;
    uint8_t bytes[128];
    for (int i = 0; i < 16; ++i) {
        StoreFloat(bytes + 4 * i, ToWorld.Data()[i]);
        StoreFloat(bytes + 64 + 4 * i, FromWorld.Data()[i]);
    }
    return file.Write(bytes, sizeof bytes) == sizeof bytes;
}
