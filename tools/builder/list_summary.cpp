// tarnwel-build list: what a patch does, for the person who ships it. One line per file says
// what happens to it, from which old versions, its new size and what it costs in the patch; a
// total and what the rest of the file is follow.
#include <algorithm>
#include <cstdio>

#include "core/patch_format.h"
#include "texts/readable_size.h"
#include "tools/builder/list_contents.h"

namespace {

constexpr size_t ColumnCount = 5;
using Row = std::vector<std::string>; // file, what happens, new size, patch bytes, old versions
// The two size columns are right-aligned so their digits line up; the flags follow the column
// order of Row.
constexpr bool RightAligned[ColumnCount] = {false, false, true, true, false};

std::string WhatHappens(const ListedFile& File)
{
    if (File.Embedded)
        return "written whole";
    // A file with the optional record flag set is reported as skipped when the target lacks it,
    // rather than as always changed.
    return File.Record.RecordFlags & RecordOptional ? "changed if present" : "changed";
}

// The old versions' sizes, oldest first, with the name of each that is found under another name.
std::string OldVersions(const ListedFile& File)
{
    std::string Text;
    // Each variant's old size is appended with ", " between entries; an empty or equal variant
    // name adds nothing.
    for (const ListedVariant& Variant : File.Variants) {
        Text += (Text.empty() ? "" : ", ") + ReadableSize(Variant.Fields.OldSize);
        if (!Variant.Name.empty() && Variant.Name != File.Name)
            Text += " (as " + Variant.Name + ")";
    }
    return Text;
}

std::string Plural(size_t Count, const std::string& One, const std::string& Many)
{
    return std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

void PrintRows(const std::vector<Row>& Rows)
{
    // Each column is as wide as its widest cell over all rows, header and total included; every
    // row must hold ColumnCount cells.
    size_t Width[ColumnCount] = {};
    for (const Row& Cells : Rows)
        for (size_t c = 0; c < ColumnCount; c++)
            Width[c] = std::max(Width[c], Cells[c].size());
    for (const Row& Cells : Rows) {
        std::string Line;
        for (size_t c = 0; c < ColumnCount; c++) {
            std::string Pad(Width[c] - Cells[c].size(), ' ');
            Line += (c ? "  " : "") + (RightAligned[c] ? Pad + Cells[c] : Cells[c] + Pad);
        }
        // Left-aligned last cells, such as the empty old-versions cell of the total row, leave
        // trailing padding that is cut here; an all-blank line becomes empty.
        Line.erase(Line.find_last_not_of(' ') + 1);
        std::printf("%s\n", Line.c_str());
    }
}

void PrintHead(const ListedPatch& Patch)
{
    // A file larger than its patch block carries an applier program in front of the block.
    if (Patch.FileSize > Patch.BlockSize)
        std::printf("Self-applying program: %s\n", Patch.Path.c_str());
    else
        std::printf("Patch: %s\n", Patch.Path.c_str());
    std::string Description = Patch.Description.empty() ? "(none)" : Patch.Description;
    // Thirteen spaces after each line break put continuation lines under the text that follows
    // "Description: ". The next search starts just past the break, on the inserted spaces, so no
    // break is found twice.
    for (size_t Break = Description.find('\n'); Break != std::string::npos; Break = Description.find('\n', Break + 1))
        Description.insert(Break + 1, "             ");
    std::printf("Description: %s\n", Description.c_str());
    if (!Patch.MultiFile)
        std::printf("It brings one file, the one it is applied to, to its new version.\n");
    std::printf("Replaced files are kept in the folder \"%s\" inside the target.\n", Patch.BackupDirName.c_str());
    if (Patch.HasRegistry)
        std::printf("The target is the folder named by the registry value \"%s\" of HKEY_LOCAL_MACHINE\\%s.\n",
                    Patch.RegistryValueName.c_str(), Patch.RegistryKeyPath.c_str());
}

void PrintTotals(const ListedPatch& Patch, int64_t FileBytes)
{
    // Whatever the block holds beyond the files' patch bytes is counted as header and description.
    std::string Parts = ReadableSize(FileBytes) + " for the files, " +
                        ReadableSize(Patch.BlockSize - FileBytes) + " for its header and description";
    // With a 300 KB file around a 200 KB block, the applier is reported as 100 KB.
    if (Patch.FileSize > Patch.BlockSize)
        std::printf("The program takes %s: the applier %s and the patch %s (%s).\n", ReadableSize(Patch.FileSize).c_str(),
                    ReadableSize(Patch.FileSize - Patch.BlockSize).c_str(), ReadableSize(Patch.BlockSize).c_str(),
                    Parts.c_str());
    else
        std::printf("The patch takes %s: %s.\n", ReadableSize(Patch.BlockSize).c_str(), Parts.c_str());
}

} // namespace

void PrintPatchSummary(const ListedPatch& Patch)
{
    PrintHead(Patch);
    std::vector<Row> Rows = {{"File", "What happens", "New size", "Patch", "From old versions"}};
    for (const ListedFile& File : Patch.Files) {
        // A single-file patch applies to whatever file it is given, so no name is shown.
        std::string Name = Patch.MultiFile ? File.Name : "(the target file)";
        Rows.push_back({Name, WhatHappens(File), ReadableSize(NewSizeOf(File)), ReadableSize(File.PatchBytes),
                        OldVersions(File)});
    }
    ListedTotals Totals = TotalsOf(Patch);
    std::string Kinds = std::to_string(Totals.Changed) + " changed, " + std::to_string(Totals.Whole) + " whole";
    // The total row counts every file and sums the new sizes and patch bytes that TotalsOf
    // reports.
    Rows.push_back({"Total: " + Plural(Patch.Files.size(), "file", "files"), Kinds, ReadableSize(Totals.NewBytes),
                    ReadableSize(Totals.FileBytes), ""});
    std::printf("\n");
    PrintRows(Rows);
    std::printf("\n");
    PrintTotals(Patch, Totals.FileBytes);
    // The legend explains the three wordings that WhatHappens produces.
    std::printf("changed: rebuilt from whichever old version the target holds; changed if present: the same, left\n"
                "out where the target has none; written whole: carried as it is.\n");
}
