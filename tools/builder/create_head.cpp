// Fills and checks the fields at the head of the patch: description, backup folder, registry.
#include "tools/builder/create_head.h"

#include "container/name_rules.h"
#include "tools/writer/description_encoding.h"

namespace {

// The limit is checked in bytes, not characters, so UTF-8 text with multibyte characters reaches
// it sooner than its character count suggests.
bool FitsStoredString(const std::string& Text, const std::string& What, std::string& Error)
{
    if (Text.size() <= MaxStoredStringLength)
        return true;
    Error = What + " is " + std::to_string(Text.size()) + " bytes long; a patch holds at most 255, so shorten it";
    return false;
}

// The backup folder receives the replaced files: it must be a real folder below the target.
bool CheckBackupName(const std::string& Name, std::string& Error)
{
    if (!FitsStoredString(Name, "the backup directory name", Error))
        return false;
    if (!IsAcceptableName(Name)) {
        Error = "the backup directory name \"" + Name +
                "\" is not a folder name below the target that Windows accepts; choose a plain folder name";
        return false;
    }
    return true;
}

} // namespace

bool PrepareHead(const CreateOptions& Options, PatchSpec& Layout, std::string& Error)
{
    // The mode follows what CheckReleases found: directories give a multi-file patch, files a
    // single-file one.
    Layout.Mode = Options.MultiFile ? PatchModeMultiFile : PatchModeSingleFile;
    if (!EncodeDescription(Options.Description, Layout.Description, Error))
        return false;
    if (!CheckBackupName(Options.BackupDirName, Error))
        return false;
    Layout.BackupDirName = Options.BackupDirName;
    Layout.HasRegistry = Options.HasRegistry;
    // Without a registry value, the key path and value name are neither checked nor copied into
    // the layout.
    if (!Options.HasRegistry)
        return true;
    if (Options.RegistryKeyPath.empty()) {
        Error = "the registry key path is empty; give the key under HKEY_LOCAL_MACHINE, e.g. Software\\Vendor\\App";
        return false;
    }
    // Both names are stored before their lengths are checked, so on a length error Layout already
    // holds them while false is returned.
    Layout.RegistryKeyPath = Options.RegistryKeyPath;
    Layout.RegistryValueName = Options.RegistryValueName;
    return FitsStoredString(Options.RegistryKeyPath, "the registry key path", Error) &&
           FitsStoredString(Options.RegistryValueName, "the registry value name", Error);
}
