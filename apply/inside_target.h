// Whether the folders on the way to a record's files stay inside the target when links are followed.
#pragma once

#include <string>

// True when every folder that already exists on the way from Base to Base + "\" + Name (the last
// part of Name, the file itself, not included) lies inside Base once its links are followed. A
// folder that cannot be followed counts as outside.
bool StaysInsideTarget(const std::string& Base, const std::string& Name);

// The current record's file and its place in the backup folder both stay inside the target.
bool RecordStaysInsideTarget();
