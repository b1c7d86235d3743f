// Finds the old-file bytes that delta commands read, the way the decoder positions them.
#include "tools/builder/create_window_guard.h"

#include "tools/writer/command_encoder.h"

namespace {

// When this bit of VariantFlags is set, copy tails are taken as stored and read no old bytes, so
// StartWindowReads clears AddDeltas and a copy's checked range is only its own length.
constexpr uint8_t PlainTailsFlag = 0x02; // tails are taken as stored, not added to the source

// Sets Hit when [Start, Start + Count) overlaps [WindowStart, WindowEnd), for example window
// 100..110 with Start 105 and Count 10, but not with Start 110; nothing is checked while
// CopyPosition is at or past BaseSize, or when Count is zero.
void OldRange(WindowReads& Reads, int64_t Start, int64_t Count)
{
    if (Reads.CopyPosition < Reads.BaseSize && Count > 0 && Start < Reads.WindowEnd && Reads.WindowStart < Start + Count)
        Reads.Hit = true;
}

} // namespace

void StartWindowReads(WindowReads& Reads, const DeltaSettings& Settings, const CrcWindowSpec& Window)
{
    // Clears Hit and every position left by an earlier delta, so this must run before each delta's
    // first TrackWindowReads.
    Reads = WindowReads();
    Reads.BaseSize = Settings.BaseSize;
    Reads.WindowStart = Window.Start;
    // The sum is taken in 64 bits so that a start and length near the top of 32 bits cannot wrap.
    Reads.WindowEnd = (int64_t)Window.Start + Window.Length;
    Reads.AddDeltas = (Settings.VariantFlags & PlainTailsFlag) == 0;
    Reads.BlockSize = Settings.BlockSize;
}

void TrackWindowReads(WindowReads& Reads, const DeltaCommand& Command)
{
    if (Command.Kind == CommandKind::Copy) {
        // A copy's offset counts from the end of the previous copy, so the position moves by that
        // copy's length plus the offset: a copy at 1000 of length 50 followed by offset 20 lands
        // at 1070.
        Reads.CopyPosition += Command.Offset + Reads.CopyLength;
        Reads.CopyLength = Command.Length;
        Reads.DeltaLength = (int64_t)Command.Tail.size();
        // Added tail bytes are read from the old file right after the copied bytes, so the checked
        // range grows by the tail length; plain tails add nothing.
        OldRange(Reads, Reads.CopyPosition, Reads.CopyLength + (Reads.AddDeltas ? Reads.DeltaLength : 0));
    } else if (Command.Kind == CommandKind::Literal) {
        int64_t Done = 0;
        // The literal is checked in the same pieces the encoder uses for this block size, since
        // each piece is added to old bytes or not on its own.
        std::vector<int32_t> Pieces = LiteralPieceSizes(Command.Length, Reads.BlockSize);
        for (size_t i = 0; i < Pieces.size(); i++) {
            // Only pieces flagged false in PlainPieces are checked; they read old bytes after the
            // last copy and its tail, plus the pieces already passed.
            if (i < Command.PlainPieces.size() && !Command.PlainPieces[i])
                OldRange(Reads, Reads.CopyPosition + Reads.CopyLength + Reads.DeltaLength + Done, Pieces[i]);
            // Every piece moves the read position, added or plain: with pieces 16, 16 and 8 where
            // only the second is added, the checked range starts 16 bytes in and is 16 bytes long.
            Done += Pieces[i];
        }
    }
}
