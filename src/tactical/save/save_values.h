#pragma once
// Values of the battle's save sections, written so that they read back exactly and read with their
// checks: floats with nine significant digits and doubles with seventeen (never "INF" or "NAN": a
// value that is not finite is written as 0), vectors, matrices, smooth movers and flight paths field
// by field. A reader that meets anything else reports an input error of the file.
#include <cstdint>

#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "basic/math/matrix.h"
#include "basic/math/vector.h"

struct SmoothMover;
struct FlightPath;

namespace tsave {

// " <value>" forms.
void Float(OutFile& out, float value);
void Double(OutFile& out, double value);
void Vector(OutFile& out, const Vec3& v);
// "<indent><key> <value>\n" lines.
void FloatLine(OutFile& out, const char* indent, const char* key, float value);
void DoubleLine(OutFile& out, const char* indent, const char* key, double value);
void VectorLine(OutFile& out, const char* indent, const char* key, const Vec3& v);
void FloatListLine(OutFile& out, const char* indent, const char* key, const float* values, int count);
void DoubleListLine(OutFile& out, const char* indent, const char* key, const double* values, int count);
void MatrixLine(OutFile& out, const char* indent, const char* key, const Matrix& m);
// A mover: its mode, its move (start, target, duration, time) and where it is now.
void MoverLine(OutFile& out, const char* indent, const char* key, const SmoothMover& mover);
// A flight path: its points (count, each point), base velocity, speed, position and velocity.
void FlightPathLine(OutFile& out, const char* indent, const char* key, const FlightPath& path);

double ReadDouble(InFile& in);
float ReadFloat(InFile& in);
Vec3 ReadVector(InFile& in);
// A list of exactly count numbers.
void ReadFloatList(InFile& in, float* values, int count);
void ReadDoubleList(InFile& in, double* values, int count);
void ReadMatrix(InFile& in, Matrix& m);
void ReadMover(InFile& in, SmoothMover& mover);
void ReadFlightPath(InFile& in, FlightPath& path);
// An integer within low..high, else the input error.
int32_t ReadRanged(InFile& in, int32_t low, int32_t high, const char* error);

}  // namespace tsave
