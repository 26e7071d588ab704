#pragma once
// A walk down a game folder's tree through the pack chain, as the start makes to read every container
// or mission file below a folder. Each folder is listed once (FolderVisits, by its identity on disk or
// its pack node): links to ".", ".." or a folder further up add nothing, and a link that leads out of
// the data's folders is not followed (the listing leaves it out), so a walk lists at most the data's
// folders, each once; while the start counts its whole, every folder listed is charged to it.
//
// A folder's entries come once by name (a loose file that overrides a packed one of the same path is
// listed once), in the order of their names without regard to case, loose and packed alike: what a
// walk finds, and in which order, does not depend on which of the files are loose.
#include <string>
#include <vector>

#include "basic/files/pack_file.h"

struct WalkEntry {
    std::string Name;
    std::string Path;  // the folder's path and the name, with "\" appended for a folder
    bool IsFolder = false;
};

class FolderWalk {
public:
    // The entries of folder (a game path ending in "\" or "", as PackFile::FindFirst takes it) from its
    // places that this walk has not listed yet; none without a pack chain.
    std::vector<WalkEntry> List(const std::string& folder);

private:
    FolderVisits Visits;
};
