// Variants for record-pass fixtures: deltas made through the command encoder.
#include "tests/support/delta_fixtures.h"

#include <gtest/gtest.h>

#include "tests/support/scratch.h"
#include "tools/writer/command_encoder.h"

// An empty Next gives no command at all, so the delta codes a result of 0 bytes.
VariantSpec LiteralVariant(const std::string& Name, const std::vector<uint8_t>& Old, const std::vector<uint8_t>& Next)
{
    std::vector<DeltaCommand> Commands;
    if (!Next.empty()) {
        DeltaCommand Literal;
        Literal.Kind = CommandKind::Literal;
        Literal.Length = (int32_t)Next.size();
        Literal.Bytes = Next;
        // One plain flag per piece, sized with the default BlockSize that CommandVariant also
        // encodes with.
        Literal.PlainPieces.assign(LiteralPieceSizes(Literal.Length, DeltaSettings().BlockSize).size(), true);
        Commands.push_back(Literal);
    }
    return CommandVariant(Name, Old, Commands, (int32_t)Next.size());
}

VariantSpec CommandVariant(const std::string& Name, const std::vector<uint8_t>& Old,
                           const std::vector<DeltaCommand>& Commands, int32_t ResultSize)
{
    // Only the two sizes differ from the defaults; LengthReuse, VariantFlags and BlockSize are
    // copied from them below, so the variant states what the encoder used.
    DeltaSettings Settings;
    Settings.BaseSize = (int32_t)Old.size();
    Settings.ResultSize = ResultSize;
    EncodedDelta Encoded;
    std::string Error;
    EXPECT_TRUE(EncodeCommands(Commands, Settings, Encoded, Error)) << Error;
    VariantSpec Variant;
    Variant.Name = Name;
    Variant.OldCrc = StoredCrc(Old);
    Variant.OldSize = (int32_t)Old.size();
    for (int K = 0; K < SubStreamCount; K++)
        Variant.Streams[K] = Encoded.SubStreams[K];
    Variant.LengthReuse = Settings.LengthReuse;
    Variant.VariantFlags = Settings.VariantFlags;
    Variant.BlockSize = Settings.BlockSize;
    return Variant;
}

// Versions must not be empty, as back() is read; {v0, v1, v2} gives two variants, v0 to v1 and v1
// to v2, with v2's checksum and size as the new version.
RecordSpec ChainRecord(const std::string& Name, const std::vector<std::vector<uint8_t>>& Versions, uint32_t NewTime)
{
    RecordSpec Record;
    Record.Patched.Name = Name;
    Record.Patched.NewCrc = StoredCrc(Versions.back());
    Record.Patched.NewSize = (int32_t)Versions.back().size();
    Record.Patched.NewTime = NewTime;
    for (size_t I = 0; I + 1 < Versions.size(); I++)
        Record.Patched.Variants.push_back(LiteralVariant("", Versions[I], Versions[I + 1]));
    return Record;
}
