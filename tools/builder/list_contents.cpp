// Reads a patch's head and every record into the lister's own record, through the applier's
// reader, refusing what that reader would stumble over later.
#include "tools/builder/list_contents.h"

#include <cstring>

#include "container/abort.h"
#include "container/patch_block.h"
#include "container/record_stream.h"
#include "platform/platform.h"
#include "tools/writer/description_encoding.h"

namespace {

// Runs ReadPatchBlock, which fills the applier State, then copies the head fields into Patch; this
// must come before the first ReadFileRecord.
void ReadHead(ListedPatch& Patch)
{
    ReadPatchBlock();
    Patch.FileSize = State.KnownPatchSize;
    // The patch block is the header plus the payload, so FileSize minus BlockSize is the
    // self-applying program's own part, which the JSON view reports.
    Patch.BlockSize = PatchHeaderSize + (int64_t)PlatformFileSize(State.PayloadBuffer);
    Patch.Version = HeaderVersion();
    Patch.Mode = HeaderMode();
    Patch.Flags = HeaderFlags();
    Patch.MultiFile = State.MultiFileMode;
    // The buffer is zero-filled and larger than the copied description, so the bytes past the copy
    // stay zero when it is decoded.
    uint8_t Decoded[DescriptionCapacity + 2] = {};
    std::memcpy(Decoded, State.DescriptionBuffer, sizeof State.DescriptionBuffer);
    Patch.Description = DecodedDescriptionToUtf8(Decoded);
    Patch.BackupDirName = State.BackupDirName;
    Patch.HasRegistry = (Patch.Flags & PatchFlagRegistry) != 0;
    Patch.RegistryKeyPath = State.RegistryKeyPath;
    Patch.RegistryValueName = State.RegistryValueName;
}

// Snapshots State right after ReadFileRecord has read a patched record; later records overwrite
// State, so this must run before the next read.
ListedFile PatchedFile()
{
    ListedFile File;
    // Names are kept only in multi-file mode; a single-file patch leaves them empty, which the
    // views print as absent or null.
    File.Name = State.MultiFileMode ? State.CurrentFileName : std::string();
    File.Record = State.Record;
    File.WindowStart = State.CrcWindowStart;
    File.WindowLength = State.CrcWindowLength;
    // At most MaxVariants entries are copied from the State arrays, whatever count the record
    // stores.
    for (int i = 0; i < State.Record.VariantCount && i < MaxVariants; i++) {
        ListedVariant Variant;
        Variant.Name = State.MultiFileMode ? State.VariantNames[i] : std::string();
        Variant.Fields = State.Variants[i];
        Variant.DeltaPosition = State.DeltaPosition[i];
        Variant.WindowStart = State.VariantWindowStart[i];
        Variant.WindowLength = State.VariantWindowLength[i];
        // The stream lengths are summed in 64 bits, so DeltaBytes is that variant's delta data in
        // the patch.
        for (int32_t Length : Variant.Fields.StreamLengths)
            Variant.DeltaBytes += Length;
        File.Variants.push_back(Variant);
    }
    return File;
}

// Steps over an embedded file's content, refusing a size that points backwards or past the end
// of the patch.
ListedFile EmbeddedFile()
{
    ListedFile File;
    File.Embedded = true;
    File.Name = State.CurrentFileName;
    File.EmbeddedSize = State.EmbeddedSize;
    File.EmbeddedTime = State.EmbeddedTime;
    // The payload position here is the start of the embedded content, just past its record fields.
    int32_t Position = PlatformFilePosition(State.PayloadBuffer);
    int32_t End = PlatformFileSize(State.PayloadBuffer);
    if (File.EmbeddedSize < 0)
        AbortWithText("embedded file \"" + File.Name + "\" has the negative size " + std::to_string(File.EmbeddedSize));
    // The size is compared with the bytes left rather than added to the position: with End 1000,
    // Position 900 and size 150, 150 > 100 aborts.
    if (File.EmbeddedSize > End - Position)
        AbortWithText("embedded file \"" + File.Name + "\" of " + std::to_string(File.EmbeddedSize) +
                      " bytes runs past the end of the patch");
    // Seeking past the content leaves the payload at the next record for the following
    // ReadFileRecord.
    PlatformSeek(State.PayloadBuffer, Position + File.EmbeddedSize);
    return File;
}

} // namespace

int64_t NewSizeOf(const ListedFile& File)
{
    // Embedded files have no record, so their stored size stands in for NewSize.
    return File.Embedded ? File.EmbeddedSize : File.Record.NewSize;
}

ListedTotals TotalsOf(const ListedPatch& Patch)
{
    ListedTotals Totals;
    for (const ListedFile& File : Patch.Files) {
        (File.Embedded ? Totals.Whole : Totals.Changed)++;
        Totals.NewBytes += NewSizeOf(File);
        Totals.FileBytes += File.PatchBytes;
    }
    return Totals;
}

void ReadListedPatch(ListedPatch& Patch)
{
    // State is reset first so nothing from an earlier read carries over; the path and temporary
    // directory must be set before ReadHead reads.
    ResetApplierState();
    State.PatchPath = Patch.Path;
    InitTempDir();
    ReadHead(Patch);
    for (;;) {
        // Start is taken before the type byte is read, so PatchBytes includes it.
        int32_t Start = PlatformFilePosition(State.PayloadBuffer);
        uint8_t Type = ReadFileRecord();
        // The end record is not listed and adds no PatchBytes.
        if (Type == RecordEnd)
            return;
        // Any type other than RecordEnd and RecordPatched is read as an embedded file.
        Patch.Files.push_back(Type == RecordPatched ? PatchedFile() : EmbeddedFile());
        Patch.Files.back().PatchBytes = PlatformFilePosition(State.PayloadBuffer) - Start;
        // A single-file patch holds one record, so reading stops after it without looking for an
        // end record.
        if (!State.MultiFileMode)
            return;
    }
}
