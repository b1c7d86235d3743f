// Finds the patch block through its trailer, checks the header, and copies the payload into a
// temporary file from which every later read of patch data is made.
#include <algorithm>

#include "container/abort.h"
#include "container/name_rules.h"
#include "container/patch_block.h"
#include "core/applier_state.h"
#include "core/byte_order.h"
#include "core/patch_format.h"
#include "platform/platform.h"
#include "texts/fixed_texts.h"
#include "texts/info_box.h"
#include "texts/message_catalogue.h"

constexpr int32_t PayloadCopyPiece = 57344; // whole pages, and within one platform call

int32_t HeaderVersion()
{
    return (int32_t)ReadLe32(State.HeaderCopy + HeaderLayout::Version);
}

uint8_t HeaderMode()
{
    return State.HeaderCopy[HeaderLayout::Mode];
}

uint8_t HeaderFlags()
{
    return State.HeaderCopy[HeaderLayout::Flags];
}

uint16_t HeaderDescriptionLength()
{
    return ReadLe16(State.HeaderCopy + HeaderLayout::DescriptionLength);
}

// The copy is read through the handle that wrote it, from its first byte on: reopened by name, it
// could be another file by then.
void CreatePayloadBuffer()
{
    if (!CreateTempFile(State.PayloadBuffer))
        AbortWithMessage(Msg::BufferingPatchDataFailed);
    State.PayloadOpen = true;
    int32_t Remaining = PlatformFileSize(State.PatchFile) - PlatformFilePosition(State.PatchFile);
    if (HeaderFlags() & PatchFlagCompressed)
        AbortWithText(CompressionText);
    uint8_t Buffer[PayloadCopyPiece];
    while (Remaining > 0) {
        int32_t Piece = std::min(Remaining, PayloadCopyPiece);
        if (!ReadBlock(State.PatchFile, Buffer, Piece))
            AbortWithMessage(Msg::ReadingPatchFileFailed);
        Remaining -= Piece;
        if (!WriteBlock(State.PayloadBuffer, Buffer, Piece))
            AbortWithMessage(Msg::BufferingPatchDataFailed);
    }
    PlatformSeek(State.PayloadBuffer, 0); // a failure shows at the first read of the payload
}

// An earlier read's patch file and payload are given up before a new read replaces them.
static void ReleaseEarlierRead()
{
    if (State.PatchFile.IsOpen)
        PlatformClose(State.PatchFile);
    Cleanup();
}

// Reads the trailer and the header; a block that lies outside the file reads short.
static void ReadTrailerAndHeader(int32_t Size)
{
    uint8_t Trailer[PatchTrailerSize];
    PlatformSeek(State.PatchFile, Size - PatchTrailerSize);
    bool Ok = ReadBlock(State.PatchFile, Trailer + TrailerLayout::BlockLength, 4) &&
              ReadBlock(State.PatchFile, Trailer + TrailerLayout::Magic, 4);
    if (!Ok)
        AbortWithMessage(Msg::PatchUnreadable);
    int64_t HeaderPosition = (int64_t)Size - (int32_t)ReadLe32(Trailer + TrailerLayout::BlockLength);
    if (HeaderPosition < 0 || HeaderPosition > INT32_MAX)
        AbortWithMessage(Msg::PatchUnreadable);
    PlatformSeek(State.PatchFile, (int32_t)HeaderPosition);
    if (!ReadBlock(State.PatchFile, State.HeaderCopy, PatchHeaderSize))
        AbortWithMessage(Msg::PatchUnreadable);
    if (ReadLe32(Trailer + TrailerLayout::Magic) != PatchMagic ||
        ReadLe32(State.HeaderCopy + HeaderLayout::Magic) != PatchMagic)
        AbortWithMessage(Msg::NotAPatch);
}

// Only the first DescriptionCapacity bytes are kept; the rest is read past, so a payload that
// ends inside it still fails as it should.
static void ReadDescription()
{
    int32_t Length = HeaderDescriptionLength();
    State.DescriptionLength = std::min(Length, DescriptionCapacity);
    ReadPayload(State.DescriptionBuffer, State.DescriptionLength);
    uint8_t Excess[512];
    for (int32_t Left = Length - State.DescriptionLength; Left > 0; Left -= (int32_t)sizeof Excess)
        ReadPayload(Excess, std::min(Left, (int32_t)sizeof Excess));
}

void ReadPatchBlock()
{
    PlatformTakeError();
    ReleaseEarlierRead();
    PlatformTakeError();
    if (!PlatformOpenRead(State.PatchFile, State.PatchPath) || PlatformTakeError() != 0)
        AbortWithMessage(Msg::CannotOpenPatch);
    int32_t Size = PlatformFileSize(State.PatchFile);
    ReadTrailerAndHeader(Size);
    CreatePayloadBuffer();
    ReadDescription();
    State.BackupDirName = ReadPayloadString();
    if (HeaderFlags() & PatchFlagRegistry) {
        State.RegistryKeyPath = ReadPayloadString();
        State.RegistryValueName = ReadPayloadString();
    }
    if (HeaderVersion() != SupportedPatchVersion) {
        State.TargetPath = IntToDecimal(HeaderVersion());
        AbortWithMessage(Msg::WrongPatchVersion);
    }
    State.MultiFileMode = HeaderMode() == PatchModeMultiFile;
    if (!IsAcceptableBackupName(State.BackupDirName))
        AbortWithMessage(Msg::PatchDamaged);
    bool FirstRead = State.KnownPatchSize != Size;
    if (FirstRead)
        ShowWaitText();
    DecodeDescription();
    if (FirstRead) {
        State.DescriptionBuffer[State.DescriptionLength] = 0;
        ShowDescription(State.DescriptionBuffer);
    }
    State.StreamStart = PlatformFilePosition(State.PayloadBuffer);
    State.KnownPatchSize = Size;
}
