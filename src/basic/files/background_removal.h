#pragma once
// Files removed on a thread of their own, so that the thread that gives one up does not wait while the
// file system frees its blocks (the previous version of a file OutFile replaced: see OutFile::Close).
#include <string>

// Removes the file at path (a path on the disk, not a game path) on the background thread, after the
// files given before it. A file that cannot be removed is left where it is.
void RemoveInBackground(std::string path);

// Returns once every file given so far has been removed (or found unremovable).
void WaitForBackgroundRemovals();
