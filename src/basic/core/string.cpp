// String: the program's own string.
#include "basic/core/string.h"

#include <cstring>

#include "basic/core/memory.h"
#include "basic/core/text.h"

String::String(const char* text) { AssignCStr(text); }

String::String(const String& other) { Assign(other); }

// Takes over the array without copying; the source is emptied so that its destructor does not free
// the array a second time.
String::String(String&& other) noexcept : Length(other.Length), Chars(other.Chars)
{
    other.Length = 0;
    other.Chars = nullptr;
}

String& String::operator=(String&& other) noexcept
{
    // Without this test a self-move would free the array and then adopt the emptied fields.
    if (&other != this) {
        Clear();
        Length = other.Length;
        Chars = other.Chars;
        other.Length = 0;
        other.Chars = nullptr;
    }
    return *this;
}

void String::Assign(const String& other)
{
    if (&other == this)
        return;
    AssignN(other.Chars, other.Length);
}

void String::AssignCStr(const char* text) { AssignN(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0); }

void String::AssignN(const char* chars, uint32_t n)
{
    // A null source gives an empty string whatever n says.
    if (!chars)
        n = 0;
    // The source may lie inside this string's own array: copy it first.
    char* fresh = nullptr;
    if (n) {
        fresh = static_cast<char*>(MemAlloc(static_cast<size_t>(n) + 1));
        // The terminator is not written here: it is the last byte of the zero-filled block that
        // MemAlloc returns.
        std::memcpy(fresh, chars, n);
    }
    MemFree(Chars);
    Chars = fresh;
    Length = n;
}

void String::SetLength(uint32_t n)
{
    if (n == Length)
        return;
    if (n == 0) {
        Clear();
        return;
    }
    char* fresh = static_cast<char*>(MemAlloc(static_cast<size_t>(n) + 1));  // zero-filled
    uint32_t keep = Length < n ? Length : n;
    if (keep)
        std::memcpy(fresh, Chars, keep);
    MemFree(Chars);
    Chars = fresh;
    Length = n;
}

void String::Delete(uint32_t position, uint32_t count)
{
    if (position >= Length)
        return;
    // Comparing with Length - position avoids the overflow that position + count could have. With
    // Length 5, position 3 and count 10, count becomes 2.
    if (count > Length - position)
        count = Length - position;
    if (count == 0)
        return;
    // Closes the gap, then lets SetLength drop the leftover tail: Delete(1, 2) on "abcdef" first
    // gives "adefef", and SetLength(4) keeps "adef".
    std::memmove(Chars + position, Chars + position + count, Length - position - count);
    SetLength(Length - count);
}

void String::Clear()
{
    MemFree(Chars);
    Chars = nullptr;
    Length = 0;
}

void String::Append(const String& other)
{
    if (other.Length == 0)
        return;
    String copy(other);  // other may be this string
    uint32_t old = Length;
    SetLength(old + copy.Length);
    std::memcpy(Chars + old, copy.Chars, copy.Length);
}

void String::Append(const char* text) { Insert(text, Length); }

void String::Insert(const char* text, uint32_t position)
{
    if (!text || !*text)
        return;
    String addition(text);  // text may point into this string
    if (position > Length)
        position = Length;
    uint32_t old = Length;
    SetLength(old + addition.Length);
    // The tail must move before the gap is filled, and with memmove since the ranges can overlap.
    // Inserting "XY" at 1 into "abcd" moves "bcd" to 3, then writes "XY" at 1: "aXYbcd".
    std::memmove(Chars + position + addition.Length, Chars + position, old - position);
    std::memcpy(Chars + position, addition.Chars, addition.Length);
}

String String::Substring(int32_t position, int32_t count) const
{
    String out;
    if (position < 0) {
        // Substring(-2, 5) becomes position 0 and count 3. If nothing is left of the count, the
        // test below returns an empty string before the count is cast to unsigned.
        count += position;
        position = 0;
    }
    if (count <= 0 || static_cast<uint32_t>(position) >= Length)
        return out;
    uint32_t n = static_cast<uint32_t>(count);
    if (n > Length - static_cast<uint32_t>(position))
        n = Length - static_cast<uint32_t>(position);
    out.AssignN(Chars + position, n);
    return out;
}

String String::Concat(const String& a, const String& b)
{
    String out(a);
    out.Append(b);
    return out;
}

int String::Compare(const String& other) const
{
    // strcmp stops at the first zero byte, so characters after an embedded zero do not count,
    // although Length includes them. The operator== for two strings inherits this.
    int r = std::strcmp(Text(), other.Text());
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int String::CompareNoCase(const String& other) const { return StrICmp(Text(), other.Text()); }

bool String::operator==(const char* text) const { return std::strcmp(Text(), text ? text : "") == 0; }
