// Makes the seeds of the fuzz targets with the builder: patches from the scratch tree to newer
// releases for the record walk and the check pass, and the first delta of single-file patches
// from the old file for the decoder. Usage: tarnwel_fuzz_seeds FOLDER (a folder per target is
// made inside it).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "container/abort.h"
#include "container/patch_block.h"
#include "container/record_stream.h"
#include "core/applier_state.h"
#include "core/patch_abort.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_entries.h"
#include "tools/builder/builder_commands.h"

namespace fs = std::filesystem;

namespace {

// Parent folders are made first, so a path such as new/docs/new.txt works when docs does not exist
// yet, and truncation lets a tree's app.exe be written over whole.
void WriteFile(const fs::path& Path, const std::vector<uint8_t>& Bytes)
{
    fs::create_directories(Path.parent_path());
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write((const char*)Bytes.data(), (std::streamsize)Bytes.size());
}

std::vector<uint8_t> Edited(std::vector<uint8_t> Bytes, size_t At, const std::string& Insert, size_t Remove)
{
    Bytes.erase(Bytes.begin() + (long)At, Bytes.begin() + (long)(At + Remove));
    Bytes.insert(Bytes.begin() + (long)At, Insert.begin(), Insert.end());
    return Bytes;
}

// New versions of the old file, each asking something else of the decoder.
std::vector<std::vector<uint8_t>> NewVersions()
{
    std::vector<uint8_t> Old = FuzzOldFile();
    // A 3000-byte target that repeats one six-byte pattern, so most of it can only come from
    // itself and not from the old file.
    std::vector<uint8_t> Periodic(3000);
    for (size_t I = 0; I < Periodic.size(); I++)
        Periodic[I] = (uint8_t)"abcabd"[I % 6];
    // Bytes 0, 7, 14 and on up to 3556 are each raised by one, 509 changes in all. The uint8_t
    // cast wraps 255 to 0. No seven bytes in a row of the old file are left unchanged.
    std::vector<uint8_t> Shifted = Old;
    for (size_t I = 0; I < Shifted.size(); I += 7)
        Shifted[I] = (uint8_t)(Shifted[I] + 1);
    // The order is relied on: main makes index 0 the new tree's app.exe and index 1 old2's
    // app.exe. The last entry is an empty new version.
    return {
        Edited(Old, 500, "inserted in release 2.0\r\n", 0),
        Edited(Edited(Old, 3000, "", 200), 40, "LINE", 4),
        Periodic,
        Shifted,
        {},
    };
}

// Runs tarnwel-build create with these arguments; false (and says so) when it fails.
bool Create(std::vector<std::string> Arguments)
{
    // The fixed options go before the caller's, ahead of -o and the release paths. The pointers
    // point into this function's own copy of the strings, which outlives the call.
    Arguments.insert(Arguments.begin(), {"--quiet", "--jobs", "1"});
    std::vector<char*> Pointers;
    for (std::string& Argument : Arguments)
        Pointers.push_back(Argument.data());
    if (CreateCommand((int)Pointers.size(), Pointers.data()) == 0)
        return true;
    std::fprintf(stderr, "tarnwel_fuzz_seeds: tarnwel-build create failed\n");
    return false;
}

// The first variant of a single-file patch as the decoder's input.
std::vector<uint8_t> FirstDelta(const fs::path& Patch, const fs::path& Temp)
{
    // The state is reset before each patch is read, so nothing carries over from the previous one.
    // TempDir ends in a separator, as Folders.Temp does in PrepareFuzzing.
    ResetApplierState();
    State.TempDir = Temp.string() + (char)fs::path::preferred_separator;
    State.PatchPath = Patch.string();
    DecoderInput Input;
    try {
        ReadPatchBlock();
        // Only a first record that is a patched file with at least one variant gives an input.
        // Anything else returns empty, which main treats as a failure.
        if (ReadFileRecord() != RecordPatched || State.Record.VariantCount == 0)
            return {};
        const SourceVariant& Variant = State.Variants[0];
        Input.VariantFlags = Variant.VariantFlags;
        Input.BlockSize = Variant.BlockSize;
        Input.LengthReuse = Variant.LengthReuse;
        // With more than one variant, the first delta must make the old version of the second
        // variant. With one variant, it must make the record's new size.
        Input.ResultSize = State.Record.VariantCount > 1 ? State.Variants[1].OldSize : State.Record.NewSize;
        int32_t Total = 0;
        // The five sub-stream lengths are kept, and their sum is the number of payload bytes read
        // from the first delta's position. LayOutDecoderInput then places those bytes back to back
        // after the fixed head.
        for (int K = 0; K < SubStreamCount; K++) {
            Input.StreamLengths[K] = (uint16_t)Variant.StreamLengths[K];
            Total += Variant.StreamLengths[K];
        }
        Input.Streams.resize((size_t)Total);
        PlatformSeek(State.PayloadBuffer, State.DeltaPosition[0]);
        ReadPayload(Input.Streams.data(), Total);
    } catch (const PatchAbort& Abort) {
        std::fprintf(stderr, "tarnwel_fuzz_seeds: %s\n", Abort.Text.c_str());
        return {};
    }
    // Closes what the read opened before the next patch is built at the same path.
    Cleanup();
    PlatformClose(State.PatchFile);
    return LayOutDecoderInput(Input);
}

} // namespace

// Exits 1 on a wrong argument count and 2 when a build or a delta read fails. Only a full success
// removes the releases work folder.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarnwel_fuzz_seeds FOLDER\n");
        return 1;
    }
    fs::path Out(argv[1]);
    fs::path Work = Out / "releases";
    fs::create_directories(Work / "temp");
    for (FuzzTarget Target : FuzzTargets)
        fs::create_directories(Out / FuzzTargetName(Target));
    std::vector<std::vector<uint8_t>> Versions = NewVersions();

    // old2 differs from old only in app.exe. new has a changed app.exe, a shorter config.ini and
    // an added docs/new.txt, while lib/core.dll stays as made.
    WriteFuzzTree((Work / "old").string());
    WriteFuzzTree((Work / "old2").string());
    WriteFile(Work / "old2" / "app.exe", Versions[1]);
    WriteFuzzTree((Work / "new").string());
    WriteFile(Work / "new" / "app.exe", Versions[0]);
    WriteFile(Work / "new" / "data" / "config.ini", {'[', 'm', ']', '\r', '\n'});
    WriteFile(Work / "new" / "docs" / "new.txt", std::vector<uint8_t>(300, 'n'));
    std::string Old = (Work / "old").string(), Old2 = (Work / "old2").string(), New = (Work / "new").string();
    struct SeedPatch {
        const char* Name;
        std::vector<std::string> Options;
        std::vector<std::string> Releases;
    };
    // Multi-file patches name trees, and single-file patches name the app.exe in each tree. The
    // chain patches list three releases, and chain.pat also sets a range of builder options.
    const SeedPatch Patches[] = {
        {"multi.pat", {}, {Old, New}},
        {"chain.pat",
         {"--backup-dir", "old files", "--registry", "Software\\Tarnwel\\Fuzz", "Dir", "--optional", "*.ini",
          "--crc-window", "app.exe:10:20", "--description", "Fuzzing seed\nStra\xC3\x9F" "e"},
         {Old, Old2, New}},
        {"single.pat", {}, {Old + "/app.exe", New + "/app.exe"}},
        {"single-chain.pat", {"--stored-size"}, {Old + "/app.exe", Old2 + "/app.exe", New + "/app.exe"}},
    };
    for (const SeedPatch& Patch : Patches) {
        std::vector<std::string> Arguments = Patch.Options;
        Arguments.insert(Arguments.end(), {"-o", (Work / Patch.Name).string()});
        Arguments.insert(Arguments.end(), Patch.Releases.begin(), Patch.Releases.end());
        if (!Create(Arguments))
            return 2;
        // Every built patch seeds both the record walk and the check pass. Overwriting lets the
        // program run again into the same folder.
        for (FuzzTarget Target : {FuzzTarget::RecordWalk, FuzzTarget::CheckPass})
            fs::copy_file(Work / Patch.Name, Out / FuzzTargetName(Target) / Patch.Name,
                          fs::copy_options::overwrite_existing);
    }

    for (size_t I = 0; I < Versions.size(); I++) {
        fs::path Version = Work / ("version" + std::to_string(I));
        WriteFile(Version, Versions[I]);
        fs::path Patch = Work / ("version" + std::to_string(I) + ".pat");
        // Each version gives two single-file patches from the old app.exe, without and with
        // --stored-size, both built at the same .pat path. LayOutDecoderInput always returns at
        // least DecoderInputHead bytes, so an empty Input can only mean that FirstDelta failed.
        for (bool Stored : {false, true}) {
            std::vector<std::string> Arguments = {"-o", Patch.string(), Old + "/app.exe", Version.string()};
            if (Stored)
                Arguments.insert(Arguments.begin(), "--stored-size");
            if (!Create(Arguments))
                return 2;
            std::vector<uint8_t> Input = FirstDelta(Patch, Work / "temp");
            if (Input.empty())
                return 2;
            WriteFile(Out / "decoder" / ("version" + std::to_string(I) + (Stored ? "-stored" : "") + ".bin"), Input);
        }
    }
    fs::remove_all(Work);
    return 0;
}
