#pragma once
// Listings of game folders through the pack chain, as every reader of a folder of the data takes them
// (the text, dialog, story, system, gate network, tactics, command and subroutine folders, the network
// games, the particles) and as the start walks down a folder's tree to read every container or mission
// file below it.
//
// A folder's entries come once by name, as the file a look-up of the name opens (a loose file that
// overrides a packed one of the same path is listed once, in the packed one's place; a modification's
// files join the base's, in place of the base's of the same name), in one order: see
// PackFile::FindFirst.
//
// A walk lists each folder once (FolderVisits, by its identity on disk or its pack node): links to
// ".", ".." or a folder further up add nothing, and a link that leads out of the data's folders is not
// followed (the listing leaves it out), so a walk lists at most the data's folders, each once. A
// sub-folder is listed from where its parent's listing found it, so a walk costs what its folders and
// names cost, however deep they lie. While the start counts its whole, every folder listed is charged
// to it.
#include <string>
#include <vector>

#include "basic/files/pack_file.h"

using WalkEntry = FolderEntry;

class FolderWalk {
public:
    // The entries of folder (a game path ending in "\" or "", as PackFile::FindFirst takes it) from its
    // places that this walk has not listed yet; none without a pack chain.
    std::vector<WalkEntry> List(const std::string& folder);
    // The entries of a sub-folder that this walk listed.
    std::vector<WalkEntry> List(const WalkEntry& folder);

private:
    std::vector<WalkEntry> ListAt(const std::string& folder, const FolderPlaces* places);

    FolderVisits Visits;
};

// The paths of the files (not the folders) of folder whose names end in extension, through the pack
// chain (see above); none without a pack chain.
std::vector<std::string> FolderFiles(const char* folder, const char* extension);
