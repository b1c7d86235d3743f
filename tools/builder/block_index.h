// An index of the old file's eight-byte strings at every Step-th position, for old files whose
// suffix arrays would not fit the memory budget: it finds a match of Step + 7 bytes or more
// wherever it lies in the old file, and shorter ones where they start at an indexed position.
#pragma once

#include <cstdint>
#include <vector>

struct BlockIndex {
    const uint8_t* Data = nullptr;
    int32_t Size = 0;
    int32_t Step = 1;
    int HashBits = 0;
    std::vector<int32_t> BucketStart; // first entry of Positions for each hash, and the end
    std::vector<int32_t> Positions;   // the indexed positions, by hash, rising within a hash
};

// Bytes that the index of Size bytes takes at that step.
int64_t BlockIndexBytes(int64_t Size, int32_t Step);

// Builds the index of Data, which must outlive it.
void BuildBlockIndex(BlockIndex& Index, const uint8_t* Data, int32_t Size, int32_t Step);

// The longest match of Text (TextLength bytes) among a few of the indexed positions whose eight
// bytes hash as Text's first eight do: those nearest Hint (an old position, -1 for none);
// Position receives where it starts. 0 when none matches eight bytes.
int32_t FindBlockMatch(const BlockIndex& Index, const uint8_t* Text, int32_t TextLength, int64_t Hint,
                       int32_t& Position);
