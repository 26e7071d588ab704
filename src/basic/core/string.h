#pragma once
// String: the program's own string, a length and an owned zero-terminated array of 8-bit characters
// (none while the length is 0; Text() gives "" then). Text is in the current code page.
#include <cstdint>

class String {
public:
    uint32_t Length = 0;  // characters, without the terminator
    char* Chars = nullptr;  // Length + 1 bytes ending in 0, or none when Length is 0

    String() = default;
    String(const char* text);  // NOLINT: implicit, like the original's
    String(const String& other);
    String(String&& other) noexcept;
    ~String() { Clear(); }
    String& operator=(const String& other)
    {
        Assign(other);
        return *this;
    }
    String& operator=(String&& other) noexcept;
    String& operator=(const char* text)
    {
        AssignCStr(text);
        return *this;
    }

    const char* Text() const { return Chars ? Chars : ""; }
    bool Empty() const { return Length == 0; }

    void Assign(const String& other);  // copies unless it is the same object
    void AssignCStr(const char* text);  // none gives an empty string
    void AssignN(const char* chars, uint32_t n);  // the first n characters given
    // Unchanged when n equals Length; 0 frees the array; otherwise keeps min(Length, n) characters and
    // a terminator after them (when growing, the new characters are zero until the caller fills them).
    void SetLength(uint32_t n);
    // Nothing when position >= Length; count is cut to the characters after position.
    void Delete(uint32_t position, uint32_t count);
    void Clear();
    void Append(const String& other);
    void Append(const char* text);
    // Inserts text at position (a position beyond the length appends).
    void Insert(const char* text, uint32_t position);
    // Characters [position, position + count) cut at the end; a negative position shortens the count
    // by that much and starts at 0; a position at or beyond the length gives an empty string.
    String Substring(int32_t position, int32_t count) const;
    static String Concat(const String& a, const String& b);

    int Compare(const String& other) const;  // byte order, <0, 0, >0
    int CompareNoCase(const String& other) const;  // code-page aware (StrICmp)
    bool operator==(const String& other) const { return Compare(other) == 0; }
    bool operator==(const char* text) const;
};
