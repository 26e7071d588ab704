#include "basic/math/planck_table.h"

#include <memory>
#include <vector>

#include "basic/files/pack_file.h"
#include "basic/math/color.h"

bool LoadPlanckTable(const char* searchPath)
{
    if (!searchPath)
        return true;
    if (!PackChain)
        return false;
    std::unique_ptr<InFile> file(PackChain->OpenFile(PlanckTableFile, searchPath));
    if (!file)
        return false;
    // A short file would leave part of the table undefined: it is refused as a whole.
    std::vector<unsigned char> bytes(kPlanckTableBytes);
    if (file->Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size())
        return false;
    return SetPlanckTable(bytes.data(), bytes.size());
}
