// How small a general-purpose compressor makes a coded command list: the measure that the
// builder's default size goal makes smallest.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/writer/command_encoder.h"

// Bytes of the five sub-streams after deflate at its default level, which ranks command lists as
// xz and zip do.
int64_t CompressedSize(const EncodedDelta& Encoded);

// The same for any bytes, the parts back to back.
int64_t CompressedSize(const std::vector<const std::vector<uint8_t>*>& Parts);
