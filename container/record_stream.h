// Reads the record stream of patched and embedded files, one record per call.
#pragma once

#include <cstdint>

#include "core/patch_format.h"

// Reads the next record into the state; returns its type (RecordEnd, RecordPatched or
// RecordEmbedded). A single-file patch's one record reads as RecordPatched.
uint8_t ReadFileRecord();
