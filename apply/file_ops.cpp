// The operations through which an apply pass changes the target's files.
#include "apply/file_ops.h"

#include <algorithm>

#include "container/abort.h"
#include "container/name_rules.h"
#include "container/patch_block.h"
#include "core/applier_state.h"
#include "platform/platform.h"
#include "texts/message_catalogue.h"

// Whole pages, and few enough that each read and write is one platform call.
constexpr int32_t CopyPiece = 57344;

// Creates every directory before the last separator; failures (existing ones, drives) are
// ignored and the next one is still tried.
void MakeDirectories(const std::string& Path)
{
    std::string Prefix;
    for (char C : Path) {
        if (IsPathSeparator(C)) {
            PlatformMakeDirectory(Prefix);
            Prefix += '\\';
        } else {
            Prefix += C;
        }
    }
    PlatformTakeError();
}

void SetWriteTime(FileObject& File, uint32_t DosTime)
{
    PlatformSetWriteTime(File, DosTime);
    PlatformTakeError();
}

void DeleteQuietly(const std::string& Path)
{
    FileObject File;
    if (PlatformOpenRead(File, Path))
        PlatformClose(File);
    PlatformDeleteFile(Path);
    PlatformTakeError();
}

// A backup folder name of nothing but "." parts is the target itself: the backup path would be
// the file's own path.
static bool BackupIsTargetItself()
{
    for (char C : State.BackupDirName)
        if (C != '.' && C != '\\' && C != '/')
            return false;
    return true;
}

void MoveToBackup(const std::string& Path)
{
    if (!PlatformFileExists(Path))
        return;
    if (BackupIsTargetItself())
        AbortWithMessage(Msg::BackupMoveDenied);
    std::string Backup = State.TargetBase + "\\" + State.BackupDirName + "\\" + State.CurrentFileName;
    MakeDirectories(Backup);
    DeleteQuietly(Backup);
    PlatformMoveFile(Path, Backup);
    if (PlatformTakeError() != 0)
        AbortWithMessage(Msg::BackupMoveDenied);
}

// The N-th name beside the destination under which its new content may be written: the
// destination's own name with ".~tw" and N behind it. A name too long for the file system is cut
// back instead, after a byte below 0x80, which ends a character in every character set a name
// may be written in, so that no character is cut in half.
std::string PlacingName(const std::string& Destination, int32_t N)
{
    std::string Suffix = ".~tw" + IntToDecimal(N);
    size_t NameStart = Destination.find_last_of("\\/") + 1; // 0 when there is no separator
    size_t Keep = Destination.size() - NameStart;
    if (Keep + Suffix.size() > PlatformNameLimit) {
        Keep = PlatformNameLimit - Suffix.size();
        while (Keep > 0 && (uint8_t)Destination[NameStart + Keep - 1] >= 0x80)
            Keep--;
    }
    return Destination.substr(0, NameStart + Keep) + Suffix;
}

// A run that was killed while it placed a file leaves the file it was writing behind. Before the
// destination is placed again, every placing name of it that holds a file or a link is cleared,
// up to the first name that holds nothing: only names of our own making, never a folder.
static void RemovePlacingLeftovers(const std::string& Destination)
{
    for (int32_t N = 0;; N++) {
        std::string Name = PlacingName(Destination, N);
        if (!PlatformNameTaken(Name))
            break;
        if (!PlatformIsDirectory(Name))
            PlatformDeleteFile(Name);
    }
    PlatformTakeError();
}

// The new content is written beside the destination, under the first placing name that nothing
// holds, and renamed over the destination only when it is complete.
static bool CreatePlacingFile(const std::string& Destination)
{
    if (!CreateUnderFirstFreeName(State.OutputFile, PlacingName, Destination))
        return false;
    State.OutputOpen = true;
    State.PlacingPath = State.OutputFile.Path;
    return true;
}

// The written file gets its time, reaches the disk and takes the destination's place at once.
static bool FinishPlacing(const std::string& Destination, uint32_t DosTime)
{
    PlatformFlush(State.OutputFile);
    bool Flushed = PlatformTakeError() == 0;
    SetWriteTime(State.OutputFile, DosTime);
    PlatformClose(State.OutputFile);
    State.OutputOpen = false;
    if (!Flushed)
        return false;
    PlatformReplaceFile(State.PlacingPath, Destination);
    if (PlatformTakeError() != 0)
        return false;
    State.PlacingPath.clear();
    return true;
}

// Writes the next Size bytes of From into a new file beside Destination, then puts it in
// Destination's place with the time DosTime. False when the new file cannot be made, written or
// put in place; a short read of From ends the run with ShortRead.
static bool PlaceNewFile(FileObject& From, int32_t Size, const std::string& Destination, uint32_t DosTime,
                         Msg::Id ShortRead)
{
    MakeDirectories(Destination);
    RemovePlacingLeftovers(Destination);
    if (!CreatePlacingFile(Destination))
        return false;
    uint8_t Buffer[CopyPiece];
    for (int32_t Left = Size; Left > 0; Left -= CopyPiece) {
        int32_t Piece = std::min(Left, CopyPiece);
        if (!ReadBlock(From, Buffer, Piece))
            AbortWithMessage(ShortRead);
        if (!WriteBlock(State.OutputFile, Buffer, Piece))
            return false;
    }
    return FinishPlacing(Destination, DosTime);
}

// A short payload is a damaged patch; anything else that fails is the writing of this file.
void WriteEmbeddedFile()
{
    MoveToBackup(State.EmbeddedPath);
    if (!PlaceNewFile(State.PayloadBuffer, State.EmbeddedSize, State.EmbeddedPath, State.EmbeddedTime,
                      Msg::PatchDamaged))
        AbortWithMessage(Msg::WritingFileFailed);
}

void CopyIntoPlace(FileObject& Source, const std::string& Destination)
{
    PlatformSeek(Source, 0);
    int32_t Size = PlatformFileSize(Source);
    if (PlatformTakeError() != 0)
        AbortWithMessage(Msg::OpeningTempFileFailed);
    if (!PlaceNewFile(Source, Size, Destination, State.Record.NewTime, Msg::ReplacingFileDenied))
        AbortWithMessage(Msg::ReplacingFileDenied);
}
