// Reads the record stream of patched and embedded files, one record per call.
#pragma once

#include <cstdint>

#include "core/patch_format.h"

// Reads the next record into the state; returns its type (RecordEnd, RecordPatched or
// RecordEmbedded). A single-file patch's one record reads as RecordPatched. The payload is left
// after a patched-file record's delta data, or at an embedded file's content.
uint8_t ReadFileRecord();
