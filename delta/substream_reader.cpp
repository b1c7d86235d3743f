// Reads the sub-stream files front to back through a buffer each: bytes, bits and numbers.
#include <algorithm>
#include <cstring>

#include "container/abort.h"
#include "container/patch_block.h"
#include "core/applier_state.h"
#include "delta/substreams.h"

// Loads the next piece of the sub-stream's file, at most SubStreamBufferSize bytes, and restarts
// Next and End over it; false once FileLeft, set by CutSubStreams, reaches 0 or the read fails.
bool RefillSubStream(int Stream)
{
    SubStreamReaderState& Reader = State.Decoder.Streams[Stream];
    if (Reader.FileLeft <= 0)
        return false;
    int32_t Piece = std::min(Reader.FileLeft, SubStreamBufferSize);
    if (!ReadBlock(State.SubStreamFiles[Stream], Reader.Buffer, Piece))
        return false;
    Reader.FileLeft -= Piece;
    Reader.Next = 0;
    Reader.End = Piece;
    return true;
}

// Reports a sub-stream that ran short as a damaged patch, which ends the run.
void SubStreamExhausted()
{
    AbortWithMessage(Msg::PatchDamaged);
}

bool TakeSubStreamBytesSlowly(int Stream, uint8_t* Into, int32_t Count)
{
    SubStreamReaderState& Reader = State.Decoder.Streams[Stream];
    while (Count > 0) {
        // Refills only when the buffer is empty. On failure, bytes already copied into Into stay
        // consumed.
        if (Reader.Next == Reader.End && !RefillSubStream(Stream))
            return false;
        // Takes no more than the buffer still holds.
        int32_t Piece = std::min(Count, Reader.End - Reader.Next);
        std::memcpy(Into, Reader.Buffer + Reader.Next, Piece);
        Reader.Next += Piece;
        Into += Piece;
        Count -= Piece;
    }
    return true;
}
