/*
 * Links pick volumes to their owners and the scene's list, answers ray, point and
 * volume-against-volume tests, and moves the volumes' records to and from a file. Ellipsoid tests
 * map their input through FromWorld and work against a unit sphere. Reading links first, then
 * decodes into locals and stores them only after every check, so a failed read leaves the volume
 * linked but its values unchanged. Writers and readers must keep the same field order.
 */
#include "engine/scene/pick_volume.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "basic/core/byte_reader.h"
#include "basic/core/byte_writer.h"
#include "basic/core/log.h"
#include "basic/files/out_file.h"
#include "basic/math/random.h"
#include "engine/scene/scene.h"

namespace {

// Reads the next count bytes of the record into a reader; false (and a log line naming the file) when
// the file holds fewer.
bool ReadRecord(OutFile& file, std::vector<uint8_t>& bytes, uint32_t count, const char* what)
{
    bytes.assign(count, 0);
    const uint32_t got = file.ReadBytes(bytes.data(), count);
    if (got == count)
        return true;
    LogPrint("%s: the record in \"%s\" is short (%u of %u bytes)", what, file.Name.c_str(), got, count);
    return false;
}

// A NaN or infinity loaded from a file would carry into every later hit test, so records holding
// one are refused.
bool AllFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

bool WriteRecord(OutFile& file, const std::vector<uint8_t>& bytes)
{
    return file.Write(bytes.data(), uint32_t(bytes.size())) == bytes.size();
}

}  // namespace

PickVolume::~PickVolume()
{
    // The owner may already point to another volume, whose link must stay.
    if (Owner && Owner->Volume == this)
        Owner->Volume = nullptr;
    // SScene's destructor deletes the first volume until the list is empty, so its loop ends only
    // because each volume removes itself here.
    if (Scene)
        Scene->Volumes.Remove(this);
}

void PickVolume::Link(SObject* owner)
{
    if (Scene)
        Scene->Volumes.Remove(this);
    Scene = owner->Scene;
    if (Scene)
        Scene->Volumes.Append(this);
    Owner = owner;
    // The old volume's destructor clears owner->Volume, so the delete has to come before the
    // assignment below.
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
    const Vec3 direction = Vec3Normalize(other->Centre - Centre);
    const bool random = other->Random;
    // Random is switched off for this one test, so that t is the entry point and the result is
    // repeatable; it is restored before either return.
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
    std::vector<uint8_t> bytes;
    if (!ReadRecord(file, bytes, RecordBytes, "PickVolume::Read"))
        return false;
    ByteReader r(bytes.data(), bytes.size());
    const uint8_t flag = r.U8();
    const float c[3] = {r.F32(), r.F32(), r.F32()};
    if (!r.Ok() || flag > 1 || !AllFinite(c, 3)) {
        LogPrint("PickVolume::Read: the record in \"%s\" holds an impossible flag or centre", file.Name.c_str());
        return false;
    }
    random = flag != 0;
    centre = {c[0], c[1], c[2]};
    return true;
}

bool PickVolume::WriteBase(OutFile& file)
{
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.U8(Random ? 1 : 0);
    w.F32(Centre.x);
    w.F32(Centre.y);
    w.F32(Centre.z);
    return WriteRecord(file, bytes);
}

bool PickVolume::Read(OutFile& file, SObject* owner)
{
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

bool PickEllipsoid::RayHit(const Vec3& origin, const Vec3& direction, float& t)
{
    if (!Owner || !Owner->Enabled)
        return false;
    Vec3 o{}, p{};
    VecDirection(o, origin, FromWorld);
    const float c = Vec3LengthSq(o) - 1.0f;
    if (c <= 0.0f)
        return false;
    // Mapping a second point and subtracting gives the ray in sphere space. It is not normalised,
    // so t still counts in lengths of the caller's direction.
    VecDirection(p, origin + direction, FromWorld);
    const Vec3 d = p - o;
    const float a = Vec3LengthSq(d);
    const float b = 2.0f * Vec3Dot(d, o);
    const float disc = b * b - 4.0f * a * c;
    // A negative discriminant means the line misses the sphere; a zero direction would divide by
    // zero below.
    if (disc < 0.0f || a == 0.0f)
        return false;
    const float root = std::sqrt(disc);
    const float tFar = (-b + root) / (2.0f * a);
    const float tNear = (-b - root) / (2.0f * a);
    // With the origin outside, both roots have the same sign, so this rejects a sphere behind the
    // ray; the negated test also rejects NaN. Example: o = (0, 0, -3) and d = (0, 0, 1) give c =
    // 8, b = -6, disc = 4, so entry at 2 and exit at 4.
    if (!(tFar > 0.0f))
        return false;
    // A Rand() of 0 gives the exit and larger values move towards the entry: with those roots,
    // 16384 gives 3.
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
    // The base values wait in locals until the matrices pass too; PickVolume::Read would store
    // them at once.
    if (!ReadBase(file, random, centre))
        return false;
    std::vector<uint8_t> bytes;
    if (!ReadRecord(file, bytes, 128, "PickEllipsoid::Read"))
        return false;
    ByteReader r(bytes.data(), bytes.size());
    float values[32];
    for (float& v : values)
        v = r.F32();
    if (!r.Ok() || !AllFinite(values, 32)) {
        LogPrint("PickEllipsoid::Read: the record in \"%s\" holds a matrix that is not finite", file.Name.c_str());
        return false;
    }
    Random = random;
    Centre = centre;
    // The first 16 floats are ToWorld and the last 16 FromWorld, the order Write uses.
    std::memcpy(ToWorld.Data(), values, 64);
    std::memcpy(FromWorld.Data(), values + 16, 64);
    return true;
}

bool PickEllipsoid::Write(OutFile& file)
{
    if (!WriteBase(file))
        return false;
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    for (const Matrix* m : {&ToWorld, &FromWorld})
        for (int i = 0; i < 16; ++i)
            w.F32(m->Data()[i]);
    return WriteRecord(file, bytes);
}
