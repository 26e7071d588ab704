#pragma once
// Screen-space marks over the battle (the brackets, ticks and triangles that mark ships and gates) and
// the small geometric rules of the ships' display: the matrix that shrinks a model toward a point, the
// screen rectangle a model is marked with, and the serial number printed under a ship's name.
//
// The marks are drawn as pre-transformed vertices (screen position, reciprocal w 1, colour) with
// texturing and lighting off; the device counts their primitives.
#include <cstdint>
#include <string>

#include "basic/math/matrix.h"
#include "basic/math/vector.h"

class DSpace;

// A colour of four floats 0..1 packed as ARGB bytes, each clamped and rounded.
uint32_t OverlayColour(const float colour[4]);

// Eight lines, two at each corner of the rectangle, each min(s, half the width or height) long.
void DrawCornerBrackets(DSpace* ds, float x0, float y0, float x1, float y1, float s, const float colour[4]);
// Four lines of length s from the middle of each side of the rectangle inward.
void DrawSideTicks(DSpace* ds, float x0, float y0, float x1, float y1, float s, const float colour[4]);
// One filled triangle with the corners (x - s, y), (x, y - s) and (x, y).
void DrawCornerTriangle(DSpace* ds, float x, float y, float s, const float colour[4]);

// A ring of 24 lines round (x, y).
void DrawRing(DSpace* ds, float x, float y, float radius, const float colour[4]);

// The vertices of the three marks (x, y pairs), for drawing and for the tests: brackets 16 points (8
// lines), ticks 8 points (4 lines), the triangle 3 points.
int32_t CornerBracketPoints(float x0, float y0, float x1, float y1, float s, float out[16][2]);
int32_t SideTickPoints(float x0, float y0, float x1, float y1, float s, float out[8][2]);

// M x translation(-P) x scaling(1 - f) x translation(P) with f limited to 0.99: the transform shrunk
// toward P, never to a point.
Matrix MatrixShrinkToward(const Matrix& m, const Vec3& p, float f);

// The screen rectangle a ship is marked with, from the box its model covers on screen. A ship of a
// class with identifier 0 is a square of half side unit / distance x 40000 round the box's centre; a
// rectangle narrower or lower than 20 units is widened about its centre. Enlarged: bit 1 width, bit 2
// height.
struct MarkRect {
    float X0, Y0, X1, Y1;
    int32_t Enlarged;
};
MarkRect ShipMarkRect(float x0, float y0, float x1, float y1, float unit, float distance, bool classZero);

// The serial number of a ship's name: n starts at 0 and, for every character with a following one, is
// XORed with the 16-bit little-endian value of the two characters.
uint32_t ShipSerialNumber(const char* name);
// The serial line: the class's "Serial" text with its first number directive ("%d", "%u", "%i" or
// "%0Nd" and the like) replaced by the number. Everything else is text as it stands ("%%" is a single
// percent sign); a text with no number directive is shown unchanged. Cut at `limit` characters.
std::string FormatSerialLine(const char* pattern, uint32_t number, size_t limit);
