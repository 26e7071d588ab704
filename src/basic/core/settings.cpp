// The settings record: its defaults, the value table, loading and group-wise saving.
#include "basic/core/settings.h"

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "basic/core/log.h"
#include "platform/system/random_bytes.h"
#include "platform/system/settings_store.h"

const uint8_t ZeroSoundDriver[16] = {};

namespace {

// Clearing the record first gives each field not set below the value zero or an empty text.
// SettingsDefaults and the initial Settings are both built here.
SettingsRecord MakeDefaults()
{
    SettingsRecord d;
    std::memset(&d, 0, sizeof d);
    d.Display_Width = 1024;
    d.Display_Height = 768;
    d.Display_Mode = 1;
    d.Display_Preset = 2;
    d.Display_MeshQuality = 2;
    d.Display_TexQuality = 2;
    d.Display_Flags = 0xFFFE7FFDu;
    d.Display_Gamma = 1.0f;
    d.Sound_Enabled = 1;
    d.Sound_WarningsEnabled = 1;
    for (float& level : d.Sound_Levels)
        level = 1.0f;
    // No public master server exists for this game: the default points at this machine.
    std::snprintf(d.Multiplay_MasterServerIP, sizeof d.Multiplay_MasterServerIP, "127.0.0.1");
    d.Multiplay_MasterServerPort = 2442;
    std::snprintf(d.Multiplay_HostName, sizeof d.Multiplay_HostName, "Ulvax Server");
    d.Multiplay_HostMaxPlayers = 12;
    d.Multiplay_HostGameRelaunchPeriod = 60.0f;
    d.Multiplay_ChatEnabled = 1;
    d.Misc_DifficultyLevel = 1;
    d.Misc_TooltipLevel = 2;
    d.Misc_Tutorials = 1;
    d.Misc_Subtitles = 1;
    d.Misc_CamTurnToSelected = 1;
    return d;
}

enum class Group { Display, Sound, Multiplay, Misc };
// The kind selects the store's accessor and the check made on reading: Int and the float kinds are
// tested against low and high, Guid against the field's width, while Flags takes any 32-bit value.
enum class Kind { Int, Flags, Float, Floats5, Guid, Text };

// One row ties a name in the settings file to a place in the record. ReadValue and WriteValue work
// from the row alone, so a new field is loaded and saved once it has a row with the matching kind.
struct Value {
    const char* name;
    Group group;
    Kind kind;
    size_t offset;
    size_t width;  // bytes of the field (text: including the terminator)
    double low;  // accepted range of Int and Float values
    double high;
};

// The field's own name, turned into text, becomes the key in the file. Renaming a field therefore
// makes Load miss values saved under the old name.
#define V(field, group, kind, low, high)                                                                               \
    Value                                                                                                              \
    {                                                                                                                  \
#field, Group::group, Kind::kind, offsetof(SettingsRecord, field), sizeof(SettingsRecord::field), low, high    \
    }

// Every value, in the record's order. Out-of-range values keep their defaults.
const Value Values[] = {
    V(Display_ForceDX8, Display, Int, 0, 1),
    V(Display_Adapter, Display, Int, 0, 63),
    V(Display_Width, Display, Int, 320, 16384),
    V(Display_Height, Display, Int, 200, 16384),
    V(Display_Mode, Display, Int, 0, 2),
    V(Display_TripleHead, Display, Int, 0, 1),
    V(Display_Preset, Display, Int, 0, 4),
    V(Display_MeshQuality, Display, Int, 1, 2),
    V(Display_TexQuality, Display, Int, 0, 2),
    V(Display_Flags, Display, Flags, 0, 0),
    V(Display_Gamma, Display, Float, 0.1, 10.0),
    V(Sound_Driver, Sound, Guid, 0, 0),
    V(Sound_Enabled, Sound, Int, 0, 1),
    V(Sound_WarningsEnabled, Sound, Int, 0, 1),
    V(Sound_Levels, Sound, Floats5, 0.0, 1.0),
    V(Multiplay_Port, Multiplay, Int, 0, 65535),
    V(Multiplay_MasterClientPort, Multiplay, Int, 0, 65535),
    V(Multiplay_MasterServerIP, Multiplay, Text, 0, 0),
    V(Multiplay_MasterServerPort, Multiplay, Int, 0, 65535),
    V(Multiplay_HostInternet, Multiplay, Int, 0, 1),
    V(Multiplay_HostName, Multiplay, Text, 0, 0),
    V(Multiplay_HostDescr, Multiplay, Text, 0, 0),
    V(Multiplay_HostPassword, Multiplay, Text, 0, 0),
    V(Multiplay_HostMaxPlayers, Multiplay, Int, 1, 12),
    V(Multiplay_HostGameRelaunchPeriod, Multiplay, Float, 0.0, 1e6),
    V(Multiplay_HostEnumMode, Multiplay, Int, 0, 2),
    V(Multiplay_PlayerName, Multiplay, Text, 0, 0),
    V(Multiplay_PlayerFace, Multiplay, Int, 0, 9999),
    V(Multiplay_Password, Multiplay, Text, 0, 0),
    V(Multiplay_ChatEnabled, Multiplay, Int, 0, 1),
    V(Multiplay_VoiceEnabled, Multiplay, Int, 0, 1),
    V(Multiplay_DirectIP, Multiplay, Text, 0, 0),
    V(Multiplay_DirectPort, Multiplay, Int, 0, 65535),
    V(Multiplay_PlayerKey, Multiplay, Guid, 0, 0),
    V(Misc_AppFolder, Misc, Text, 0, 0),
    V(Misc_Language, Misc, Int, 0, 8),
    V(Misc_SpeechLanguage, Misc, Int, 0, 8),
    V(Misc_GameName, Misc, Text, 0, 0),
    V(Misc_DifficultyLevel, Misc, Int, 0, 3),
    V(Misc_TooltipLevel, Misc, Int, 0, 2),
    V(Misc_Tutorials, Misc, Int, 0, 1),
    V(Misc_Subtitles, Misc, Int, 0, 1),
    V(Misc_CamTurnToSelected, Misc, Int, 0, 1),
    V(Misc_LastCampaignName, Misc, Text, 0, 0),
};
#undef V

// Counts the rows of the table, not the fields of the record: a field added without a row still
// compiles and is simply never loaded or saved.
static_assert(sizeof(Values) / sizeof(Values[0]) == 44, "the settings record has 44 values");

// Guards g_explicitPath only.
std::mutex g_pathMutex;
std::string g_explicitPath;

// Reads one value into the record; false when it is missing, of the wrong type or out of range.
bool ReadValue(const platform::SettingsStore& store, const Value& v, SettingsRecord& record)
{
    // The row's offset gives the field's address. Each case writes through it only after its
    // checks have passed, so a refused value leaves the default that Load put there.
    char* field = reinterpret_cast<char*>(&record) + v.offset;
    switch (v.kind) {
    case Kind::Int: {
        uint32_t raw = 0;
        if (!store.GetDword(v.name, raw))
            return false;
        // The range test is made on the signed value: a stored 0xFFFFFFFF becomes -1 and fails a
        // lower bound of 0.
        auto value = static_cast<int32_t>(raw);
        if (value < v.low || value > v.high)
            return false;
        std::memcpy(field, &value, sizeof value);
        return true;
    }
    case Kind::Flags: {
        uint32_t raw = 0;
        if (!store.GetDword(v.name, raw))
            return false;
        std::memcpy(field, &raw, sizeof raw);
        return true;
    }
    case Kind::Float:
    case Kind::Floats5: {
        float values[5] = {};
        size_t count = v.kind == Kind::Float ? 1 : 5;
        if (!store.GetFloats(v.name, values, count))
            return false;
        for (size_t i = 0; i < count; ++i) {
            // Written as a negated "inside the range" so that NaN, for which both comparisons are
            // false, is refused too. One bad number refuses the whole set of five.
            if (!(values[i] >= v.low && values[i] <= v.high))
                return false;
        }
        std::memcpy(field, values, count * sizeof(float));
        return true;
    }
    case Kind::Guid: {
        std::vector<uint8_t> bytes;
        // A block of another length is refused outright, neither cut nor padded.
        if (!store.GetBinary(v.name, bytes) || bytes.size() != v.width)
            return false;
        std::memcpy(field, bytes.data(), v.width);
        return true;
    }
    case Kind::Text: {
        std::string text;
        if (!store.GetText(v.name, text))
            return false;
        // A text longer than its field is cut to the field; a zero byte ends it.
        std::memset(field, 0, v.width);
        // Copying at most width - 1 bytes leaves the last zero from the memset in place as the
        // terminator: the 31 bytes of Multiplay_HostName hold up to 30 characters.
        std::strncpy(field, text.c_str(), v.width - 1);
        return true;
    }
    }
    return false;
}

// The mirror of ReadValue, using the same row and the matching setter for each kind. Values go out
// as they stand in the record; ranges are tested when they are read back.
void WriteValue(platform::SettingsStore& store, const Value& v, const SettingsRecord& record)
{
    const char* field = reinterpret_cast<const char*>(&record) + v.offset;
    switch (v.kind) {
    case Kind::Int:
    case Kind::Flags: {
        uint32_t raw = 0;
        // The bytes are copied unchanged, so a negative Int is stored as its 32-bit pattern and
        // comes back with its sign.
        std::memcpy(&raw, field, sizeof raw);
        store.SetDword(v.name, raw);
        break;
    }
    case Kind::Float: store.SetFloats(v.name, reinterpret_cast<const float*>(field), 1); break;
    case Kind::Floats5: store.SetFloats(v.name, reinterpret_cast<const float*>(field), 5); break;
    case Kind::Guid: store.SetBinary(v.name, reinterpret_cast<const uint8_t*>(field), v.width); break;
    // strnlen stops at the field's width, so a field filled to its last byte without a terminator
    // is not read past its end.
    case Kind::Text: store.SetText(v.name, std::string(field, strnlen(field, v.width))); break;
    }
}

// A short identifier of this user on this machine, for the default player name.
std::string PlayerIdentifier()
{
    // The buffer starts zeroed and gethostname is given one byte less, so the name ends in zero
    // even when it is cut or the call fails.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    uint32_t hash = 2166136261u;
    // Folds a text into the running hash byte by byte. The same host name and user id give the
    // same identifier on every run.
    auto mix = [&](const char* s) {
        for (; *s; ++s)
            hash = (hash ^ static_cast<unsigned char>(*s)) * 16777619u;
    };
    mix(host);
    mix(std::to_string(::getuid()).c_str());
    char id[8];
    // Keeps the low 20 bits, which are exactly five hexadecimal digits: a hash of 0x1234ABCD gives
    // "4ABCD". Two users can end up with the same identifier.
    std::snprintf(id, sizeof id, "%05X", hash & 0xFFFFFu);
    return id;
}

}  // namespace

const SettingsRecord SettingsDefaults = MakeDefaults();
// The defaults until start-up loads the file, so that code running before (or without) the load
// sees sensible values.
SettingsRecord Settings = MakeDefaults();

void SetSettingsPath(const char* path)
{
    std::lock_guard<std::mutex> lock(g_pathMutex);
    g_explicitPath = path ? path : "";
}

std::string SettingsPath()
{
    {
        // The returned string is copied while the lock is still held, so a SetSettingsPath on
        // another thread cannot change it halfway. The lookup of the default path needs no lock.
        std::lock_guard<std::mutex> lock(g_pathMutex);
        if (!g_explicitPath.empty())
            return g_explicitPath;
    }
    return platform::DefaultSettingsPath();
}

bool SettingsRecord::Load()
{
    // Overwrites the whole record, so changes in memory that were not saved are lost on a reload.
    // The plain byte copy requires SettingsRecord to stay free of members with constructors, such
    // as std::string.
    std::memcpy(this, &SettingsDefaults, sizeof(SettingsRecord));
    platform::SettingsStore store;
    std::string path = SettingsPath();
    bool found = store.Load(path);
    if (found) {
        for (const Value& v : Values) {
            // ReadValue also returns false for a value that is simply absent; asking Has keeps the
            // log to values that are present but unusable.
            if (!ReadValue(store, v, *this) && store.Has(v.name)) {
                LogPrint("Settings: value %s in %s is invalid; the default is used", v.name, path.c_str());
            }
        }
    }
    // Also on a first start without a file, so that a new player never joins a game nameless.
    if (!Multiplay_PlayerName[0]) {
        // The identifier is padded or cut to five characters, giving for example "PLAYER-4ABCD".
        // The name is set in memory only and reaches the file with the next save of the
        // multiplayer group.
        std::snprintf(Multiplay_PlayerName, sizeof Multiplay_PlayerName, "PLAYER-%-5.5s", PlayerIdentifier().c_str());
    }
    return found;
}

// The flags run display, sound, misc, multiplay, while the Group enum has Multiplay before Misc.
// All four are bool, so swapped arguments compile and save the wrong group.
bool SettingsRecord::Save(bool display, bool sound, bool misc, bool multiplay)
{
    std::string path = SettingsPath();
    platform::SettingsStore store;
    // The result is not tested because a first save has no file to load.
    store.Load(path);  // the values of the other groups stay as they are in the file
    for (const Value& v : Values) {
        bool chosen = (v.group == Group::Display && display) || (v.group == Group::Sound && sound) ||
                      (v.group == Group::Misc && misc) || (v.group == Group::Multiplay && multiplay);
        if (chosen)
            WriteValue(store, v, *this);
    }
    std::string error;
    if (!store.Save(path, &error)) {
        LogPrint("Settings: cannot save %s (%s)", path.c_str(), error.c_str());
        std::fprintf(stderr, "Settings: cannot save %s (%s)\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// Returns a pointer into this record, not a copy: a later Load replaces the bytes it points to.
const uint8_t* SettingsRecord::PlayerKey()
{
    static const uint8_t none[sizeof Multiplay_PlayerKey] = {};
    if (std::memcmp(Multiplay_PlayerKey, none, sizeof none) != 0)
        return Multiplay_PlayerKey;
    uint8_t key[sizeof Multiplay_PlayerKey];
    // The draw goes to a local buffer and repeats while it equals none, since the test at the top
    // would take that value for a missing key and the next call would draw a different one.
    do {
        if (!platform::RandomBytes(key, sizeof key)) {
            // Without the system's source the key is at least not one another machine would draw.
            std::random_device random;
            for (uint8_t& b : key)
                b = uint8_t(random());
        }
    } while (std::memcmp(key, none, sizeof none) == 0);
    std::memcpy(Multiplay_PlayerKey, key, sizeof key);
    const std::string path = SettingsPath();
    // Going through Save would also write the multiplayer fields changed in memory but not yet
    // saved. Loading the file into a fresh store and setting one value leaves them out.
    platform::SettingsStore store;
    store.Load(path);
    // The name must match the table's row for this field, or the next Load would not find the key
    // and a new one would be drawn.
    store.SetBinary("Multiplay_PlayerKey", key, sizeof key);
    std::string error;
    if (!store.Save(path, &error))
        LogPrint("Settings: cannot save the player's key in %s (%s)", path.c_str(), error.c_str());
    return Multiplay_PlayerKey;
}

void SettingsRecord::ResetDisplayGroup()
{
    // Relies on the display fields standing first in the record with Display_Gamma as the last of
    // them: eleven fields of four bytes, so 44 bytes are copied. A display field placed after
    // Display_Gamma would not be reset.
    size_t end = offsetof(SettingsRecord, Display_Gamma) + sizeof(float);
    std::memcpy(this, &SettingsDefaults, end);
}
