#pragma once
// The small geometry of the new GUI: points and rectangles in screen pixels (floats, y downwards;
// a rectangle's left and top lie inside it, its right and bottom outside), the nine-slice cells of
// frames, and 4 x 4 matrices with row vectors that batches transform their vertices by.
#include <cstdint>

struct GuiPoint {
    float X = 0, Y = 0;
};

struct GuiRect {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;

    float Width() const { return Right - Left; }
    float Height() const { return Bottom - Top; }
    bool operator==(const GuiRect& o) const = default;
};

void RectNormalize(GuiRect& r);
// Right and bottom become the smaller, left and top the larger; the result may be empty or inverted.
void RectIntersect(GuiRect& r, const GuiRect& other);
void RectMoveBy(GuiRect& r, float dx, float dy);
GuiRect RectOffset(const GuiRect& r, GuiPoint p);
void RectMoveTo(GuiRect& r, GuiPoint p);
// left <= x < right and top <= y < bottom.
bool RectContains(const GuiRect& r, GuiPoint p);
// x into [left, right - 1], y into [top, bottom - 1].
void RectClampPoint(const GuiRect& r, GuiPoint& p);
// Moves the rectangle into the bounds; when it is larger, its left and top edges win.
void RectPushInside(GuiRect& r, const GuiRect& bounds);
// Rounds the size by itself, then the top-left corner, so a rectangle keeps its rounded size
// wherever it lies.
void GuiSnapRect(GuiRect& r);
// The cell of a nine-slice grid: code 16 * row + column, rows 0 top, 1 middle, 2 bottom, columns 1
// left, 2 centre, 3 right; margins are the left, top, right and bottom widths.
GuiRect RectNineSlice(const GuiRect& r, const GuiRect& margins, int code);
GuiRect LerpColourRect(const GuiRect& a, const GuiRect& b, float factor);

int RoundToInt(float x);
GuiPoint PointRound(GuiPoint p);
GuiPoint PointZero();
float PointDistance(GuiPoint a, GuiPoint b);
// v lies between a and b, bounds included, in either order.
bool IsBetween(float v, float a, float b);

// A 4 x 4 matrix of row vectors: a point p becomes p * M.
struct GuiMatrix {
    float M[4][4] = {};
};
void MatrixIdentity(GuiMatrix& m);
void MatrixTranslate(GuiMatrix& m, float x, float y);
void MatrixRotateZ(GuiMatrix& m, float angle);
// A rotation about (x, y) applied after what the matrix already does.
void MatrixRotateAbout(GuiMatrix& m, float x, float y, float angle);
void MatrixTransformPoint(const GuiMatrix& m, GuiPoint& p);
