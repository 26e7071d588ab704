#include "tactical/save/save_values.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "basic/files/key_lines.h"
#include "basic/files/number_text.h"
#include "engine/scene/flight_path.h"
#include "engine/scene/smooth_mover.h"

namespace tsave {

namespace {

// " <value>" as printf's "%.<precision>G" writes it (a value that is not finite as 0), at text (room for
// 1 + GeneralTextSize bytes); returns the end. Most of a battle's numbers are 0.
char* NumberText(char* text, double value, int precision)
{
    *text++ = ' ';
    if (value == 0.0) {
        if (std::signbit(value))
            *text++ = '-';
        *text++ = '0';
        return text;
    }
    return FormatGeneral(text, FiniteNumber(value), precision);
}

// The texts of floats written lately, by their bits (a direct-mapped table of this thread's): a battle
// writes the same values many times over (every ship of a class has the same docking guides, most
// timers and factors share a few values), and copying a text costs a fraction of converting the value.
struct FloatText {
    uint32_t Bits;
    uint32_t Length;  // 0: an empty entry
    char Text[24];  // the first 16 bytes are copied; "%.9G" of a float takes at most 15
};
constexpr int FloatTextBits = 11;

FloatText* FloatTexts()
{
    thread_local std::unique_ptr<FloatText[]> texts;
    if (!texts)
        texts.reset(new FloatText[size_t(1) << FloatTextBits]());
    return texts.get();
}

// A line of the section (or a run of values) made in place in the file's buffer, item by item, and
// taken into the file when it ends or when its room runs short: a battle's section holds hundreds of
// thousands of values. Without room in the buffer an item goes out through Write (or Printf) alone.
class LineText {
public:
    explicit LineText(OutFile& out) : Out(out) { Reserve(); }
    ~LineText() { Commit(); }
    LineText(const LineText&) = delete;
    LineText& operator=(const LineText&) = delete;

    // indent and key as Printf("%s%s") writes them: text with a LF goes through Printf (which writes
    // it as CR LF), and so does a long one.
    void Key(const char* indent, const char* key)
    {
        for (const char* text : {indent, key}) {
            if (Room(MaxPlainKeyText))
                if (char* end = CopyPlainKeyText(At, text)) {
                    At = end;
                    continue;
                }
            Commit();
            const size_t length = std::strlen(text);
            if (std::memchr(text, '\n', length))
                Out.Printf("%s", text);
            else
                Out.Write(text, uint32_t(length));
            Reserve();
        }
    }
    // " <value>" with precision significant digits.
    void Number(double value, int precision)
    {
        if (Room(1 + GeneralTextSize)) {
            At = NumberText(At, value, precision);
            return;
        }
        char text[1 + GeneralTextSize];
        Put(text, size_t(NumberText(text, value, precision) - text));
    }
    void Float(float value)
    {
        if (value == 0.0f || !Room(1 + GeneralTextSize)) {
            Number(value, 9);
            return;
        }
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        FloatText& known = FloatTexts()[(bits * 2654435761u) >> (32 - FloatTextBits)];
        *At = ' ';
        if (known.Length && known.Bits == bits) {
            std::memcpy(At + 1, known.Text, 16);
            At += 1 + known.Length;
            return;
        }
        char* end = NumberText(At, value, 9);
        known.Bits = bits;
        known.Length = uint32_t(end - At - 1);
        std::memcpy(known.Text, At + 1, 16);
        At = end;
    }
    void Vector(const Vec3& v)
    {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    // " <value>" as " %d" writes it.
    void Whole(int64_t value)
    {
        char text[24] = {' '};
        Put(text, size_t(std::to_chars(text + 1, text + sizeof text, value).ptr - text));
    }
    void LineEnd() { Put("\r\n", 2); }

private:
    static constexpr uint32_t Chunk = 1024;

    bool Room(size_t n)
    {
        if (At && size_t(End - At) >= n)
            return true;
        Commit();
        Reserve();
        return At && size_t(End - At) >= n;
    }
    void Put(const char* text, size_t n)
    {
        if (Room(n)) {
            std::memcpy(At, text, n);
            At += n;
            return;
        }
        Commit();
        Out.Write(text, uint32_t(n));
        Reserve();
    }
    void Reserve()
    {
        Start = At = Out.WriteRoom(Chunk);
        End = At ? At + Chunk : nullptr;
    }
    void Commit()
    {
        if (At)
            Out.Wrote(uint32_t(At - Start));
        Start = At = End = nullptr;
    }

    OutFile& Out;
    char* Start = nullptr;
    char* At = nullptr;
    char* End = nullptr;
};

}  // namespace

void Float(OutFile& out, float value) { LineText(out).Float(value); }
void Double(OutFile& out, double value) { LineText(out).Number(value, 17); }
void Vector(OutFile& out, const Vec3& v) { LineText(out).Vector(v); }

void FloatLine(OutFile& out, const char* indent, const char* key, float value)
{
    LineText line(out);
    line.Key(indent, key);
    line.Float(value);
    line.LineEnd();
}

void DoubleLine(OutFile& out, const char* indent, const char* key, double value)
{
    LineText line(out);
    line.Key(indent, key);
    line.Number(value, 17);
    line.LineEnd();
}

void VectorLine(OutFile& out, const char* indent, const char* key, const Vec3& v)
{
    LineText line(out);
    line.Key(indent, key);
    line.Vector(v);
    line.LineEnd();
}

void FloatListLine(OutFile& out, const char* indent, const char* key, const float* values, int count)
{
    LineText line(out);
    line.Key(indent, key);
    for (int i = 0; i < count; ++i)
        line.Float(values[i]);
    line.LineEnd();
}

void DoubleListLine(OutFile& out, const char* indent, const char* key, const double* values, int count)
{
    LineText line(out);
    line.Key(indent, key);
    for (int i = 0; i < count; ++i)
        line.Number(values[i], 17);
    line.LineEnd();
}

void MatrixLine(OutFile& out, const char* indent, const char* key, const Matrix& m)
{
    LineText line(out);
    line.Key(indent, key);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            line.Float(m.m[r][c]);
    line.LineEnd();
}

void MoverLine(OutFile& out, const char* indent, const char* key, const SmoothMover& mover)
{
    LineText line(out);
    line.Key(indent, key);
    for (unsigned flag : {unsigned(mover.Linear), unsigned(mover.Moving), unsigned(mover.WrapAngles)})
        line.Whole(flag);
    line.Float(mover.Accel);
    line.Float(mover.EaseExponent);
    for (const Vec3* v :
         {&mover.StartPos, &mover.StartVel, &mover.StartAcc, &mover.TargetPos, &mover.TargetVel, &mover.TargetAcc})
        line.Vector(*v);
    line.Float(mover.Duration);
    line.Float(mover.Time);
    line.Vector(mover.Pos);
    line.Vector(mover.Vel);
    line.Vector(mover.Acc);
    line.LineEnd();
}

void FlightPathLine(OutFile& out, const char* indent, const char* key, const FlightPath& path)
{
    LineText line(out);
    line.Key(indent, key);
    line.Whole(int(path.Count));
    for (int i = 0; i < path.Count && i < FlightPath::MaxPoints; ++i) {
        const FlightPath::PathPoint& p = path.Points[i];
        line.Whole(unsigned(p.Active));
        line.Whole(unsigned(p.Repel));
        line.Vector(p.Point);
        for (float f : {p.Limit, p.Near, p.Far, p.Weight, p.Swirl})
            line.Float(f);
    }
    line.Vector(path.BaseVelocity);
    line.Float(path.Speed);
    line.Vector(path.Position);
    line.Vector(path.Velocity);
    line.LineEnd();
}

double ReadDouble(InFile& in) { return in.ReadDouble(); }

float ReadFloat(InFile& in) { return in.ReadFloat(); }

Vec3 ReadVector(InFile& in)
{
    float v[3];
    in.ReadFloats(v, 3);
    return {v[0], v[1], v[2]};
}

void ReadFloatList(InFile& in, float* values, int count) { in.ReadFloats(values, count); }

void ReadDoubleList(InFile& in, double* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = ReadDouble(in);
}

void ReadMatrix(InFile& in, Matrix& m)
{
    for (int r = 0; r < 4; ++r)
        in.ReadFloats(m.m[r], 4);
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
    // The rest of the line is floats: two, six vectors, two, three vectors.
    float f[31];
    in.ReadFloats(f, 31);
    auto vector = [&f](int at) { return Vec3{f[at], f[at + 1], f[at + 2]}; };
    m.Accel = f[0];
    m.EaseExponent = f[1];
    Vec3* parts[] = {&m.StartPos, &m.StartVel, &m.StartAcc, &m.TargetPos, &m.TargetVel, &m.TargetAcc};
    for (int i = 0; i < 6; ++i)
        *parts[i] = vector(2 + 3 * i);
    m.Duration = f[20];
    m.Time = f[21];
    const Vec3 pos = vector(22), vel = vector(25), acc = vector(28);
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
    const int32_t count = tsave::ReadRanged(in, 0, FlightPath::MaxPoints, "Too many path points");
    FlightPath p;
    p.Count = count;
    for (int i = 0; i < count; ++i) {
        FlightPath::PathPoint& point = p.Points[i];
        point.Active = in.ReadInt() != 0;
        point.Repel = in.ReadInt() != 0;
        float f[8];
        in.ReadFloats(f, 8);
        point.Point = {f[0], f[1], f[2]};
        point.Limit = f[3];
        point.Near = f[4];
        point.Far = f[5];
        point.Weight = f[6];
        point.Swirl = f[7];
    }
    float f[10];
    in.ReadFloats(f, 10);
    p.BaseVelocity = {f[0], f[1], f[2]};
    p.Speed = f[3];
    p.Position = {f[4], f[5], f[6]};
    p.Velocity = {f[7], f[8], f[9]};
    path = p;
}

}  // namespace tsave
