// tarnwel-build list --json: the patch as one JSON object for scripts. Sizes are byte counts,
// times the stored local times as "YYYY-MM-DD hh:mm:ss", checksums numbers.
#include <cstdio>

#include "core/patch_format.h"
#include "texts/windows_1252.h"
#include "tools/builder/list_contents.h"
#include "tools/writer/dos_time.h"

namespace {

// The length of the UTF-8 sequence at Text[i], or 0 when none starts there.
size_t Utf8Length(const std::string& Text, size_t i)
{
    // Lead bytes 0xxxxxxx, 110xxxxx, 1110xxxx and 11110xxx give lengths 1 to 4; a continuation
    // byte or 0xF8 and above gives 0.
    unsigned char Lead = (unsigned char)Text[i];
    size_t Length = Lead < 0x80 ? 1 : (Lead >> 5) == 0x6 ? 2 : (Lead >> 4) == 0xE ? 3 : (Lead >> 3) == 0x1E ? 4 : 0;
    // A sequence cut short by the end of the text counts as no sequence.
    if (Length == 0 || i + Length > Text.size())
        return 0;
    // Each following byte must have the form 10xxxxxx.
    for (size_t k = 1; k < Length; k++)
        if (((unsigned char)Text[i + k] >> 6) != 0x2)
            return 0;
    return Length;
}

// Names are stored as bytes; those that are not UTF-8 are read as Windows-1252, as the window
// shows them.
std::string AsUtf8(const std::string& Text)
{
    // The whole text is checked first: one invalid sequence converts every byte from Windows-1252,
    // so "caf\xE9" (E9 expects three bytes) becomes "café", and ASCII bytes are unchanged.
    for (size_t i = 0; i < Text.size();) {
        size_t Length = Utf8Length(Text, i);
        if (Length == 0) {
            std::string Out;
            for (char C : Text)
                Out += Windows1252ToUtf8((uint8_t)C);
            return Out;
        }
        i += Length;
    }
    // Text that is already valid is returned byte for byte.
    return Text;
}

// Builds a quoted JSON string; text is made UTF-8 first so only quote, backslash and control bytes
// need escaping, and bytes of 0x80 and above pass through as part of their sequences.
std::string String(const std::string& Raw)
{
    std::string Out = "\"";
    for (char C : AsUtf8(Raw)) {
        if (C == '"' || C == '\\') {
            Out += '\\';
            Out += C;
        } else if (C == '\n') {
            Out += "\\n";
        } else if ((unsigned char)C < 0x20 || C == 0x7F) {
            char Escape[8];
            std::snprintf(Escape, sizeof Escape, "\\u%04x", (unsigned)(unsigned char)C);
            Out += Escape;
        } else {
            Out += C;
        }
    }
    return Out + "\"";
}

std::string Number(int64_t Value)
{
    return std::to_string(Value);
}

// Value must already be JSON text, such as a String, Number, object or literal; only the name is
// quoted here.
std::string Field(const char* Name, const std::string& Value)
{
    return String(Name) + ": " + Value;
}

std::string OldVersion(const ListedVariant& Variant)
{
    // A variant without a name, as in single-file patches, gets JSON null.
    return "{" + Field("name", Variant.Name.empty() ? "null" : String(Variant.Name)) + ", " +
           Field("size", Number(Variant.Fields.OldSize)) + ", " + Field("checksum", Number(Variant.Fields.OldCrc)) +
           ", " + Field("delta_bytes", Number(Variant.DeltaBytes)) + "}";
}

std::string FileEntry(const ListedPatch& Patch, const ListedFile& File)
{
    // Only patched files carry record flags, so embedded files are never optional.
    bool Optional = !File.Embedded && (File.Record.RecordFlags & RecordOptional);
    std::string Old;
    for (const ListedVariant& Variant : File.Variants)
        Old += (Old.empty() ? "" : ", ") + OldVersion(Variant);
    return "{" + Field("name", Patch.MultiFile ? String(File.Name) : "null") + ", " +
           Field("action", String(File.Embedded ? "whole" : "changed")) + ", " +
           Field("optional", Optional ? "true" : "false") + ", " +
           Field("new_size", Number(NewSizeOf(File))) + ", " +
           Field("new_time", String(FormatDosTime(File.Embedded ? File.EmbeddedTime : File.Record.NewTime))) + ", " +
           Field("patch_bytes", Number(File.PatchBytes)) + ", " + Field("old_versions", "[" + Old + "]") + "}";
}

// head_bytes is what the records leave of the block, header, end record and trailer: a 5000-byte
// block with 4200 bytes of records gives 800.
std::string Totals(const ListedPatch& Patch)
{
    ListedTotals Totals = TotalsOf(Patch);
    return "{" + Field("files", Number((int64_t)Patch.Files.size())) + ", " + Field("changed", Number(Totals.Changed)) +
           ", " + Field("whole", Number(Totals.Whole)) + ", " + Field("new_bytes", Number(Totals.NewBytes)) + ", " +
           Field("file_patch_bytes", Number(Totals.FileBytes)) + ", " +
           Field("head_bytes", Number(Patch.BlockSize - Totals.FileBytes)) + "}";
}

} // namespace

void PrintPatchJson(const ListedPatch& Patch)
{
    // Without the registry flag the field is JSON null rather than an object with empty strings.
    std::string Registry = Patch.HasRegistry ? "{" + Field("key", String(Patch.RegistryKeyPath)) + ", " +
                                                   Field("value", String(Patch.RegistryValueName)) + "}"
                                             : "null";
    std::printf("{\n");
    std::printf("  %s,\n", Field("path", String(Patch.Path)).c_str());
    std::printf("  %s,\n", Field("file_size", Number(Patch.FileSize)).c_str());
    std::printf("  %s,\n", Field("patch_size", Number(Patch.BlockSize)).c_str());
    // FileSize minus BlockSize is the part of a self-applying program outside the patch block.
    std::printf("  %s,\n", Field("program_size", Number(Patch.FileSize - Patch.BlockSize)).c_str());
    std::printf("  %s,\n", Field("version", Number(Patch.Version)).c_str());
    std::printf("  %s,\n", Field("mode", String(Patch.MultiFile ? "multi-file" : "single-file")).c_str());
    std::printf("  %s,\n", Field("description", String(Patch.Description)).c_str());
    std::printf("  %s,\n", Field("backup_dir", String(Patch.BackupDirName)).c_str());
    std::printf("  %s,\n", Field("registry", Registry).c_str());
    // Each entry goes on its own line, with a comma before all but the first; an empty list prints
    // as [].
    std::printf("  \"files\": [");
    for (size_t i = 0; i < Patch.Files.size(); i++)
        std::printf("%s\n    %s", i ? "," : "", FileEntry(Patch, Patch.Files[i]).c_str());
    std::printf("%s],\n", Patch.Files.empty() ? "" : "\n  ");
    std::printf("  %s\n", Field("total", Totals(Patch)).c_str());
    std::printf("}\n");
}
