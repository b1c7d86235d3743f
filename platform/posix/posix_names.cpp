// Tests, deletes, creates and renames files and directories by name.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/posix/posix_layer.h"

// Uses stat, which follows links, so a link counts as the kind of thing it leads to; a missing
// name or a failing stat gives false.
static bool StatIs(const std::string& Path, mode_t Kind)
{
    struct stat Info;
    return stat(NativePath(Path).c_str(), &Info) == 0 && (Info.st_mode & S_IFMT) == Kind;
}

bool PlatformFileExists(const std::string& Path)
{
    return StatIs(Path, S_IFREG);
}

bool PlatformIsDirectory(const std::string& Path)
{
    return StatIs(Path, S_IFDIR);
}

// A link counts as itself, not as what it leads to.
bool PlatformNameTaken(const std::string& Path)
{
    struct stat Info;
    // A link whose target is gone still takes the name, since lstat looks only at the link.
    return lstat(NativePath(Path).c_str(), &Info) == 0;
}

bool PlatformIsLink(const std::string& Path)
{
    struct stat Info;
    return lstat(NativePath(Path).c_str(), &Info) == 0 && S_ISLNK(Info.st_mode);
}

std::string PlatformRealPath(const std::string& Path)
{
    // With a null buffer realpath allocates the result, which must be released with free; any
    // missing part of the path gives the empty string.
    char* Real = realpath(NativePath(Path).c_str(), nullptr);
    if (Real == nullptr)
        return std::string();
    std::string Result = Real;
    std::free(Real);
    return Result;
}

bool PlatformDeleteFile(const std::string& Path)
{
    // When MayOperate refuses, nothing on disk is touched and no error is recorded here.
    if (!MayOperate())
        return false;
    return unlink(NativePath(Path).c_str()) == 0 || FailWithErrno();
}

bool PlatformMakeDirectory(const std::string& Path)
{
    if (!MayOperate())
        return false;
    // The 0777 mode is narrowed by the process umask.
    return mkdir(NativePath(Path).c_str(), 0777) == 0 || FailWithErrno();
}

// rename(2) would silently replace the destination; a move must not.
bool PlatformMoveFile(const std::string& From, const std::string& To)
{
    if (!MayOperate())
        return false;
    struct stat Info;
    // lstat, so that even a dangling link at the destination blocks the move with EEXIST.
    if (lstat(NativePath(To).c_str(), &Info) == 0)
        return FailWith(EEXIST);
    return std::rename(NativePath(From).c_str(), NativePath(To).c_str()) == 0 || FailWithErrno();
}

bool PlatformReplaceFile(const std::string& From, const std::string& To)
{
    if (!MayOperate())
        return false;
    // rename replaces an existing To in one step; a link at To is replaced itself, not followed.
    return std::rename(NativePath(From).c_str(), NativePath(To).c_str()) == 0 || FailWithErrno();
}
