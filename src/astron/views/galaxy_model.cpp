// Loading the galaxy model from the galaxy file, and writing that file.
#include "astron/views/galaxy_model.h"

#include <vector>

#include "astron/sky/mist.h"
#include "astron/sky/mist_file.h"
#include "basic/core/byte_writer.h"
#include "basic/files/out_file.h"
#include "basic/math/random.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_set.h"

namespace {

// Fills the galaxy node from its mist file and scatters its flare stars, and writes such a file
// from a mist. The node is made first because the file is read into its mist; the clouds are
// tinted and the stars placed only after a good read.
float Symmetric(float range) { return (VisualRandUnit() * 2.0f - 1.0f) * range; }

}  // namespace

bool LoadGalaxyModel(AGalaxyModel& model, SScene* scene)
{
    if (!model.Init(scene, true, GalaxyFlareCount, NodeKind::GalaxyModel))
        return false;
    if (ReadMistFile(GalaxyFileName, GalaxyFileTitle, *model.Mist) != MistFileResult::Read)
        return false;
    for (auto& cloud : model.Mist->Clouds) {
        cloud->Tint = ColorF{0.8f, 0.8f, 1.0f, 1.0f};
        cloud->TintLevel = 0.3f;
        cloud->WriteColors(1.0f);
    }
    for (DFlareItem* item : model.FlareItems) {
        DFlares::SetBlendType(item, 2, false);
        // The factor is 79000 / 32768, so z runs from 1000 to just under 80000 and every star lies
        // on the positive z side.
        item->Position = Vec3{Symmetric(80000.0f), Symmetric(80000.0f), 1000.0f + float(VisualRand()) * 2.4108887f};
        item->Size = 10000.0f + 5000.0f * VisualRandUnit();
        item->ColourA = FlareStarColor();
    }
    return true;
}

bool WriteGalaxyFile(const AMist& mist, const char* path)
{
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    mist.Write(out);
    OutFile file;
    if (!file.OpenWrite(path, GalaxyFileTitle, {.Scrambled = true}))
        return false;
    // A short write discards the file instead of closing it as finished.
    if (file.Write(bytes.data(), uint32_t(bytes.size())) != bytes.size()) {
        file.Discard();
        return false;
    }
    return file.Close();
}
