// The names the records of one pass have used. A second record of the same name would rebuild
// from the backup that the first one made and then replace that backup: the original would be
// lost. Only a hash and the place of each name in the payload are kept, so the memory a record
// costs does not depend on its name; a hash that matches is confirmed by reading the earlier name
// again, so that two names that merely share a hash never refuse a good patch.
#include "container/record_names.h"

#include "container/abort.h"
#include "container/patch_block.h"
#include "core/applier_state.h"
#include "platform/platform.h"

// The form in which two names of the same file are equal. Only ASCII letters are folded: the
// names' character set is not known here, and in double-byte sets other bytes are not letters.
static std::string Folded(const std::string& Name)
{
    std::string Result = Name;
    for (char& C : Result) {
        if (C >= 'a' && C <= 'z')
            C = (char)(C - 'a' + 'A');
        else if (C == '/')
            C = '\\';
    }
    return Result;
}

// FNV-1a, 32 bits.
static uint32_t HashOf(const std::string& Folded)
{
    uint32_t Hash = 0x811C9DC5u;
    for (unsigned char C : Folded)
        Hash = (Hash ^ C) * 0x01000193u;
    return Hash;
}

// The name stored at Position, read without moving the pass's place in the payload.
static std::string StoredNameAt(int32_t Position)
{
    int32_t Current = PlatformFilePosition(State.PayloadBuffer);
    SeekPayload(Position);
    std::string Name = ReadPayloadString();
    SeekPayload(Current);
    return Name;
}

void ForgetRecordNames()
{
    State.SeenNames.clear();
}

void NoteRecordName()
{
    std::string Name = Folded(State.CurrentFileName);
    uint32_t Hash = HashOf(Name);
    auto [First, Last] = State.SeenNames.equal_range(Hash);
    for (auto Seen = First; Seen != Last; ++Seen)
        if (Folded(StoredNameAt(Seen->second)) == Name)
            AbortWithMessage(Msg::PatchDamaged);
    State.SeenNames.emplace(Hash, State.NamePosition);
}
