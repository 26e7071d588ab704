/*
 * Keeps the typed script values alive, saves them and turns them into text. The constructor links
 * a value into one global list and the destructor unlinks it, so collecting, saving and deleting
 * all walk that list. Collect marks the values that variables of argument sets refer to and
 * deletes the rest; it runs from the countdown and before a save. ReadAll empties the list, then
 * builds the saved values again under their old IDs, so that references stored as plain floats
 * elsewhere in the save find them. The value classes supply named fields, a display text, and a
 * content format that their own reader understands.
 */
#include "script/core/vobject.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "script/core/script_io.h"

namespace {
VObject* FirstValue = nullptr;
VObject* LastValue = nullptr;
size_t ValueCount = 0;
// Seconds left until the next timed collection.
float CollectCountdown = kCollectPeriod;

// Meant for display: "%G" keeps six significant digits, so 0.1234567 becomes 0.123457. Saves use
// Bracketed instead. A "%G" left over after the values run out is copied as it stands.
std::string Format(const char* format, std::initializer_list<float> values)
{
    // Every "%G" of format takes the next value.
    std::string out;
    auto v = values.begin();
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 'G' && v != values.end()) {
            char number[48];
            std::snprintf(number, sizeof number, "%G", double(*v++));
            out += number;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// "<a, b, ...>" with every value written so that it reads back exactly.
std::string Bracketed(std::initializer_list<float> values)
{
    std::string out = "<";
    for (const float* v = values.begin(); v != values.end(); ++v) {
        if (v != values.begin())
            out += ", ";
        out += FloatText(*v);
    }
    out += ">";
    return out;
}

// The named fields of a vector or colour as script variables (names compared ignoring case).
using Fields = std::initializer_list<std::pair<const char*, float*>>;

// Unknown names are ignored without a message, so a script that assigns to a field the type lacks
// changes nothing.
void SetField(const char* name, float value, Fields fields)
{
    if (!name)
        return;
    for (auto& f : fields)
        if (StrICmp(name, f.first) == 0)
            *f.second = value;
}

// The type's own name reads 1.0.
bool GetField(const char* name, float& value, const char* typeName, Fields fields)
{
    if (!name)
        return false;
    // Lets a script test the type of a value: reading "vector" from a vector gives 1.
    if (StrICmp(name, typeName) == 0) {
        value = 1.0f;
        return true;
    }
    for (auto& f : fields)
        if (StrICmp(name, f.first) == 0) {
            value = *f.second;
            return true;
        }
    // value is left untouched when the name is unknown.
    return false;
}
}  // namespace

VObject::VObject(int32_t type) : Type(type)
{
    // Appends at the end, so the list stays in creation order. The old last value must be read
    // before LastValue moves on to this one.
    PrevValue = LastValue;
    (LastValue ? LastValue->NextValue : FirstValue) = this;
    LastValue = this;
    ++ValueCount;
}

// Closes the gap from both sides. For the only value in the list both neighbours are null, so
// FirstValue and LastValue both become null.
VObject::~VObject()
{
    (PrevValue ? PrevValue->NextValue : FirstValue) = NextValue;
    (NextValue ? NextValue->PrevValue : LastValue) = PrevValue;
    --ValueCount;
}

size_t VObject::Count() { return ValueCount; }
float VObject::Countdown() { return CollectCountdown; }

// Gives null for a null object, an object that is no typed value, and a value of another type.
// ValueAs casts the result without a further check, so Type must always match the class that was
// built.
VObject* cScriptObject::Cast(cScriptObject* object, int32_t typeCode)
{
    if (!object)
        return nullptr;
    VObject* v = object->AsValue();
    return v && v->Type == typeCode ? v : nullptr;
}

// However long elapsed is, at most one collection runs, and the countdown then starts again in
// full: 130 seconds in one call collect once and leave 60.
void VObject::CollectTick(float elapsed)
{
    CollectCountdown -= elapsed;
    if (CollectCountdown <= 0.0f)
        Collect();
}

// Mark and sweep over the list. Only variables in argument sets count as uses: a reference held
// just in a local variable of C++ code does not keep its value, so this must not run while such a
// value is still needed.
void VObject::Collect()
{
    if (FirstValue) {
        for (VObject* v = FirstValue; v; v = v->NextValue)
            v->Marked = false;
        // A reference may name an object that is gone or one that is no typed value; both are
        // passed over.
        ScriptArgs::ForEach([](ScriptArgs& args) {
            for (auto& var : args.Vars())
                if (IsObjectRef(var.second))
                    if (cScriptObject* o = cScriptObject::FromValue(var.second))
                        if (VObject* v = o->AsValue())
                            v->Marked = true;
        });
        for (VObject* v = FirstValue; v;) {
            // The next value is read before the delete, which destroys the link.
            VObject* next = v->NextValue;
            if (!v->Marked)
                delete v;
            v = next;
        }
    }
    // A collection made for a save restarts the period too.
    CollectCountdown = kCollectPeriod;
}

void VObject::DeleteAll()
{
    // The destructor moves FirstValue on, which is what ends this loop.
    while (FirstValue)
        delete FirstValue;
}

void VObject::WriteAll(OutFile& out, const char* indent)
{
    // Drops unused values first, so they do not get into the save. A line then holds the type
    // code, the ID in hex and the content; a vector's line begins like "1 0xF0000012".
    Collect();
    out.Printf("\n%sVOBJECTS\n", indent);
    const std::string inner = Deeper(indent);
    for (VObject* v = FirstValue; v; v = v->NextValue) {
        out.Printf("%s%u 0x%08X ", inner.c_str(), unsigned(v->Type), v->Id());
        v->WriteContent(out);
        out.Printf("\n");
    }
    out.Printf("%sEND\n", indent);
}

void VObject::ReadAll(InFile& in)
{
    DeleteAll();
    char token[TokenBufferSize];
    // A value line starts with its integer type code, so the first token of another kind ends the
    // list; it must be END.
    while (TakeTokenIf(in, TokenInt, token, sizeof token) == TokenInt) {
        const long type = std::strtol(token, nullptr, 10);
        VObject* v = nullptr;
        switch (type) {
        case VTypeString: v = new VString(""); break;
        case VTypeVector: v = new VVector(); break;
        case VTypeRotation: v = new VRotation(); break;
        case VTypeXform: v = new VXform(); break;
        case VTypeColor: v = new VColor(); break;
        default: in.InputError("Invalid VObject type");
        }
        // IDs have the top bit set and pass through a signed integer here; the cast gives back the
        // unsigned pattern for the range checks.
        const uint32_t id = static_cast<uint32_t>(in.ReadInt());
        // An ID must name an object and must not be held by another one already.
        if (id <= kLastPlainBits)
            in.InputError("Invalid script ID");
        // Finding the new value itself under this ID is no clash.
        if (cScriptObject* holder = FromId(id); holder && holder != v)
            in.InputError("Duplicate script ID");
        // 0xF8000005 is assigned as an object ID, 0xF0000005 as a VarsID.
        if (id >= kObjectIdBase)
            v->AssignObjectId(id);
        else
            v->AssignVarsId(id);
        v->ReadContent(in);
    }
    in.ReadIdent(token, sizeof token);
    if (StrICmp(token, "END") != 0)
        in.InputError("VOBJECTS without END");
}

// ---- strings -------------------------------------------------------------------------------------

VString::VString(const char* text) : VObject(VTypeString), Value(text ? text : "") { }

VString::VString(const char* a, const char* b) : VObject(VTypeString), Value(a ? a : "") { Value += b ? b : ""; }

// For "abcdef", start 4 and length 5, only 2 characters remain and the result is "ef". A start
// past the end gives a count of zero or less and so the empty text. The 64-bit sums cannot
// overflow with 32-bit arguments.
VString::VString(const char* text, int32_t start, int32_t length) : VObject(VTypeString)
{
    const std::string s = text ? text : "";
    const int64_t n = int64_t(s.size());
    const int64_t from = start < 0 ? 0 : start;
    const int64_t count = std::min<int64_t>(length, n - from);
    if (count > 0)
        Value = s.substr(size_t(from), size_t(count));
}

bool VString::GetVar(const char* name, float& value)
{
    if (name && StrICmp(name, "string") == 0) {
        value = 1.0f;
        return true;
    }
    return false;
}

std::string VString::Text() const { return "\"" + Value + "\""; }

void VString::WriteContent(OutFile& out) const
{
    WriteText(out, " ");
    WriteQuoted(out, Value.c_str());
}

void VString::ReadContent(InFile& in)
{
    // Strings may be long: read the quoted text into a buffer of its own size at most.
    const InFile* f = in.Innermost();
    const size_t capacity = size_t(f->Size) + 2;
    std::unique_ptr<char[]> buffer(new char[capacity]);
    in.ReadString(buffer.get(), capacity);
    Value = buffer.get();
}

// ---- vectors -------------------------------------------------------------------------------------

VVector::VVector() : VObject(VTypeVector) { }
VVector::VVector(const Vec3& v) : VObject(VTypeVector), V(v) { }

void VVector::SetVar(const char* name, float value) { SetField(name, value, {{"x", &V.x}, {"y", &V.y}, {"z", &V.z}}); }

bool VVector::GetVar(const char* name, float& value)
{
    return GetField(name, value, "vector", {{"x", &V.x}, {"y", &V.y}, {"z", &V.z}});
}

std::string VVector::Text() const { return Format("(%G, %G, %G)", {V.x, V.y, V.z}); }

void VVector::WriteContent(OutFile& out) const
{
    WriteText(out, " ");
    WriteText(out, Bracketed({V.x, V.y, V.z}));
}

// Three floats are stored from x onwards, so x, y and z must lie next to each other in Vec3.
void VVector::ReadContent(InFile& in) { in.ReadVector(&V.x, false, true); }

// ---- rotations -----------------------------------------------------------------------------------

VRotation::VRotation() : VObject(VTypeRotation) { }
VRotation::VRotation(const Vec3& stored) : VObject(VTypeRotation), Angles(stored) { }

// Scripts work in degrees, while the stored heading and bank are negated radians: heading 90 is
// stored as about -1.5708 in Angles.y. GetVar turns the sign and unit back.
void VRotation::SetVar(const char* name, float value)
{
    if (!name)
        return;
    if (StrICmp(name, "heading") == 0)
        Angles.y = -(value * kRadPerDeg);
    else if (StrICmp(name, "pitch") == 0)
        Angles.x = value * kRadPerDeg;
    else if (StrICmp(name, "bank") == 0)
        Angles.z = -(value * kRadPerDeg);
}

bool VRotation::GetVar(const char* name, float& value)
{
    if (!name)
        return false;
    if (StrICmp(name, "rotation") == 0)
        value = 1.0f;
    else if (StrICmp(name, "heading") == 0)
        value = -(Angles.y * kDegPerRad);
    else if (StrICmp(name, "pitch") == 0)
        value = Angles.x * kDegPerRad;
    else if (StrICmp(name, "bank") == 0)
        value = -(Angles.z * kDegPerRad);
    else
        return false;
    return true;
}

std::string VRotation::Text() const
{
    // \xB0 is the degree sign as one Latin-1 byte. A hex escape takes in all hex digits that
    // follow, so a letter from A to F or a digit must not come right after it.
    return Format("[%G\xB0, %G\xB0, %G\xB0]",
                  {-(Angles.y * kDegPerRad), Angles.x * kDegPerRad, -(Angles.z * kDegPerRad)});
}

// Saved in degrees in the order heading, pitch, bank, not in the stored order x, y, z; ReadContent
// must undo the same order and signs.
void VRotation::WriteContent(OutFile& out) const
{
    WriteText(out, " ");
    WriteText(out, Bracketed({-(Angles.y * kDegPerRad), Angles.x * kDegPerRad, -(Angles.z * kDegPerRad)}));
}

void VRotation::ReadContent(InFile& in)
{
    float degrees[3];
    in.ReadVector(degrees, false, true);
    Angles.y = -(degrees[0] * kRadPerDeg);
    Angles.x = degrees[1] * kRadPerDeg;
    Angles.z = -(degrees[2] * kRadPerDeg);
}

// ---- transforms ----------------------------------------------------------------------------------

VXform::VXform() : VObject(VTypeXform), M(MatrixIdentity()) { }
VXform::VXform(const Matrix& m) : VObject(VTypeXform), M(m) { }

std::string VXform::Text() const
{
    const Matrix& m = M;
    return Format("((%G, %G, %G, %G), (%G, %G, %G, %G), (%G, %G, %G, %G), (%G, %G, %G, %G))",
                  {m._11, m._12, m._13, m._14, m._21, m._22, m._23, m._24, m._31, m._32, m._33, m._34, m._41, m._42,
                   m._43, m._44});
}

// Writes the matrix row by row as four bracketed lists inside an outer pair of brackets.
void VXform::WriteContent(OutFile& out) const
{
    std::string s = " <";
    for (int r = 0; r < 4; ++r) {
        if (r)
            s += ", ";
        s += Bracketed({M.m[r][0], M.m[r][1], M.m[r][2], M.m[r][3]});
    }
    s += ">";
    WriteText(out, s);
}

void VXform::ReadContent(InFile& in) { in.ReadFloatList(M.Data(), true); }

// ---- colours -------------------------------------------------------------------------------------

VColor::VColor() : VObject(VTypeColor) { }
VColor::VColor(const ColorF& c) : VObject(VTypeColor), C(c) { }

void VColor::SetVar(const char* name, float value)
{
    SetField(name, value, {{"r", &C.r}, {"g", &C.g}, {"b", &C.b}, {"a", &C.a}});
}

bool VColor::GetVar(const char* name, float& value)
{
    return GetField(name, value, "color", {{"r", &C.r}, {"g", &C.g}, {"b", &C.b}, {"a", &C.a}});
}

std::string VColor::Text() const { return Format("<%G, %G, %G, %G>", {C.r, C.g, C.b, C.a}); }

void VColor::WriteContent(OutFile& out) const
{
    WriteText(out, " ");
    WriteText(out, Bracketed({C.r, C.g, C.b, C.a}));
}

// Four floats are stored from r onwards, so r, g, b and a must be neighbours in ColorF.
void VColor::ReadContent(InFile& in) { in.ReadColorRGBA(&C.r, true); }
