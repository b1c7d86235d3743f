// Groups the indexed positions of the old file by the hash of their eight bytes (a counting
// sort, two passes), and answers a search by comparing the text with a bucket's first entries.
#include "tools/builder/block_index.h"

#include <algorithm>
#include <climits>

#include "tools/builder/suffix_index.h"

constexpr int32_t BucketShare = 4; // indexed positions per hash value, on average
constexpr int32_t MaxCandidates = 16; // entries of a bucket compared with the text

static int64_t IndexedCount(int64_t Size, int32_t Step)
{
    return Size < GramLength ? 0 : (Size - GramLength) / Step + 1;
}

static int BucketBits(int64_t Entries)
{
    return TableBits(Entries / BucketShare, 10, 30);
}

int64_t BlockIndexBytes(int64_t Size, int32_t Step)
{
    int64_t Entries = IndexedCount(Size, Step);
    return 4 * (Entries + ((int64_t)1 << BucketBits(Entries)) + 1);
}

void BuildBlockIndex(BlockIndex& Index, const uint8_t* Data, int32_t Size, int32_t Step)
{
    Index.Data = Data;
    Index.Size = Size;
    Index.Step = Step;
    int64_t Entries = IndexedCount(Size, Step);
    Index.HashBits = BucketBits(Entries);
    Index.BucketStart.assign(((size_t)1 << Index.HashBits) + 1, 0);
    for (int64_t Entry = 0; Entry < Entries; Entry++)
        Index.BucketStart[GramHash(Data + Entry * Step, Index.HashBits)]++;
    for (size_t Bucket = 1; Bucket < Index.BucketStart.size(); Bucket++)
        Index.BucketStart[Bucket] += Index.BucketStart[Bucket - 1];
    // Each bucket's entry now holds its end; filling from the last position down leaves it at the
    // bucket's start, with the positions rising inside.
    Index.Positions.resize(Entries);
    for (int64_t Entry = Entries - 1; Entry >= 0; Entry--)
        Index.Positions[--Index.BucketStart[GramHash(Data + Entry * Step, Index.HashBits)]] = (int32_t)(Entry * Step);
}

int32_t FindBlockMatch(const BlockIndex& Index, const uint8_t* Text, int32_t TextLength, int64_t Hint,
                       int32_t& Position)
{
    if (TextLength < GramLength || Index.Positions.empty())
        return 0;
    uint32_t Hash = GramHash(Text, Index.HashBits);
    const int32_t* Begin = Index.Positions.data() + Index.BucketStart[Hash];
    const int32_t* End = Index.Positions.data() + Index.BucketStart[Hash + 1];
    // A crowded bucket (a string that repeats all over the old file) is searched around the
    // position that would continue the recent diagonal, where the match most likely lies.
    const int32_t* First = Begin;
    if (End - Begin > MaxCandidates && Hint >= 0) {
        const int32_t* Near = std::lower_bound(Begin, End, (int32_t)std::min<int64_t>(Hint, INT32_MAX));
        First = std::max(Begin, std::min(Near - MaxCandidates / 2, End - MaxCandidates));
    }
    const int32_t* Last = std::min(End, First + MaxCandidates);
    int32_t Best = 0;
    for (const int32_t* Entry = First; Entry < Last; Entry++) {
        int32_t Length = CommonLength(Text, Index.Data + *Entry, std::min(TextLength, Index.Size - *Entry));
        if (Length > Best) {
            Best = Length;
            Position = *Entry;
        }
    }
    return Best < GramLength ? 0 : Best;
}
