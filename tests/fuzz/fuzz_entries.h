// Entry points that take one input each, from a fuzzer or from the regression corpus. Whatever
// the bytes, an entry must end without a crash, a hang or a sanitizer's finding, and the applier
// must leave no file behind in its temporary folder and change nothing in the scratch tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The fuzz targets by name, as scripts/fuzz.sh and the corpus folders name them.
enum class FuzzTarget { RecordWalk, Decoder, CheckPass };
constexpr FuzzTarget FuzzTargets[] = {FuzzTarget::RecordWalk, FuzzTarget::Decoder, FuzzTarget::CheckPass};
const char* FuzzTargetName(FuzzTarget Target); // "record_walk", "decoder", "check_pass"

// Makes the entries' folders under Scratch, an empty folder of the caller's, and writes the old
// file and the scratch tree there. Call once before the first input.
void PrepareFuzzing(const std::string& Scratch);

// Runs one input through the target; "" when everything ended as it must, otherwise what did not
// (a file left in the temporary folder, a changed tree).
std::string RunFuzzInput(FuzzTarget Target, const uint8_t* Data, size_t Size);

// The decoder's input: these fixed fields, then the five sub-streams back to back (the lengths
// need not match what follows: a payload that ends early is part of what is tried).
struct DecoderInput {
    uint8_t VariantFlags = 0;
    uint8_t BlockSize = 0;
    uint16_t LengthReuse = 0;
    int32_t ResultSize = 0;
    uint16_t StreamLengths[5] = {};
    std::vector<uint8_t> Streams;
};
constexpr size_t DecoderInputHead = 18;
std::vector<uint8_t> LayOutDecoderInput(const DecoderInput& Input);

// The old file that the decoder's inputs are applied to, and the files of the scratch tree of the
// check pass (the old file is its "app.exe"): the seeds are made from them.
std::vector<uint8_t> FuzzOldFile();
void WriteFuzzTree(const std::string& Folder);
