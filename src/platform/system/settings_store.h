#pragma once
// The settings file, our stand-in for the registry key: typed named values, one per line,
//     Name=dword:1024          (32-bit integer: decimal, -decimal or 0xhex)
//     Name=float:1,1,1,1,1     (one or more 32-bit floats)
//     Name=binary:00ff10       (bytes in hexadecimal)
//     Name=text:Ulvax Server   (8-bit text; "\\", "\n", "\r" and "\xHH" escapes)
// Lines starting with '#' or ';' are comments. A line that cannot be parsed is ignored, so a
// damaged file still gives every good value; the next save writes a clean file. Values keep the
// order in which they were first seen. Saving is atomic: a temporary file in the same folder is
// written, flushed to disk and renamed over the old file; the file is readable by its owner only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// $ULVAX_SETTINGS when set, else $XDG_CONFIG_HOME/ulvax/settings.ini, else
// ~/.config/ulvax/settings.ini.
std::string DefaultSettingsPath();
// The folder of the player's own data (saved games, profiles, favourites): $XDG_DATA_HOME/ulvax/,
// else ~/.local/share/ulvax/, ending in '/'. A relative $XDG_DATA_HOME is ignored.
std::string DefaultDataFolder();

class SettingsStore {
public:
    enum class Type { Dword, Float, Binary, Text };

    // Replaces the contents by the file's values. False when the file is missing or unreadable (the
    // store is then empty).
    bool Load(const std::string& path);
    // Writes every value atomically. False (with a reason in *error when given) on any failure; the
    // previous file is then untouched.
    bool Save(const std::string& path, std::string* error = nullptr) const;

    // Getters give false when the value is missing or of another type, or its text does not parse;
    // the output is then unchanged.
    bool GetDword(std::string_view name, uint32_t& out) const;
    bool GetFloats(std::string_view name, float* out, size_t count) const;  // exactly count floats
    bool GetBinary(std::string_view name, std::vector<uint8_t>& out) const;
    bool GetText(std::string_view name, std::string& out) const;

    void SetDword(std::string_view name, uint32_t value);
    void SetFloats(std::string_view name, const float* values, size_t count);
    void SetBinary(std::string_view name, const uint8_t* bytes, size_t count);
    void SetText(std::string_view name, std::string_view text);
    void Remove(std::string_view name);

    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    size_t Size() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

    // The file's text for these values (what Save writes).
    std::string Serialize() const;
    // Parses file text into the store (replacing its contents).
    void Parse(std::string_view text);

private:
    struct Entry {
        std::string name;
        Type type;
        std::string value;  // the text after "type:", unescaped for text values
    };
    const Entry* Find(std::string_view name) const;
    void Set(std::string_view name, Type type, std::string value);

    std::vector<Entry> entries_;
};

}  // namespace platform
