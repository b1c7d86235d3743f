// Builds the suffix arrays of the old file with libdivsufsort, two halves on two threads, and
// searches each by binary search inside the range of suffixes that share the text's leading
// bits.
#include "tools/builder/suffix_index.h"

#include <divsufsort.h>

#include <algorithm>
#include <cstring>

#include "tools/builder/create_parallel.h"

static_assert(sizeof(saidx_t) == sizeof(int32_t), "the suffix array holds 32-bit positions");

constexpr int32_t SplitSize = 1 << 20;     // smaller files are sorted in one piece
constexpr int32_t PartOverlap = 1 << 16;   // how far matches from the first half may reach into the second

uint32_t GramHash(const uint8_t* Gram, int Bits)
{
    uint64_t Value;
    std::memcpy(&Value, Gram, sizeof Value);
    return (uint32_t)((Value * 0x9E3779B97F4A7C15ull) >> (64 - Bits));
}

int TableBits(int64_t Entries, int Least, int Most)
{
    int Bits = Least;
    while (Bits < Most && ((int64_t)1 << Bits) < Entries)
        Bits++;
    return Bits;
}

int32_t CommonLength(const uint8_t* A, const uint8_t* B, int32_t Limit)
{
    int32_t Length = 0;
    while (Limit - Length >= 8) {
        uint64_t X, Y;
        std::memcpy(&X, A + Length, 8);
        std::memcpy(&Y, B + Length, 8);
        if (X != Y)
            return Length + __builtin_ctzll(X ^ Y) / 8; // little-endian loads: lowest byte first
        Length += 8;
    }
    while (Length < Limit && A[Length] == B[Length])
        Length++;
    return Length;
}

// The leading Bits bits of the three bytes at Data (fewer bytes count as followed by zeros, so
// that a suffix that is a prefix of others keeps its place before them).
static uint32_t PrefixOf(const uint8_t* Data, int32_t Length, int Bits)
{
    uint32_t Value = 0;
    for (int32_t Byte = 0; Byte < 3; Byte++)
        Value = Value << 8 | (Byte < Length ? Data[Byte] : 0);
    return Value >> (24 - Bits);
}

// Counts the suffixes under each value of the leading bits: 64 to 128 suffixes share a value in
// parts above 8 MB (more above 512 MB), so that a search starts in a narrow range at a small
// cost in memory; smaller parts tell the first two bytes apart only, so that their searches,
// and the patches, stay as they were.
static int PrefixBitsOf(int64_t PartSize)
{
    return TableBits(PartSize / 128, 16, 22);
}

static void FillPrefixStart(SuffixPart& Part, const uint8_t* Data)
{
    Part.PrefixBits = PrefixBitsOf(Part.Size);
    Part.PrefixStart.assign(((size_t)1 << Part.PrefixBits) + 1, 0);
    for (int32_t Pos = 0; Pos < Part.Size; Pos++)
        Part.PrefixStart[PrefixOf(Data + Pos, Part.Size - Pos, Part.PrefixBits) + 1]++;
    for (size_t Value = 1; Value < Part.PrefixStart.size(); Value++)
        Part.PrefixStart[Value] += Part.PrefixStart[Value - 1];
}

static void SortPart(SuffixPart& Part, const uint8_t* Data)
{
    Part.Order.reset(new int32_t[std::max(Part.Size, 1)]);
    if (Part.Size > 0)
        divsufsort(Data + Part.Start, Part.Order.get(), Part.Size);
    FillPrefixStart(Part, Data + Part.Start);
}

int64_t SuffixIndexBytes(int64_t Size)
{
    if (Size < SplitSize)
        return 4 * (Size + ((int64_t)1 << PrefixBitsOf(Size)));
    int64_t Half = Size / 2 + PartOverlap;
    return 4 * (Size + PartOverlap + ((int64_t)1 << PrefixBitsOf(Half)) + ((int64_t)1 << PrefixBitsOf(Size - Size / 2)));
}

void BuildSuffixIndex(SuffixIndex& Index, const uint8_t* Data, int32_t Size, int Threads)
{
    Index.Data = Data;
    Index.Size = Size;
    if (Size < SplitSize) {
        Index.Parts.resize(1);
        Index.Parts[0].Size = Size;
        SortPart(Index.Parts[0], Data);
        return;
    }
    Index.Parts.resize(2);
    int32_t Half = Size / 2;
    Index.Parts[0].Size = Half + PartOverlap;
    Index.Parts[1].Start = Half;
    Index.Parts[1].Size = Size - Half;
    RunTasks(2, Threads, [&](size_t Part) { SortPart(Index.Parts[Part], Data); });
}

// Common prefix of Text with the suffix at Entry, knowing that the first Known bytes agree.
static int32_t MatchAt(const SuffixPart& Part, const uint8_t* Data, int32_t Entry, const uint8_t* Text,
                       int32_t TextLength, int32_t Known)
{
    int32_t Pos = Part.Order[Entry];
    int32_t Limit = std::min(TextLength, Part.Size - Pos);
    return Known + CommonLength(Text + Known, Data + Pos + Known, Limit - Known);
}

// True when the suffix at Entry sorts before Text, given that they share Common bytes.
static bool SuffixBeforeText(const SuffixPart& Part, const uint8_t* Data, int32_t Entry, const uint8_t* Text,
                             int32_t TextLength, int32_t Common)
{
    int32_t Pos = Part.Order[Entry];
    if (Common == TextLength)
        return false;
    if (Pos + Common == Part.Size)
        return true;
    return Data[Pos + Common] < Text[Common];
}

static int32_t FindInPart(const SuffixPart& Part, const uint8_t* Data, const uint8_t* Text, int32_t TextLength,
                          int32_t& Position)
{
    uint32_t Prefix = PrefixOf(Text, TextLength, Part.PrefixBits);
    int32_t Low = Part.PrefixStart[Prefix];
    int32_t High = Part.PrefixStart[Prefix + 1] - 1;
    if (Low > High)
        return 0;
    int32_t LowCommon = MatchAt(Part, Data, Low, Text, TextLength, 0);
    int32_t HighCommon = MatchAt(Part, Data, High, Text, TextLength, 0);
    // The suffixes from Low to High hold every suffix that could match longer.
    while (High - Low > 1) {
        int32_t Mid = Low + (High - Low) / 2;
        int32_t Common = MatchAt(Part, Data, Mid, Text, TextLength, std::min(LowCommon, HighCommon));
        if (Common == TextLength) {
            Position = Part.Order[Mid];
            return Common;
        }
        if (SuffixBeforeText(Part, Data, Mid, Text, TextLength, Common)) {
            Low = Mid;
            LowCommon = Common;
        } else {
            High = Mid;
            HighCommon = Common;
        }
    }
    Position = Part.Order[LowCommon >= HighCommon ? Low : High];
    return std::max(LowCommon, HighCommon);
}

int32_t FindLongestMatch(const SuffixIndex& Index, const uint8_t* Text, int32_t TextLength, int32_t& Position)
{
    int32_t Best = 0;
    if (TextLength < 2)
        return 0;
    for (const SuffixPart& Part : Index.Parts) {
        int32_t Found = 0;
        int32_t Length = Part.Size >= 2 ? FindInPart(Part, Index.Data + Part.Start, Text, TextLength, Found) : 0;
        if (Length > Best) {
            Best = Length;
            Position = Part.Start + Found;
        }
    }
    return Best;
}
