// Walking the record stream in both modes, with and without windows, and refusing bad records.
#include <gtest/gtest.h>

#include "container/abort.h"
#include "container/patch_block.h"
#include "container/record_stream.h"
#include "core/applier_state.h"
#include "core/patch_abort.h"
#include "platform/platform.h"
#include "tests/support/recording_window.h"
#include "tests/support/scratch.h"
#include "texts/message_names.h"

namespace {

// Each test starts from a reset applier state and recorder and its own scratch folder, where the
// patch is written as p.pat; the target path "T" and base "B" let tests see how record names are
// turned into paths.
class RecordStream : public ::testing::Test {
protected:
    std::string Folder;

    void SetUp() override
    {
        ResetApplierState();
        ResetRecorder();
        Folder = MakeScratch("records");
        // The trailing separator matters because temporary names are appended to TempDir directly,
        // with no separator added between them.
        State.TempDir = Folder + "/";
        State.PatchPath = Folder + "/p.pat";
        // In single-file mode these two values come back unchanged as the current file name and
        // record path; in multi-file mode a record's name is joined onto "B" with a backslash, as
        // in "B\dir\a.dll".
        State.TargetPath = "T";
        State.TargetBase = "B";
    }
    void TearDown() override
    {
        Cleanup();
        PlatformClose(State.PatchFile); // Windows deletes no file that is still open
        RemoveScratch(Folder);
    }

    // Writes the layout to the patch path and reads its patch block, leaving the stream before the
    // first record; an abort from either call reaches the test.
    void Open(const PatchSpec& Layout)
    {
        WritePatch(Layout, State.PatchPath);
        ReadPatchBlock();
    }

    // The abort of reading the patch block and its first record; one with an empty text when
    // both return.
    PatchAbort OpenFailure(const PatchSpec& Layout)
    {
        // The patch block can refuse the layout itself, so its abort is returned before any record
        // is read.
        try {
            Open(Layout);
        } catch (const PatchAbort& Abort) {
            return Abort;
        }
        return NextFailure();
    }

    // The abort of the next ReadFileRecord; one with an empty text when it returns.
    PatchAbort NextFailure()
    {
        try {
            ReadFileRecord();
        } catch (const PatchAbort& Abort) {
            return Abort;
        }
        return PatchAbort();
    }

    int32_t Position()
    {
        // The payload buffer's file position shows how far the record reader advanced, which tests
        // compare with DeltaPosition and with the byte counts of each record.
        return PlatformFilePosition(State.PayloadBuffer);
    }
};

// The field values differ from each other and from zero, so a test can see each one carried into
// State.Variants; DeltaBytes sets the length of sub-stream 0, filled with 0xAB.
VariantSpec Variant(const std::string& Name, size_t DeltaBytes)
{
    VariantSpec V;
    V.Name = Name;
    V.OldCrc = 0x11223344;
    V.OldSize = 77;
    V.Streams[0].assign(DeltaBytes, 0xAB);
    V.LengthReuse = 3;
    V.VariantFlags = 2;
    V.BlockSize = 9;
    return V;
}

// A patched-file record with fixed checksum, size and time; with no variants it still reads back
// as a patched record, as the second record of MultiFileRecordsWithVariants shows.
RecordSpec Patched(const std::string& Name, std::vector<VariantSpec> Variants = {})
{
    RecordSpec R;
    R.Patched.Name = Name;
    R.Patched.NewCrc = 0xCAFEBABE;
    R.Patched.NewSize = 1234;
    R.Patched.NewTime = 0x2A210000;
    R.Patched.Variants = std::move(Variants);
    return R;
}

RecordSpec Embedded(const std::string& Name)
{
    RecordSpec R;
    // The four content bytes "data" show up as EmbeddedSize 4 once the record is read.
    R.Kind = RecordKind::Embedded;
    R.Embedded.Name = Name;
    R.Embedded.Content = Bytes("data");
    R.Embedded.Time = 0x3CCF63CA;
    return R;
}

TEST_F(RecordStream, EndRecordAlone)
{
    Open(PatchSpec());
    // A default layout holds only the end record, so the first read already reports RecordEnd.
    EXPECT_EQ(ReadFileRecord(), RecordEnd);
}

TEST_F(RecordStream, UnknownTypeIsRefused)
{
    PatchSpec Layout;
    // Without the end record, the stream holds just the byte 3 where a record type is read.
    Layout.WriteEndRecord = false;
    Layout.StreamTail = {3};
    Open(Layout);
    EXPECT_EQ(NextFailure().Message, Msg::PatchDamaged);
}

TEST_F(RecordStream, MultiFileRecordsWithVariants)
{
    PatchSpec Layout;
    Layout.Records = {Patched("dir\\a.dll", {Variant("", 100), Variant("old.dll", 200)}), Patched("b", {}),
                    Embedded("c.txt")};
    Open(Layout);
    ASSERT_EQ(ReadFileRecord(), RecordPatched);
    EXPECT_EQ(State.CurrentFileName, "dir\\a.dll");
    EXPECT_EQ(State.RecordPath, "B\\dir\\a.dll");
    EXPECT_EQ(State.Record.NewCrc, 0xCAFEBABEu);
    EXPECT_EQ(State.Record.NewSize, 1234);
    EXPECT_EQ(State.Record.NewTime, 0x2A210000u);
    EXPECT_EQ(State.Record.VariantCount, 2);
    EXPECT_EQ(State.CrcWindowLength, 0);
    EXPECT_EQ(State.VariantNames[0], "dir\\a.dll"); // an empty name stands for the record's own
    EXPECT_EQ(State.VariantNames[1], "old.dll");
    EXPECT_EQ(State.Variants[1].OldCrc, 0x11223344u);
    EXPECT_EQ(State.Variants[1].OldSize, 77);
    EXPECT_EQ(State.Variants[1].StreamLengths[0], 200);
    EXPECT_EQ(State.Variants[1].LengthReuse, 3);
    EXPECT_EQ(State.Variants[1].VariantFlags, 2);
    EXPECT_EQ(State.Variants[1].BlockSize, 9);
    // Between the two delta starts lie the 100 delta bytes of the first variant and the second
    // variant's header: one byte plus the seven bytes of "old.dll", then 32 more;
    // SingleFileRecordHasNoNames shows the same gap without the name bytes.
    EXPECT_EQ(State.DeltaPosition[1], State.DeltaPosition[0] + 100 + 1 + 7 + 32);
    // After the last variant the reader stands just behind its 200 delta bytes, so the deltas are
    // passed over while the record is parsed.
    EXPECT_EQ(Position(), State.DeltaPosition[1] + 200);

    ASSERT_EQ(ReadFileRecord(), RecordPatched);
    EXPECT_EQ(State.CurrentFileName, "b");
    EXPECT_EQ(State.Record.VariantCount, 0);

    // Reading the embedded record ends 1 + 6 + 8 bytes past this position, before its four content
    // bytes, which stay for the caller to read.
    int32_t Before = Position();
    ASSERT_EQ(ReadFileRecord(), RecordEmbedded);
    EXPECT_EQ(State.CurrentFileName, "c.txt");
    EXPECT_EQ(State.EmbeddedPath, "B\\c.txt");
    EXPECT_EQ(State.EmbeddedSize, 4);
    EXPECT_EQ(State.EmbeddedTime, 0x3CCF63CAu);
    EXPECT_EQ(Position(), Before + 1 + 6 + 8); // left at the content
}

TEST_F(RecordStream, WindowsAreReadWhenFlagged)
{
    PatchSpec Layout;
    RecordSpec R = Patched("w", {Variant("", 4)});
    R.Patched.HasWindows = true;
    R.Patched.Window = {10, 20};
    R.Patched.Variants[0].Window = {30, 40};
    // With unused flag bits and the reserved byte set, FileOptional must stay false and the end
    // record must still be read next, so neither is taken as the optional flag nor changes how
    // many bytes the record takes.
    R.Patched.UnusedFlags = 0xFC;
    R.Patched.Reserved = 0x55;
    Layout.Records = {R};
    Open(Layout);
    ASSERT_EQ(ReadFileRecord(), RecordPatched);
    EXPECT_EQ(State.CrcWindowStart, 10);
    EXPECT_EQ(State.CrcWindowLength, 20);
    EXPECT_EQ(State.VariantWindowStart[0], 30);
    EXPECT_EQ(State.VariantWindowLength[0], 40);
    EXPECT_FALSE(State.FileOptional);
    EXPECT_EQ(ReadFileRecord(), RecordEnd);
}

TEST_F(RecordStream, SingleFileRecordHasNoNames)
{
    PatchSpec Layout;
    Layout.Mode = PatchModeSingleFile;
    // In single-file mode the record and variant names are written empty, and the reader fills in
    // TargetPath and TargetBase instead.
    RecordSpec R = Patched("", {Variant("", 8), Variant("", 8)});
    R.Patched.Optional = true;
    Layout.Records = {R};
    Layout.StreamTail = {9, 9, 9}; // never read
    Open(Layout);
    ASSERT_EQ(ReadFileRecord(), RecordPatched);
    EXPECT_EQ(State.CurrentFileName, "T");
    EXPECT_EQ(State.RecordPath, "B");
    EXPECT_TRUE(State.FileOptional);
    EXPECT_EQ(State.VariantNames[0], "");
    // Without names each variant header is 32 bytes, so the gap is the 8 delta bytes plus 32,
    // against 100 + 1 + 7 + 32 in the multi-file test.
    EXPECT_EQ(State.DeltaPosition[1], State.DeltaPosition[0] + 8 + 32);
}

TEST_F(RecordStream, MoreVariantsThanSlotsAreRefused)
{
    PatchSpec Layout;
    RecordSpec R = Patched("many", {});
    // 21 is one more than the 20 variants the fallback branch keeps.
    for (int I = 0; I < 21; I++)
        R.Patched.Variants.push_back(Variant("", 1));
    Layout.Records = {R};
    std::vector<uint8_t> Block;
    std::string Error;
    // When the writer accepts 21 variants its bytes are written as they are; otherwise 20 variants
    // go out with a stated count of 21, so the reader meets the too-large count either way.
    if (SerialisePatch(Layout, Block, Error)) {
        WriteBytes(State.PatchPath, Block);
    } else {
        // The writer keeps to the limit; state the count by hand.
        R.Patched.Variants.resize(20);
        R.Patched.OverrideVariantCount = true;
        R.Patched.VariantCount = 21;
        Layout.Records = {R};
        WritePatch(Layout, State.PatchPath);
    }
    // Reading the patch block must succeed here; only the record read is expected to abort.
    ReadPatchBlock();
    EXPECT_EQ(NextFailure().Message, Msg::PatchDamaged);
}

TEST_F(RecordStream, NegativeStreamLengthIsRefused)
{
    PatchSpec Layout;
    RecordSpec R = Patched("loop", {Variant("", 0)});
    R.Patched.Variants[0].OverrideLengths = true;
    // Only sub-stream 2 gets a negative length; the others stay zero, so the refusal can come from
    // that field alone.
    int32_t Lengths[SubStreamCount] = {0, 0, -60, 0, 0};
    std::copy(Lengths, Lengths + SubStreamCount, R.Patched.Variants[0].StreamLengths);
    Layout.Records = {R};
    Open(Layout);
    EXPECT_EQ(NextFailure().Message, Msg::PatchDamaged);
}

TEST_F(RecordStream, StreamEndingInsideARecord)
{
    PatchSpec Layout;
    Layout.WriteEndRecord = false;
    Layout.StreamTail = {1, 0, 0}; // a patched-file record cut inside its fixed block
    Open(Layout);
    EXPECT_EQ(NextFailure().Message, Msg::PatchDamaged);
}

// Names that would leave the target or reach a device refuse the patch, wherever they stand:
// as a record's name, a variant's name, an embedded file's name or the backup folder's name.
TEST_F(RecordStream, NamesOutsideTheTargetAreRefused)
{
    // Each name is tried alone in each of four places, so a check that covers only some places
    // fails here, naming the string and the place.
    const char* Bad[] = {"..\\x", "a/../b", "\\abs", "/abs", "C:\\x", "c:x", "\\\\server\\share\\x", "a\\\\b", "a\\",
                         "a\\.\\b", "CON",  "nul.txt", "Com1", "lpt9.log", "x:stream", "dot.", "blank ",
                         "a\tb",  "q?",     "s*",   "p|q",  "l<",   "g>",   "\"q\"",
                         "COM0", "lpt0.txt", "COM\xB9", "lpt\xB2.log", "Com\xB3", "LPT\xB9.x.y", "CONIN$", "conout$.txt",
                         "con .txt", "dir\\Aux", "bin\\conin$\\f", "cr\rx", "del\x7F"};
    for (const char* Name : Bad) {
        for (int Where = 0; Where < 4; Where++) {
            PatchSpec Layout;
            if (Where == 0)
                Layout.Records = {Patched(Name)};
            else if (Where == 1)
                Layout.Records = {Patched("ok", {Variant(Name, 0)})};
            else if (Where == 2)
                Layout.Records = {Embedded(Name)};
            else
                Layout.BackupDirName = Name;
            // OpenFailure returns the abort of whichever comes first; the backup folder's name is
            // read with the patch block, as BackupFolderMayNameTheTarget shows without a record
            // read, and the other names with the first record.
            EXPECT_EQ(OpenFailure(Layout).Message, Msg::PatchDamaged) << "'" << Name << "' at " << Where;
        }
    }
    // Nothing and "." are no file names; an empty variant name means the record's own.
    for (const char* Name : {"", "."}) {
        // Only the three record places are tried; the backup folder may take these names, as the
        // last test shows.
        for (int Where : {0, 1, 2}) {
            if (Where == 1 && !*Name)
                continue;
            PatchSpec Layout;
            Layout.Records = {Where == 0 ? Patched(Name) : Where == 1 ? Patched("ok", {Variant(Name, 0)}) : Embedded(Name)};
            EXPECT_EQ(OpenFailure(Layout).Message, Msg::PatchDamaged) << "'" << Name << "' at " << Where;
        }
    }
}

TEST_F(RecordStream, OrdinaryNamesAreAccepted)
{
    for (const char* Name : {"a", "dir\\sub\\file.dll", "dir/sub/x", "CONFIG.SYS", "com10", "..a", "a..b", ".hidden",
                             "COM\xB4", "lpt\xB1", "CONIN", "conout$x.txt", "nul_", "xcon", "Con$"}) {
        PatchSpec Layout;
        Layout.BackupDirName = Name;
        // Each name is used in all four places at once, so reading the patch block and both
        // records must return.
        Layout.Records = {Patched(Name, {Variant(Name, 0)}), Embedded(Name)};
        // An empty Text means the call returned: the first read takes the patched record with its
        // variant, the next one the embedded record.
        EXPECT_EQ(OpenFailure(Layout).Text, "") << Name;
        EXPECT_EQ(NextFailure().Text, "") << Name;
    }
}

// The target itself as the backup folder is no escape; a run that would move a file into it
// refuses that move.
TEST_F(RecordStream, BackupFolderMayNameTheTarget)
{
    // Unlike record names, "" and "." pass as the backup folder and are kept as written.
    for (const char* Name : {"", "."}) {
        PatchSpec Layout;
        Layout.BackupDirName = Name;
        Open(Layout);
        EXPECT_EQ(State.BackupDirName, Name);
    }
}

} // namespace
