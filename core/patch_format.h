// The patch format, the one definition the reader, the record stream, the decoder and the writer
// share: magics, sizes, field offsets, mode byte, flag bits, record types and sub-stream ids.
//
// All integers are little-endian. A patch block is a 76-byte header, the payload (description,
// backup folder name, optional registry location, record stream) and an 8-byte trailer, lying at
// the very end of a file.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t PatchMagic = 0x3E7F8443;
constexpr int32_t SupportedPatchVersion = 190; // the only version this applier takes

// The header, at the block's first byte.
constexpr int32_t PatchHeaderSize = 76;
namespace HeaderLayout {
constexpr int32_t Magic = 0;             // PatchMagic
constexpr int32_t Version = 4;           // signed 32-bit
constexpr int32_t Mode = 8;              // one byte, PatchModeMultiFile or anything else
constexpr int32_t Flags = 9;             // one byte of PatchFlag bits
constexpr int32_t Opaque = 10;           // OpaqueBlockSize bytes nobody interprets
constexpr int32_t DescriptionLength = 74; // unsigned 16-bit byte count of the description
} // namespace HeaderLayout
constexpr int32_t OpaqueBlockSize = 64;
static_assert(HeaderLayout::Opaque + OpaqueBlockSize == HeaderLayout::DescriptionLength, "header fields touch");
static_assert(HeaderLayout::DescriptionLength + 2 == PatchHeaderSize, "the description length ends the header");

// The mode byte: 2 is a patch of a folder of files; every other value a patch of one file,
// which writers store as 1.
constexpr uint8_t PatchModeSingleFile = 1;
constexpr uint8_t PatchModeMultiFile = 2;

// The header's flag bits; the other six are unused.
constexpr uint8_t PatchFlagCompressed = 0x01; // the payload is compressed, which no applier takes
constexpr uint8_t PatchFlagRegistry = 0x02;   // a registry key path and value name follow the backup name

// The trailer, the last bytes of the file.
constexpr int32_t PatchTrailerSize = 8;
namespace TrailerLayout {
constexpr int32_t BlockLength = 0; // signed 32-bit: header, payload and trailer together
constexpr int32_t Magic = 4;       // PatchMagic, so the file's last four bytes tell a patch
} // namespace TrailerLayout
static_assert(TrailerLayout::Magic + 4 == PatchTrailerSize, "the magic ends the trailer");

// Strings in the payload are one length byte and that many bytes.
constexpr size_t MaxStoredStringLength = 255;

// A stored description ends early at these two bytes.
constexpr uint8_t DescriptionEndFirst = '#';
constexpr uint8_t DescriptionEndSecond = '%';

// The record stream. A multi-file patch gives each record a type byte and ends with RecordEnd;
// a single-file patch holds one patched-file record and no type byte.
constexpr uint8_t RecordEnd = 0;
constexpr uint8_t RecordPatched = 1;
constexpr uint8_t RecordEmbedded = 2;

// The fixed block that opens a patched-file record. Then come the record's checksum window (when
// flagged), its name (multi-file only) and its source variants.
constexpr int32_t RecordFixedSize = 16;
namespace RecordLayout {
constexpr int32_t NewCrc = 0;       // windowed checksum of the new version
constexpr int32_t NewSize = 4;      // signed 32-bit
constexpr int32_t NewTime = 8;      // MS-DOS packed local date and time
constexpr int32_t VariantCount = 12; // unsigned 16-bit
constexpr int32_t RecordFlags = 14; // one byte of Record flag bits
constexpr int32_t Reserved = 15;    // one byte nobody interprets
} // namespace RecordLayout
static_assert(RecordLayout::Reserved + 1 == RecordFixedSize, "the reserved byte ends the fixed block");

// A patched-file record's flag bits; the other six are unused.
constexpr uint8_t RecordHasWindows = 0x01; // the record and each variant carry a checksum window
constexpr uint8_t RecordOptional = 0x02;   // the software works without this file

// A checksum window: the bytes a checksum leaves out.
constexpr int32_t WindowSize = 8;
namespace WindowLayout {
constexpr int32_t Start = 0;  // signed 32-bit
constexpr int32_t Length = 4; // signed 32-bit; 0 leaves nothing out
} // namespace WindowLayout

// The five sub-streams of one variant's delta data, stored back to back in this order.
constexpr int SubStreamCount = 5;
constexpr int NumberStream = 0;   // bytes of numbers, most significant first, and tail lengths
constexpr int PieceBitStream = 1; // 2nd and 3rd continuation bits, and the add-or-plain bit of literal pieces
constexpr int SignBitStream = 2;  // sign and 1st continuation bit of every number
constexpr int LiteralStream = 3;  // literal bytes
constexpr int TailStream = 4;     // tail bytes of copies

// A source variant, one accepted old version of a patched file. In a multi-file patch its name
// comes first; its checksum window (when flagged) and its delta data follow.
constexpr int32_t SourceVariantSize = 32;
namespace VariantLayout {
constexpr int32_t OldCrc = 0;         // windowed checksum of the old version
constexpr int32_t OldSize = 4;        // signed 32-bit
constexpr int32_t StreamLengths = 8;  // SubStreamCount signed 32-bit lengths
constexpr int32_t LengthReuse = 28;   // unsigned 16-bit: copies that share one tail length
constexpr int32_t VariantFlags = 30;  // one byte of Variant flag bits
constexpr int32_t BlockSize = 31;     // one byte: the largest literal piece
} // namespace VariantLayout
static_assert(VariantLayout::StreamLengths + 4 * SubStreamCount == VariantLayout::LengthReuse, "lengths touch");
static_assert(VariantLayout::BlockSize + 1 == SourceVariantSize, "the block size ends the variant");

// A variant's flag bits; the other six are unused.
constexpr uint8_t VariantNumberRangeIsSum = 0x01; // numbers may reach old size plus new size
constexpr uint8_t VariantPlainTails = 0x02;       // tail bytes are taken as they are, not added

// An embedded-file record: its name, these fields, then the file's bytes.
constexpr int32_t EmbeddedFieldsSize = 8;
namespace EmbeddedLayout {
constexpr int32_t Size = 0; // signed 32-bit byte count of the content
constexpr int32_t Time = 4; // MS-DOS packed local date and time
} // namespace EmbeddedLayout

// What an applier keeps of a patch: a writer that stays within these makes patches it shows whole.
constexpr int MaxVariants = 20;                // source variants of one record
constexpr int32_t DescriptionCapacity = 1000;  // description bytes; one more holds the terminating zero
constexpr int32_t DisplayCapacity = 2004;      // the description with its line breaks expanded, and its zero
