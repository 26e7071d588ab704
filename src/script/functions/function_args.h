#pragma once
// Argument readers of the script functions. A vector, rotation or colour "at position i" is either a
// typed value in argument i (the following arguments are then not evaluated) or the numbers of
// arguments i, i+1, i+2 (i+3 for the four-part colour). A plain vector, rotation, transform or colour
// argument must refer to a value of that type; anything else reads as the zero vector, the zero
// rotation, the identity or (0, 0, 0, 0), never as another object's memory.
#include <cstdint>

#include "basic/math/color.h"
#include "basic/math/matrix.h"
#include "basic/math/vector.h"

struct cExprNode;
class cScriptObject;
class UEntity;

// A call that cannot do its work: logs "Script function "NAME" (line N): " and the reason, and yields
// 0, the failure value of most functions. Bad arguments never stop a script.
float RefuseCall(const cExprNode* call, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Argument i's number as it evaluates; the finite form reads a NaN or an infinity as 0.
float NumberArg(const cExprNode* call, int i, cScriptObject* context);
float FiniteArg(const cExprNode* call, int i, cScriptObject* context);

// The live script object that argument i's value refers to, or null when it refers to none; the
// universe entity of that object, or null when there is none or the object has no universe part.
cScriptObject* ObjectArg(const cExprNode* call, int i, cScriptObject* context);
UEntity* EntityArg(const cExprNode* call, int i, cScriptObject* context);

// A whole-number argument: argument i's value cut to an integer; a value that is not finite or lies
// beyond 2e9 either way reads as 0. A switch argument: true unless argument i evaluates to 0.
int32_t IntArg(const cExprNode* call, int i, cScriptObject* context);
bool FlagArg(const cExprNode* call, int i, cScriptObject* context);

Vec3 VectorAt(const cExprNode* call, int i, cScriptObject* context);
// The stored angles (pitch, minus heading, minus bank in radians) of a rotation value, or of heading,
// pitch and bank given in degrees.
Vec3 RotationAt(const cExprNode* call, int i, cScriptObject* context);
ColorF ColorAt(const cExprNode* call, int i, cScriptObject* context);
ColorF Color4At(const cExprNode* call, int i, cScriptObject* context);

Vec3 PlainVector(const cExprNode* call, int i, cScriptObject* context);
Vec3 PlainRotation(const cExprNode* call, int i, cScriptObject* context);
Matrix PlainXform(const cExprNode* call, int i, cScriptObject* context);
ColorF PlainColor(const cExprNode* call, int i, cScriptObject* context);

// New typed values, returned as their object references.
float NewVector(const Vec3& v);
float NewRotation(const Vec3& stored);
float NewXform(const Matrix& m);
float NewColor(const ColorF& c);
float NewString(const char* text);
