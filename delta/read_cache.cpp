// Short reads of a file that does not change while it is read (the old file, the part of the
// output already written) served from a cache of aligned blocks, instead of a seek and a read
// each.
#include <algorithm>
#include <cstring>

#include "container/patch_block.h"
#include "delta/decoder_io.h"
#include "platform/platform.h"

void EmptyReadCache(CacheSlots Cache)
{
    for (int Slot = 0; Slot < Cache.Count; Slot++)
        Cache.Start[Slot] = Cache.End[Slot] = 0;
    *Cache.LastReadEnd = 0;
}

// Reads the block that holds Position and the ones after it, as far as the file's readable bytes
// go and up to the last slot, with one read into their slots.
static bool FillSlots(FileObject& File, CacheSlots Cache, int32_t Limit, int32_t Position)
{
    int32_t Start = Position - Position % ReadCacheBlock;
    int First = (int)(Position / ReadCacheBlock) & (Cache.Count - 1);
    int64_t Readable = (int64_t)Limit - Start;
    int Wanted = Start == *Cache.LastReadEnd ? ReadAheadBlocks : MissBlocks;
    int Blocks = (int)std::clamp<int64_t>((Readable + ReadCacheBlock - 1) / ReadCacheBlock, 1,
                                          std::min(Wanted, Cache.Count - First));
    int32_t Count = (int32_t)std::min<int64_t>(Readable, (int64_t)Blocks * ReadCacheBlock);
    for (int Slot = First; Slot < First + Blocks; Slot++)
        Cache.Start[Slot] = Cache.End[Slot] = Start + (Slot - First) * ReadCacheBlock;
    if (Count <= 0)
        return true;
    if (!ReadBlockAt(File, Start, Cache.Bytes + (size_t)First * ReadCacheBlock, Count))
        return false;
    *Cache.LastReadEnd = Start + Count;
    for (int Slot = First; Slot < First + Blocks; Slot++)
        Cache.End[Slot] = (int32_t)std::clamp<int64_t>((int64_t)Start + Count, Cache.Start[Slot],
                                                       (int64_t)Cache.Start[Slot] + ReadCacheBlock);
    return true;
}

bool ReadThroughCacheMissed(FileObject& File, CacheSlots Cache, int32_t Limit, int32_t Position, uint8_t* Into,
                            int32_t Count)
{
    if (Position < 0)
        return false;
    if (Count > ReadCacheBlock)
        return ReadBlockAt(File, Position, Into, Count);
    while (Count > 0) {
        int Slot = (int)(Position / ReadCacheBlock) & (Cache.Count - 1);
        bool Cached = Position >= Cache.Start[Slot] && Position < Cache.End[Slot];
        if (!Cached && (!FillSlots(File, Cache, Limit, Position) || Position >= Cache.End[Slot]))
            return false;
        int32_t Piece = std::min(Count, Cache.End[Slot] - Position);
        std::memcpy(Into, Cache.Bytes + (size_t)Slot * ReadCacheBlock + (Position - Cache.Start[Slot]), Piece);
        Into += Piece;
        Position += Piece;
        Count -= Piece;
    }
    return true;
}
