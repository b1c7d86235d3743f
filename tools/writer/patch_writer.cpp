// Lays a patch block out from plain records and writes it as a patch file or behind an executable.
#include "tools/writer/patch_writer.h"

#include <climits>
#include <fstream>
#include <iterator>

#include "core/byte_order.h"
#include "core/patch_format.h"

static void PutByte(std::vector<uint8_t>& Out, uint8_t Value)
{
    Out.push_back(Value);
}

// Raw must hold at least Size bytes.
static void PutRaw(std::vector<uint8_t>& Out, const uint8_t* Raw, int32_t Size)
{
    Out.insert(Out.end(), Raw, Raw + Size);
}

// One unsigned length byte, then the bytes; false when the string does not fit the byte.
static bool PutString(std::vector<uint8_t>& Out, const std::string& Text, const char* What, std::string& Error)
{
    // The error quotes only the first 40 bytes of the text.
    if (Text.size() > MaxStoredStringLength) {
        Error = std::string(What) + " \"" + Text.substr(0, 40) + "...\" is longer than 255 bytes";
        return false;
    }
    PutByte(Out, (uint8_t)Text.size());
    Out.insert(Out.end(), Text.begin(), Text.end());
    return true;
}

static void PutWindow(std::vector<uint8_t>& Out, const CrcWindowSpec& Window)
{
    // Start and length are stored as two little-endian 32-bit values at the offsets WindowLayout
    // gives.
    uint8_t Raw[WindowSize];
    WriteLe32(Raw + WindowLayout::Start, (uint32_t)Window.Start);
    WriteLe32(Raw + WindowLayout::Length, (uint32_t)Window.Length);
    PutRaw(Out, Raw, WindowSize);
}

static bool PutVariant(std::vector<uint8_t>& Out, const VariantSpec& Variant, bool MultiFile, bool HasWindows,
                       std::string& Error)
{
    if (MultiFile && !PutString(Out, Variant.Name, "variant name", Error))
        return false;
    // Zeroing Raw leaves 0 in any byte that VariantLayout gives no field. The name, if written,
    // comes before these fixed fields.
    uint8_t Raw[SourceVariantSize] = {};
    WriteLe32(Raw + VariantLayout::OldCrc, Variant.OldCrc);
    WriteLe32(Raw + VariantLayout::OldSize, (uint32_t)Variant.OldSize);
    for (int k = 0; k < SubStreamCount; k++) {
        // With OverrideLengths set, the given lengths are stored, and a negative one becomes a
        // large unsigned value (-1 gives 0xFFFFFFFF). The streams are still written whole, so the
        // stored lengths may disagree with the bytes that follow.
        size_t Length = Variant.OverrideLengths ? (size_t)(uint32_t)Variant.StreamLengths[k] : Variant.Streams[k].size();
        if (!Variant.OverrideLengths && Length > (size_t)INT32_MAX) {
            Error = "a sub-stream is longer than 2147483647 bytes";
            return false;
        }
        WriteLe32(Raw + VariantLayout::StreamLengths + 4 * k, (uint32_t)Length);
    }
    WriteLe16(Raw + VariantLayout::LengthReuse, Variant.LengthReuse);
    Raw[VariantLayout::VariantFlags] = Variant.VariantFlags;
    Raw[VariantLayout::BlockSize] = Variant.BlockSize;
    PutRaw(Out, Raw, SourceVariantSize);
    if (HasWindows)
        PutWindow(Out, Variant.Window);
    // The five sub-streams follow the fixed fields (and the window), back to back in index order.
    for (const std::vector<uint8_t>& Stream : Variant.Streams)
        Out.insert(Out.end(), Stream.begin(), Stream.end());
    return true;
}

static bool PutPatchedFile(std::vector<uint8_t>& Out, const PatchedFileSpec& File, bool MultiFile, std::string& Error)
{
    // With OverrideVariantCount set, the count check is skipped and VariantCount is stored,
    // whatever the number of variants written below.
    if (!File.OverrideVariantCount && File.Variants.size() > UINT16_MAX) {
        Error = "more than 65535 variants";
        return false;
    }
    // Only multi-file records begin with a kind byte. A single-file block has no tag, no names and
    // no end record.
    if (MultiFile)
        PutByte(Out, RecordPatched);
    uint8_t Raw[RecordFixedSize];
    WriteLe32(Raw + RecordLayout::NewCrc, File.NewCrc);
    WriteLe32(Raw + RecordLayout::NewSize, (uint32_t)File.NewSize);
    WriteLe32(Raw + RecordLayout::NewTime, File.NewTime);
    WriteLe16(Raw + RecordLayout::VariantCount,
              File.OverrideVariantCount ? File.VariantCount : (uint16_t)File.Variants.size());
    // UnusedFlags is ORed in unmasked, so it can also set the window or optional bits.
    Raw[RecordLayout::RecordFlags] =
        (uint8_t)((File.HasWindows ? RecordHasWindows : 0) | (File.Optional ? RecordOptional : 0) | File.UnusedFlags);
    Raw[RecordLayout::Reserved] = File.Reserved;
    PutRaw(Out, Raw, RecordFixedSize);
    if (File.HasWindows)
        PutWindow(Out, File.Window);
    // Here the file name comes after the fixed fields and window, unlike a variant, whose name
    // comes before them.
    if (MultiFile && !PutString(Out, File.Name, "file name", Error))
        return false;
    for (const VariantSpec& Variant : File.Variants)
        if (!PutVariant(Out, Variant, MultiFile, File.HasWindows, Error))
            return false;
    return true;
}

static bool PutEmbeddedFile(std::vector<uint8_t>& Out, const EmbeddedFileSpec& File, std::string& Error)
{
    if (!File.OverrideSize && File.Content.size() > (size_t)INT32_MAX) {
        Error = "embedded file \"" + File.Name + "\" is larger than 2147483647 bytes";
        return false;
    }
    // Order: kind byte, name, size and time, then the content. An overridden Size is stored, but
    // the content is still written in full.
    PutByte(Out, RecordEmbedded);
    if (!PutString(Out, File.Name, "file name", Error))
        return false;
    uint8_t Raw[EmbeddedFieldsSize];
    WriteLe32(Raw + EmbeddedLayout::Size, File.OverrideSize ? (uint32_t)File.Size : (uint32_t)File.Content.size());
    WriteLe32(Raw + EmbeddedLayout::Time, File.Time);
    PutRaw(Out, Raw, EmbeddedFieldsSize);
    Out.insert(Out.end(), File.Content.begin(), File.Content.end());
    return true;
}

static bool PutRecordStream(std::vector<uint8_t>& Out, const PatchSpec& Layout, std::string& Error)
{
    // Any mode other than multi-file is laid out as single-file.
    bool MultiFile = Layout.Mode == PatchModeMultiFile;
    if (!MultiFile) {
        if (Layout.Records.size() != 1 || Layout.Records[0].Kind != RecordKind::Patched) {
            Error = "a single-file patch holds exactly one patched-file record";
            return false;
        }
        return PutPatchedFile(Out, Layout.Records[0].Patched, false, Error);
    }
    for (const RecordSpec& Record : Layout.Records) {
        bool Ok = Record.Kind == RecordKind::Patched ? PutPatchedFile(Out, Record.Patched, true, Error)
                                                     : PutEmbeddedFile(Out, Record.Embedded, Error);
        if (!Ok)
            return false;
    }
    // Leaving out the end record lets a test produce a record stream that runs straight into
    // StreamTail.
    if (Layout.WriteEndRecord)
        PutByte(Out, RecordEnd);
    return true;
}

static bool PutHeadAndPayloadHead(std::vector<uint8_t>& Out, const PatchSpec& Layout, std::string& Error)
{
    if (!Layout.OverrideDescriptionLength && Layout.Description.size() > UINT16_MAX) {
        Error = "the description is longer than 65535 bytes";
        return false;
    }
    uint8_t Header[PatchHeaderSize] = {};
    WriteLe32(Header + HeaderLayout::Magic, Layout.HeaderMagic);
    WriteLe32(Header + HeaderLayout::Version, (uint32_t)Layout.Version);
    Header[HeaderLayout::Mode] = Layout.Mode;
    // The registry bit is ORed into Flags. A Flags value that already holds it sets the bit
    // without the two strings following.
    Header[HeaderLayout::Flags] = (uint8_t)(Layout.Flags | (Layout.HasRegistry ? PatchFlagRegistry : 0));
    std::copy(Layout.Opaque, Layout.Opaque + OpaqueBlockSize, Header + HeaderLayout::Opaque);
    WriteLe16(Header + HeaderLayout::DescriptionLength,
              Layout.OverrideDescriptionLength ? Layout.DescriptionLength : (uint16_t)Layout.Description.size());
    PutRaw(Out, Header, PatchHeaderSize);
    // The description bytes go out as given, followed by the backup directory name and, only with
    // HasRegistry, the key path and then the value name.
    Out.insert(Out.end(), Layout.Description.begin(), Layout.Description.end());
    if (!PutString(Out, Layout.BackupDirName, "backup directory name", Error))
        return false;
    if (Layout.HasRegistry)
        return PutString(Out, Layout.RegistryKeyPath, "registry key path", Error) &&
               PutString(Out, Layout.RegistryValueName, "registry value name", Error);
    return true;
}

bool SerialisePatch(const PatchSpec& Layout, std::vector<uint8_t>& Block, std::string& Error)
{
    Block.clear();
    if (!PutHeadAndPayloadHead(Block, Layout, Error) || !PutRecordStream(Block, Layout, Error))
        return false;
    // StreamTail goes in raw between the records and the trailer.
    Block.insert(Block.end(), Layout.StreamTail.begin(), Layout.StreamTail.end());
    // The stored block length counts the trailer too: 1000 bytes before it give 1000 +
    // PatchTrailerSize. The check keeps that sum within INT32_MAX.
    if (!Layout.OverrideBlockLength && Block.size() > (size_t)INT32_MAX - PatchTrailerSize) {
        Error = "the patch block would be larger than 2147483647 bytes";
        return false;
    }
    uint8_t Trailer[PatchTrailerSize];
    WriteLe32(Trailer + TrailerLayout::BlockLength,
              Layout.OverrideBlockLength ? (uint32_t)Layout.BlockLength : (uint32_t)(Block.size() + PatchTrailerSize));
    WriteLe32(Trailer + TrailerLayout::Magic, Layout.TrailerMagic);
    PutRaw(Block, Trailer, PatchTrailerSize);
    return true;
}

static bool WriteAll(std::ofstream& Out, const std::vector<uint8_t>& Bytes)
{
    return (bool)Out.write((const char*)Bytes.data(), (std::streamsize)Bytes.size());
}

bool WritePatchFile(const std::vector<uint8_t>& Block, const std::string& Path, std::string& Error)
{
    // trunc replaces any existing file. The flush is checked so that a failure in buffered bytes
    // is reported too; on failure the file may be left partly written.
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    if (!Out || !WriteAll(Out, Block) || !Out.flush()) {
        Error = "cannot write \"" + Path + "\"; check that its folder may be written and has room";
        return false;
    }
    return true;
}

bool AppendPatchToExecutable(const std::vector<uint8_t>& Block, const std::string& ExecutablePath,
                             const std::string& OutputPath, std::string& Error)
{
    std::ifstream In(ExecutablePath, std::ios::binary);
    if (!In) {
        Error = "cannot read \"" + ExecutablePath + "\"; check that it may be read";
        return false;
    }
    // The whole executable is read into memory before the output is opened.
    std::vector<uint8_t> Executable((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    // Reaching the end sets eof and fail, which is normal here; only bad marks a failed read.
    if (In.bad()) {
        Error = "cannot read \"" + ExecutablePath + "\"; check that it may be read";
        return false;
    }
    std::ofstream Out(OutputPath, std::ios::binary | std::ios::trunc);
    // The block goes last, so its trailer ends the output file.
    if (!Out || !WriteAll(Out, Executable) || !WriteAll(Out, Block) || !Out.flush()) {
        Error = "cannot write \"" + OutputPath + "\"; check that its folder may be written and has room";
        return false;
    }
    return true;
}
