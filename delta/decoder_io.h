// The decoder's access to the old file and to the output it builds, both through fixed buffers.
// The common cases (a range inside one cached block, bytes that fit the output buffer) are inline
// here; everything else goes to the procedures behind them.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/applier_state.h"

// Positions are 32-bit and wrap around; a wrapped position lies outside every file.
inline int32_t AddWrapped(int32_t A, int32_t B)
{
    return (int32_t)((uint32_t)A + (uint32_t)B);
}

// Moves Count bytes between buffers that do not overlap and have MoveSlack bytes of room behind
// them; short moves go in whole 16-byte steps instead of a call.
inline void MoveBytes(uint8_t* Into, const uint8_t* From, int32_t Count)
{
    if (Count > 128) {
        std::memcpy(Into, From, (size_t)Count);
        return;
    }
    for (int32_t Done = 0; Done < Count; Done += 16)
        std::memcpy(Into + Done, From + Done, 16);
}

// Into[I] = Data[I] + Source[I] modulo 256 for Count bytes, in whole 16-byte steps: Into has
// MoveSlack bytes of room behind them, and Data and Source as many readable bytes.
inline void AddBytes(uint8_t* Into, const uint8_t* Data, const uint8_t* Source, int32_t Count)
{
    typedef uint8_t Lanes __attribute__((vector_size(16)));
    for (int32_t Done = 0; Done < Count; Done += 16) {
        Lanes First, Second;
        std::memcpy(&First, Data + Done, 16);
        std::memcpy(&Second, Source + Done, 16);
        First += Second;
        std::memcpy(Into + Done, &First, 16);
    }
}

// The cached bytes of File from Position on when the slot of Position holds all Count of them
// (Count > 0), else nullptr.
inline const uint8_t* CachedRange(CacheSlots Cache, int32_t Position, int32_t Count)
{
    int Slot = (int)((uint32_t)Position / ReadCacheBlock) & (Cache.Count - 1);
    int32_t Start = Cache.Start[Slot];
    if (Position < Start || Count > Cache.End[Slot] - Position)
        return nullptr;
    return Cache.Bytes + (size_t)Slot * ReadCacheBlock + (Position - Start);
}

// Exactly Count bytes of File at Position, where the file's readable bytes end at Limit; short
// reads are served from Cache, a miss reads the blocks that follow as well. False on a short read
// or a bad position.
bool ReadThroughCacheMissed(FileObject& File, CacheSlots Cache, int32_t Limit, int32_t Position, uint8_t* Into,
                            int32_t Count);
inline bool ReadThroughCache(FileObject& File, CacheSlots Cache, int32_t Limit, int32_t Position, uint8_t* Into,
                             int32_t Count)
{
    if (Count > 0)
        if (const uint8_t* Cached = CachedRange(Cache, Position, Count)) {
            MoveBytes(Into, Cached, Count);
            return true;
        }
    return ReadThroughCacheMissed(File, Cache, Limit, Position, Into, Count);
}
void EmptyReadCache(CacheSlots Cache);

// Exactly Count bytes of the old file at Position; false on a short read or a bad position.
inline bool ReadOldFile(int32_t Position, uint8_t* Into, int32_t Count)
{
    return ReadThroughCache(State.SourceFile, SlotsOf(State.Decoder.OldCache), State.Decoder.BaseSize, Position,
                            Into, Count);
}

// The output: what is already in its file, followed by what waits in the output buffer. Its
// windowed checksum (the window given at the reset) is taken as it is written.
void ResetOutput(int32_t WindowStart, int32_t WindowLength);
inline int32_t OutputSize()
{
    return State.Decoder.OutputFlushed + State.Decoder.OutputFill;
}
bool FlushOutput(); // false when the write failed

// True when Count more bytes keep the output within the size it must have; otherwise the rebuild
// is marked oversized, which ends it before anything more is produced.
bool ResultHasRoom(int64_t Count);

// Free bytes at the end of the output buffer, flushing it first when it is full (0 when that
// failed); a caller fills them in place at OutputEnd() and then commits them.
int32_t OutputRoom();
inline uint8_t* OutputEnd()
{
    return State.Decoder.OutputBuffer + State.Decoder.OutputFill;
}
inline void CommitOutput(int32_t Count)
{
    State.Decoder.OutputFill += Count;
}

// True when Count more bytes fit the output buffer as it stands, without a write.
inline bool OutputFits(int32_t Count)
{
    return Count <= State.Decoder.OutputCapacity - State.Decoder.OutputFill;
}

bool AppendOutputInPieces(const uint8_t* Bytes, int32_t Count);
inline bool AppendOutput(const uint8_t* Bytes, int32_t Count)
{
    if (!OutputFits(Count))
        return AppendOutputInPieces(Bytes, Count);
    MoveBytes(OutputEnd(), Bytes, Count);
    CommitOutput(Count);
    return true;
}

// Exactly Count bytes of the output at Offset; false unless all of them have been produced.
bool ReadOutput(int32_t Offset, uint8_t* Into, int32_t Count);

// Reads Count bytes of the combined source at Position into the source half: from the old file
// while the most recent copy started in it (short read: ReadingSourceFileFailed), otherwise from
// the output (short read: PatchDamaged).
void ReadSourceHalfSlowly(int32_t Position, int32_t Count);
inline void ReadSourceHalf(int32_t Position, int32_t Count)
{
    DecoderState& Decoder = State.Decoder;
    if (Decoder.CopyPosition < Decoder.BaseSize && Count > 0)
        if (const uint8_t* Cached = CachedRange(SlotsOf(Decoder.OldCache), Position, Count)) {
            MoveBytes(Decoder.SourceHalf, Cached, Count);
            return;
        }
    ReadSourceHalfSlowly(Position, Count);
}

// Adds the source half into the data half, byte by byte, modulo 256.
inline void AddSourceHalf(int32_t Count)
{
    DecoderState& Decoder = State.Decoder;
    for (int32_t I = 0; I < Count; I++)
        Decoder.DataHalf[I] = (uint8_t)(Decoder.DataHalf[I] + Decoder.SourceHalf[I]);
}

// The old file's cached bytes under a tail or literal piece at Position, while the most recent
// copy started in the old file; nullptr where they must be read the usual way.
inline const uint8_t* CachedSource(int32_t Position, int32_t Count)
{
    DecoderState& Decoder = State.Decoder;
    if (Decoder.CopyPosition >= Decoder.BaseSize)
        return nullptr;
    return CachedRange(SlotsOf(Decoder.OldCache), Position, Count);
}

// Count bytes of Data, added to Source's unless that is nullptr, straight into the output, where
// they fit (OutputFits); Data and Source have MoveSlack readable bytes behind them.
inline void EmitBytes(const uint8_t* Data, const uint8_t* Source, int32_t Count)
{
    if (Source != nullptr)
        AddBytes(OutputEnd(), Data, Source, Count);
    else
        MoveBytes(OutputEnd(), Data, Count);
    CommitOutput(Count);
}

// Appends Count bytes of the combined source at Position (old file below its size, the output
// from there on) to the output; false when a read or a write fails.
bool CopyFromSourceSlowly(int32_t Position, int32_t Count);
inline bool CopyFromSource(int32_t Position, int32_t Count)
{
    DecoderState& Decoder = State.Decoder;
    if (Count > 0 && Position < Decoder.BaseSize && OutputFits(Count))
        if (const uint8_t* Cached = CachedRange(SlotsOf(Decoder.OldCache), Position, Count)) {
            MoveBytes(OutputEnd(), Cached, Count);
            CommitOutput(Count);
            return true;
        }
    return CopyFromSourceSlowly(Position, Count);
}

// One command each; the value 0 needs no procedure of its own.
void RunCopyCommand(int32_t Length);
void RunLiteralCommand(int32_t Value);
