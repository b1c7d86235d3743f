// A strict reader of JSON texts, so that tests can check that a program's JSON is valid and
// look at its structure.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind Type = Kind::Null;
    bool Bool = false;
    double Number = 0;
    std::string String; // UTF-8
    std::vector<JsonValue> Items;
    std::vector<std::pair<std::string, JsonValue>> Members; // in the order written

    bool Has(const std::string& Key) const;
    // The member or item, or a null value when there is none.
    const JsonValue& operator[](const std::string& Key) const;
    const JsonValue& operator[](size_t Index) const;
};

// Reads Text, all of it, as one JSON value: UTF-8, no trailing commas, no control characters
// in strings, and each object's keys distinct. False with the reason and its byte position
// otherwise.
bool ReadJson(const std::string& Text, JsonValue& Value, std::string& Error);
