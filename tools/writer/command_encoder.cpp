// Codes an explicit list of delta commands into the five sub-streams of one variant, mirroring
// the order in which the decoder reads them.
#include "tools/writer/command_encoder.h"

#include <algorithm>

#include "core/patch_format.h"

// With the sum flag the two sizes are added as unsigned values and cast back; otherwise the larger
// size is used. For example, base 200 and result 100 give 300 (two-byte numbers) with the flag,
// but 200 (one-byte numbers) without it.
int32_t NumberRangeOf(const DeltaSettings& Settings)
{
    if (Settings.VariantFlags & VariantNumberRangeIsSum)
        return (int32_t)((uint32_t)Settings.BaseSize + (uint32_t)Settings.ResultSize);
    return std::max(Settings.BaseSize, Settings.ResultSize);
}

// Whole BlockSize pieces are cut off only while at least twice BlockSize is left, so the last
// piece takes the rest, from BlockSize up to twice BlockSize less one. For example, 600 bytes with
// block size 255 give {255, 345}. A Total of 0 or below also gives no pieces.
std::vector<int32_t> LiteralPieceSizes(int32_t Total, int32_t BlockSize)
{
    std::vector<int32_t> Pieces;
    if (BlockSize <= 0)
        return Pieces;
    for (int32_t Left = Total; Left > 0;) {
        int32_t Piece = Left < 2 * BlockSize ? Left : BlockSize;
        Pieces.push_back(Piece);
        Left -= Piece;
    }
    return Pieces;
}

// Bits fill each byte from its least significant bit up. A zero byte is appended only when the
// last one is full or none exists, and BitsUsed keeps the position between calls, so bits from
// different commands share bytes.
static void PutBit(CommandEncoder& Encoder, int Stream, bool Bit)
{
    std::vector<uint8_t>& Bytes = Encoder.Out->SubStreams[Stream];
    int& Used = Encoder.BitsUsed[Stream];
    if (Used == 0)
        Bytes.push_back(0);
    if (Bit)
        Bytes.back() |= (uint8_t)(1 << Used);
    Used = (Used + 1) % 8;
}

static void PutBytes(CommandEncoder& Encoder, int Stream, const std::vector<uint8_t>& Bytes)
{
    std::vector<uint8_t>& To = Encoder.Out->SubStreams[Stream];
    To.insert(To.end(), Bytes.begin(), Bytes.end());
}

// The range sets the most bytes a number may take. For example, 255 allows 1 byte and 256 allows
// 2.
static int WidthAllowed(int32_t Range)
{
    return Range > 16777215 ? 4 : Range > 65535 ? 3 : Range > 255 ? 2 : 1;
}

static int WidthNeeded(uint32_t Magnitude)
{
    return Magnitude > 0xFFFFFF ? 4 : Magnitude > 0xFFFF ? 3 : Magnitude > 0xFF ? 2 : 1;
}

// Sign and first continuation bit go to sub-stream 2, the second and third to sub-stream 1, the
// bytes most significant first to sub-stream 0; after each byte a continuation bit says whether
// another follows, unless the range allows no further byte.
static bool PutNumber(CommandEncoder& Encoder, int32_t Value, std::string& Error)
{
    // Negating in unsigned arithmetic keeps INT32_MIN from overflowing: its magnitude is
    // 0x80000000, which needs 4 bytes.
    uint32_t Magnitude = Value < 0 ? 0u - (uint32_t)Value : (uint32_t)Value;
    int Width = WidthNeeded(Magnitude);
    int Allowed = WidthAllowed(Encoder.Range);
    if (Width > Allowed) {
        Error = "the number " + std::to_string(Value) + " needs more bytes than the number range " +
                std::to_string(Encoder.Range) + " allows";
        return false;
    }
    PutBit(Encoder, SignBitStream, Value < 0);
    // Example with range 70000 (3 bytes allowed) and value -300: the sign bit 1 goes to the sign
    // stream, then byte 0x01 with continuation bit 1 on the sign stream, then byte 0x2C with
    // continuation bit 0 on the piece stream. When Width equals Allowed, no bit follows the last
    // byte.
    for (int Byte = 0; Byte < Width; Byte++) {
        Encoder.Out->SubStreams[NumberStream].push_back((uint8_t)(Magnitude >> (8 * (Width - 1 - Byte))));
        if (Byte + 1 < Allowed)
            PutBit(Encoder, Byte == 0 ? SignBitStream : PieceBitStream, Byte + 1 < Width);
    }
    return true;
}

// A tail length byte is due exactly when the reuse counter stands at 0; otherwise the tail must
// have the length already in force.
static bool PutCopy(CommandEncoder& Encoder, const DeltaCommand& Command, std::string& Error)
{
    // The sign and zero-ness of the first number tell the commands apart: EncodeCommand writes 0
    // for a skip and PutLiteral writes a negative length. A copy must therefore have a positive
    // length.
    if (Command.Length <= 0) {
        Error = "a copy of " + std::to_string(Command.Length) + " bytes";
        return false;
    }
    if (!PutNumber(Encoder, Command.Length, Error) || !PutNumber(Encoder, Command.Offset, Error))
        return false;
    int32_t TailSize = (int32_t)Command.Tail.size();
    // Each time the counter runs out, a new tail length byte is written and the counter is reset.
    // With LengthReuse 3, the first copy writes the length (3 to 2), the next two reuse it (to 0),
    // and the fourth writes a new one.
    if (Encoder.ReuseCounter == 0) {
        if (TailSize > 255) {
            Error = "a tail of " + std::to_string(TailSize) + " bytes";
            return false;
        }
        Encoder.Out->SubStreams[NumberStream].push_back((uint8_t)TailSize);
        Encoder.DeltaLength = TailSize;
        Encoder.ReuseCounter = Encoder.LengthReuse;
    } else if (TailSize != Encoder.DeltaLength) {
        Error = "a tail of " + std::to_string(TailSize) + " bytes where the tail length in force is " +
                std::to_string(Encoder.DeltaLength);
        return false;
    }
    Encoder.ReuseCounter--;
    PutBytes(Encoder, TailStream, Command.Tail);
    return true;
}

static bool PutLiteral(CommandEncoder& Encoder, const DeltaCommand& Command, std::string& Error)
{
    // Pieces are worked out before the length checks so that a block size of 0, which gives no
    // pieces, is rejected. One plain bit is expected per piece.
    std::vector<int32_t> Pieces = LiteralPieceSizes(Command.Length, Encoder.BlockSize);
    if (Command.Length <= 0 || Pieces.empty()) {
        Error = "a literal of " + std::to_string(Command.Length) + " bytes with block size " +
                std::to_string(Encoder.BlockSize);
        return false;
    }
    if ((int32_t)Command.Bytes.size() != Command.Length || Command.PlainPieces.size() != Pieces.size()) {
        Error = "a literal of " + std::to_string(Command.Length) + " bytes carries " +
                std::to_string(Command.Bytes.size()) + " bytes and " +
                std::to_string(Command.PlainPieces.size()) + " piece bits for " +
                std::to_string(Pieces.size()) + " pieces";
        return false;
    }
    // The negative number marks a literal. Its continuation bits reach the piece stream before
    // this literal's piece bits.
    if (!PutNumber(Encoder, -Command.Length, Error))
        return false;
    PutBytes(Encoder, LiteralStream, Command.Bytes);
    for (bool Plain : Command.PlainPieces)
        PutBit(Encoder, PieceBitStream, Plain);
    return true;
}

bool EncodeCommand(CommandEncoder& Encoder, const DeltaCommand& Command, std::string& Error)
{
    switch (Command.Kind) {
    case CommandKind::Copy:
        return PutCopy(Encoder, Command, Error);
    case CommandKind::Literal:
        return PutLiteral(Encoder, Command, Error);
    case CommandKind::Skip:
        // Like a copy, a skip takes one step off the reuse counter, but it writes no tail length
        // and no tail.
        Encoder.ReuseCounter--;
        return PutNumber(Encoder, 0, Error);
    }
    Error = "an unknown command kind";
    return false;
}

// Resetting both the output and the encoder state lets them be used again. Out points into
// Encoded, so Encoded must stay alive until FinishEncoding.
void StartEncoding(CommandEncoder& Encoder, const DeltaSettings& Settings, EncodedDelta& Encoded)
{
    Encoded = EncodedDelta();
    Encoder = CommandEncoder();
    Encoder.Out = &Encoded;
    Encoder.Range = NumberRangeOf(Settings);
    Encoder.LengthReuse = Settings.LengthReuse;
    Encoder.BlockSize = Settings.BlockSize;
}

// Lengths are filled in only here. Until this runs they stay 0, whatever the streams hold.
void FinishEncoding(CommandEncoder& Encoder)
{
    for (int I = 0; I < SubStreamCount; I++)
        Encoder.Out->StreamLengths[I] = (int32_t)Encoder.Out->SubStreams[I].size();
}

bool EncodeCommands(const std::vector<DeltaCommand>& Commands, const DeltaSettings& Settings,
                    EncodedDelta& Encoded, std::string& Error)
{
    CommandEncoder Encoder;
    StartEncoding(Encoder, Settings, Encoded);
    // On failure the error is prefixed with the command's index. Encoded then holds the streams
    // coded so far and no lengths.
    for (size_t I = 0; I < Commands.size(); I++) {
        if (!EncodeCommand(Encoder, Commands[I], Error)) {
            Error = "command " + std::to_string(I) + ": " + Error;
            return false;
        }
    }
    FinishEncoding(Encoder);
    return true;
}
