// tarnwel-build list --verbose: every field of the head and of each record as stored.
#include <cstdio>

#include "core/patch_format.h"
#include "tools/builder/list_contents.h"
#include "tools/writer/dos_time.h"

namespace {

// Always eight uppercase hex digits, for example 43981 as 0x0000ABCD.
std::string Hex32(uint32_t Value)
{
    char Text[16];
    std::snprintf(Text, sizeof Text, "0x%08X", (unsigned)Value);
    return Text;
}

// Two uppercase digits, for example 5 as 0x05.
std::string Hex8(uint8_t Value)
{
    char Text[8];
    std::snprintf(Text, sizeof Text, "0x%02X", (unsigned)Value);
    return Text;
}

// Text is wrapped in quotes without escaping, so names print as their raw bytes.
std::string Quoted(const std::string& Text)
{
    return "\"" + Text + "\"";
}

// Returns a suffix with its own leading comma, to be appended to a variant or file line.
std::string Window(int32_t Start, int32_t Length)
{
    return ", window start " + std::to_string(Start) + " length " + std::to_string(Length);
}

void PrintHead(const ListedPatch& Patch)
{
    std::printf("Version: %d\n", (int)Patch.Version);
    // The label comes from MultiFile, not from the numeric Mode beside it.
    std::printf("Mode: %u (%s)\n", (unsigned)Patch.Mode, Patch.MultiFile ? "multi-file" : "single-file");
    std::printf("Flags: %s%s\n", Hex8(Patch.Flags).c_str(), Patch.HasRegistry ? " (registry)" : "");
    const std::string& Description = Patch.Description;
    // When the description is empty, "(none)" follows the label; otherwise the label stands alone
    // and the lines follow indented.
    std::printf("Description:%s\n", Description.empty() ? " (none)" : "");
    size_t Start = 0;
    // Splits on LF and prints each line indented; a final LF adds no empty line, since Start then
    // reaches the end: "a\nb\n" prints "a" and "b", while "a\n\nb" prints an empty line between
    // them.
    while (Start < Description.size()) {
        size_t End = Description.find('\n', Start);
        End = End == std::string::npos ? Description.size() : End;
        std::printf("  %s\n", Description.substr(Start, End - Start).c_str());
        Start = End + 1;
    }
    std::printf("Backup directory: %s\n", Quoted(Patch.BackupDirName).c_str());
    if (Patch.HasRegistry)
        std::printf("Registry: key %s, value %s\n", Quoted(Patch.RegistryKeyPath).c_str(),
                    Quoted(Patch.RegistryValueName).c_str());
    else
        std::printf("Registry: none\n");
}

// i counts from zero but variants are numbered from 1 in the output.
void PrintVariant(const ListedPatch& Patch, const ListedFile& File, size_t i)
{
    const ListedVariant& Variant = File.Variants[i];
    const SourceVariant& Fields = Variant.Fields;
    std::string Line = "  Variant " + std::to_string(i + 1);
    // Variant names exist only in multi-file patches, so single-file lines carry no name.
    if (Patch.MultiFile)
        Line += " " + Quoted(Variant.Name);
    Line += ": OldSize " + std::to_string(Fields.OldSize) + ", OldCrc " + Hex32(Fields.OldCrc) + ", StreamLengths";
    for (int32_t Length : Fields.StreamLengths)
        Line += " " + std::to_string(Length);
    Line += ", LengthReuse " + std::to_string(Fields.LengthReuse) + ", VariantFlags " + Hex8(Fields.VariantFlags) +
            ", BlockSize " + std::to_string(Fields.BlockSize) + ", DeltaPosition " + std::to_string(Variant.DeltaPosition);
    // The window is printed only when the file's record flags say it has windows; the test uses
    // the file's flags, not the variant's.
    if (File.Record.RecordFlags & RecordHasWindows)
        Line += Window(Variant.WindowStart, Variant.WindowLength);
    std::printf("%s\n", Line.c_str());
}

void PrintPatchedFile(const ListedPatch& Patch, const ListedFile& File)
{
    const RecordFixedBlock& Record = File.Record;
    std::string Line = "Patched file";
    Line += Patch.MultiFile ? " " + Quoted(File.Name) : std::string();
    Line += ": NewSize " + std::to_string(Record.NewSize) + ", NewCrc " + Hex32(Record.NewCrc) + ", NewTime " +
            FormatDosTime(Record.NewTime) + ", RecordFlags " + Hex8(Record.RecordFlags);
    if (Record.RecordFlags & RecordOptional)
        Line += " (optional)";
    if (Record.RecordFlags & RecordHasWindows)
        Line += Window(File.WindowStart, File.WindowLength);
    // This is the count stored in the record, while the lines below come from Variants, which
    // ReadListedPatch caps at MaxVariants.
    Line += ", " + std::to_string(Record.VariantCount) + (Record.VariantCount == 1 ? " variant" : " variants");
    std::printf("%s\n", Line.c_str());
    for (size_t i = 0; i < File.Variants.size(); i++)
        PrintVariant(Patch, File, i);
}

} // namespace

// Prints the head, then one line per record in stored order, with patched files followed by their
// variant lines.
void PrintPatchDetail(const ListedPatch& Patch)
{
    PrintHead(Patch);
    int Patched = 0;
    int Embedded = 0;
    for (const ListedFile& File : Patch.Files) {
        if (File.Embedded) {
            std::printf("Embedded file %s: size %d, time %s\n", Quoted(File.Name).c_str(), (int)File.EmbeddedSize,
                        FormatDosTime(File.EmbeddedTime).c_str());
            Embedded++;
        } else {
            PrintPatchedFile(Patch, File);
            Patched++;
        }
    }
    // Only multi-file patches are read to their end record, so the totals line appears only for
    // them.
    if (Patch.MultiFile)
        std::printf("End of records: %d patched, %d embedded\n", Patched, Embedded);
}
