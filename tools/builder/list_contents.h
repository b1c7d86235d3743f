// What a patch holds, read through the applier's own reader so that every view of it shows
// exactly what the applier will see.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/applier_state.h"

// One accepted old version of a patched file.
struct ListedVariant {
    std::string Name; // its name under the target (multi-file patches)
    SourceVariant Fields;
    int32_t DeltaPosition = 0; // payload position of its delta data
    int32_t WindowStart = 0;
    int32_t WindowLength = 0;
    int64_t DeltaBytes = 0; // its five sub-streams together
};

struct ListedFile {
    bool Embedded = false;
    std::string Name; // empty in a single-file patch
    // A patched file.
    RecordFixedBlock Record;
    int32_t WindowStart = 0;
    int32_t WindowLength = 0;
    std::vector<ListedVariant> Variants;
    // An embedded file.
    int32_t EmbeddedSize = 0;
    uint32_t EmbeddedTime = 0;
    int64_t PatchBytes = 0; // what its record takes in the patch, type byte and content included
};

struct ListedPatch {
    std::string Path;
    int64_t FileSize = 0;  // the whole file, a self-applying program's own part included
    int64_t BlockSize = 0; // the patch block: header, payload and trailer
    int32_t Version = 0;
    uint8_t Mode = 0;
    uint8_t Flags = 0;
    bool MultiFile = false;
    std::string Description; // UTF-8, lines ended by LF
    std::string BackupDirName;
    bool HasRegistry = false;
    std::string RegistryKeyPath;
    std::string RegistryValueName;
    std::vector<ListedFile> Files;
};

// The patch's files together.
struct ListedTotals {
    int64_t Changed = 0;   // patched files
    int64_t Whole = 0;     // embedded files
    int64_t NewBytes = 0;  // of the new versions
    int64_t FileBytes = 0; // what the records take in the patch
};

int64_t NewSizeOf(const ListedFile& File);
ListedTotals TotalsOf(const ListedPatch& Patch);

// Reads the patch at Patch.Path; throws PatchAbort with the reason when it is damaged or
// unreadable. The caller cleans up the reader's temporary files.
void ReadListedPatch(ListedPatch& Patch);

// The views of tarnwel-build list, on stdout.
void PrintPatchSummary(const ListedPatch& Patch); // for a person who ships the update
void PrintPatchDetail(const ListedPatch& Patch);  // every field as stored
void PrintPatchJson(const ListedPatch& Patch);    // for scripts
