#pragma once
// cTextTable: the one localized text table. Every text the game shows is looked up by its text ID;
// a missing ID yields the ID itself, so a missing translation shows up as its ID instead of failing.
// Text files hold "TEXT" blocks: a quoted ID, then entries of a language number (0 the default) and a
// quoted text, optionally followed by "$$data" and three ignored values, then "END".
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "script/core/script_object.h"

class InFile;

inline constexpr const char* kTextFolders[] = {
    "universe\\texts\\systexts\\",
    "universe\\texts\\texts\\",
    "universe\\texts\\mod_texts\\",
};
inline constexpr size_t kTextGetBufferSize = 10000;

class cTextTable {
public:
    // Reads the file's blocks keeping each ID's text of the language; a file that cannot be opened
    // adds nothing. With strict, an ID already present is the input error "Duplicate text ID".
    bool Load(const char* path, int32_t language, bool strict);
    // Reads the blocks of an open text file to its end, as Load does.
    void Read(InFile& file, int32_t language, bool strict);
    // The text of the ID; the ID itself when missing, empty or when the table is empty; null for null.
    const char* Find(const char* id) const;
    // Like Find, but null instead of the ID when the entry is missing.
    const char* FindOrNull(const char* id) const;
    // Find's text in upper case in one shared buffer (overwritten by the next call; cut to its size).
    const char* Get(const char* id) const;
    void Clear();
    size_t Count() const { return Texts.size(); }
    size_t Capacity() const { return Texts.capacity(); }
    // While recording, every ID that Find (or Get) was asked for and did not find is kept: those are
    // the IDs a screen would show in place of their text. FindOrNull, which asks whether a text
    // exists, records nothing. Switching recording on forgets what was kept.
    void RecordMisses(bool on);
    const std::set<std::string, CaseInsensitiveLess>& Misses() const { return MissedIds; }

private:
    std::vector<std::string> Texts;
    std::map<std::string, size_t, CaseInsensitiveLess> Index;
    bool Recording = false;
    mutable std::set<std::string, CaseInsensitiveLess> MissedIds;
};

extern cTextTable TextTable;

// A name key of a definition record with its localized text beside it.
class cTextLine {
public:
    // Stores the key and a copy of its text from the table (the key itself when the table lacks it).
    void SetKey(const char* key);
    // The record's two extra texts, ">key" and "-key"; null when the table lacks them.
    const char* LongText() const;
    const char* ShortText() const;

    std::string Key;
    std::string Text;
};

// Loads every ".ini" file of the three text folders, in order, strict, in the given language.
void LoadTextFolders(int32_t language);
