// The tests' JSON reader must refuse what is not JSON, or a test of a program's JSON output
// would pass on anything.
#include <gtest/gtest.h>

#include "tests/support/json_reader.h"

namespace {

TEST(JsonReader, ReadsStructureAndEscapes)
{
    JsonValue Value;
    std::string Error;
    // Whitespace around the value is allowed. Besides the escapes, the string holds a surrogate
    // pair and raw UTF-8 bytes.
    ASSERT_TRUE(ReadJson(" {\"a\": [1, -2.5e1, true, null], \"b\": \"q\\\"\\\\\\n\\u00e9\\ud83d\\ude00\xC3\xA9\"} ",
                         Value, Error))
        << Error;
    EXPECT_EQ(Value["a"].Items.size(), 4u);
    // -2.5e1 must read as -25.
    EXPECT_EQ(Value["a"][1].Number, -25);
    EXPECT_TRUE(Value["a"][2].Bool);
    EXPECT_EQ(Value["a"][3].Type, JsonValue::Kind::Null);
    EXPECT_EQ(Value["b"].String, "q\"\\\n\xC3\xA9\xF0\x9F\x98\x80\xC3\xA9");
    // A missing key reads as a Null value and does not fail.
    EXPECT_EQ(Value["missing"].Type, JsonValue::Kind::Null);
}

TEST(JsonReader, RefusesWhatIsNotJson)
{
    // Each text breaks one rule, of JSON or, for the repeated key, of this reader: a trailing
    // comma, an unquoted key, a lone high surrogate, a leading zero, text after the value, and so
    // on.
    const char* const Texts[] = {
        "",          "{",           "{\"a\" 1}",      "{\"a\": 1,}", "[1,]",           "[1 2]",
        "{a: 1}",    "'a'",         "\"a\nb\"",       "\"\\x\"",     "\"\\ud800\"",    "\"\xE9\"",
        "01",        "1.",          "1e",             "tru",         "{} {}",          "{\"a\": 1, \"a\": 2}",
        "\"abc",     "nul",
    };
    for (const char* Text : Texts) {
        JsonValue Value;
        std::string Error;
        EXPECT_FALSE(ReadJson(Text, Value, Error)) << Text;
        // A refusal must also say why.
        EXPECT_FALSE(Error.empty()) << Text;
    }
}

} // namespace
