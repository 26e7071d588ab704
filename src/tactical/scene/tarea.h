#pragma once
// TArea: one of the 20 areas that scripts mark in a tactical scene (script type "area"), named by its
// index as decimal text ("0" to "19"). An area is a point, or the place of an object, with a radius.
#include <cstdint>

#include "basic/math/vector.h"
#include "script/core/script_object.h"

class TArea : public cScriptObject {
public:
    explicit TArea(int32_t index);

    void SetVar(const char*, float) override { }
    bool GetVar(const char*, float&) override { return false; }
    const char* TypeName() const override { return "area"; }
    const char* Name() const override { return IndexText; }
    const char* DisplayName() const override { return IndexText; }
    // The zero vector when not set, the point when it is a point, else the object's position.
    Vec3 Position() const override;

    // Drops the object and the set flag.
    void ClearArea();
    void SetPoint(const Vec3& point, float radius);
    void SetObject(cScriptObject* object, float radius);

    int32_t Index = 0;
    char IndexText[6] = {};
    uint8_t Set = 0;
    uint8_t IsPoint = 0;
    cScriptObject* Object = nullptr;
    Vec3 Point{};
    float Radius = 0.0f;
};
