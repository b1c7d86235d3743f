// The single global record of the applier: paths, flags, open files, the current record and the decoder.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/file_object.h"
#include "core/patch_format.h"

// Whether a run is in progress; while it is, the window's buttons and keys start nothing.
enum class UiState { Idle, Busy };
// The window's six controls, in the order the window creates them.
enum class Control { ExitButton, ApplyButton, BrowseButton, TargetEdit, InfoBox, OutputList };
constexpr int ControlCount = 6;
// The icon of a box: Plain for the usage, patch error and run error boxes; Error for the
// window's class failure, Warning for its close confirmation, Question for the search's question.
enum class BoxKind { Plain, Error, Warning, Question };

// One accepted old version of a patched file, decoded from its 32 stored bytes.
struct SourceVariant {
    uint32_t OldCrc = 0;                        // windowed checksum of the old version
    int32_t OldSize = 0;                        // size of the old version
    int32_t StreamLengths[SubStreamCount] = {}; // bytes of each sub-stream of the delta data
    uint16_t LengthReuse = 0;                   // copy commands that share one tail length
    uint8_t VariantFlags = 0;                   // VariantNumberRangeIsSum, VariantPlainTails
    uint8_t BlockSize = 0;                      // largest literal piece
};

// The fixed block of a patched-file record, decoded.
struct RecordFixedBlock {
    uint32_t NewCrc = 0;       // windowed checksum of the new version
    int32_t NewSize = 0;       // size of the new version
    uint32_t NewTime = 0;      // time stamp the new version gets, MS-DOS packed local time
    uint16_t VariantCount = 0; // source variants in the record's chain
    uint8_t RecordFlags = 0;   // RecordHasWindows, RecordOptional
};

// Reader state of one bit sub-stream.
struct BitReaderState {
    int32_t Counter = 0; // next bit number of Current, 0 forces a fresh byte
    uint8_t Current = 0; // the byte being consumed
};

constexpr int32_t SubStreamBufferSize = 8192;  // bytes of one sub-stream file read at a time
constexpr int32_t OutputBufferSize = 57344;    // output bytes gathered before one write: whole pages,
                                               // and few enough for a single platform call
constexpr int32_t ReadCacheBlock = 8192;       // file bytes read at once for short reads, aligned
// Blocks kept of the old file and of the output: copies hop between a few regions of each, and
// more blocks cost more in page faults than they save in reads.
constexpr int OldCacheSlots = 64;
constexpr int OutputCacheSlots = 64;
constexpr int32_t DecoderHalfSize = 513;       // a tail or a literal piece fits in one half

// Buffered reads of one sub-stream file, which is read strictly from front to back.
struct SubStreamReaderState {
    uint8_t Buffer[SubStreamBufferSize] = {};
    int32_t Next = 0;     // next unread byte of Buffer
    int32_t End = 0;      // bytes of Buffer that hold data
    int32_t FileLeft = 0; // bytes of the file not yet read into Buffer
};

// Aligned blocks of a file that does not change while it is read, kept for the short reads
// that follow; block B lives in slot B modulo the slot count.
template <int SlotCount>
struct BlockCache {
    uint8_t Bytes[SlotCount][ReadCacheBlock] = {};
    int32_t Start[SlotCount] = {}; // file position of the slot's first byte
    int32_t End[SlotCount] = {};   // the slot holds the file up to here; Start when empty
};

// The slots of a cache as the reading procedures see them, whatever their number.
struct CacheSlots {
    uint8_t (*Bytes)[ReadCacheBlock];
    int32_t* Start;
    int32_t* End;
    int Count;
};

template <int SlotCount>
CacheSlots SlotsOf(BlockCache<SlotCount>& Cache)
{
    return {Cache.Bytes, Cache.Start, Cache.End, SlotCount};
}

// State of the reconstruction in progress; reset by every reconstruction.
struct DecoderState {
    BitReaderState Bits[2];       // [0] reads sub-stream 1, [1] reads sub-stream 2
    int32_t CommandBytesLeft = 0; // bytes of sub-stream 0 not yet consumed
    int32_t NumberRange = 0;      // largest value a number may need; fixes its width
    int32_t BaseSize = 0;         // size of the old file; positions at or above it address the output
    int32_t ResultSize = 0;       // size the output must have: it never grows past it, and the
                                  // progress report counts towards it
    bool Oversized = false;       // a command would have made the output larger: the rebuild ends
    bool AddDeltas = false;       // tails are added to the source rather than taken plain
    int32_t LengthReuse = 0;      // copy commands that share one tail length
    int32_t BlockSize = 0;        // largest literal piece, 0 to 255
    int32_t CopyPosition = 0;     // where the most recent copy started in the combined source
    int32_t CopyLength = 0;       // bytes of the most recent copy
    int32_t DeltaLength = 0;      // tail bytes after every copy, 0 to 255
    int32_t ReuseCounter = 0;     // copies left before a new tail length is read
    SubStreamReaderState Streams[SubStreamCount];
    uint8_t SourceHalf[DecoderHalfSize] = {}; // bytes of the combined source under a tail or piece
    uint8_t DataHalf[DecoderHalfSize] = {};   // tail or literal bytes, summed and then written
    uint8_t OutputBuffer[OutputBufferSize] = {}; // output bytes not yet written to the file
    int32_t OutputFill = 0;       // bytes waiting in OutputBuffer
    int32_t OutputFlushed = 0;    // bytes already in the output file; OutputBuffer continues there
    BlockCache<OldCacheSlots> OldCache;       // of the old file
    BlockCache<OutputCacheSlots> OutputCache; // of the part of the output already in its file
};

// The one state record; each section belongs to the part that fills it.
struct ApplierState {
    // Startup and command line.
    bool EmbeddedPatch = false; // the block is appended to our own executable
    std::string PatchPath;      // the patch file ("%p")
    std::string TargetPath;     // where old versions are looked for ("%s")
    std::string TargetBase;     // where the record's files belong
    bool SearchMode = false;    // the run may search for its target

    // Output list assembly.
    std::string LastLine; // the line most recently added by EmitText

    // Patch block.
    std::string TempDir;                           // the temporary folder; ends with a separator unless empty
    FileObject PatchFile;                          // open from a read until the run ends
    uint8_t HeaderCopy[PatchHeaderSize] = {};      // the header of the last read
    bool MultiFileMode = false;                    // header mode byte is 2
    FileObject PayloadBuffer;                      // temporary copy of everything behind the header
    bool PayloadOpen = false;                      // PayloadBuffer is open and its file must be deleted
    uint8_t DescriptionBuffer[DescriptionCapacity + 1] = {}; // the description, decoded; also the registry read's buffer
    int32_t DescriptionLength = 0;                 // bytes of DescriptionBuffer that were read
    std::string BackupDirName;                     // folder under the target that takes replaced files
    std::string RegistryKeyPath;                   // registry key naming the target, empty for none
    std::string RegistryValueName;                 // value under RegistryKeyPath that holds the target
    int32_t StreamStart = 0;                       // PayloadBuffer position of the first record
    int32_t KnownPatchSize = 0;                    // patch file size as of the last completed read

    // Working files of one reconstruction.
    FileObject SourceFile;                     // the old file being read; also the source of a copy into place
    bool SourceOpen = false;                   // SourceFile is open and must be closed
    FileObject OutputFile;                     // the file being written: a rebuilt version or a placed file
    bool OutputOpen = false;                   // OutputFile is open and must be closed
    FileObject SubStreamFiles[SubStreamCount]; // the cut sub-streams of the variant being applied
    bool SubStreamsOpen = false;               // the sub-stream files are ours to close and delete
    std::string PlacingPath;   // a new file being written beside its destination; gone after an abort
    FileObject RecordOutput;   // the version a record has produced so far, or its new version found
                               // at the source: open from its making or finding to its placing
    std::string RebuiltInput;  // a record's intermediate rebuilt version; gone after an abort
    std::string RebuiltOutput; // RecordOutput's name when it is a rebuilt version; gone after an abort

    // Current record of the record stream.
    RecordFixedBlock Record;                       // the patched-file record's fixed block
    int32_t CrcWindowStart = 0;                    // the bytes the new version's checksum leaves out
    int32_t CrcWindowLength = 0;                   // 0 when it leaves out none
    bool FileOptional = false;                     // the software works without this file
    std::string CurrentFileName;                   // the record's name ("%m"); TargetPath in single-file mode
    int32_t NamePosition = 0;                      // PayloadBuffer position of the record's stored name
    std::unordered_multimap<uint32_t, int32_t> SeenNames; // the names of a pass so far: hash, NamePosition
    std::string RecordPath;                        // where the patched file belongs under TargetBase
    std::string EmbeddedPath;                      // where the embedded file belongs under TargetBase
    int32_t EmbeddedSize = 0;                      // bytes of the embedded file's content
    uint32_t EmbeddedTime = 0;                     // time stamp of the embedded file, MS-DOS packed local time
    SourceVariant Variants[MaxVariants];           // the chain of accepted old versions, oldest first
    int32_t DeltaPosition[MaxVariants] = {};       // PayloadBuffer position of each variant's delta data
    int32_t VariantWindowStart[MaxVariants] = {};  // the bytes each old version's checksum leaves out
    int32_t VariantWindowLength[MaxVariants] = {}; // 0 when it leaves out none
    std::string VariantNames[MaxVariants];         // each old version's name under the target

    // Delta decoder.
    DecoderState Decoder; // the reconstruction in progress

    // Window.
    UiState Ui = UiState::Idle;  // Busy while StartRun runs; the window's handlers read it
    bool AbortRequested = false; // a close was confirmed during a run; the target search stops on it
};

extern ApplierState State;

// Puts every field back to its program-start value (tests call it between cases).
void ResetApplierState();
