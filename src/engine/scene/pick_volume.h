#pragma once
// Pick volumes: a volume owned by one scene node, kept in its scene's volume list, which the scene
// uses for ray picking (SScene::Pick) and the tactical simulation for collision tests; it is saved with
// its node. PickEllipsoid, the one concrete volume, is the ellipsoid inscribed in the owner's box,
// held as the matrices from the unit sphere to the world and back.
#include <cstdint>

#include "basic/math/matrix.h"
#include "basic/math/vector.h"

class OutFile;
class SObject;
class SScene;

class PickVolume {
public:
    // Bytes of the record of the base volume: Random, then the centre.
    static constexpr uint32_t RecordBytes = 13;

    PickVolume() = default;
    // Leaves the owner (when it still points here) and the scene's volume list.
    virtual ~PickVolume();
    PickVolume(const PickVolume&) = delete;
    PickVolume& operator=(const PickVolume&) = delete;

    virtual bool PointInside(const Vec3&) { return false; }
    virtual bool RayHit(const Vec3&, const Vec3&, float&) { return false; }
    // Whether the point where the line from this centre to the other's centre meets the other volume
    // lies inside this volume.
    virtual bool Collide(PickVolume* other);
    // Links the volume to the owner as Attach does (without Active) and reads its record. False, with
    // a log line, when the record is short or holds impossible values; the volume then keeps its
    // previous values.
    virtual bool Read(OutFile& file, SObject* owner);
    virtual bool Write(OutFile& file);

    // Links the volume into the owner's scene and to the owner; Active = 1. A volume the owner held
    // before is deleted.
    bool Attach(SObject* owner);

    SScene* Scene = nullptr;
    PickVolume* Prev = nullptr;
    PickVolume* Next = nullptr;
    SObject* Owner = nullptr;
    int32_t Active = 0;
    bool Random = false;
    Vec3 Centre{};

protected:
    // The linking shared by Attach and Read.
    void Link(SObject* owner);
    // Reads and checks the base record into random and centre; false on a short or bad record.
    static bool ReadBase(OutFile& file, bool& random, Vec3& centre);
    bool WriteBase(OutFile& file);
};

class PickEllipsoid : public PickVolume {
public:
    // Bytes of the ellipsoid's record: the base record and both matrices.
    static constexpr uint32_t RecordBytes = PickVolume::RecordBytes + 128;

    // Inside when the point mapped into the unit sphere is at most 1 from its centre.
    bool PointInside(const Vec3& point) override;
    // A ray from outside the ellipsoid that meets it ahead of the origin: t of the entry (or, with
    // Random, of a random point between entry and exit). A ray starting inside never hits.
    bool RayHit(const Vec3& origin, const Vec3& direction, float& t) override;
    bool Read(OutFile& file, SObject* owner) override;
    bool Write(OutFile& file) override;

    Matrix ToWorld{};
    Matrix FromWorld{};
};
