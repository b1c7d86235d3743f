// Counts what deflate makes of a command list's sub-streams, back to back as they lie in a patch,
// or of a file carried whole.
#include "tools/builder/compressed_size.h"

#include <zlib.h>

#include <cstdint>

constexpr int DeflateLevel = 6;
constexpr size_t OutputChunk = 65536;

// Runs deflate over what Stream holds with Flush, adding the bytes it puts out to Produced.
static void Drain(z_stream& Stream, int Flush, int64_t& Produced)
{
    Bytef Out[OutputChunk];
    do {
        Stream.next_out = Out;
        Stream.avail_out = OutputChunk;
        deflate(&Stream, Flush);
        Produced += (int64_t)(OutputChunk - Stream.avail_out);
    } while (Stream.avail_out == 0);
}

int64_t CompressedSize(const std::vector<const std::vector<uint8_t>*>& Parts)
{
    z_stream Stream = {};
    if (deflateInit(&Stream, DeflateLevel) != Z_OK)
        return INT64_MAX;
    int64_t Produced = 0;
    for (const std::vector<uint8_t>* Bytes : Parts) {
        Stream.next_in = (Bytef*)Bytes->data();
        Stream.avail_in = (uInt)Bytes->size();
        Drain(Stream, Z_NO_FLUSH, Produced);
    }
    Drain(Stream, Z_FINISH, Produced);
    deflateEnd(&Stream);
    return Produced;
}

int64_t CompressedSize(const EncodedDelta& Encoded)
{
    std::vector<const std::vector<uint8_t>*> Parts;
    for (const std::vector<uint8_t>& Bytes : Encoded.SubStreams)
        Parts.push_back(&Bytes);
    return CompressedSize(Parts);
}
