// Fuzz target: the HostInfo wire form as an enumeration answer or the master server delivers it. Any
// bytes are read without harm; a form that is taken holds only texts that end inside their fields,
// and writing it again with its own key gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/network/host_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HostInfo info;
    if (!ReadHostInfo(data, size, info))
        return 0;
    for (const char* field :
         {info.Identifier, info.HostText, info.HostName, info.HostDescr, info.ModName, info.GameType, info.GameName})
        (void)std::strlen(field);
    if (info.Identifier[sizeof info.Identifier - 1] || info.HostName[sizeof info.HostName - 1] ||
        info.GameName[sizeof info.GameName - 1])
        std::abort();
    std::vector<uint8_t> again;
    WriteHostInfo(info, again, data[0]);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
        std::abort();
    return 0;
}
