// Reading and checking the patch block: every refusal with its message, the description, the
// payload copy and the temporary names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "container/abort.h"
#include "container/patch_block.h"
#include "core/applier_state.h"
#include "core/patch_abort.h"
#include "platform/platform.h"
#include "tests/support/recording_window.h"
#include "tests/support/scratch.h"
#include "texts/fixed_texts.h"
#include "texts/message_names.h"

namespace {

// Declared ahead so that the fixture's ReadFreshPatchWithDescription can build on it before its
// definition below.
PatchSpec MinimalPatch();

// Each test works in its own scratch folder, with PatchPath inside it and TempDir as its tmp
// subfolder, which holds a "keep" file the reader did not make.
class PatchBlock : public ::testing::Test {
protected:
    std::string Folder;
    std::string PatchPath;

    void SetUp() override
    {
        ResetApplierState();
        ResetRecorder();
        Folder = MakeScratch("block");
        // The trailing slash matters because temporary names are appended straight to TempDir, as
        // TempFilesTakeTheFirstFreeName shows.
        State.TempDir = Folder + "/tmp/";
        // TempFiles erases "keep" without checking that it was found, so this file must still
        // exist whenever TempFiles is called.
        WriteBytes(State.TempDir + "keep", {});
        PatchPath = Folder + "/p.pat";
        State.PatchPath = PatchPath;
    }
    // Cleanup runs first, then the patch handle is closed, and only then is the folder removed.
    void TearDown() override
    {
        Cleanup();
        PlatformClose(State.PatchFile); // Windows deletes no file that is still open
        RemoveScratch(Folder);
    }

    // The abort that reading the patch ends with; one with an empty text when it reads.
    PatchAbort ReadFailure()
    {
        // Only a PatchAbort is caught; any other exception passes through and fails the test.
        try {
            ReadPatchBlock();
        } catch (const PatchAbort& Abort) {
            return Abort;
        }
        return PatchAbort();
    }

    // Reads, as at program start, a minimal patch with this stored description; the abort, one
    // with an empty text when it reads.
    PatchAbort ReadFreshPatchWithDescription(const std::string& Stored)
    {
        Cleanup(); // the reset below would drop the open handles, which Windows keeps
        PlatformClose(State.PatchFile);
        // Without this reset the next read would not set the info box again, as
        // SecondReadKeepsTheInfoBox shows. After it, TempDir and PatchPath are set again as SetUp
        // set them.
        ResetApplierState();
        State.TempDir = Folder + "/tmp/";
        State.PatchPath = PatchPath;
        PatchSpec Layout = MinimalPatch();
        Layout.Description = Bytes(Stored);
        // The Recorder is not reset, so each case compares only the InfoBox that this read leaves.
        WritePatch(Layout, PatchPath);
        return ReadFailure();
    }

    std::vector<std::string> TempFiles()
    {
        std::vector<std::string> Names = ListFolder(State.TempDir);
        Names.erase(std::find(Names.begin(), Names.end(), "keep"));
        return Names;
    }
};

// The base every test damages or extends: no records, an empty description and the backup folder
// "backup", which LeadingFieldsAndStreamStart reads back.
PatchSpec MinimalPatch()
{
    PatchSpec Layout;
    Layout.BackupDirName = "backup";
    return Layout;
}

// A refusal by the writer is reported as a test failure with its reason, and the block is returned
// all the same.
std::vector<uint8_t> Serialised(const PatchSpec& Layout)
{
    std::vector<uint8_t> Block;
    std::string Error;
    EXPECT_TRUE(SerialisePatch(Layout, Block, Error)) << Error;
    return Block;
}

// The minimal patch with one damage done to it.
std::function<std::vector<uint8_t>()> Damaged(std::function<void(PatchSpec&)> Damage)
{
    // The bytes are built only when the case runs, each time from a fresh MinimalPatch.
    return [Damage] {
        PatchSpec Layout = MinimalPatch();
        Damage(Layout);
        return Serialised(Layout);
    };
}

// The header and the backup name's length byte, then the trailer: the payload ends inside the
// backup name.
std::vector<uint8_t> CutInsideBackupName()
{
    // The name is longer than the 8-byte trailer, so the cut file ends before the name does.
    PatchSpec Layout = MinimalPatch();
    Layout.BackupDirName = "longer than the trailer";
    std::vector<uint8_t> Block = Serialised(Layout);
    // The first 77 bytes are the 76-byte header and, with the description empty, the backup name's
    // length byte; the last 8 hold the trailer.
    std::vector<uint8_t> Cut(77 + 8);
    std::copy(Block.begin(), Block.begin() + 77, Cut.begin());
    std::copy(Block.end() - 8, Block.end(), Cut.begin() + 77);
    // The trailer's length field is rewritten little-endian with the cut size, 85, so only the
    // name's overrun is wrong.
    uint32_t Length = (uint32_t)Cut.size();
    for (int I = 0; I < 4; I++)
        Cut[Cut.size() - 8 + I] = (uint8_t)(Length >> (8 * I));
    return Cut;
}

// Each case writes its bytes and expects ReadPatchBlock to abort with the named message, leave
// nothing in TempDir and leave the payload closed.
TEST_F(PatchBlock, RefusalsCarryTheirMessage)
{
    struct Case {
        const char* Name;
        std::function<std::vector<uint8_t>()> Make;
        Msg::Id Message;
    };
    const Case Cases[] = {
        {"shorter than a trailer", [] { return std::vector<uint8_t>{1, 2, 3, 4, 5}; }, Msg::PatchUnreadable},
        {"block longer than file", Damaged([](PatchSpec& L) { L.OverrideBlockLength = true, L.BlockLength = 100000; }),
         Msg::PatchUnreadable},
        {"block shorter than a header", Damaged([](PatchSpec& L) { L.OverrideBlockLength = true, L.BlockLength = 20; }),
         Msg::PatchUnreadable},
        {"block length points at no header",
         Damaged([](PatchSpec& L) {
             // The 200-byte description keeps the file long enough for a block length of 150 to be
             // accepted. Counted back from the end, that length points into the description, where
             // no header magic is found.
             L.Description = Bytes(std::string(200, 'x'));
             L.OverrideBlockLength = true;
             L.BlockLength = 150;
         }),
         Msg::NotAPatch},
        {"trailer magic", Damaged([](PatchSpec& L) { L.TrailerMagic = 0x3E7F8444; }), Msg::NotAPatch},
        {"header magic", Damaged([](PatchSpec& L) { L.HeaderMagic = 0; }), Msg::NotAPatch},
        {"payload ends inside the description",
         Damaged([](PatchSpec& L) { L.OverrideDescriptionLength = true, L.DescriptionLength = 60000; }),
         Msg::PatchDamaged},
        {"payload ends inside the backup name", CutInsideBackupName, Msg::PatchDamaged},
        {"backup folder outside the target", Damaged([](PatchSpec& L) { L.BackupDirName = "..\\old"; }),
         Msg::PatchDamaged},
        {"absolute backup folder", Damaged([](PatchSpec& L) { L.BackupDirName = "C:\\old"; }), Msg::PatchDamaged},
    };
    // The same PatchPath is overwritten for each case, and State is not reset between cases.
    for (const Case& C : Cases) {
        WriteBytes(PatchPath, C.Make());
        EXPECT_EQ(ReadFailure().Message, C.Message) << C.Name;
        EXPECT_TRUE(TempFiles().empty()) << C.Name;
        EXPECT_FALSE(State.PayloadOpen) << C.Name;
    }
}

// SetUp writes no patch file, so opening fails, and the text carries the patch path.
TEST_F(PatchBlock, MissingPatchFile)
{
    PatchAbort Abort = ReadFailure();
    EXPECT_EQ(Abort.Message, Msg::CannotOpenPatch);
    EXPECT_EQ(Abort.Text, "\r\nError, cannot open patchfile \"" + PatchPath + "\" for reading!");
}

// ReadPatchBlock puts the refused version, as decimal text, into TargetPath before aborting, so
// the message text shows it. Versions 191, -1 and 0 are all refused this way.
TEST_F(PatchBlock, VersionIsNamedInTheMessage)
{
    const struct {
        int32_t Version;
        const char* Shown;
    } Cases[] = {{191, "191"}, {-1, "-1"}, {0, "0"}};
    for (const auto& Case : Cases) {
        PatchSpec Layout = MinimalPatch();
        Layout.Version = Case.Version;
        WritePatch(Layout, PatchPath);
        PatchAbort Abort = ReadFailure();
        EXPECT_EQ(State.TargetPath, Case.Shown);
        EXPECT_EQ(Abort.Message, Msg::WrongPatchVersion);
        EXPECT_NE(Abort.Text.find(std::string("tarnw") + Case.Shown + ".htm"), std::string::npos) << Abort.Text;
    }
}

// Version 5 would be refused too, yet the abort carries the compression text with no catalogue
// number. So the compression flag is checked first, and before any temporary file is made.
TEST_F(PatchBlock, CompressionIsRefusedBeforeTheVersion)
{
    PatchSpec Layout = MinimalPatch();
    Layout.Version = 5;
    Layout.Flags = PatchFlagCompressed;
    WritePatch(Layout, PatchPath);
    PatchAbort Abort = ReadFailure();
    EXPECT_EQ(Abort.Text, CompressionText);
    EXPECT_EQ(Abort.Message, NoMessageNumber);
    EXPECT_TRUE(TempFiles().empty());
}

// Each case has one patched record named "f". Only mode 2 sets MultiFileMode; every other value
// tried, 255 included, reads as single-file.
TEST_F(PatchBlock, ModeByteChoosesMultiFileOnlyForTwo)
{
    const struct {
        uint8_t Mode;
        bool Multi;
    } Cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {255, false}};
    for (const auto& Case : Cases) {
        PatchSpec Layout = MinimalPatch();
        Layout.Mode = Case.Mode;
        RecordSpec Record;
        Record.Patched.Name = "f";
        Layout.Records.push_back(Record);
        WritePatch(Layout, PatchPath);
        ASSERT_EQ(ReadFailure().Text, "");
        EXPECT_EQ(State.MultiFileMode, Case.Multi) << (int)Case.Mode;
    }
}

TEST_F(PatchBlock, LeadingFieldsAndStreamStart)
{
    PatchSpec Layout = MinimalPatch();
    Layout.Description = Bytes("hello");
    Layout.HasRegistry = true;
    Layout.RegistryKeyPath = "SOFTWARE\\Vendor\\App";
    Layout.RegistryValueName = "InstallDir";
    Layout.Flags = 0xFC; // unused bits change nothing
    WritePatch(Layout, PatchPath);
    ASSERT_EQ(ReadFailure().Text, "");
    EXPECT_EQ(State.BackupDirName, "backup");
    EXPECT_EQ(State.RegistryKeyPath, "SOFTWARE\\Vendor\\App");
    EXPECT_EQ(State.RegistryValueName, "InstallDir");
    // StreamStart counts from the end of the 76-byte header. It covers 5 description bytes, then
    // each string with its length byte: 1 + 6 for "backup", 1 + 19 for the key path and 1 + 10 for
    // the value name.
    EXPECT_EQ(State.StreamStart, 5 + 7 + 20 + 11);
    EXPECT_EQ(Recorder.InfoBox, "hello");
    // Reading leaves one temporary file, the payload copy, under the first free name.
    EXPECT_EQ(TempFiles(), (std::vector<std::string>{"TWQ0.tmp"}));
}

// The window gets the description in the texts' character set: Windows-1252 bytes where the texts
// are code page bytes, UTF-8 where they are UTF-8.
TEST_F(PatchBlock, DescriptionDecoding)
{
    // Text from "#%" on is dropped, while a "#" without "%" stays, and each \0 or \x01 becomes
    // "\r\r\n". The last case checks three stored bytes against their expected shown form in each
    // character set.
    const bool TextsAreUtf8 = TARNWEL_TEXTS_UTF8;
    const struct {
        std::string Stored;
        std::string Shown;
    } Cases[] = {
        {"", ""},
        {"#%gone", ""},
        {"abc#%rest", "abc"},
        {"ends with #", "ends with #"},
        {std::string("a\0b\x01" "c", 5), "a\r\r\nb\r\r\nc"},
        {"\x80\x14\x15", TextsAreUtf8 ? "\u00C7\u00B6\u00A7" : "\xC7\xB6\xA7"},
    };
    for (const auto& Case : Cases) {
        ASSERT_EQ(ReadFreshPatchWithDescription(Case.Stored).Text, "");
        EXPECT_EQ(Recorder.InfoBox, Case.Shown) << Case.Stored;
    }
}

// Descriptions beyond the buffers are cut to what fits; nothing is written past them.
TEST_F(PatchBlock, OverlongDescriptionsAreCut)
{
    // A plain description is cut to 1000 characters. Each \x01 grows to three, and the cases
    // expect a marker to be added only whole: 667 markers give 2001 characters and the 668th,
    // needing 2004, is dropped, yet two letters after 667 markers still fit at 2003.
    const struct {
        std::string Stored;
        size_t ShownLength;
    } Cases[] = {
        {std::string(1000, 'a'), 1000},
        {std::string(1001, 'a'), 1000},
        {std::string(5000, 'a'), 1000},
        {std::string(667, '\x01'), 2001},
        {std::string(668, '\x01'), 2001},
        {std::string(1000, '\x01'), 2001},
        {std::string(667, '\x01') + "ab", 2003},
    };
    for (const auto& Case : Cases) {
        ASSERT_EQ(ReadFreshPatchWithDescription(Case.Stored).Text, "") << Case.Stored.size();
        EXPECT_EQ(Recorder.InfoBox.size(), Case.ShownLength) << Case.Stored.size();
        // The backup name, stored after the full description, still reads back, so the cut does
        // not move the read position.
        EXPECT_EQ(State.BackupDirName, "backup");
    }
}

// Two reads run without resetting State or Recorder in between.
TEST_F(PatchBlock, SecondReadKeepsTheInfoBox)
{
    PatchSpec Layout = MinimalPatch();
    Layout.Description = Bytes("first");
    WritePatch(Layout, PatchPath);
    ASSERT_EQ(ReadFailure().Text, "");
    EXPECT_EQ(Recorder.InfoBoxSets, 2); // the wait text, then the description
    ASSERT_EQ(ReadFailure().Text, "");
    EXPECT_EQ(Recorder.InfoBoxSets, 2);
    EXPECT_EQ(Recorder.InfoBox, "first");
    EXPECT_EQ(TempFiles().size(), 1u); // the earlier read's payload copy was given up
}

// Names TWQ<n>.tmp are tried from 0 upward. A name held by a file or a folder is passed over and
// the file's content is left alone, and numbering goes on past 9 to two digits.
TEST_F(PatchBlock, TempFilesTakeTheFirstFreeName)
{
    WriteBytes(State.TempDir + "TWQ0.tmp", Bytes("zero"));
    std::filesystem::create_directory(State.TempDir + "TWQ1.tmp");
    FileObject File;
    ASSERT_TRUE(CreateTempFile(File));
    EXPECT_EQ(File.Path, State.TempDir + "TWQ2.tmp");
    PlatformClose(File);
    for (int N = 3; N < 10; N++)
        WriteBytes(State.TempDir + "TWQ" + std::to_string(N) + ".tmp", {});
    ASSERT_TRUE(CreateTempFile(File));
    EXPECT_EQ(File.Path, State.TempDir + "TWQ10.tmp");
    PlatformClose(File);
    EXPECT_EQ(ReadBytes(State.TempDir + "TWQ0.tmp"), Bytes("zero"));
}

// A TempDir that does not exist makes creating the payload buffer fail, which aborts with its own
// message.
TEST_F(PatchBlock, PayloadBufferThatCannotBeCreatedEndsTheRead)
{
    State.TempDir = Folder + "/no such folder/";
    WritePatch(MinimalPatch(), PatchPath);
    EXPECT_EQ(ReadFailure().Message, Msg::BufferingPatchDataFailed);
}

// The sizes sit at and around 2048, plus one far larger. With no end record the tail is all the
// stream holds, and the copy must match the file byte for byte from offset 76 on, the trailer
// included.
TEST_F(PatchBlock, PayloadIsCopiedWhole)
{
    for (size_t Size : {0u, 2047u, 2048u, 2049u, 130000u}) {
        PatchSpec Layout = MinimalPatch();
        Layout.WriteEndRecord = false;
        Layout.StreamTail.assign(Size, 0);
        // I * 7 cut to a byte gives a pattern in which a misplaced or repeated chunk shows up.
        for (size_t I = 0; I < Size; I++)
            Layout.StreamTail[I] = (uint8_t)(I * 7);
        WritePatch(Layout, PatchPath);
        ASSERT_EQ(ReadFailure().Text, "");
        std::vector<uint8_t> Copy = ReadBytes(State.PayloadBuffer.Path);
        std::vector<uint8_t> Block = ReadBytes(PatchPath);
        EXPECT_EQ(Copy, std::vector<uint8_t>(Block.begin() + 76, Block.end())) << Size;
    }
}

} // namespace
