// Reads the record stream of patched and embedded files, one record per call.
#include "container/record_stream.h"

#include "container/abort.h"
#include "container/name_rules.h"
#include "container/patch_block.h"
#include "core/applier_state.h"
#include "core/byte_order.h"
#include "core/patch_format.h"
#include "platform/platform.h"

static void ReadFixedBlock()
{
    uint8_t Raw[RecordFixedSize];
    ReadPayload(Raw, RecordFixedSize);
    State.Record.NewCrc = ReadLe32(Raw + RecordLayout::NewCrc);
    State.Record.NewSize = (int32_t)ReadLe32(Raw + RecordLayout::NewSize);
    State.Record.NewTime = ReadLe32(Raw + RecordLayout::NewTime);
    State.Record.VariantCount = ReadLe16(Raw + RecordLayout::VariantCount);
    State.Record.RecordFlags = Raw[RecordLayout::RecordFlags];
}

// Reads a window pair when the record carries windows; both are 0 otherwise.
static void ReadWindow(int32_t& Start, int32_t& Length)
{
    Start = 0;
    Length = 0;
    if (!(State.Record.RecordFlags & RecordHasWindows))
        return;
    uint8_t Raw[WindowSize];
    ReadPayload(Raw + WindowLayout::Start, 4);
    ReadPayload(Raw + WindowLayout::Length, 4);
    Start = (int32_t)ReadLe32(Raw + WindowLayout::Start);
    Length = (int32_t)ReadLe32(Raw + WindowLayout::Length);
}

static void ReadSourceVariant(SourceVariant& Variant)
{
    uint8_t Raw[SourceVariantSize];
    ReadPayload(Raw, SourceVariantSize);
    Variant.OldCrc = ReadLe32(Raw + VariantLayout::OldCrc);
    Variant.OldSize = (int32_t)ReadLe32(Raw + VariantLayout::OldSize);
    for (int K = 0; K < SubStreamCount; K++)
        Variant.StreamLengths[K] = (int32_t)ReadLe32(Raw + VariantLayout::StreamLengths + 4 * K);
    Variant.LengthReuse = ReadLe16(Raw + VariantLayout::LengthReuse);
    Variant.VariantFlags = Raw[VariantLayout::VariantFlags];
    Variant.BlockSize = Raw[VariantLayout::BlockSize];
}

// A name that would reach outside the target, or a device, refuses the whole patch.
static std::string ReadFileName()
{
    State.NamePosition = PlatformFilePosition(State.PayloadBuffer);
    std::string Name = ReadPayloadString();
    if (!IsAcceptableName(Name))
        AbortWithMessage(Msg::PatchDamaged);
    return Name;
}

// Steps over the delta data without reading it. A negative length would move the reader
// backwards, so that a record could point at itself; the sum is kept in 64 bits so that
// huge lengths cannot wrap around either.
static void StepOverDeltaData(const SourceVariant& Variant)
{
    int64_t Position = PlatformFilePosition(State.PayloadBuffer);
    for (int32_t Length : Variant.StreamLengths) {
        if (Length < 0)
            AbortWithMessage(Msg::PatchDamaged);
        Position += Length;
    }
    if (Position > INT32_MAX)
        AbortWithMessage(Msg::PatchDamaged);
    SeekPayload((int32_t)Position);
}

static void ReadVariant(int I)
{
    if (State.MultiFileMode) {
        State.VariantNames[I] = ReadPayloadString();
        if (State.VariantNames[I].empty())
            State.VariantNames[I] = State.CurrentFileName;
        else if (!IsAcceptableName(State.VariantNames[I]))
            AbortWithMessage(Msg::PatchDamaged);
    }
    ReadSourceVariant(State.Variants[I]);
    ReadWindow(State.VariantWindowStart[I], State.VariantWindowLength[I]);
    State.DeltaPosition[I] = PlatformFilePosition(State.PayloadBuffer);
    StepOverDeltaData(State.Variants[I]);
}

static void ReadPatchedRecord()
{
    State.RecordPath = State.TargetBase;
    ReadFixedBlock();
    if (State.Record.VariantCount > MaxVariants)
        AbortWithMessage(Msg::PatchDamaged);
    ReadWindow(State.CrcWindowStart, State.CrcWindowLength);
    State.FileOptional = (State.Record.RecordFlags & RecordOptional) != 0;
    if (State.MultiFileMode) {
        State.CurrentFileName = ReadFileName();
        State.RecordPath = State.TargetBase + "\\" + State.CurrentFileName;
    } else {
        State.CurrentFileName = State.TargetPath;
    }
    for (int I = 0; I < State.Record.VariantCount; I++)
        ReadVariant(I);
}

// The content follows; its size is left for the reader of the content to judge.
static void ReadEmbeddedFields()
{
    uint8_t Raw[EmbeddedFieldsSize];
    ReadPayload(Raw, EmbeddedFieldsSize);
    State.EmbeddedSize = (int32_t)ReadLe32(Raw + EmbeddedLayout::Size);
    State.EmbeddedTime = ReadLe32(Raw + EmbeddedLayout::Time);
}

uint8_t ReadFileRecord()
{
    PlatformTakeError();
    uint8_t Type = RecordPatched;
    if (State.MultiFileMode)
        ReadPayload(&Type, 1);
    if (Type == RecordPatched) {
        ReadPatchedRecord();
    } else if (Type == RecordEmbedded) {
        State.CurrentFileName = ReadFileName();
        State.EmbeddedPath = State.TargetBase + "\\" + State.CurrentFileName;
        ReadEmbeddedFields();
    } else if (Type != RecordEnd) {
        AbortWithMessage(Msg::PatchDamaged);
    }
    return Type;
}
