// The numbered message texts, their placeholders, and how emitted texts become output lines.
#include "texts/message_catalogue.h"

#include "core/applier_state.h"
#include "texts/fixed_texts.h"
#include "texts/window_ops.h"

// Message N sits at index N of this table; its texts come from the build's encoded copy of the
// texts table, while the numbers checked below come from the source table.
static const char* const MessageCatalogue[] = {
#define CATALOGUE(N, Name, Text) Text,
#define FIXED_TEXT(Name, Text)
#include "encoded_texts.inc" // texts/texts.inc in the build's character set
#undef CATALOGUE
#undef FIXED_TEXT
};
// Breaks the build whenever the texts table gains or loses a message, so the count here must
// change along with it.
static_assert(sizeof MessageCatalogue / sizeof MessageCatalogue[0] == 38, "the catalogue has 38 entries");

// A text's place in the table is its number, so the table must list the numbers in order.
static constexpr int CatalogueNumbers[] = {
#define CATALOGUE(N, Name, Text) N,
#define FIXED_TEXT(Name, Text)
#include "texts/texts.inc"
#undef CATALOGUE
#undef FIXED_TEXT
};

// Each CATALOGUE entry's number must equal its index; otherwise MessageCatalogue[N] would hand out
// another message's text for Msg::Id N.
static constexpr bool NumberedInOrder()
{
    for (int I = 0; I < (int)(sizeof CatalogueNumbers / sizeof CatalogueNumbers[0]); I++)
        if (CatalogueNumbers[I] != I)
            return false;
    return true;
}
static_assert(NumberedInOrder(), "the texts table lists its messages by number, from 0 without a gap");

std::string FormatCatalogueMessage(Msg::Id N)
{
    // N is not range-checked, so it must be a Msg::Id name and not a computed number.
    return ExpandPlaceholders(MessageCatalogue[N]);
}

// A path of "." or ".\" reads as the current folder; a leading ".\" is dropped from longer ones.
static void AppendValue(std::string& Result, const std::string& Value)
{
    // An empty path or file name adds nothing to the message.
    if (Value.empty())
        return;
    if (Value == "." || Value == ".\\")
        Result += CurrentFolderText;
    else if (Value.size() > 2 && Value.compare(0, 2, ".\\") == 0)
        Result.append(Value, 2, std::string::npos);
    else
        Result += Value;
}

// Replaces %n with CR LF, %p with the patch path, %m with the current file name and %s with the
// target path. Any other character after %, or a % at the end, yields a lone % and rescans the
// next character, so "%%p" gives "%" followed by the patch path.
std::string ExpandPlaceholders(const std::string& Template)
{
    std::string Result;
    size_t I = 0;
    while (I < Template.size()) {
        if (Template[I] != '%') {
            Result += Template[I++];
            continue;
        }
        char Next = I + 1 < Template.size() ? Template[I + 1] : '\0';
        switch (Next) {
        case 'n': AppendValue(Result, "\r\n"); break;
        case 'p': AppendValue(Result, State.PatchPath); break;
        case 'm': AppendValue(Result, State.CurrentFileName); break;
        case 's': AppendValue(Result, State.TargetPath); break;
        default:
            AppendValue(Result, "%");
            I += 1;
            continue;
        }
        I += 2;
    }
    return Result;
}

std::string IntToDecimal(int32_t Value)
{
    if (Value == 0)
        return "0";
    // Negating in unsigned arithmetic keeps INT32_MIN exact: -2147483648 gives the magnitude
    // 2147483648, which has no int32_t counterpart.
    uint32_t Magnitude = Value < 0 ? 0u - (uint32_t)Value : (uint32_t)Value;
    std::string Digits;
    for (; Magnitude > 0; Magnitude /= 10)
        Digits.insert(Digits.begin(), (char)('0' + Magnitude % 10));
    return Value < 0 ? "-" + Digits : Digits;
}

static void CompleteLine(const std::string& Line)
{
    // Remembered so that a later ReopenMarker can take this line back off the list and continue
    // it.
    State.LastLine = Line;
    AddLine(Line);
}

// A CR completes a line and an LF is dropped, so "a\r\nb" adds the lines "a" and "b". A
// ReopenMarker removes the last shown line and resumes it as the line being built. Trailing text
// without a CR still becomes a line.
void EmitText(const std::string& Text)
{
    std::string Line;
    for (char C : Text) {
        if (C == ReopenMarker) {
            Line = State.LastLine;
            RemoveLastLine();
        } else if (C == '\r') {
            CompleteLine(Line);
            Line.clear();
        } else if (C != '\n') {
            Line += C;
        }
    }
    if (!Line.empty())
        CompleteLine(Line);
    PumpMessages();
}

void EmitMessage(Msg::Id N)
{
    EmitText(FormatCatalogueMessage(N));
}

bool AskYesNo(Msg::Id N, const std::string& Caption)
{
    // True when the user answers Yes.
    return AskYesNoBox(FormatCatalogueMessage(N), Caption);
}

void ShowRunError(const std::string& Text)
{
    // The error goes to the output list first, then into a modal box.
    EmitText(Text);
    ShowBox(Text + " ", RunErrorCaption, BoxKind::Plain);
}
