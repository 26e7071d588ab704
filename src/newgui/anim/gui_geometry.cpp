/*
 * Does the arithmetic on rectangles, points and matrices with free functions that keep no state
 * between calls. RectNormalize alone puts swapped edges in order. Each matrix step is multiplied
 * on the right, so steps act on a point in the order they were called. Call MatrixIdentity before
 * the first step: a fresh GuiMatrix is all zeros and would send every point to (0, 0).
 */
#include "newgui/anim/gui_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

void RectNormalize(GuiRect& r)
{
    if (r.Left > r.Right)
        std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom)
        std::swap(r.Top, r.Bottom);
}

void RectIntersect(GuiRect& r, const GuiRect& o)
{
    r.Right = std::min(r.Right, o.Right);
    r.Left = std::max(r.Left, o.Left);
    r.Bottom = std::min(r.Bottom, o.Bottom);
    r.Top = std::max(r.Top, o.Top);
}

void RectMoveBy(GuiRect& r, float dx, float dy)
{
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
}

GuiRect RectOffset(const GuiRect& r, GuiPoint p)
{
    GuiRect out = r;
    RectMoveBy(out, p.X, p.Y);
    return out;
}

void RectMoveTo(GuiRect& r, GuiPoint p) { RectMoveBy(r, p.X - r.Left, p.Y - r.Top); }

bool RectContains(const GuiRect& r, GuiPoint p)
{
    return r.Left <= p.X && p.X < r.Right && r.Top <= p.Y && p.Y < r.Bottom;
}

void RectClampPoint(const GuiRect& r, GuiPoint& p)
{
    // The upper limit is applied last, so it wins in an empty rectangle: with left and right both
    // 10, x becomes 9.
    p.X = std::min(std::max(p.X, r.Left), r.Right - 1);
    p.Y = std::min(std::max(p.Y, r.Top), r.Bottom - 1);
}

void RectPushInside(GuiRect& r, const GuiRect& b)
{
    // One shift per axis keeps the size: 90 to 120 in bounds 0 to 100 gives dx = -20 and lands on
    // 70 to 100.
    const float dx = r.Left < b.Left ? b.Left - r.Left : r.Right > b.Right ? b.Right - r.Right : 0.0f;
    const float dy = r.Top < b.Top ? b.Top - r.Top : r.Bottom > b.Bottom ? b.Bottom - r.Bottom : 0.0f;
    RectMoveBy(r, dx, dy);
}

void GuiSnapRect(GuiRect& r)
{
    // Edges 10.4 and 20.6 give width 10 and become 10 and 20; rounding each edge by itself would
    // put the right one at 21.
    const float w = std::floor(r.Right - r.Left + 0.5f);
    const float h = std::floor(r.Bottom - r.Top + 0.5f);
    r.Left = std::floor(r.Left + 0.5f);
    r.Top = std::floor(r.Top + 0.5f);
    r.Right = r.Left + w;
    r.Bottom = r.Top + h;
}

GuiRect RectNineSlice(const GuiRect& r, const GuiRect& m, int code)
{
    GuiRect c;
    if (code < 17) {
        c.Top = r.Top;
        c.Bottom = r.Top + m.Top;
    } else if (code <= 19) {
        c.Top = r.Top + m.Top;
        c.Bottom = r.Bottom - m.Bottom;
    } else {
        c.Top = r.Bottom - m.Bottom;
        c.Bottom = r.Bottom;
    }
    // A row adds 16, which leaves the low two bits alone: 35 & 3 is 3, the right column.
    switch (code & 3) {
    case 1:
        c.Left = r.Left;
        c.Right = r.Left + m.Left;
        break;
    case 3:
        c.Left = r.Right - m.Right;
        c.Right = r.Right;
        break;
    default:
        c.Left = r.Left + m.Left;
        c.Right = r.Right - m.Right;
        break;
    }
    return c;
}

GuiRect LerpColourRect(const GuiRect& a, const GuiRect& b, float f)
{
    // The factor is not clamped; values outside 0 to 1 run past a or b.
    return {a.Left + (b.Left - a.Left) * f, a.Top + (b.Top - a.Top) * f, a.Right + (b.Right - a.Right) * f,
            a.Bottom + (b.Bottom - a.Bottom) * f};
}

// Halves go up for negative values too: 2.5 gives 3, -2.5 gives -2.
int RoundToInt(float x) { return int(std::floor(x + 0.5f)); }
GuiPoint PointRound(GuiPoint p) { return {std::floor(p.X + 0.5f), std::floor(p.Y + 0.5f)}; }
GuiPoint PointZero() { return {0, 0}; }
float PointDistance(GuiPoint a, GuiPoint b) { return std::hypot(b.X - a.X, b.Y - a.Y); }
bool IsBetween(float v, float a, float b) { return a <= b ? a <= v && v <= b : b <= v && v <= a; }

namespace {
GuiMatrix Multiply(const GuiMatrix& a, const GuiMatrix& b)
{
    GuiMatrix out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.M[i][k] * b.M[k][j];
            out.M[i][j] = s;
        }
    return out;
}
GuiMatrix Translation(float x, float y)
{
    GuiMatrix t;
    MatrixIdentity(t);
    t.M[3][0] = x;
    t.M[3][1] = y;
    return t;
}
GuiMatrix RotationZ(float a)
{
    GuiMatrix r;
    MatrixIdentity(r);
    r.M[0][0] = std::cos(a);
    // The angle is in radians; a positive one turns +x towards +y, clockwise on a screen with y
    // downwards.
    r.M[0][1] = std::sin(a);
    r.M[1][0] = -std::sin(a);
    r.M[1][1] = std::cos(a);
    return r;
}
}  // namespace

void MatrixIdentity(GuiMatrix& m)
{
    m = GuiMatrix{};
    for (int i = 0; i < 4; ++i)
        m.M[i][i] = 1;
}

void MatrixTranslate(GuiMatrix& m, float x, float y) { m = Multiply(m, Translation(x, y)); }
void MatrixRotateZ(GuiMatrix& m, float angle) { m = Multiply(m, RotationZ(angle)); }

void MatrixRotateAbout(GuiMatrix& m, float x, float y, float angle)
{
    // The pivot goes to the origin, turns there and goes back: a quarter turn about (10, 0) takes
    // (12, 0) through (2, 0) and (0, 2) to (10, 2).
    m = Multiply(Multiply(Multiply(m, Translation(-x, -y)), RotationZ(angle)), Translation(x, y));
}

void MatrixTransformPoint(const GuiMatrix& m, GuiPoint& p)
{
    // Both old coordinates are needed for the new y, after p.X has been overwritten.
    const float x = p.X, y = p.Y;
    p.X = x * m.M[0][0] + y * m.M[1][0] + m.M[3][0];
    p.Y = x * m.M[0][1] + y * m.M[1][1] + m.M[3][1];
}
