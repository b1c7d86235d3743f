// Counts the bytes and bits that a command list takes in each sub-stream, exactly as the coder
// lays them out.
#include "tools/builder/command_cost.h"

#include <algorithm>
#include <cstdlib>

// Maps a range to the top of its width class, for example 300 to 65535; any range above 16777215
// gives INT32_MAX.
int64_t LargestMagnitude(int64_t Range)
{
    if (Range <= 255)
        return 255;
    if (Range <= 65535)
        return 65535;
    if (Range <= 16777215)
        return 16777215;
    return INT32_MAX;
}

static int32_t ByteWidth(int64_t Magnitude)
{
    if (Magnitude <= 255)
        return 1;
    if (Magnitude <= 65535)
        return 2;
    return Magnitude <= 16777215 ? 3 : 4;
}

// Adds one number to the byte and bit counts of the streams that carry it.
static void CountNumber(int64_t Value, int64_t Range, StreamSizes& Sizes, int64_t (&Bits)[2])
{
    // Example: value 300 under range 70000 has width 2. Sub-stream 0 gains 2 bytes, sub-stream 2
    // gains 2 bits and sub-stream 1 gains 1 bit.
    int32_t Width = ByteWidth(std::llabs(Value));
    Sizes.Bytes[0] += Width;
    Bits[1] += Range > 255 ? 2 : 1;
    if (Width >= 2 && Range > 65535)
        Bits[0]++;
    if (Width >= 3 && Range > 16777215)
        Bits[0]++;
}

void StartCounting(SizeCounter& Counter, const DeltaSettings& Settings)
{
    // The reset leaves ReuseCounter at 0, so the first copy always pays a tail-length byte.
    Counter = SizeCounter();
    Counter.Range = NumberRangeOf(Settings);
    Counter.LengthReuse = Settings.LengthReuse;
    Counter.BlockSize = Settings.BlockSize;
}

void CountCommand(SizeCounter& Counter, const DeltaCommand& Command)
{
    StreamSizes& Sizes = Counter.Sizes;
    switch (Command.Kind) {
    case CommandKind::Skip:
        CountNumber(0, Counter.Range, Sizes, Counter.Bits);
        // A skip is coded as the number 0 and uses up one copy of the current tail-length group.
        Counter.ReuseCounter--;
        break;
    case CommandKind::Copy:
        CountNumber(Command.Length, Counter.Range, Sizes, Counter.Bits);
        CountNumber(Command.Offset, Counter.Range, Sizes, Counter.Bits);
        // With LengthReuse 32, copies 1, 33, 65 and so on each add a length byte to sub-stream 0.
        // The tail bytes go to sub-stream 4.
        if (Counter.ReuseCounter == 0) {
            Sizes.Bytes[0]++;
            Counter.ReuseCounter = Counter.LengthReuse;
        }
        Counter.ReuseCounter--;
        Sizes.Bytes[4] += (int64_t)Command.Tail.size();
        break;
    case CommandKind::Literal:
        // A literal's length is coded negated, so its sign tells it apart from a copy. Its bytes
        // go to sub-stream 3, and each piece adds one bit to sub-stream 1; for example, 600 bytes
        // at block size 255 make 2 pieces.
        CountNumber(-(int64_t)Command.Length, Counter.Range, Sizes, Counter.Bits);
        Sizes.Bytes[3] += Command.Length;
        Counter.Bits[0] += LiteralPieceCount(Command.Length, Counter.BlockSize);
        break;
    }
}

StreamSizes CountedSizes(const SizeCounter& Counter)
{
    StreamSizes Sizes = Counter.Sizes;
    // Bit counts are rounded up to whole bytes: 9 bits take 2 bytes.
    Sizes.Bytes[1] = (Counter.Bits[0] + 7) / 8;
    Sizes.Bytes[2] = (Counter.Bits[1] + 7) / 8;
    return Sizes;
}

StreamSizes CodedSizes(const std::vector<DeltaCommand>& Commands, const DeltaSettings& Settings)
{
    SizeCounter Counter;
    StartCounting(Counter, Settings);
    for (const DeltaCommand& Command : Commands)
        CountCommand(Counter, Command);
    return CountedSizes(Counter);
}
