/*
 * Holds a place as a fixed point or an unowned object, whose position is read on each query.
 */
#include "tactical/scene/tarea.h"

#include <cstdio>

TArea::TArea(int32_t index) : Index(index) { std::snprintf(IndexText, sizeof IndexText, "%d", int(index)); }

Vec3 TArea::Position() const
{
    if (!Set)
        return Vec3{0, 0, 0};
    if (IsPoint || !Object)
        return Point;
    return Object->Position();
}

void TArea::ClearArea()
{
    Object = nullptr;
    Set = 0;
}

void TArea::SetPoint(const Vec3& point, float radius)
{
    Object = nullptr;
    Point = point;
    Radius = radius;
    IsPoint = 1;
    Set = 1;
}

void TArea::SetObject(cScriptObject* object, float radius)
{
    Object = object;
    Radius = radius;
    IsPoint = 0;
    // A null object leaves the area unset, so Position gives the zero vector, not the old Point.
    Set = object != nullptr;
}
