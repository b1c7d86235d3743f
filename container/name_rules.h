// Which names a patch may use for files under the target.
#pragma once

#include <string>

// Either separator divides a path: Windows takes both, and the POSIX build's own paths use "/".
inline bool IsPathSeparator(char C)
{
    return C == '\\' || C == '/';
}

// True for a relative name of plain parts that stays under the target and names an ordinary
// file on every platform.
bool IsAcceptableName(const std::string& Name);

// True for a backup folder name that follows the same rules, or that names the target itself
// (empty or "."), which only a move into it refuses.
bool IsAcceptableBackupName(const std::string& Name);
