// Reads, compares and checksums release files in pieces, so that comparing large releases does
// not hold whole files in memory.
#include "tools/builder/create_content.h"

#include <fstream>

#include "checksum/checksum.h"

namespace fs = std::filesystem;

namespace {

// Compares and checksums read 64 KiB at a time; a comparison keeps two such buffers, one per file.
constexpr size_t PieceSize = 1 << 16;

// Read failures name the file and say what to look at.
std::string CannotRead(const fs::path& Path)
{
    return "cannot read \"" + Path.string() + "\"; check that it may be read";
}

std::string CannotReadEither(const fs::path& A, const fs::path& B)
{
    return "cannot read \"" + A.string() + "\" or \"" + B.string() + "\"; check that both may be read";
}

// A zero Length means the file has no window. The end is exclusive: Start 100 and Length 4 cover
// positions 100 to 103.
bool InWindow(uint64_t Position, const CrcWindowSpec& Window)
{
    return Window.Length != 0 && Position >= (uint64_t)Window.Start &&
           Position < (uint64_t)Window.Start + (uint64_t)Window.Length;
}

// Reads the next piece; Count is 0 at the end of the file.
bool ReadPiece(std::ifstream& In, std::vector<char>& Piece, size_t& Count)
{
    // A short read at the end of the file sets eof and fail but not bad, so only bad counts as a
    // read error; gcount gives how many bytes the piece really holds.
    In.read(Piece.data(), (std::streamsize)Piece.size());
    Count = (size_t)In.gcount();
    return !In.bad();
}

} // namespace

// The size is taken before reading. If the file then yields fewer bytes, or still has a byte left
// afterwards, it is reported as changed rather than unreadable.
bool ReadWholeFile(const fs::path& Path, std::vector<uint8_t>& Bytes, std::string& Error)
{
    std::ifstream In(Path, std::ios::binary);
    std::error_code Failure;
    uintmax_t Size = fs::file_size(Path, Failure);
    if (!In || Failure) {
        Error = CannotRead(Path);
        return false;
    }
    Bytes.resize((size_t)Size);
    if (!In.read((char*)Bytes.data(), (std::streamsize)Size) || In.peek() != std::char_traits<char>::eof()) {
        Error = "\"" + Path.string() + "\" changed while being read; build the patch again once nothing changes it";
        return false;
    }
    return true;
}

bool CompareOutsideWindow(const fs::path& A, const fs::path& B, const CrcWindowSpec& Window, bool& Same,
                          std::string& Error)
{
    std::error_code FailureA, FailureB;
    // Unequal sizes make Same false and skip the loop entirely, but the size errors are still
    // checked first so that a failed size query is never taken as a difference.
    Same = fs::file_size(A, FailureA) == fs::file_size(B, FailureB);
    if (FailureA || FailureB) {
        Error = CannotReadEither(A, B);
        return false;
    }
    std::ifstream InA(A, std::ios::binary), InB(B, std::ios::binary);
    std::vector<char> PieceA(PieceSize), PieceB(PieceSize);
    uint64_t Position = 0;
    bool Opened = InA.is_open() && InB.is_open();
    while (Same) {
        size_t CountA = 0, CountB = 0;
        // Files that failed to open are reported only here, so they go unreported when the sizes
        // already differ.
        if (!Opened || !ReadPiece(InA, PieceA, CountA) || !ReadPiece(InB, PieceB, CountB)) {
            Error = CannotReadEither(A, B);
            return false;
        }
        Same = CountA == CountB;
        for (size_t i = 0; Same && i < CountA; i++)
            Same = PieceA[i] == PieceB[i] || InWindow(Position + i, Window);
        // Equal counts of zero mean both files ended together, so Same stays true.
        if (CountA == 0)
            break;
        Position += CountA;
    }
    return true;
}

bool StoredCrcOfFile(const fs::path& Path, const CrcWindowSpec& Window, uint32_t& Crc, std::string& Error)
{
    std::ifstream In(Path, std::ios::binary);
    std::vector<char> Piece(PieceSize);
    uint64_t Position = 0;
    // The running register starts at all ones and is returned as it stands, with no final
    // inversion applied here.
    Crc = 0xFFFFFFFF;
    while (true) {
        size_t Count = 0;
        if (!In.is_open() || !ReadPiece(In, Piece, Count)) {
            Error = CannotRead(Path);
            return false;
        }
        if (Count == 0)
            return true;
        size_t Start = 0;
        // Runs outside the window go to CrcUpdate, and each window byte closes the run before it
        // and is skipped. With Count 10 and a window over 3 and 4, it feeds 0–2, then an empty
        // run, then 5–9. Position keeps window tests absolute across pieces.
        for (size_t i = 0; i <= Count; i++)
            if (i == Count || InWindow(Position + i, Window)) {
                Crc = CrcUpdate(Crc, (const uint8_t*)Piece.data() + Start, (int32_t)(i - Start));
                Start = i + 1;
            }
        Position += Count;
    }
}
