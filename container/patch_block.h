// Reads and checks the patch block, keeps its payload in a temporary file, and owns the shared
// services of temporary names and exact block I/O.
#pragma once

#include <cstdint>
#include <string>

#include "core/file_object.h"

// How many names a temporary file is tried under, when its creation fails for another reason than
// a name already taken, before the attempt is given up.
constexpr int TempNameAttempts = 64;

void InitTempDir();
// The name that attempt N of a creation tries, made from a base (a folder, a destination).
using NameMaker = std::string (*)(const std::string& Base, int32_t N);
// Creates a new file under the first of NameOf(Base, 0), NameOf(Base, 1), ... that nothing holds,
// and leaves it open for reading and writing; File.Path is its name. False, with File closed and
// nameless, when no name could be created.
bool CreateUnderFirstFreeName(FileObject& File, NameMaker NameOf, const std::string& Base);
// The same in the temporary folder, under the names TWQ0.tmp, TWQ1.tmp, ...
bool CreateTempFile(FileObject& File);
bool ReadBlock(FileObject& File, void* Buffer, int32_t Count);
// The same from Position on, without a seek of its own; the file's position is left undefined.
bool ReadBlockAt(FileObject& File, int32_t Position, void* Buffer, int32_t Count);
bool WriteBlock(FileObject& File, const void* Buffer, int32_t Count);
// Sets the payload's position; one it cannot take ends the run with message 0 at once.
void SeekPayload(int32_t Position);
void ReadPayload(void* Buffer, int32_t Count);
std::string ReadPayloadString();
void CreatePayloadBuffer();
void ReadPatchBlock();
void DecodeDescription();
uint8_t OemToAnsi(uint8_t Byte);

// Header fields of the last read.
int32_t HeaderVersion();
uint8_t HeaderMode();
uint8_t HeaderFlags();
uint16_t HeaderDescriptionLength();
