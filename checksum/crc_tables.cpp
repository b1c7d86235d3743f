// The tables of the byte-at-a-time and eight-bytes-at-a-time checksum updates, computed when the
// program starts (a few microseconds) rather than stored: they would be 8 KB of every
// self-applying update.
#include "checksum/crc_tables.h"

constexpr uint32_t Polynomial = 0xEDB88320;

CrcTableSet::CrcTableSet()
{
    for (uint32_t Byte = 0; Byte < 256; Byte++) {
        uint32_t Register = Byte;
        for (int Bit = 0; Bit < 8; Bit++)
            Register = (Register & 1) ? (Register >> 1) ^ Polynomial : Register >> 1;
        Rows[0][Byte] = Register;
    }
    for (int Row = 1; Row < CrcTableRows; Row++)
        for (int Byte = 0; Byte < 256; Byte++)
            Rows[Row][Byte] = (Rows[Row - 1][Byte] >> 8) ^ Rows[0][Rows[Row - 1][Byte] & 0xFF];
}

const CrcTableSet CrcTables;
