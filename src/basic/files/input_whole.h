#pragma once
// InputWhole: one budget for what several files read one after another pull in together, beside each
// file's own bounds. Each file the tokenizer reads may open MaxIncludesOpened includes of at most
// MaxIncludedBytes in all; the game's start reads many files (definitions, scripts, the old GUI's
// colours, every container file of a folder and the mode pages), and a folder of many small loose
// files, each including one large file, would pull in gigabytes within those bounds. While an
// InputWhole is counted on a thread, every include opened there is charged to it (one open and its
// bytes), and so are the bytes of the files a reader opens through OpenCountedFile (the files a
// folder lists), and every folder whose names a look-up or listing of the data uses, loose or in a pack
// (one folder and the names it gave, once however often it is used: a tree of loose folders, however
// linked, and a folder of many names beside the data cost no more than the whole allows). Past the
// whole, the include, file or folder is an input error.
//
// The error names the file being read, at the place that asks for more; but when that file is the
// data set's own (an entry of a pack) and loose files have used the whole, it names the loose file
// that used the most of it, at the place of its last charge (read again for the report): a loose file
// that takes nearly all of the whole is named, not a small file of the data set read after it.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "basic/files/in_file.h"
#include "platform/system/folder_names.h"

struct PackDirNode;

// What all the files read at start may pull in together: four files' worth of includes and twice one
// file's included bytes (about two seconds of reading; our data set has no includes and reads well
// under a megabyte of old-GUI files).
inline constexpr int64_t MaxWholeIncludesOpened = 4 * int64_t(MaxIncludesOpened);
inline constexpr int64_t MaxWholeBytes = 2 * int64_t(MaxIncludedBytes);
// The folders all the files read at start may list together, and the names those folders give (our
// data set, all of it loose, has 36 folders of 224 names).
inline constexpr int64_t MaxWholeFolders = 4096;
inline constexpr int64_t MaxWholeFolderNames = 65536;
// The program's own folder holds the program, its packs, its log and whatever else the player keeps
// there: its names are no part of the data's whole (a look-up reads them once), only bounded on their
// own, to what a reading holds in a few tens of megabytes.
inline constexpr int64_t MaxProgramFolderNames = 262144;

// Where in a file a charge was asked for: enough to report an input error there again.
struct InputPlace {
    std::string Name;  // the game path the file was opened by
    bool OnDisk = false;
    uint32_t TokenStart = 0, TokenEnd = 0;
    int32_t Line = 1;

    static InputPlace Of(const InFile& file);  // its innermost include's last token
    // Opens the file again and reports the input error at the place (false when it cannot be opened
    // again or has changed size, and nothing is reported).
    bool Report(const char* description) const;
};

// One measure of a whole (includes opened, or bytes) with the loose file that used the most of it.
class WholeMeasure {
public:
    explicit WholeMeasure(int64_t limit) : Limit(limit) { }

    // Charges count more, asked for by the file being read (at its current token), whose share of this
    // measure is fileUsed in all, count included (with a file cut short to what was left counted whole).
    // False when that passes the limit.
    bool Add(int64_t count, int64_t fileUsed, const InFile& file);
    // The input error of a measure past its limit, asked for by file: see the top of this file.
    [[noreturn]] void Refuse(InFile& file, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    int64_t Left() const { return Used < Limit ? Limit - Used : 0; }

    const int64_t Limit;
    int64_t Used = 0;

private:
    int64_t LargestShare = 0;  // what the loose file that used the most used (the last of equals)
    InputPlace LargestPlace;  // where its last charge was asked for
};

class InputWhole : private platform::FolderMeter {
public:
    // Begins counting on this thread, unless a whole is counted here already: then that one goes on
    // counting (a part of the start that bounds itself when it runs alone joins the start's whole).
    // what names the files in error reports ("the files read at start").
    explicit InputWhole(const char* what = "the files read at start");
    ~InputWhole();
    InputWhole(const InputWhole&) = delete;
    InputWhole& operator=(const InputWhole&) = delete;

    // The whole counted on this thread, or none.
    static InputWhole* Current();

    // The include name (asked for by from, at its current token) is charged as an open; past the
    // whole, an input error.
    void ChargeOpen(InFile& from, int64_t fileUsed);
    // The bytes of a file opened (an include, or a file opened through OpenCountedFile), asked for by
    // from; fileUsed as for WholeMeasure::Add.
    void ChargeBytes(InFile& from, int64_t bytes, int64_t fileUsed);
    // A folder listed (a game path ending in "\"; onDisk for a loose folder, else a pack's), with the
    // names it gave (cut: its reading stopped there, it holds more); past the whole, an input error that
    // names the folder and says what to do.
    void ChargeFolder(const std::string& folder, bool onDisk, int64_t names, bool cut = false);
    // A pack's folder listed: charged the first time only.
    void ChargePackFolder(const std::string& folder, const PackDirNode* node, int64_t names);

    const char* What;
    WholeMeasure Opens{MaxWholeIncludesOpened};
    WholeMeasure Bytes{MaxWholeBytes};
    WholeMeasure Folders{MaxWholeFolders};
    WholeMeasure FolderNames{MaxWholeFolderNames};
    WholeMeasure ProgramFolderNames{MaxProgramFolderNames};

private:
    // The loose folders' names, charged the first time a look-up or listing uses them.
    size_t NamesAllowed(const platform::DiskFolderId& folder) override;
    void Used(const std::string& path, const platform::FolderNames& names) override;
    // A loose folder's name in reports: its path below the program's folder (the base pack's), written
    // as the game writes folders ("textures\\", "mods\\x\\gui\\"), or its disk path when it lies
    // elsewhere or is that folder itself.
    std::string ReportName(const std::string& path);

    // Whether the loose folder is the program's own (the base pack's folder).
    bool IsProgramFolder(const platform::DiskFolderId& folder);

    bool Counting = false;  // this one is the whole counted (not joined to an outer one)
    platform::FolderMeter* OuterMeter = nullptr;  // the thread's meter before this whole
    std::set<platform::DiskFolderId> ChargedLoose;
    std::string ProgramPlace;  // the real place of the program's folder, once a report needed it
    int ProgramKnown = -1;  // whether the program's folder's identity was looked up (-1 not yet, 0 none)
    platform::DiskFolderId ProgramId;
    std::set<const PackDirNode*> ChargedPacked;
};

// Opens a file for the tokenizer (read whole) through the pack chain; while a whole is counted on this
// thread its bytes are charged to it, and at most one byte more than the whole has left is read. None
// when the file is not found; past the whole, an input error on the file's first line.
std::unique_ptr<InFile> OpenCountedFile(const char* name);
