// A recursive-descent reader of the JSON grammar.
#include "tests/support/json_reader.h"

#include <cstdlib>
#include <cstring>

namespace {

// Holds a reference to the text and the cursor At. Each reading method moves At past what it took
// and returns false at the first failure, with Error set. Text is a reference, so the string must
// outlive the Reader, as ReadJson's argument does.
struct Reader {
    const std::string& Text;
    size_t At = 0;
    // Only the first failure is kept. An outer message such as "',' or ']' expected" therefore
    // never replaces the inner reason that made a nested read fail.
    std::string Error;

    explicit Reader(const std::string& Whole) : Text(Whole) {}

    // Always returns false, so callers can write "return Fail(...)". The position is At at the
    // moment of the call, e.g. "bad number at byte 3".
    bool Fail(const std::string& Why)
    {
        if (Error.empty())
            Error = Why + " at byte " + std::to_string(At);
        return false;
    }

    void SkipBlanks()
    {
        // strchr also matches the terminating NUL of its set, so the explicit '\0' check keeps a
        // NUL byte in the text from counting as a blank.
        while (At < Text.size() && std::strchr(" \t\r\n", Text[At]) && Text[At] != '\0')
            At++;
    }

    // Skips blanks, then consumes C only if it comes next. On a mismatch At stays after the blanks
    // and no error is recorded, so the caller picks the message.
    bool Take(char C)
    {
        SkipBlanks();
        if (At < Text.size() && Text[At] == C) {
            At++;
            return true;
        }
        return false;
    }

    // Compares exactly the literal's bytes at At. A cut-off "tru" at the end of the text fails
    // because compare sees fewer bytes.
    bool Word(const char* Literal)
    {
        size_t Length = std::strlen(Literal);
        if (Text.compare(At, Length, Literal) != 0)
            return Fail("unknown word");
        At += Length;
        return true;
    }

    // Encodes one code point as 1 to 4 bytes. For example, 0xE9 gives 0xC0|(0xE9>>6) = 0xC3, then
    // 0x80|(0xE9&0x3F) = 0xA9. Escape never passes more than 0x10FFFF.
    static void AppendUtf8(std::string& Out, unsigned long Code)
    {
        if (Code < 0x80) {
            Out += (char)Code;
        } else if (Code < 0x800) {
            Out += (char)(0xC0 | (Code >> 6));
            Out += (char)(0x80 | (Code & 0x3F));
        } else if (Code < 0x10000) {
            Out += (char)(0xE0 | (Code >> 12));
            Out += (char)(0x80 | ((Code >> 6) & 0x3F));
            Out += (char)(0x80 | (Code & 0x3F));
        } else {
            Out += (char)(0xF0 | (Code >> 18));
            Out += (char)(0x80 | ((Code >> 12) & 0x3F));
            Out += (char)(0x80 | ((Code >> 6) & 0x3F));
            Out += (char)(0x80 | (Code & 0x3F));
        }
    }

    // The digit check comes before strtoul, because strtoul alone would accept leading blanks or a
    // sign in place of a digit.
    bool Hex4(unsigned long& Code)
    {
        if (At + 4 > Text.size())
            return Fail("short \\u escape");
        std::string Digits = Text.substr(At, 4);
        if (Digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return Fail("bad \\u escape");
        Code = std::strtoul(Digits.c_str(), nullptr, 16);
        At += 4;
        return true;
    }

    bool Escape(std::string& Out)
    {
        // From and To are parallel, so the letter's index in From picks its byte in To. The "C ?"
        // test matters because strchr would find From's own terminator for '\0'.
        static const char From[] = "\"\\/bfnrt", To[] = "\"\\/\b\f\n\r\t";
        char C = At < Text.size() ? Text[At++] : '\0';
        if (const char* Found = C ? std::strchr(From, C) : nullptr) {
            Out += To[Found - From];
            return true;
        }
        unsigned long Code = 0, Low = 0;
        if (C != 'u' || !Hex4(Code))
            return Fail("bad escape");
        if (Code >= 0xD800 && Code < 0xDC00) {
            if (Text.compare(At, 2, "\\u") != 0)
                return Fail("lone surrogate");
            At += 2;
            if (!Hex4(Low) || Low < 0xDC00 || Low >= 0xE000)
                return Fail("lone surrogate");
            Code = 0x10000 + ((Code - 0xD800) << 10) + (Low - 0xDC00);
        } else if (Code >= 0xDC00 && Code < 0xE000) {
            return Fail("lone surrogate");
        }
        AppendUtf8(Out, Code);
        return true;
    }

    // One UTF-8 character of a string, as it is.
    bool Character(std::string& Out)
    {
        // Only called from ReadString's loop, where At < Text.size(), so this read is in range.
        unsigned char Lead = (unsigned char)Text[At];
        // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx
        // is 4. A continuation byte or 0xF8 and above gives 0. Each following byte must then be
        // 10xxxxxx.
        size_t Length = Lead < 0x80 ? 1 : (Lead >> 5) == 0x6 ? 2 : (Lead >> 4) == 0xE ? 3 : (Lead >> 3) == 0x1E ? 4 : 0;
        if (Length == 0 || At + Length > Text.size())
            return Fail("not UTF-8");
        for (size_t k = 1; k < Length; k++)
            if (((unsigned char)Text[At + k] >> 6) != 0x2)
                return Fail("not UTF-8");
        Out += Text.substr(At, Length);
        At += Length;
        return true;
    }

    bool ReadString(std::string& Out)
    {
        if (!Take('"'))
            return Fail("string expected");
        while (At < Text.size() && Text[At] != '"') {
            if ((unsigned char)Text[At] < 0x20)
                return Fail("control character in a string");
            bool Escaped = Text[At] == '\\';
            // Steps over the backslash, so Escape starts at the escape letter.
            At += Escaped;
            if (!(Escaped ? Escape(Out) : Character(Out)))
                return false;
        }
        // The loop ran out of text before a closing quote.
        if (At >= Text.size())
            return Fail("unterminated string");
        At++;
        return true;
    }

    // Checks the grammar by hand and only then passes the exact span to strtod. Examples: "-012"
    // fails on its leading zero, "0" passes, "1." is a bad fraction and "1e+" a bad exponent.
    bool ReadNumber(double& Number)
    {
        size_t Start = At;
        if (At < Text.size() && Text[At] == '-')
            At++;
        auto Digits = [&]() {
            size_t First = At;
            while (At < Text.size() && Text[At] >= '0' && Text[At] <= '9')
                At++;
            return At - First;
        };
        size_t Whole = Digits();
        // Text[At - Whole] is the first digit of the integer part.
        if (Whole == 0 || (Whole > 1 && Text[At - Whole] == '0'))
            return Fail("bad number");
        if (At < Text.size() && Text[At] == '.') {
            At++;
            if (Digits() == 0)
                return Fail("bad fraction");
        }
        if (At < Text.size() && (Text[At] == 'e' || Text[At] == 'E')) {
            At++;
            if (At < Text.size() && (Text[At] == '+' || Text[At] == '-'))
                At++;
            if (Digits() == 0)
                return Fail("bad exponent");
        }
        Number = std::strtod(Text.substr(Start, At - Start).c_str(), nullptr);
        return true;
    }

    // Entered after '['. A trailing comma, as in "[1,]", fails in ReadValue: ']' falls through to
    // ReadNumber and gives "bad number".
    bool ReadArray(JsonValue& Value)
    {
        Value.Type = JsonValue::Kind::Array;
        if (Take(']'))
            return true;
        do {
            // The item is added first so that nested values are read in place.
            Value.Items.emplace_back();
            if (!ReadValue(Value.Items.back()))
                return false;
        } while (Take(','));
        return Take(']') || Fail("',' or ']' expected");
    }

    bool ReadObject(JsonValue& Value)
    {
        Value.Type = JsonValue::Kind::Object;
        if (Take('}'))
            return true;
        do {
            std::string Key;
            if (!ReadString(Key))
                return false;
            // Has scans the members read so far, so duplicate keys are caught in order of
            // appearance.
            if (Value.Has(Key))
                return Fail("key \"" + Key + "\" twice");
            if (!Take(':'))
                return Fail("':' expected");
            // The member is added as a null value and then filled in place.
            Value.Members.emplace_back(Key, JsonValue());
            if (!ReadValue(Value.Members.back().second))
                return false;
        } while (Take(','));
        return Take('}') || Fail("',' or '}' expected");
    }

    // Dispatches on the first non-blank byte. Any byte not listed goes to ReadNumber, which
    // reports stray characters as "bad number".
    bool ReadValue(JsonValue& Value)
    {
        SkipBlanks();
        if (At >= Text.size())
            return Fail("value expected");
        char C = Text[At];
        if (C == '{' || C == '[') {
            At++;
            return C == '{' ? ReadObject(Value) : ReadArray(Value);
        }
        if (C == '"') {
            Value.Type = JsonValue::Kind::String;
            return ReadString(Value.String);
        }
        if (C == 't' || C == 'f') {
            Value.Type = JsonValue::Kind::Bool;
            Value.Bool = C == 't';
            return Word(C == 't' ? "true" : "false");
        }
        // null leaves Type as Null, the default of the value that ReadJson reset.
        if (C == 'n')
            return Word("null");
        Value.Type = JsonValue::Kind::Number;
        return ReadNumber(Value.Number);
    }
};

// The shared result of lookups that find nothing, so chained lookups such as V["a"][0] never fail.
const JsonValue NullValue;

} // namespace

// ReadObject rejects duplicate keys, so at most one member of a read object can match.
bool JsonValue::Has(const std::string& Key) const
{
    for (const auto& Member : Members)
        if (Member.first == Key)
            return true;
    return false;
}

const JsonValue& JsonValue::operator[](const std::string& Key) const
{
    for (const auto& Member : Members)
        if (Member.first == Key)
            return Member.second;
    return NullValue;
}

const JsonValue& JsonValue::operator[](size_t Index) const
{
    return Index < Items.size() ? Items[Index] : NullValue;
}

// Value is reset first; on failure it holds whatever was read up to the error. Blanks may trail
// the value, but nothing else may. An empty text gives "value expected at byte 0".
bool ReadJson(const std::string& Text, JsonValue& Value, std::string& Error)
{
    Reader In(Text);
    Value = JsonValue();
    bool Ok = In.ReadValue(Value);
    In.SkipBlanks();
    if (Ok && In.At != Text.size())
        Ok = In.Fail("text after the value");
    Error = In.Error;
    return Ok;
}
