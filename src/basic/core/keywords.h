#pragma once
// Keyword comparison for the file readers, which compare each word they read against dozens of
// keywords.

// Whether word equals keyword without regard to the case of ASCII letters, every other byte as it is.
// For an ASCII keyword this is StrICmp(word, keyword) == 0 in every code page (no code page maps a
// byte beyond ASCII to an ASCII letter or the other way), without the code page's tables.
inline bool IdentEquals(const char* word, const char* keyword)
{
    for (;; ++word, ++keyword) {
        const char a = *word, b = *keyword;
        if (a != b && ((a ^ b) != 0x20 || (a | 0x20) < 'a' || (a | 0x20) > 'z'))
            return false;
        if (!a)
            return true;
    }
}
