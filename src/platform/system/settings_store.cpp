// The settings file: parsing, typed access and atomic saving.
#include "platform/system/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system/start_stop.h"

namespace platform {
namespace {

// Indexed by the numeric value of Type: Serialize looks names up with it, and Parse casts the
// matching index back. The order must follow the enum, and the loop bound in Parse must follow the
// length.
constexpr const char* TypeNames[] = {"dword", "float", "binary", "text"};

// Accepts 1 to 255 ASCII letters, digits, '_', '.' and '-'. This leaves out '=', blanks, line
// breaks and the comment and section marks, so a written name can be read back by Parse.
bool ValidName(std::string_view name)
{
    if (name.empty() || name.size() > 255)
        return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
                  c == '-';
        if (!ok)
            return false;
    }
    return true;
}

// Returns a view into the caller's text, which must outlive the result. A '\r' is stripped at the
// end only.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads decimal, negative decimal and 0x hexadecimal; out is written on success only. The base is
// never guessed, so "010" is 10 and not octal.
bool ParseDword(std::string_view s, uint32_t& out)
{
    s = Trim(s);
    if (s.empty() || s.size() > 24)
        return false;
    std::string text(s);
    bool negative = text[0] == '-';
    const char* begin = text.c_str() + (negative ? 1 : 0);
    // strtoull would itself accept blanks and a sign, so "+5", "--5" and "- 5" are refused before
    // it runs.
    if (!*begin || *begin == '-' || *begin == '+' || *begin == ' ')
        return false;
    int base = 10;
    if (begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        base = 16;
        begin += 2;
        if (negative || !*begin)
            return false;
    }
    // strtoull reports overflow through errno alone, so an old error must be cleared first. The
    // check of end then refuses trailing text as in "12abc".
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(begin, &end, base);
    if (errno != 0 || *end != '\0')
        return false;
    // A negative number is stored as its two's complement: "-1" becomes 0xFFFFFFFF. The limit lets
    // "-2147483648" through as 0x80000000, the lowest 32-bit value.
    if (negative) {
        if (v > 0x80000000ull)
            return false;
        out = static_cast<uint32_t>(-static_cast<long long>(v));
        return true;
    }
    if (v > 0xFFFFFFFFull)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

bool ParseFloat(std::string_view s, float& out)
{
    s = Trim(s);
    if (s.empty() || s.size() > 64)
        return false;
    std::string text(s);
    errno = 0;
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    // errno catches numbers beyond the float range such as "1e50", while isfinite refuses "inf"
    // and "nan", which strtof reads without an error.
    if (errno != 0 || *end != '\0' || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

std::string EscapeText(std::string_view text)
{
    std::string out;
    // The loop variable is unsigned so that bytes from 0x80 up compare as 128 to 255 and reach the
    // \x branch. The output is printable ASCII on one line: a tab turns into \x09.
    for (unsigned char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c >= 0x7F) {
            // Holds the backslash, the x, two digits and the terminator.
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

// False on a broken escape.
bool UnescapeText(std::string_view text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // Steps to the character after the backslash; a backslash at the very end has none and is
        // an error.
        if (++i >= text.size())
            return false;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'x': {
            // i stands on the 'x', so both digits must lie at i + 1 and i + 2. In "\x41" they are
            // 4 and 1, giving 65, the letter A; "\x4" fails here.
            if (i + 2 >= text.size())
                return false;
            int hi = HexDigit(text[i + 1]);
            int lo = HexDigit(text[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            out += static_cast<char>(hi * 16 + lo);
            // Skips the two digits; the loop's own increment then moves on to the next character.
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

// HOME wins over the password database. If neither names a folder, the result is ".", which makes
// the paths built from it relative to the working directory.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    if (struct passwd* pw = getpwuid(getuid())) {
        if (pw->pw_dir && *pw->pw_dir)
            return pw->pw_dir;
    }
    return ".";
}

// write may take just a part of the data, so the loop goes on from the bytes already done. A
// signal interruption is retried; on other errors errno is left for the caller to report.
bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// A path in ULVAX_SETTINGS is used as it stands. Otherwise the file lies under XDG_CONFIG_HOME, or
// under .config in the home folder if that variable is unset or not an absolute path.
std::string DefaultSettingsPath()
{
    const char* explicitPath = std::getenv("ULVAX_SETTINGS");
    if (explicitPath && *explicitPath)
        return explicitPath;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : HomeFolder() + "/.config";
    return base + "/ulvax/settings.ini";
}

// The result ends in a slash so that a file name can be appended directly. The folder is not
// created here.
std::string DefaultDataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : HomeFolder() + "/.local/share";
    return base + "/ulvax/";
}

// Compares names exactly, including case. The pointer leads into entries_, so it must be used
// before the entries change, as the getters do.
const SettingsStore::Entry* SettingsStore::Find(std::string_view name) const
{
    for (const Entry& e : entries_) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

// Keeps names unique: an existing entry takes the new type and value but stays at its place, so
// the order in the file is stable. An invalid name is dropped without notice.
void SettingsStore::Set(std::string_view name, Type type, std::string value)
{
    if (!ValidName(name))
        return;
    for (Entry& e : entries_) {
        if (e.name == name) {
            e.type = type;
            e.value = std::move(value);
            return;
        }
    }
    entries_.push_back(Entry{std::string(name), type, std::move(value)});
}

void SettingsStore::Remove(std::string_view name)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->name == name) {
            // Erasing invalidates the iterator, so the loop must end here. Set keeps names unique,
            // so there is no second match to look for.
            entries_.erase(it);
            return;
        }
    }
}

// Replaces all entries. Lines that cannot be understood are skipped, and neither they nor comments
// and sections are kept, so the next save drops them. If a name occurs twice, the later value
// wins.
void SettingsStore::Parse(std::string_view text)
{
    entries_.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // For a last line without a line break this is one past the size, which ends the loop.
        pos = end + 1;
        // A text value is not trimmed later, so the '\r' of a Windows line ending would otherwise
        // become part of it.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string_view trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';' || trimmed[0] == '[')
            continue;
        // Splits the untrimmed line, so blanks at the end of a text value survive. Only the first
        // '=' and the first ':' after it count: "Title=text:a=b:c" gives the value "a=b:c".
        size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view name = Trim(line.substr(0, eq));
        std::string_view rest = line.substr(eq + 1);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        size_t colon = rest.find(':');
        if (colon == std::string_view::npos || !ValidName(name))
            continue;
        std::string_view typeName = Trim(rest.substr(0, colon));
        std::string_view value = rest.substr(colon + 1);
        int type = -1;
        for (int t = 0; t < 4; ++t) {
            if (typeName == TypeNames[t])
                type = t;
        }
        if (type < 0)
            continue;
        std::string stored;
        if (static_cast<Type>(type) == Type::Text) {
            if (!UnescapeText(value, stored))
                continue;
        } else {
            // Numbers and bytes are not checked here. A malformed one stays in the store, makes
            // its getter return false and is written back unchanged.
            stored = std::string(Trim(value));
        }
        Set(name, static_cast<Type>(type), std::move(stored));
    }
}

std::string SettingsStore::Serialize() const
{
    std::string out = "# Ulvax settings: Name=type:value (dword, float, binary or text).\n";
    for (const Entry& e : entries_) {
        out += e.name;
        out += '=';
        out += TypeNames[static_cast<int>(e.type)];
        out += ':';
        // Only text can hold line breaks, so only text is escaped; the other setters produce plain
        // ASCII on one line.
        out += e.type == Type::Text ? EscapeText(e.value) : e.value;
        out += '\n';
    }
    return out;
}

bool SettingsStore::Load(const std::string& path)
{
    // Cleared before the file is opened, so a failed load leaves an empty store and not the old
    // settings.
    entries_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // Tests the file stream and not buffer: copying an empty file sets the fail bit of buffer, yet
    // it is a valid load with no entries.
    if (in.bad())
        return false;
    Parse(buffer.str());
    return true;
}

// Writes a temporary file, syncs it and renames it over the target, so a reader finds either the
// old or the new content in full. error may be null.
bool SettingsStore::Save(const std::string& path, std::string* error) const
{
    // Reads errno, so it must run before another call can change it. That is why the error paths
    // below save errno around close and unlink.
    auto fail = [&](const std::string& what) {
        if (error)
            *error = what + ": " + std::strerror(errno);
        return false;
    };
    std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            errno = ec.value();
            return fail("cannot create " + folder.string());
        }
    }
    // The temporary file is in place or gone before the end of a start may end the process.
    struct Writing {
        // Tied to the scope, so EndFileWrite runs on each return below, whether the save succeeds
        // or fails.
        Writing() { BeginFileWrite(); }
        ~Writing() { EndFileWrite(); }
    } writing;
    // Placed beside the target because rename works within one file system only. mkstemp replaces
    // the six X in place, hence the writable, terminated copy.
    std::string temp = path + ".tmp.XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return fail("cannot create a temporary file beside " + path);
    std::string tempName(name.data());
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    std::string data = Serialize();
    // The data must reach the disk before the rename. Otherwise a crash could leave the final name
    // on an incomplete file.
    if (!WriteAll(fd, data) || ::fsync(fd) != 0) {
        int saved = errno;
        ::close(fd);
        ::unlink(tempName.c_str());
        errno = saved;
        return fail("cannot write " + tempName);
    }
    // close can still report a delayed write error, so the old file is not replaced until it
    // succeeds.
    if (::close(fd) != 0) {
        int saved = errno;
        ::unlink(tempName.c_str());
        errno = saved;
        return fail("cannot close " + tempName);
    }
    if (::rename(tempName.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(tempName.c_str());
        errno = saved;
        return fail("cannot rename " + tempName + " to " + path);
    }
    // Make the rename itself durable.
    int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    // The new file is already in place, so trouble with syncing the folder does not turn the save
    // into a failure.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// A missing entry, another type or a malformed number gives false and leaves out untouched, so the
// caller can preset a default.
bool SettingsStore::GetDword(std::string_view name, uint32_t& out) const
{
    const Entry* e = Find(name);
    if (!e || e->type != Type::Dword)
        return false;
    return ParseDword(e->value, out);
}

// Succeeds only if the entry holds exactly count numbers, and fills out after all have been
// parsed, so no partial result is seen. "1,2" with a count of 3 fails, and a count of 0 cannot
// succeed.
bool SettingsStore::GetFloats(std::string_view name, float* out, size_t count) const
{
    const Entry* e = Find(name);
    if (!e || e->type != Type::Float)
        return false;
    std::vector<float> values;
    std::string_view rest = e->value;
    for (;;) {
        size_t comma = rest.find(',');
        float v = 0;
        // Without a further comma, the count passed to substr is npos and the piece is the whole
        // rest.
        if (!ParseFloat(rest.substr(0, comma), v))
            return false;
        values.push_back(v);
        if (values.size() > count)
            return false;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (values.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
        out[i] = values[i];
    return true;
}

bool SettingsStore::GetBinary(std::string_view name, std::vector<uint8_t>& out) const
{
    const Entry* e = Find(name);
    if (!e || e->type != Type::Binary)
        return false;
    std::vector<uint8_t> bytes;
    // Holds the first digit of a pair, or -1 between pairs. Blanks and commas are skipped
    // anywhere, so "0a ff" and "0,aff" both give the bytes 0x0A and 0xFF.
    int high = -1;
    for (char c : e->value) {
        if (c == ' ' || c == ',')
            continue;
        int d = HexDigit(c);
        if (d < 0)
            return false;
        if (high < 0)
            high = d;
        else {
            bytes.push_back(static_cast<uint8_t>(high * 16 + d));
            high = -1;
        }
    }
    // A digit without a partner is left over, so the whole value is refused.
    if (high >= 0)
        return false;
    out = std::move(bytes);
    return true;
}

bool SettingsStore::GetText(std::string_view name, std::string& out) const
{
    const Entry* e = Find(name);
    if (!e || e->type != Type::Text)
        return false;
    out = e->value;
    return true;
}

// Values from 0x80000000 up are written in hexadecimal, the rest in decimal; ParseDword reads both
// forms back to the same number.
void SettingsStore::SetDword(std::string_view name, uint32_t value)
{
    char buf[24];
    if (value < 0x80000000u)
        std::snprintf(buf, sizeof buf, "%u", value);
    else
        std::snprintf(buf, sizeof buf, "0x%08X", value);
    Set(name, Type::Dword, buf);
}

void SettingsStore::SetFloats(std::string_view name, const float* values, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        char buf[32];
        // Nine significant digits are enough to restore a finite float exactly: 0.1f is written as
        // 0.100000001.
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(values[i]));
        if (i)
            text += ',';
        text += buf;
    }
    Set(name, Type::Float, text);
}

// Writes two lower-case digits per byte without separators, so 0x0A and 0xFF become "0aff".
void SettingsStore::SetBinary(std::string_view name, const uint8_t* bytes, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
        text += buf;
    }
    Set(name, Type::Binary, text);
}

// The text is kept unescaped in memory; Serialize escapes it and Parse undoes that, so GetText can
// return it directly.
void SettingsStore::SetText(std::string_view name, std::string_view text) { Set(name, Type::Text, std::string(text)); }

}  // namespace platform
