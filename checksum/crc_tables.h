// The lookup tables of the checksum update.
#pragma once

#include <cstdint>

constexpr int CrcTableRows = 8;

// Row 0 is the reflected CRC-32 table of polynomial 0xEDB88320; row k advances row 0's entry
// by k further zero bytes, so eight bytes can be taken in with eight independent lookups.
struct CrcTableSet {
    uint32_t Rows[CrcTableRows][256];
    CrcTableSet();
};

extern const CrcTableSet CrcTables;
