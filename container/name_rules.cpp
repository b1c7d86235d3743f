// Which names a patch may use for files under the target. A name that left the target, or that
// Windows would take for a device or a stream, could make a patch read or write elsewhere.
#include "container/name_rules.h"

#include <cstring>
#include <vector>

static std::vector<std::string> SplitParts(const std::string& Name)
{
    std::vector<std::string> Parts(1);
    for (char C : Name) {
        if (IsPathSeparator(C))
            Parts.emplace_back();
        else
            Parts.back() += C;
    }
    return Parts;
}

static std::string UpperBase(const std::string& Part)
{
    std::string Base = Part.substr(0, Part.find('.'));
    for (char& C : Base)
        if (C >= 'a' && C <= 'z')
            C = (char)(C - 'a' + 'A');
    return Base;
}

// Windows opens a device for these bases whatever extension follows and in any case; the
// numbered ones count 0 to 9 and the Windows-1252 superscripts one, two and three.
static bool IsDeviceName(const std::string& Part)
{
    std::string Base = UpperBase(Part);
    while (!Base.empty() && Base.back() == ' ')
        Base.pop_back();
    for (const char* Device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (Base == Device)
            return true;
    bool Numbered = Base.size() == 4 && (Base.compare(0, 3, "COM") == 0 || Base.compare(0, 3, "LPT") == 0);
    if (!Numbered)
        return false;
    unsigned char Number = (unsigned char)Base[3];
    return (Number >= '0' && Number <= '9') || Number == 0xB9 || Number == 0xB2 || Number == 0xB3;
}

static bool IsAcceptablePart(const std::string& Part)
{
    if (Part.empty() || Part == "." || Part == "..")
        return false;
    if (Part.back() == '.' || Part.back() == ' ')
        return false;
    for (unsigned char C : Part)
        if (C < 32 || C == 127 || std::strchr("<>:\"|?*", C))
            return false;
    return !IsDeviceName(Part);
}

bool IsAcceptableName(const std::string& Name)
{
    for (const std::string& Part : SplitParts(Name))
        if (!IsAcceptablePart(Part))
            return false;
    return true;
}

// The backup folder follows the rules of every other name; the target itself ("" or ".") is
// accepted here and refused by the move that would use it.
bool IsAcceptableBackupName(const std::string& Name)
{
    return Name.empty() || Name == "." || IsAcceptableName(Name);
}
