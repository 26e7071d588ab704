#pragma once
// Typed script values: strings, vectors, rotations, transforms and colours. Each is a script object
// of its own, held by scripts through its object reference; its fields are script variables of the
// object (x of a vector, r of a colour, ...). Values that no variable of any ScriptArgs refers to are
// collected every 60 seconds of game time and before a save is written.
#include <cstdint>
#include <string>

#include "basic/math/color.h"
#include "basic/math/matrix.h"
#include "script/core/script_object.h"

enum VObjectType : int32_t {
    VTypeString = 0,
    VTypeVector = 1,
    VTypeRotation = 2,
    VTypeXform = 3,
    VTypeColor = 4,
};

inline constexpr float kCollectPeriod = 60.0f;
inline constexpr float kRadPerDeg = 0.017453292f;
inline constexpr float kDegPerRad = 57.295776f;

class VObject : public cScriptObject {
public:
    explicit VObject(int32_t type);
    ~VObject() override;

    VObject* AsValue() override { return this; }
    // The content as it follows the type code and ID of a "VOBJECTS" line.
    virtual void WriteContent(OutFile& out) const = 0;
    virtual void ReadContent(InFile& in) = 0;

    int32_t Type;
    bool Marked = false;

    static void CollectTick(float elapsed);
    static void Collect();
    static void WriteAll(OutFile& out, const char* indent);
    // Entered after the keyword "VOBJECTS" was read; replaces every typed value.
    static void ReadAll(InFile& in);
    static void DeleteAll();
    static size_t Count();
    static float Countdown();

private:
    VObject* PrevValue = nullptr;
    VObject* NextValue = nullptr;
};

class VString : public VObject {
public:
    explicit VString(const char* text);
    VString(const char* a, const char* b);  // a followed by b
    // A part of text: a negative start counts as 0, the length is cut to what remains.
    VString(const char* text, int32_t start, int32_t length);

    bool GetVar(const char* name, float& value) override;
    const char* TypeName() const override { return "string"; }
    std::string Text() const override;
    void WriteContent(OutFile& out) const override;
    void ReadContent(InFile& in) override;

    std::string Value;  // empty for the empty text
};

class VVector : public VObject {
public:
    VVector();
    explicit VVector(const Vec3& v);
    void SetVar(const char* name, float value) override;
    bool GetVar(const char* name, float& value) override;
    const char* TypeName() const override { return "vector"; }
    std::string Text() const override;
    void WriteContent(OutFile& out) const override;
    void ReadContent(InFile& in) override;

    Vec3 V{0.0f, 0.0f, 0.0f};
};

class VRotation : public VObject {
public:
    VRotation();
    // The stored angles in radians: pitch, minus heading, minus bank.
    explicit VRotation(const Vec3& stored);
    void SetVar(const char* name, float value) override;
    bool GetVar(const char* name, float& value) override;
    const char* TypeName() const override { return "rotation"; }
    std::string Text() const override;
    void WriteContent(OutFile& out) const override;
    void ReadContent(InFile& in) override;

    Vec3 Angles{0.0f, 0.0f, 0.0f};
};

class VXform : public VObject {
public:
    VXform();
    explicit VXform(const Matrix& m);
    const char* TypeName() const override { return "xform"; }
    std::string Text() const override;
    void WriteContent(OutFile& out) const override;
    void ReadContent(InFile& in) override;

    Matrix M;
};

class VColor : public VObject {
public:
    VColor();
    explicit VColor(const ColorF& c);
    void SetVar(const char* name, float value) override;
    bool GetVar(const char* name, float& value) override;
    const char* TypeName() const override { return "color"; }
    std::string Text() const override;
    void WriteContent(OutFile& out) const override;
    void ReadContent(InFile& in) override;

    ColorF C{0.0f, 0.0f, 0.0f, 1.0f};
};

// The typed value of that type behind a value, or null.
template <class T> T* ValueAs(float value, int32_t type)
{
    return static_cast<T*>(cScriptObject::Cast(cScriptObject::FromValue(value), type));
}
