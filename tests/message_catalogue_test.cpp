// The catalogue's exact texts, placeholder expansion, line assembly and decimal conversion.
#include <gtest/gtest.h>

#include "core/applier_state.h"
#include "tests/support/recording_window.h"
#include "texts/fixed_texts.h"
#include "texts/message_catalogue.h"

namespace {

// Fixture for every catalogue test. ResetApplierState and ResetRecorder run before each test, so
// State fields set by one test do not carry into the next, and neither do the lines, boxes,
// answers and pump counts the window records.
class Catalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetApplierState();
        ResetRecorder();
    }
};

// Windows builds carry the Chinese texts as code page 950 bytes, POSIX builds as UTF-8. The
// build says which, so texts of the wrong character set fail instead of choosing the branch.
constexpr bool TextsAreBig5 = !TARNWEL_TEXTS_UTF8;

// A message as the world knows it: its number, the name the code uses, its text once expanded.
struct NumberedText {
    int Number;
    Msg::Id Name;
    const char* Text;
};

// For each entry, checks the Msg::Id's numeric value and then the text FormatCatalogueMessage
// builds from the current State. The caller must therefore set PatchPath, CurrentFileName and
// TargetPath first; the streamed number names the failing entry.
void ExpectTexts(std::initializer_list<NumberedText> Entries)
{
    for (const NumberedText& Entry : Entries) {
        // Pins each name to its number, so a renumbered Msg::Id fails here even when its text is
        // unchanged.
        EXPECT_EQ(Entry.Name, Entry.Number);
        EXPECT_EQ(FormatCatalogueMessage(Entry.Name), Entry.Text) << "message " << Entry.Number;
    }
}

TEST_F(Catalogue, EnglishEntriesAreExact)
{
    // Three distinct values, so each expanded text shows which State field it took: the patch path
    // appears in 12 to 14, the file name in 8 and 18 to 21, and the target path in 5, 17 and 15,
    // where it lands inside the file name the version message gives.
    State.PatchPath = "p.exe";
    State.CurrentFileName = "bin\\a.dll";
    State.TargetPath = "C:\\App";
    // Entries 34 to 37 begin with the \x01 marker, which the EmitText tests below show joins the
    // text onto the previous line instead of starting a new one. Entries 18 and 21 end with ": "
    // and no CRLF, which leaves that line open for them.
    ExpectTexts({
        {1, Msg::WritingPatchedFileFailed, "Error, writing patched file failed!"},
        {2, Msg::ReadingSourceFileFailed, "Error, reading source file failed!"},
        {3, Msg::ReadingPatchFileFailed, "Error, reading patchfile failed!"},
        {5, Msg::OpeningForPatchingFailed, "Error, opening \"C:\\App\" for patching failed,\r\nthis file probably does not exist!"},
        {7, Msg::BufferingPatchDataFailed, "Error, buffering patchdata in temp files failed!"},
        {8, Msg::WritingFileFailed, "Error, writing file \"bin\\a.dll\" failed!"},
        {9, Msg::OpeningTempFileFailed, "Error, opening temp file failed!"},
        {10, Msg::ReplacingFileDenied, "\r\nError, access denied for replacing this file with temporary created update.\r\nProbably you "
             "are trying to overwrite a file currently in use. Please close all\r\nprograms or reboot to ensure "
             "it's not in use. Then apply the patch again!"},
        {11, Msg::ChecksumMismatch, "Error, internal file checksum mismatch, please contact Quorbile author!"},
        {12, Msg::PatchUnreadable, "\r\nError, \"p.exe\" unreadable or not a patchfile."},
        {13, Msg::CannotOpenPatch, "\r\nError, cannot open patchfile \"p.exe\" for reading!"},
        {14, Msg::NotAPatch, "\r\nError, \"p.exe\" is no patchfile."},
        {15, Msg::WrongPatchVersion, "\r\nError, this version of Tarnwel can't apply this patch!\r\nFind matching version at "
             "https://tarnwel.org/quorbile/tarnwC:\\App.htm"},
        {17, Msg::NotApplicable, "Error, patch is not applicable to \"C:\\App\"."},
        {18, Msg::CheckingFile, "Checking patchinfo for file \"bin\\a.dll\": "},
        {19, Msg::SkippingEmbeddedFile, "Skipping embedded file \"bin\\a.dll\"."},
        {20, Msg::WritingEmbeddedFile, "Writing embedded file \"bin\\a.dll\"."},
        {21, Msg::PatchingFile, "Patching file \"bin\\a.dll\": "},
        {24, Msg::TestsOk, "\r\nTests Ok. Now applying the patch.\r\n\r\n"},
        {26, Msg::AppliedSuccessfully, "\r\nOk, patch applied successfully."},
        {29, Msg::Usage, "Usage: Patchname [old] \r\n\r\nold: path to older data\r\n"},
        {31, Msg::BackupMoveDenied, "\r\nError, access denied for moving this file to backup dir. Probably you\r\nare trying to "
             "overwrite a file currently in use. Please close all programs\r\nor reboot to make sure its not "
             "in use. Then apply the patch again!"},
        {34, Msg::NoSourceOptionalFile, "\x01(no matching source)\r\nWarning, cannot create new file, but patched software will work "
             "without it.\r\n"},
        {35, Msg::NoSourceRequiredFile, "\x01(no matching source)\r\nError, cannot create new file, but patched software won't work "
             "without it.\r\n"},
        {36, Msg::AlreadyUpdated, "\x01(ok, already updated)"},
        {37, Msg::FileDone, "\x01(ok)"},
    });
}

TEST_F(Catalogue, ChineseEntriesAreExact)
{
    // Only the UTF-8 branch expands a target path, into messages 28 and 33.
    State.TargetPath = "D:\\X";
    // In code-page builds only message 0 and the current-folder text are checked, as raw bytes,
    // and the return skips the UTF-8 expectations below.
    if (TextsAreBig5) {
        EXPECT_EQ(FormatCatalogueMessage(Msg::PatchDamaged),
                  "\xBF\xF9\xBB\x7E, \xA4\xC9\xAF\xC5\xB5\x7B\xA6\xA1\xA4\x77\xB7\xB4\xB7\x6C!");
        EXPECT_STREQ(CurrentFolderText, "  \xA5\xD8\xAB\x65\xAA\xBA\xB8\xEA\xAE\xC6\xA7\xA8   ");
        return;
    }
    ExpectTexts({
        {0, Msg::PatchDamaged, "錯誤, 升級程式已毀損!"},
        {16, Msg::NotAppliedChooseTarget, "\r\n這升級程式無法套用或你已拒絕作升級的要求. 請使用 \"瀏覽\" 按鈕來選擇\r\n"
                                          "目標軟體處, 然後再按 \"套用\" 按鈕."},
        {28, Msg::ApplyHereQuestion, "這升級程式能被套用到 \"D:\\X\". 你要套用升級程式嗎?"},
        {33, Msg::CheckingTarget, "檢查是否這升級程式能夠套用到 \"D:\\X\" ...\r\n"},
    });
    // The two leading and three trailing spaces belong to the fixed text and are compared too.
    EXPECT_STREQ(CurrentFolderText, "  目前的資料夾   ");
    EXPECT_STREQ(SearchCaption, "找到升級程式目標");
    EXPECT_STREQ(RunErrorCaption, "錯誤 ");
}

// %s takes TargetPath, %m CurrentFileName, %p PatchPath and %n gives CRLF, matched
// case-sensitively. Any other character after %, a second % included, leaves the % as text and
// scanning goes on with that character, so "%%n" becomes "%" and then a CRLF, and a final lone %
// is kept.
TEST_F(Catalogue, PlaceholderExpansion)
{
    // PatchPath holds a placeholder of its own, which the %p case shows is copied into the result
    // without being expanded again.
    State.PatchPath = "a%sb";
    // Path values are shown relative. "." or ".\\" alone as the target, and ".\\" alone as the
    // file name, become CurrentFolderText, and ".\\sub\\x" loses its leading ".\\". By contrast
    // ".." and an empty name stay as they are.
    const struct {
        const char* TargetPath;
        const char* FileName;
        const char* Template;
        std::string Expected;
    } Cases[] = {
        {"", "", "50%", "50%"},
        {"", "", "%%n", "%\r\n"},
        {"", "", "%x%N", "%x%N"},
        {"T", "", "[%s]", "[T]"},
        {".", "", "[%s]", std::string("[") + CurrentFolderText + "]"},
        {".\\", "", "[%s]", std::string("[") + CurrentFolderText + "]"},
        {".\\sub\\x", "", "[%s]", "[sub\\x]"},
        {"", ".\\", "[%m]", std::string("[") + CurrentFolderText + "]"},
        {"", ".\\bin\\f", "[%m]", "[bin\\f]"},
        {"", "", "[%m]", "[]"},
        {"", "", "%p", "a%sb"}, // a value is not scanned again
        {"..", "", "%s", ".."},
    };
    // Both fields are set in every case, so no value is left over from the case before.
    for (const auto& Case : Cases) {
        State.TargetPath = Case.TargetPath;
        State.CurrentFileName = Case.FileName;
        EXPECT_EQ(ExpandPlaceholders(Case.Template), Case.Expected) << Case.Template;
    }
}

// INT32_MIN has no positive int32 counterpart, which is why it gets its own case next to
// INT32_MAX.
TEST_F(Catalogue, IntToDecimal)
{
    const struct {
        int32_t Value;
        const char* Text;
    } Cases[] = {{0, "0"}, {7, "7"}, {190, "190"}, {-1, "-1"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const auto& Case : Cases)
        EXPECT_EQ(IntToDecimal(Case.Value), Case.Text);
}

// Each CRLF ends a line, and two in a row keep an empty one between them. "B", with no CRLF after
// it, is still listed and stays the open line held in State.LastLine. The whole call counts one
// pump.
TEST_F(Catalogue, EmitTextAssemblesLines)
{
    EmitText("A\r\n\r\nB");
    EXPECT_EQ(Recorder.Lines, (std::vector<std::string>{"A", "", "B"}));
    EXPECT_EQ(State.LastLine, "B");
    EXPECT_EQ(Recorder.Pumps, 1);
}

// Even a call with nothing to show counts one pump.
TEST_F(Catalogue, EmptyTextAddsNoLineButPumps)
{
    EmitText("");
    EXPECT_TRUE(Recorder.Lines.empty());
    EXPECT_EQ(Recorder.Pumps, 1);
}

// "first\r\n" closes its line, so PatchingFile opens a new one ending in ": ". FileDone's leading
// \x01 then appends "(ok)" to it, leaving two lines in all.
TEST_F(Catalogue, ReopenMarkerCompletesTheOpenLine)
{
    State.CurrentFileName = "f.dll";
    EmitText("first\r\n");
    EmitMessage(Msg::PatchingFile);
    EmitMessage(Msg::FileDone);
    EXPECT_EQ(Recorder.Lines, (std::vector<std::string>{"first", "Patching file \"f.dll\": (ok)"}));
}

// The \x01 puts "(no matching source)" on the open line, and its CRLF ends that line. The sentence
// after it gets a line of its own, and the text's trailing CRLF adds no empty third line.
TEST_F(Catalogue, ErrorResultAddsItsOwnLine)
{
    State.CurrentFileName = "f.dll";
    EmitMessage(Msg::CheckingFile);
    EmitMessage(Msg::NoSourceRequiredFile);
    EXPECT_EQ(Recorder.Lines,
              (std::vector<std::string>{"Checking patchinfo for file \"f.dll\": (no matching source)",
                                        "Error, cannot create new file, but patched software won't work without it."}));
}

// The marker also works after a CRLF: "done" was already closed, yet " again" is appended to it
// and no second line appears.
TEST_F(Catalogue, ReopenMarkerTakesBackAClosedLine)
{
    EmitText("done\r\n");
    EmitText("\x01 again");
    EXPECT_EQ(Recorder.Lines, (std::vector<std::string>{"done again"}));
}

// ShowRunError lists the text, with the leading CRLF giving an empty first line. It also shows the
// text in a box captioned RunErrorCaption, where a space is appended to it.
TEST_F(Catalogue, RunErrorGoesToListAndBox)
{
    ShowRunError("\r\nbad");
    EXPECT_EQ(Recorder.Lines, (std::vector<std::string>{"", "bad"}));
    ASSERT_EQ(Recorder.Boxes.size(), 1u);
    EXPECT_EQ(Recorder.Boxes[0].Text, "\r\nbad ");
    EXPECT_STREQ(Recorder.Boxes[0].Caption.c_str(), RunErrorCaption);
}

// Recorder.Answers queues the replies. The first question takes the queued true, and the test
// expects false from the second once the queue is empty; the box text is the question's expanded
// catalogue text.
TEST_F(Catalogue, QuestionFormatsItsMessage)
{
    State.TargetPath = "x";
    Recorder.Answers = {true};
    EXPECT_TRUE(AskYesNo(Msg::ApplyHereQuestion, SearchCaption));
    EXPECT_FALSE(AskYesNo(Msg::ApplyHereQuestion, SearchCaption));
    ASSERT_EQ(Recorder.Boxes.size(), 2u);
    EXPECT_EQ(Recorder.Boxes[0].Text, FormatCatalogueMessage(Msg::ApplyHereQuestion));
}

} // namespace
