#pragma once
// CharSet: the characters an edit box lets the user type, one flag per byte value of the code page.
// Every character is allowed or refused together with its upper- and lower-case forms.
#include <cstdint>

class CharSet {
public:
    // Codes 32 to 254 allowed, as a new edit box starts.
    CharSet();

    // Predefined sets (each clears the set first): 0 none; 1 letters, digits and "_"; 2 space, letters
    // and "_"; 3 as 2 with the accented letters of the code page; 4 space, letters, digits and "_";
    // 5 printable ASCII (32 to 126); 6 digits; 7 digits, "-" and "."; 8 every code from 32 to 254.
    // Any other type leaves the set as it is.
    void SetType(int type);
    void Set(uint8_t code, bool allowed);
    // Allows every character of the text.
    void Allow(const char* text);
    void Clear();
    bool Allowed(uint8_t code) const { return mAllowed[code] != 0; }

private:
    uint8_t mAllowed[256];
};
