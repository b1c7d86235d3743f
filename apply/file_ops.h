// The operations through which an apply pass changes the target's files.
#pragma once

#include <cstdint>
#include <string>

#include "core/file_object.h"

void MakeDirectories(const std::string& Path);

// The N-th name beside Destination under which its new content may be written.
std::string PlacingName(const std::string& Destination, int32_t N);
void SetWriteTime(FileObject& File, uint32_t DosTime);
void DeleteQuietly(const std::string& Path);
void MoveToBackup(const std::string& Path);

// Writes the current embedded record's content, which the payload holds next, to its place under
// the target, moving an existing file there to the backup folder first.
void WriteEmbeddedFile();

// Copies the open Source, from its first byte on, to Destination with the record's time stamp.
void CopyIntoPlace(FileObject& Source, const std::string& Destination);
