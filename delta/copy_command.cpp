// The copy command: a range of the combined source, then the tail bytes with their differences.
#include "container/abort.h"
#include "core/applier_state.h"
#include "delta/decoder_io.h"
#include "delta/substreams.h"

// The tail the usual way: its source bytes and its own bytes into the two halves, then added and
// written, each step failing with its own message.
static void RunTailSlowly(int32_t SourcePosition, int32_t Count)
{
    DecoderState& Decoder = State.Decoder;
    ReadSourceHalf(SourcePosition, Count);
    if (!TakeSubStreamBytes(TailStream, Decoder.DataHalf, Count))
        AbortWithMessage(Msg::ReadingPatchFileFailed);
    if (Decoder.AddDeltas)
        AddSourceHalf(Count);
    if (!AppendOutput(Decoder.DataHalf, Count))
        AbortWithMessage(Msg::WritingPatchedFileFailed);
}

// The source is read even when the tail is taken plain: a source too short still fails. Where
// the old file's bytes are cached, the tail's bytes buffered and the output has room, nothing can
// fail, and the tail goes straight into the output.
static void RunTail(int32_t SourcePosition, int32_t Count)
{
    DecoderState& Decoder = State.Decoder;
    SubStreamReaderState& Tail = Decoder.Streams[TailStream];
    const uint8_t* Source = CachedSource(SourcePosition, Count);
    if (Source == nullptr || Count > Tail.End - Tail.Next || !OutputFits(Count)) {
        RunTailSlowly(SourcePosition, Count);
        return;
    }
    EmitBytes(Tail.Buffer + Tail.Next, Decoder.AddDeltas ? Source : nullptr, Count);
    Tail.Next += Count;
}

// The offset counts from the end of the previous copy's exact range, its tail not included.
// A tail length byte is read only when the reuse counter stands at exactly 0.
void RunCopyCommand(int32_t Length)
{
    DecoderState& Decoder = State.Decoder;
    int32_t Offset = ReadNumber();
    int32_t Position = AddWrapped(AddWrapped(Decoder.CopyPosition, Offset), Decoder.CopyLength);
    if (Decoder.ReuseCounter == 0) {
        Decoder.DeltaLength = ReadCommandByte();
        Decoder.ReuseCounter = Decoder.LengthReuse;
    }
    Decoder.ReuseCounter = AddWrapped(Decoder.ReuseCounter, -1);
    Decoder.CopyLength = Length;
    Decoder.CopyPosition = Position;
    if (!ResultHasRoom((int64_t)Length + Decoder.DeltaLength))
        return;
    if (!CopyFromSource(Position, Length))
        AbortWithMessage(Msg::WritingPatchedFileFailed);
    if (Decoder.DeltaLength != 0)
        RunTail(AddWrapped(Position, Length), Decoder.DeltaLength);
}
