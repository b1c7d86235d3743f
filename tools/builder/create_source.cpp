// Ranks the old files that a new file might come from by name and size, then by how many of the
// new file's eight-byte grams, sampled, they hold; and weighs the delta against the whole file.
#include "tools/builder/create_source.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>

#include "core/patch_format.h"
#include "tools/builder/compressed_size.h"
#include "tools/builder/create_content.h"
#include "tools/builder/suffix_index.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t MostCandidates = 8;  // read in full for each new file at the most
constexpr size_t PieceSize = 1 << 16;
constexpr size_t SampleCount = 4096;  // grams of the new file looked for in a candidate
constexpr int PresenceBits = 16;      // a filter on the samples' hashes, so that most lookups cost one probe
constexpr size_t EnoughShare = 4;     // a candidate must hold at least 1 / EnoughShare of the samples

std::string FolderOf(const std::string& Name)
{
    size_t Cut = Name.rfind('\\');
    return Cut == std::string::npos ? "" : Name.substr(0, Cut);
}

std::string ExtensionOf(const std::string& Name)
{
    size_t Dot = Name.rfind('.'), Cut = Name.rfind('\\');
    return Dot == std::string::npos || (Cut != std::string::npos && Dot < Cut) ? "" : Name.substr(Dot);
}

// Hands the position and hash of every gram of the file to Visit, reading the file in pieces so
// that no file is held whole while the releases are compared.
template <typename Visitor>
bool VisitGrams(const fs::path& Path, Visitor Visit, std::string& Error)
{
    std::ifstream In(Path, std::ios::binary);
    std::vector<uint8_t> Window(PieceSize + GramLength - 1);
    size_t Kept = 0;    // bytes carried over from the piece before
    uint64_t Base = 0;  // file position of Window[0]
    while (In) {
        In.read((char*)Window.data() + Kept, PieceSize);
        size_t Count = Kept + (size_t)In.gcount();
        for (size_t Pos = 0; Pos + GramLength <= Count; Pos++)
            Visit(Base + Pos, GramHash(Window.data() + Pos, 32));
        size_t Next = Count >= (size_t)GramLength ? Count - (GramLength - 1) : 0;
        std::memmove(Window.data(), Window.data() + Next, Count - Next);
        Base += Next;
        Kept = Count - Next;
    }
    if (In.bad() || !In.eof()) {
        Error = "cannot read \"" + Path.string() + "\"";
        return false;
    }
    return true;
}

// The hashes of the grams at evenly spaced places of the new file, sorted, without repeats.
bool SampleGrams(const FilePlan& Plan, std::vector<uint32_t>& Samples, std::string& Error)
{
    uint64_t Places = Plan.NewSize >= GramLength ? (uint64_t)Plan.NewSize - GramLength + 1 : 0;
    uint64_t Step = std::max<uint64_t>(1, Places / SampleCount);
    bool Read = VisitGrams(
        Plan.NewPath,
        [&](uint64_t Pos, uint32_t Hash) {
            if (Pos % Step == 0)
                Samples.push_back(Hash);
        },
        Error);
    std::sort(Samples.begin(), Samples.end());
    Samples.erase(std::unique(Samples.begin(), Samples.end()), Samples.end());
    return Read;
}

// How many of the sampled grams occur anywhere in the file at Path.
bool SharedGrams(const std::vector<uint32_t>& Samples, const fs::path& Path, size_t& Shared, std::string& Error)
{
    std::vector<bool> Present((size_t)1 << PresenceBits), Found(Samples.size());
    for (uint32_t Hash : Samples)
        Present[Hash >> (32 - PresenceBits)] = true;
    bool Read = VisitGrams(
        Path,
        [&](uint64_t, uint32_t Hash) {
            if (!Present[Hash >> (32 - PresenceBits)])
                return;
            auto At = std::lower_bound(Samples.begin(), Samples.end(), Hash);
            if (At != Samples.end() && *At == Hash)
                Found[At - Samples.begin()] = true;
        },
        Error);
    Shared = (size_t)std::count(Found.begin(), Found.end(), true);
    return Read;
}

// Every old release holds the candidate with the same bytes, so that one variant serves them all.
bool SameInEveryRelease(const SourceCandidate& Candidate, bool& Same, std::string& Error)
{
    Same = true;
    for (size_t r = 1; Same && r < Candidate.OldPaths.size(); r++)
        if (!CompareOutsideWindow(Candidate.OldPaths[0], Candidate.OldPaths[r], CrcWindowSpec(), Same, Error))
            return false;
    return true;
}

} // namespace

SourceIndex IndexSources(const std::vector<ReleaseTree>& Olds, const std::function<bool(const std::string&)>& Acceptable)
{
    SourceIndex Index;
    for (size_t k = 0; !Olds.empty() && k < Olds[0].Files.size(); k++) {
        const ReleaseFile& Old = Olds[0].Files[k];
        if (Old.Size > (uintmax_t)INT32_MAX || !Acceptable(Old.Name))
            continue;
        SourceEntry Entry{ExtensionOf(Old.Name), FolderOf(Old.Name), Old.Size, {Old.Name, {Old.Path}}};
        for (size_t r = 1; r < Olds.size(); r++) {
            const ReleaseFile* Copy = FindReleaseFile(Olds[r], Old.Name);
            if (!Copy)
                break;
            Entry.Candidate.OldPaths.push_back(Copy->Path);
        }
        if (Entry.Candidate.OldPaths.size() == Olds.size())
            Index.Entries.push_back(std::move(Entry));
    }
    std::stable_sort(Index.Entries.begin(), Index.Entries.end(),
                     [](const SourceEntry& A, const SourceEntry& B) { return A.Extension < B.Extension; });
    return Index;
}

std::vector<SourceCandidate> SourceCandidates(const ReleaseFile& New, const SourceIndex& Index)
{
    struct Ranked {
        bool OtherFolder;
        double SizeDistance;
        const SourceEntry* Entry;
    };
    std::string Extension = ExtensionOf(New.Name), Folder = FolderOf(New.Name);
    auto Same = std::equal_range(Index.Entries.begin(), Index.Entries.end(), SourceEntry{Extension, "", 0, {}},
                                 [](const SourceEntry& A, const SourceEntry& B) { return A.Extension < B.Extension; });
    std::vector<Ranked> Found;
    for (auto Entry = Same.first; Entry != Same.second; ++Entry)
        Found.push_back({Entry->Folder != Folder, std::fabs(std::log((Entry->Size + 1.0) / (New.Size + 1.0))), &*Entry});
    // Names are unique, so the order is total.
    std::sort(Found.begin(), Found.end(), [](const Ranked& A, const Ranked& B) {
        if (A.OtherFolder != B.OtherFolder)
            return B.OtherFolder;
        if (A.SizeDistance != B.SizeDistance)
            return A.SizeDistance < B.SizeDistance;
        return A.Entry->Candidate.Name < B.Entry->Candidate.Name;
    });
    std::vector<SourceCandidate> Candidates;
    for (size_t k = 0; k < Found.size() && k < MostCandidates; k++)
        Candidates.push_back(Found[k].Entry->Candidate);
    return Candidates;
}

bool ChooseSource(FilePlan& Plan)
{
    std::vector<uint32_t> Samples;
    if (!SampleGrams(Plan, Samples, Plan.Error))
        return false;
    size_t BestShared = 0;
    const SourceCandidate* Best = nullptr;
    for (const SourceCandidate& Candidate : Plan.Candidates) {
        bool Same = false;
        size_t Shared = 0;
        if (!SameInEveryRelease(Candidate, Same, Plan.Error) ||
            (Same && !SharedGrams(Samples, Candidate.OldPaths[0], Shared, Plan.Error)))
            return false;
        if (Shared > BestShared) {
            BestShared = Shared;
            Best = &Candidate;
        }
    }
    if (!Best || BestShared * EnoughShare < Samples.size())
        return false;
    ChainLink Link;
    Link.OldPath = Best->OldPaths[0];
    std::error_code Failure;
    Link.OldSize = (int32_t)fs::file_size(Link.OldPath, Failure);
    if (Failure) {
        Plan.Error = "cannot read \"" + Link.OldPath.string() + "\": " + Failure.message();
        return false;
    }
    if (!StoredCrcOfFile(Link.OldPath, CrcWindowSpec(), Link.OldCrc, Plan.Error))
        return false;
    Plan.Links = {Link};
    Plan.SourceName = Best->Name;
    return true;
}

bool DeltaBeatsWhole(const FilePlan& Plan, const BuiltFile& Built)
{
    // What the two records hold beyond the type byte and the file's name, which both have.
    const VariantSpec& Variant = Built.Variants[0];
    int64_t Delta = RecordFixedSize + 1 + (int64_t)Plan.SourceName.size() + SourceVariantSize;
    int64_t Whole = EmbeddedFieldsSize;
    if (Plan.StoredSize) {
        for (const std::vector<uint8_t>& Stream : Variant.Streams)
            Delta += (int64_t)Stream.size();
        return Delta < Whole + Plan.NewSize;
    }
    std::vector<uint8_t> Content;
    std::string Error;
    if (!ReadWholeFile(Plan.NewPath, Content, Error))
        return false;
    std::vector<const std::vector<uint8_t>*> Streams;
    for (const std::vector<uint8_t>& Stream : Variant.Streams)
        Streams.push_back(&Stream);
    return Delta + CompressedSize(Streams) < Whole + CompressedSize({&Content});
}
