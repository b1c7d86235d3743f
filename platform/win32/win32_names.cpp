// Tests, deletes, creates and renames files and directories by name.
#include "platform/platform.h"
#include "platform/win32/win32_layer.h"

static DWORD Attributes(const std::string& Path)
{
    return GetFileAttributesA(Path.c_str());
}

bool PlatformFileExists(const std::string& Path)
{
    DWORD Found = Attributes(Path);
    return Found != INVALID_FILE_ATTRIBUTES && !(Found & FILE_ATTRIBUTE_DIRECTORY);
}

bool PlatformIsDirectory(const std::string& Path)
{
    DWORD Found = Attributes(Path);
    return Found != INVALID_FILE_ATTRIBUTES && (Found & FILE_ATTRIBUTE_DIRECTORY);
}

// The attributes of a reparse point are its own, not those of what it leads to.
bool PlatformNameTaken(const std::string& Path)
{
    return Attributes(Path) != INVALID_FILE_ATTRIBUTES;
}

bool PlatformIsLink(const std::string& Path)
{
    DWORD Found = Attributes(Path);
    return Found != INVALID_FILE_ATTRIBUTES && (Found & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The system names the file the handle was opened on after following every reparse point. The
// call is looked up, not linked: systems before Vista lack it, and then no path can be resolved.
std::string PlatformRealPath(const std::string& Path)
{
    using FinalPathCall = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
    auto FinalPath = reinterpret_cast<FinalPathCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
    if (FinalPath == nullptr)
        return std::string();
    HANDLE Opened = CreateFileA(Path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (Opened == INVALID_HANDLE_VALUE)
        return std::string();
    std::string Real(MAX_PATH, '\0');
    DWORD Length = FinalPath(Opened, &Real[0], static_cast<DWORD>(Real.size()), 0);
    if (Length >= Real.size()) {
        Real.resize(Length);
        Length = FinalPath(Opened, &Real[0], static_cast<DWORD>(Real.size()), 0);
    }
    CloseHandle(Opened);
    return Length == 0 || Length >= Real.size() ? std::string() : Real.substr(0, Length);
}

bool PlatformDeleteFile(const std::string& Path)
{
    return MayOperate() && (DeleteFileA(Path.c_str()) || FailWithLastError());
}

bool PlatformMakeDirectory(const std::string& Path)
{
    return MayOperate() && (CreateDirectoryA(Path.c_str(), nullptr) || FailWithLastError());
}

bool PlatformMoveFile(const std::string& From, const std::string& To)
{
    return MayOperate() && (MoveFileA(From.c_str(), To.c_str()) || FailWithLastError());
}

// What a reparse point leads to is not ours to replace, and the point itself is not a file of ours.
bool PlatformReplaceFile(const std::string& From, const std::string& To)
{
    if (!MayOperate())
        return false;
    if (PlatformIsLink(To))
        return FailWith(ERROR_REPARSE_ATTRIBUTE_CONFLICT);
    return MoveFileExA(From.c_str(), To.c_str(), MOVEFILE_REPLACE_EXISTING) || FailWithLastError();
}
