// Rebuilds the next version of a file from an old file and one variant's delta commands.
#pragma once

#include <cstdint>
#include <string>

#include "core/applier_state.h"

// One rebuild: the variant whose delta makes the next version, the old file it starts from, and
// whether that old file may be declined.
struct ReconstructRequest {
    SourceVariant Variant;       // the accepted old version and the settings of its delta
    int32_t DeltaPosition = 0;   // payload position of the variant's delta data
    std::string OldPath;         // the old file, opened here unless OldIsOpen
    bool OldIsOpen = false;      // SourceFile already holds the old file open: a version the chain
                                 // made, read through the handle it was written with
    int32_t ResultSize = 0;      // size of the version the delta makes
    int32_t WindowStart = 0;     // the bytes the old file's checksum leaves out
    int32_t WindowLength = 0;
    bool VerifyOld = false;      // an old file that is not this variant is declined
    bool MissingAllowed = false; // a missing old file is declined instead of ending the run
};

enum class RebuildResult {
    Declined,  // the old file is missing (MissingAllowed) or is not this variant (VerifyOld)
    Made,      // the next version is made
    Oversized, // the delta would make the next version larger than ResultSize: never the right one
};

// Aborts the run on a corrupt delta or a failing file. After Made, Output holds the new version,
// open for reading and writing, and the payload stands just after the variant's delta; after
// Declined no output exists and the payload has not moved; after Oversized the output is deleted
// again. OutputName names the output from its creation on, so that an abort on the way can delete
// it. The old file is closed in every case.
RebuildResult ReconstructFile(const ReconstructRequest& Request, FileObject& Output, std::string& OutputName);

// Appends Count bytes of the combined source at Position (old file below its size, the output
// from there on) to the output; false when a read or a write fails.
bool CopyFromSource(int32_t Position, int32_t Count);
