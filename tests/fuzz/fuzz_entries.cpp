// Runs fuzzed inputs through the block reader with the record walk, the decoder against a small
// old file, and a quiet check pass on a scratch tree, and checks what each leaves behind.
#include "tests/fuzz/fuzz_entries.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "apply/record_pass.h"
#include "container/abort.h"
#include "container/patch_block.h"
#include "container/record_stream.h"
#include "core/applier_state.h"
#include "core/byte_order.h"
#include "core/patch_abort.h"
#include "delta/reconstruct.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

using TreeContent = std::map<std::string, std::string>; // generic relative path -> bytes

// Where the entries work, and the scratch tree as it must stay.
struct FuzzFolders {
    std::string Temp;  // the applier's temporary folder; empty between inputs
    std::string Patch; // the input as a patch file
    std::string Payload;
    std::string OldFile;
    std::string Tree;
    TreeContent TreeAsMade;
};

FuzzFolders Folders;

void WriteFile(const std::string& Path, const uint8_t* Data, size_t Size)
{
    fs::create_directories(fs::path(Path).parent_path());
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write((const char*)Data, (std::streamsize)Size);
}

void WriteFile(const std::string& Path, const std::string& Text)
{
    WriteFile(Path, (const uint8_t*)Text.data(), Text.size());
}

TreeContent ReadTree(const std::string& Root)
{
    TreeContent Content;
    for (const auto& Entry : fs::recursive_directory_iterator(Root)) {
        std::string Name = fs::relative(Entry.path(), Root).generic_string();
        std::ifstream In(Entry.path(), std::ios::binary);
        Content[Name] = Entry.is_regular_file() ? std::string(std::istreambuf_iterator<char>(In), {}) : "<folder>";
    }
    return Content;
}

// The applier's state as a fresh run has it, pointed at the entries' folders.
void FreshState()
{
    ResetApplierState();
    PlatformFailAfter(0);
    PlatformTakeError();
    State.TempDir = Folders.Temp;
    State.PatchPath = Folders.Patch;
}

// Closes what a run leaves open and names what it left behind.
std::string Finish()
{
    Cleanup();
    PlatformClose(State.PatchFile);
    PlatformClose(State.PayloadBuffer);
    PlatformTakeError();
    std::string Left;
    for (const auto& Entry : fs::directory_iterator(Folders.Temp)) {
        Left += (Left.empty() ? "left in the temporary folder: " : ", ") + Entry.path().filename().string();
        fs::remove_all(Entry.path());
    }
    return Left;
}

// The content of an embedded file is stepped over as a check pass steps over it; a size that
// would carry the position backwards or past the payload's end is damage there too.
void WalkRecords()
{
    ReadPatchBlock();
    for (;;) {
        uint8_t Type = ReadFileRecord();
        if (Type == RecordEnd)
            return;
        if (Type == RecordEmbedded) {
            int64_t End = (int64_t)PlatformFilePosition(State.PayloadBuffer) + State.EmbeddedSize;
            if (State.EmbeddedSize < 0 || End > PlatformFileSize(State.PayloadBuffer))
                AbortWithMessage(Msg::PatchDamaged);
            SeekPayload((int32_t)End);
        }
        if (!State.MultiFileMode)
            return;
    }
}

std::string RunRecordWalk(const uint8_t* Data, size_t Size)
{
    FreshState();
    WriteFile(Folders.Patch, Data, Size);
    try {
        WalkRecords();
    } catch (const PatchAbort&) {
    }
    return Finish();
}

std::string RunDecoder(const uint8_t* Data, size_t Size)
{
    if (Size < DecoderInputHead)
        return "";
    FreshState();
    ReconstructRequest Request;
    Request.Variant.VariantFlags = Data[0];
    Request.Variant.BlockSize = Data[1];
    Request.Variant.LengthReuse = ReadLe16(Data + 2);
    Request.ResultSize = (int32_t)ReadLe32(Data + 4);
    for (int K = 0; K < SubStreamCount; K++)
        Request.Variant.StreamLengths[K] = ReadLe16(Data + 8 + 2 * K);
    Request.OldPath = Folders.OldFile;
    WriteFile(Folders.Payload, Data + DecoderInputHead, Size - DecoderInputHead);
    if (!PlatformOpenRead(State.PayloadBuffer, Folders.Payload))
        return "cannot open the payload";
    // The output is held in the state, as the record pass holds it, so that an abort removes it.
    // A version made is never larger than the size it must have.
    std::string Oversized;
    try {
        if (ReconstructFile(Request, State.RecordOutput, State.RebuiltOutput) == RebuildResult::Made &&
            PlatformFileSize(State.RecordOutput) > Request.ResultSize)
            Oversized = "made " + std::to_string(PlatformFileSize(State.RecordOutput)) + " bytes, more than " +
                        std::to_string(Request.ResultSize);
    } catch (const PatchAbort&) {
    }
    std::string Left = Finish();
    return Oversized.empty() ? Left : Oversized;
}

// A single-file patch's target is the tree's old file, a multi-file patch's the tree.
std::string RunCheckPass(const uint8_t* Data, size_t Size)
{
    FreshState();
    WriteFile(Folders.Patch, Data, Size);
    try {
        ReadPatchBlock();
        State.TargetPath = State.MultiFileMode ? Folders.Tree : Folders.Tree + "/app.exe";
        State.TargetBase = State.TargetPath;
        RecordPass(PassKind::Probe);
    } catch (const PatchAbort&) {
    }
    std::string Left = Finish();
    if (Left.empty() && ReadTree(Folders.Tree) != Folders.TreeAsMade) {
        fs::remove_all(Folders.Tree);
        WriteFuzzTree(Folders.Tree);
        return "the scratch tree changed";
    }
    return Left;
}

} // namespace

const char* FuzzTargetName(FuzzTarget Target)
{
    switch (Target) {
    case FuzzTarget::RecordWalk:
        return "record_walk";
    case FuzzTarget::Decoder:
        return "decoder";
    case FuzzTarget::CheckPass:
        return "check_pass";
    }
    return "";
}

void PrepareFuzzing(const std::string& Scratch)
{
    fs::path Root(Scratch);
    Folders.Temp = (Root / "temp").string() + (char)fs::path::preferred_separator;
    Folders.Patch = (Root / "input.pat").string();
    Folders.Payload = (Root / "payload.bin").string();
    Folders.OldFile = (Root / "old.bin").string();
    Folders.Tree = (Root / "tree").string();
    fs::create_directories(Folders.Temp);
    std::vector<uint8_t> Old = FuzzOldFile();
    WriteFile(Folders.OldFile, Old.data(), Old.size());
    WriteFuzzTree(Folders.Tree);
    Folders.TreeAsMade = ReadTree(Folders.Tree);
}

std::string RunFuzzInput(FuzzTarget Target, const uint8_t* Data, size_t Size)
{
    switch (Target) {
    case FuzzTarget::RecordWalk:
        return RunRecordWalk(Data, Size);
    case FuzzTarget::Decoder:
        return RunDecoder(Data, Size);
    case FuzzTarget::CheckPass:
        return RunCheckPass(Data, Size);
    }
    return "no such target";
}

std::vector<uint8_t> LayOutDecoderInput(const DecoderInput& Input)
{
    std::vector<uint8_t> Bytes(DecoderInputHead + Input.Streams.size());
    Bytes[0] = Input.VariantFlags;
    Bytes[1] = Input.BlockSize;
    WriteLe16(Bytes.data() + 2, Input.LengthReuse);
    WriteLe32(Bytes.data() + 4, (uint32_t)Input.ResultSize);
    for (int K = 0; K < SubStreamCount; K++)
        WriteLe16(Bytes.data() + 8 + 2 * K, Input.StreamLengths[K]);
    std::copy(Input.Streams.begin(), Input.Streams.end(), Bytes.begin() + DecoderInputHead);
    return Bytes;
}

// Text lines, then bytes of every value: copies, tails and literals all find something to use.
std::vector<uint8_t> FuzzOldFile()
{
    std::string Text;
    for (int Line = 1; Line <= 100; Line++)
        Text += "line " + std::to_string(Line) + " of the old version\r\n";
    std::vector<uint8_t> Old(Text.begin(), Text.end());
    for (int I = 0; I < 768; I++)
        Old.push_back((uint8_t)(I * 37 + 11));
    return Old;
}

void WriteFuzzTree(const std::string& Folder)
{
    std::vector<uint8_t> Old = FuzzOldFile();
    WriteFile(Folder + "/app.exe", Old.data(), Old.size());
    WriteFile(Folder + "/data/config.ini", "[main]\r\nversion=1.0\r\nmode=fast\r\n");
    std::string Library;
    for (int I = 0; I < 1500; I++)
        Library += (char)(I % 251);
    WriteFile(Folder + "/lib/core.dll", Library);
}
