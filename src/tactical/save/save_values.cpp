#include "tactical/save/save_values.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "basic/files/number_text.h"
#include "engine/scene/flight_path.h"
#include "engine/scene/smooth_mover.h"

namespace tsave {

namespace {
double Finite(double value) { return std::isfinite(value) ? value : 0.0; }

// " <value>" as printf's "%.<precision>G" writes it, made without printf: a battle's section holds
// hundreds of thousands of numbers.
void Number(OutFile& out, double value, int precision)
{
    if (char* room = out.WriteRoom(1 + GeneralTextSize)) {
        room[0] = ' ';
        out.Wrote(uint32_t(FormatGeneral(room + 1, Finite(value), precision) - room));
        return;
    }
    char text[1 + GeneralTextSize];
    text[0] = ' ';
    out.Write(text, uint32_t(FormatGeneral(text + 1, Finite(value), precision) - text));
}

// indent and key as Printf("%s%s") writes them, without the formatting (a line's start; text with an
// LF goes through Printf, which writes it as CR LF).
void Key(OutFile& out, const char* indent, const char* key)
{
    for (const char* text : {indent, key}) {
        const size_t length = std::strlen(text);
        if (std::memchr(text, '\n', length))
            out.Printf("%s", text);
        else
            out.Write(text, uint32_t(length));
    }
}

// " <value>" as " %d" writes it.
void Whole(OutFile& out, int64_t value)
{
    char text[24] = {' '};
    out.Write(text, uint32_t(std::to_chars(text + 1, text + sizeof text, value).ptr - text));
}

}  // namespace

void Float(OutFile& out, float value) { Number(out, value, 9); }
void Double(OutFile& out, double value) { Number(out, value, 17); }
void Vector(OutFile& out, const Vec3& v)
{
    Float(out, v.x);
    Float(out, v.y);
    Float(out, v.z);
}

void FloatLine(OutFile& out, const char* indent, const char* key, float value)
{
    Key(out, indent, key);
    Float(out, value);
    out.NewLine();
}

void DoubleLine(OutFile& out, const char* indent, const char* key, double value)
{
    Key(out, indent, key);
    Double(out, value);
    out.NewLine();
}

void VectorLine(OutFile& out, const char* indent, const char* key, const Vec3& v)
{
    Key(out, indent, key);
    Vector(out, v);
    out.NewLine();
}

void FloatListLine(OutFile& out, const char* indent, const char* key, const float* values, int count)
{
    Key(out, indent, key);
    for (int i = 0; i < count; ++i)
        Float(out, values[i]);
    out.NewLine();
}

void DoubleListLine(OutFile& out, const char* indent, const char* key, const double* values, int count)
{
    Key(out, indent, key);
    for (int i = 0; i < count; ++i)
        Double(out, values[i]);
    out.NewLine();
}

void MatrixLine(OutFile& out, const char* indent, const char* key, const Matrix& m)
{
    Key(out, indent, key);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            Float(out, m.m[r][c]);
    out.NewLine();
}

void MoverLine(OutFile& out, const char* indent, const char* key, const SmoothMover& mover)
{
    Key(out, indent, key);
    for (unsigned flag : {unsigned(mover.Linear), unsigned(mover.Moving), unsigned(mover.WrapAngles)})
        Whole(out, flag);
    Float(out, mover.Accel);
    Float(out, mover.EaseExponent);
    for (const Vec3* v :
         {&mover.StartPos, &mover.StartVel, &mover.StartAcc, &mover.TargetPos, &mover.TargetVel, &mover.TargetAcc})
        Vector(out, *v);
    Float(out, mover.Duration);
    Float(out, mover.Time);
    Vector(out, mover.Pos);
    Vector(out, mover.Vel);
    Vector(out, mover.Acc);
    out.NewLine();
}

void FlightPathLine(OutFile& out, const char* indent, const char* key, const FlightPath& path)
{
    Key(out, indent, key);
    Whole(out, int(path.Count));
    for (int i = 0; i < path.Count && i < FlightPath::MaxPoints; ++i) {
        const FlightPath::PathPoint& p = path.Points[i];
        Whole(out, unsigned(p.Active));
        Whole(out, unsigned(p.Repel));
        Vector(out, p.Point);
        for (float f : {p.Limit, p.Near, p.Far, p.Weight, p.Swirl})
            Float(out, f);
    }
    Vector(out, path.BaseVelocity);
    Float(out, path.Speed);
    Vector(out, path.Position);
    Vector(out, path.Velocity);
    out.NewLine();
}

double ReadDouble(InFile& in) { return in.ReadDouble(); }

float ReadFloat(InFile& in) { return in.ReadFloat(); }

Vec3 ReadVector(InFile& in)
{
    Vec3 v;
    v.x = in.ReadFloat();
    v.y = in.ReadFloat();
    v.z = in.ReadFloat();
    return v;
}

void ReadFloatList(InFile& in, float* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = in.ReadFloat();
}

void ReadDoubleList(InFile& in, double* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = ReadDouble(in);
}

void ReadMatrix(InFile& in, Matrix& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = in.ReadFloat();
}

int32_t ReadRanged(InFile& in, int32_t low, int32_t high, const char* error)
{
    const int32_t value = in.ReadInt();
    if (value < low || value > high)
        in.InputError("%s", error);
    return value;
}

void ReadMover(InFile& in, SmoothMover& mover)
{
    SmoothMover m;
    m.Linear = in.ReadInt() != 0;
    m.Moving = in.ReadInt() != 0;
    m.WrapAngles = in.ReadInt() != 0;
    m.Accel = in.ReadFloat();
    m.EaseExponent = in.ReadFloat();
    Vec3* parts[] = {&m.StartPos, &m.StartVel, &m.StartAcc, &m.TargetPos, &m.TargetVel, &m.TargetAcc};
    for (Vec3* v : parts)
        *v = ReadVector(in);
    m.Duration = in.ReadFloat();
    m.Time = in.ReadFloat();
    const Vec3 pos = ReadVector(in), vel = ReadVector(in), acc = ReadVector(in);
    if (m.Moving && !(m.Duration > 0.0f))
        in.InputError("Invalid mover");
    // The curve is computed again from the move, as the writer's mover computed it.
    const bool moving = m.Moving;
    const float time = m.Time;
    if (moving) {
        const Vec3 sp = m.StartPos, sv = m.StartVel, sa = m.StartAcc, tp = m.TargetPos, tv = m.TargetVel,
                   ta = m.TargetAcc;
        m.SetState(&sp, &sv, &sa, &tp, &tv, &ta);
        m.Moving = true;
        m.Time = time;
    }
    m.Pos = pos;
    m.Vel = vel;
    m.Acc = acc;
    mover = m;
}

void ReadFlightPath(InFile& in, FlightPath& path)
{
    const int32_t count = ReadRanged(in, 0, FlightPath::MaxPoints, "Too many path points");
    FlightPath p;
    p.Count = count;
    for (int i = 0; i < count; ++i) {
        FlightPath::PathPoint& point = p.Points[i];
        point.Active = in.ReadInt() != 0;
        point.Repel = in.ReadInt() != 0;
        point.Point = ReadVector(in);
        point.Limit = in.ReadFloat();
        point.Near = in.ReadFloat();
        point.Far = in.ReadFloat();
        point.Weight = in.ReadFloat();
        point.Swirl = in.ReadFloat();
    }
    p.BaseVelocity = ReadVector(in);
    p.Speed = in.ReadFloat();
    p.Position = ReadVector(in);
    p.Velocity = ReadVector(in);
    path = p;
}

}  // namespace tsave
