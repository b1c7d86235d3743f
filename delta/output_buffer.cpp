// Gathers the output in a fixed buffer before writing it, and reads back any part of it.
#include <algorithm>
#include <cstring>

#include "checksum/checksum.h"
#include "container/patch_block.h"
#include "core/applier_state.h"
#include "delta/decoder_io.h"
#include "platform/platform.h"
#include "texts/window_ops.h"

// The output never grows past the largest size a file position can express.
static void FixOutputCapacity()
{
    State.Decoder.OutputCapacity = std::min(OutputBufferSize, INT32_MAX - State.Decoder.OutputFlushed);
}

void ResetOutput(int32_t WindowStart, int32_t WindowLength)
{
    State.Decoder.OutputFill = 0;
    State.Decoder.OutputFlushed = 0;
    FixOutputCapacity();
    StartWrittenCrc(State.Decoder.OutputCrc, WindowStart, WindowLength);
}

// Reads of the output move the file position, so every write says where it goes. Each write is
// a step of the progress report: often enough to watch, rare enough to cost nothing.
bool FlushOutput()
{
    DecoderState& Decoder = State.Decoder;
    if (Decoder.OutputFill == 0)
        return true;
    PlatformSeek(State.OutputFile, Decoder.OutputFlushed);
    if (!WriteBlock(State.OutputFile, Decoder.OutputBuffer, Decoder.OutputFill))
        return false;
    TakeWrittenBytes(Decoder.OutputCrc, Decoder.OutputBuffer, Decoder.OutputFill);
    Decoder.OutputFlushed += Decoder.OutputFill;
    Decoder.OutputFill = 0;
    FixOutputCapacity();
    ShowRebuildProgress(Decoder.OutputFlushed, Decoder.ResultSize);
    return true;
}

bool ResultHasRoom(int64_t Count)
{
    if (OutputSize() + Count <= State.Decoder.ResultSize)
        return true;
    State.Decoder.Oversized = true;
    return false;
}

int32_t OutputRoom()
{
    if (State.Decoder.OutputFill == OutputBufferSize && !FlushOutput())
        return 0;
    return State.Decoder.OutputCapacity - State.Decoder.OutputFill;
}

bool AppendOutputInPieces(const uint8_t* Bytes, int32_t Count)
{
    while (Count > 0) {
        int32_t Piece = std::min(Count, OutputRoom());
        if (Piece == 0)
            return false;
        std::memcpy(OutputEnd(), Bytes, Piece);
        CommitOutput(Piece);
        Bytes += Piece;
        Count -= Piece;
    }
    return true;
}

// Like a read of the file itself: an empty read succeeds at any position but a negative one.
bool ReadOutput(int32_t Offset, uint8_t* Into, int32_t Count)
{
    const DecoderState& Decoder = State.Decoder;
    if (Offset < 0)
        return false;
    if (Count <= 0)
        return true;
    if (Count > OutputSize() - Offset)
        return false;
    int32_t FromFile = std::clamp(Decoder.OutputFlushed - Offset, 0, Count);
    if (FromFile > 0 && !ReadThroughCache(State.OutputFile, SlotsOf(State.Decoder.OutputCache), Decoder.OutputFlushed, Offset,
                                          Into, FromFile))
        return false;
    // A range that ends before the buffer's first byte has no part in it, and no place in it to
    // point at either.
    if (FromFile < Count)
        std::memcpy(Into + FromFile, Decoder.OutputBuffer + (Offset + FromFile - Decoder.OutputFlushed),
                    Count - FromFile);
    return true;
}
