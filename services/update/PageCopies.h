// The page copies kept from earlier starts: the previous copy moves aside to the first free
// numbered name of its folder (_.htm to _.000.htm, _.001.htm, ...), so every start's page stays.
#pragma once

#include <windows.h>

#include <string>

// The first of base + "." + 000..999 (+ "." + extension when the name has one) in the path's
// folder that does not exist; the path itself when all are taken. Without always, a missing
// path is its own answer.
std::wstring NextNumberedName(const std::wstring& path, BOOL always);

// Deletes the oldest numbered copies of path (by time of last write) until at most keep are
// left. Answers the number deleted.
int PruneNumberedCopies(const std::wstring& path, int keep);

// Moves an existing path to its next numbered name (copy and delete when a move fails). When all
// thousand names are taken, the oldest hundred copies go first, so the copies keep turning over.
// TRUE when the file was moved.
BOOL RotatePreviousCopy(const std::wstring& path);
