// Cuts one variant's five sub-streams out of the payload and reads their bits and numbers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "core/applier_state.h"
#include "core/file_object.h"
#include "core/patch_format.h"

// The two bit readers.
constexpr int PieceBits = 0; // reads sub-stream 1
constexpr int SignBits = 1;  // reads sub-stream 2

// Copies Length bytes from the payload's position into a new temporary file and leaves it open at
// its first byte; false when the file cannot be made or written (File.Path then names what was
// made, if anything). A short payload ends the run.
bool ExtractSubStream(int32_t Length, FileObject& File);

// Cuts all five into fresh temporary files and starts both bit readers afresh.
void CutSubStreams(int32_t DeltaPosition, const int32_t* StreamLengths);

// Refills a reader's buffer from its file; false when the file has nothing left or fails.
bool RefillSubStream(int Stream);

// Ends the run as damaged: a bit or number reader found its sub-stream exhausted.
[[noreturn]] void SubStreamExhausted();

// Next byte of a sub-stream into Byte; false when it holds no more.
inline bool TakeSubStreamByte(int Stream, uint8_t& Byte)
{
    SubStreamReaderState& Reader = State.Decoder.Streams[Stream];
    if (Reader.Next == Reader.End && !RefillSubStream(Stream))
        return false;
    Byte = Reader.Buffer[Reader.Next++];
    return true;
}

// Next bit of a bit reader, lowest bit of each byte first.
inline int ReadBit(int Reader)
{
    BitReaderState& Bits = State.Decoder.Bits[Reader];
    if (Bits.Counter == 0 && !TakeSubStreamByte(Reader == PieceBits ? PieceBitStream : SignBitStream, Bits.Current))
        SubStreamExhausted();
    int Bit = (Bits.Current >> Bits.Counter) & 1;
    Bits.Counter = (Bits.Counter + 1) & 7;
    return Bit;
}

// Next byte of sub-stream 0 (a number byte or a tail length); counts down CommandBytesLeft.
inline uint8_t ReadCommandByte()
{
    uint8_t Byte = 0;
    if (!TakeSubStreamByte(NumberStream, Byte))
        SubStreamExhausted();
    State.Decoder.CommandBytesLeft--;
    return Byte;
}

// Next signed number; its width is bounded by the decoder's NumberRange. A continuation bit is
// read only where the range allows another byte, and only while the previous one said more
// follows; longer codings than needed are accepted.
inline int32_t ReadNumber()
{
    const int32_t Range = State.Decoder.NumberRange;
    int Negative = ReadBit(SignBits);
    uint32_t Magnitude = ReadCommandByte();
    if (Range > 255 && ReadBit(SignBits)) {
        Magnitude = Magnitude << 8 | ReadCommandByte();
        if (Range > 65535 && ReadBit(PieceBits)) {
            Magnitude = Magnitude << 8 | ReadCommandByte();
            if (Range > 16777215 && ReadBit(PieceBits))
                Magnitude = Magnitude << 8 | ReadCommandByte();
        }
    }
    // Four bytes of 0x80 or more already read as negative; the sign then negates that.
    return (int32_t)(Negative ? 0u - Magnitude : Magnitude);
}

// Next Count bytes of a sub-stream; false when it holds fewer.
bool TakeSubStreamBytesSlowly(int Stream, uint8_t* Into, int32_t Count);
inline bool TakeSubStreamBytes(int Stream, uint8_t* Into, int32_t Count)
{
    SubStreamReaderState& Reader = State.Decoder.Streams[Stream];
    if (Count > Reader.End - Reader.Next)
        return TakeSubStreamBytesSlowly(Stream, Into, Count);
    std::memcpy(Into, Reader.Buffer + Reader.Next, (size_t)Count);
    Reader.Next += Count;
    return true;
}
