// The operations through which an apply pass changes the target's files.
#include "apply/file_ops.h"

#include <algorithm>

#include "container/abort.h"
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
        if (C == '\\' || C == '/') {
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

// A name beside the destination that no file has yet: the new content is written there and
// renamed over the destination only when it is complete.
static std::string PlacingName(const std::string& Destination)
{
    for (int32_t N = 0;; N++) {
        std::string Name = Destination + ".~tw" + IntToDecimal(N);
        if (!PlatformFileExists(Name) && !PlatformIsDirectory(Name))
            return Name;
    }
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
    State.PlacingPath = PlacingName(Destination);
    PlatformCreate(State.OutputFile, State.PlacingPath);
    State.OutputOpen = true;
    if (PlatformTakeError() != 0)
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

void CopyIntoPlace(const std::string& Source, const std::string& Destination)
{
    PlatformOpenRead(State.SourceFile, Source);
    State.SourceOpen = true;
    if (PlatformTakeError() != 0)
        AbortWithMessage(Msg::OpeningTempFileFailed);
    int32_t Size = PlatformFileSize(State.SourceFile);
    if (!PlaceNewFile(State.SourceFile, Size, Destination, State.Record.NewTime, Msg::ReplacingFileDenied))
        AbortWithMessage(Msg::ReplacingFileDenied);
    PlatformClose(State.SourceFile);
    State.SourceOpen = false;
}
