// The entity factory and the readers of entity sections: blocks, list files and object files (see
// the loading part of universe.h).
#include <memory>
#include <optional>
#include <string>

#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "universe/campaign/npc.h"
#include "universe/definitions/definition_reading.h"
#include "universe/entities/asteroid_scene.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/celestial.h"
#include "universe/entities/device.h"
#include "universe/entities/gate.h"
#include "universe/entities/gate_hub.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/ship.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"

namespace {

// Sections nest no deeper than this: the readers recurse, and a damaged file must not exhaust the
// stack.
constexpr int MaxSectionDepth = 64;
int SectionDepth = 0;

struct DepthScope {
    explicit DepthScope(InFile& file)
    {
        if (++SectionDepth > MaxSectionDepth) {
            --SectionDepth;
            file.InputError("Sections nested too deep");
        }
    }
    ~DepthScope() { --SectionDepth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
};

using Maker = UEntity* (*)();
template <class T> UEntity* Make() { return new T(); }

struct SectionClass {
    const char* Keyword;
    Maker Create;  // none: a class that this system does not keep yet
};

// The section keywords in the order in which they are tried.
const SectionClass SectionClasses[] = {
    {"ENTITY", Make<UEntity>},
    {"SYSTEM", Make<USystem>},
    {"CELESTIAL", Make<UCelestial>},
    {"ULVAX", Make<UUlvax>},
    {"GATE", Make<UGate>},
    {"FLEET", Make<UFleet>},
    {"EFFECT", Make<UEffect>},
    {"OBSTACLE", Make<UObstacle>},
    {"PIPE", Make<UPipe>},
    {"PLACE", Make<UPlace>},
    {"BGIMAGE", Make<UBgImage>},
    {"SHIP", Make<UShip>},
    {"DEVICE", Make<UDevice>},
    {"NPC", Make<UNpc>},
    {"LOCATION", Make<ULocation>},
    {"NAVPOINT", Make<UNavPoint>},
    {"SPYPROBE", Make<USpyProbe>},
    {"STATION", Make<UStation>},
    {"ASTEROIDFIELD", Make<UAsteroidField>},
    {"ASTEROIDSCENE", Make<UAsteroidScene>},
};

// Whether the entity may stand under the parent: a device only on a ship; a ship in a location, in a
// plain entity (a mission's group of ships) or in an asteroid scene (its rocks); a location only in a
// star system, a gate-network hub, another location, the universe itself or a plain entity (the
// story's depot, a mission's roots of entities).
bool FitsUnder(const UEntity& child, const UEntity& parent)
{
    if (child.Kind == KindDevice)
        return parent.Kind == KindShip;
    if (child.Kind == KindShip)
        return parent.IsKind(KindLocation) || parent.Kind == KindEntity || parent.Kind == KindAsteroidScene;
    if (child.IsKind(KindLocation))
        return parent.Kind == KindSystem || parent.Kind == KindUlvax || parent.IsKind(KindLocation) ||
               parent.Kind == KindUniverse || parent.Kind == KindEntity;
    return true;
}

// Attaches a child that its block left without a parent, as the factory's reader does, after the
// checks that keep bad input an input error of the file: the kind of parent, and for a device the
// room on its ship.
void Attach(InFile& file, std::unique_ptr<UEntity> child, UEntity* parent, uint32_t index)
{
    if (!FitsUnder(*child, *parent))
        file.InputError("Invalid parent: a %s under a %s", child->TypeName(), parent->TypeName());
    if (child->Kind == KindDevice && parent->Kind == KindShip) {
        auto* device = static_cast<UDevice*>(child.get());
        const std::string problem = DevicePlacementProblem(*static_cast<UShip*>(parent), *device->Type, index, device);
        if (!problem.empty())
            file.InputError("%s", problem.c_str());
    }
    child.release()->SetParent(parent, index);
}

}  // namespace

UEntity* Universe::CreateEntity(InFile& file, const char* keyword, bool wholeFile)
{
    for (const SectionClass& c : SectionClasses) {
        if (StrICmp(keyword, c.Keyword) != 0)
            continue;
        if (!c.Create)
            file.InputError("%s sections are not supported", c.Keyword);
        // Until its block is read the entity belongs to this reader: a block that fails leaves
        // nothing behind (an entity that attached itself leaves its parent again).
        std::unique_ptr<UEntity> entity(c.Create());
        ReadTree(entity.get(), file, wholeFile);
        if (entity->Kind == KindDevice && !static_cast<UDevice*>(entity.get())->Type)
            file.InputError("Invalid device type");
        return entity.release();
    }
    return nullptr;
}

UEntity* Universe::ReadTree(UEntity* entity, InFile& file, bool wholeFile)
{
    LogIndentScope indent;
    DepthScope depth(file);
    std::optional<InBlock> block;
    if (!wholeFile)
        block.emplace(file);
    entity->InitKind();
    char keyword[KeywordSize];
    for (;;) {
        file.ReadIdent(keyword, sizeof keyword, nullptr, true);
        if (keyword[0] == 0 || KeyIs(keyword, "END"))
            break;
        if (entity->Read(file, keyword))
            continue;
        std::unique_ptr<UEntity> child(CreateEntity(file, keyword));
        if (!child)
            file.InputError("Invalid keyword");
        if (UEntity* placed = child->Parent()) {
            // Placed by its own "Parent" line: it belongs to that parent now.
            if (!FitsUnder(*child, *placed))
                file.InputError("Invalid parent: a %s under a %s", child->TypeName(), placed->TypeName());
            child.release();
        } else {
            const uint32_t index = child->Index;
            Attach(file, std::move(child), entity, index);
        }
    }
    return entity;
}

UEntity* Universe::ReadEntityList(InFile& file, UEntity* parent, UEntity* restriction, bool skipExisting)
{
    LogIndentScope indent;
    UEntity* target = parent;
    UEntity* last = nullptr;
    auto accepted = [&](const UEntity* t) {
        return t && (!restriction || t == restriction || t->HasAncestor(restriction));
    };
    // With skipExisting a crew member's number that is taken keeps the member's old number: the
    // section is dropped anyway when its name exists.
    struct SkipMode {
        bool Previous = NpcSkipExistingMode;
        explicit SkipMode(bool on) { NpcSkipExistingMode = on; }
        ~SkipMode() { NpcSkipExistingMode = Previous; }
    } skipMode(skipExisting);
    char token[TokenBufferSize];
    for (;;) {
        // Sections while the target is accepted.
        bool loadInto = false;
        while (accepted(target)) {
            const int32_t kind = file.ScanToken(token, sizeof token);
            if (kind == TokenEnd)
                file.AcceptEnd();
            if (kind == TokenEnd || StrICmp(token, "end") == 0)
                return last;
            if (StrICmp(token, "LoadInto") == 0) {
                loadInto = true;
                break;
            }
            std::unique_ptr<UEntity> entity(CreateEntity(file, token));
            if (!entity)
                file.InputError("Invalid keyword");
            if (skipExisting) {
                entity->SetParent(nullptr, 0);
                if (TheUniverse && TheUniverse->FindObjectByName(entity->EntityName.Key.c_str()))
                    continue;  // the existing one stays as it is
            }
            last = entity.get();
            if (entity->Parent())
                entity.release();
            else
                Attach(file, std::move(entity), target, 0);
        }
        // Tokens are skipped up to the next "LoadInto" while the target is not accepted.
        while (!loadInto) {
            const int32_t kind = file.ScanToken(token, sizeof token);
            if (kind == TokenEnd) {
                file.AcceptEnd();
                return last;
            }
            loadInto = StrICmp(token, "LoadInto") == 0;
        }
        file.ReadString(token, sizeof token);
        target = token[0] && TheUniverse ? TheUniverse->FindObjectByName(token) : nullptr;
        if (!target && !restriction)
            file.InputError("Object not found");
    }
}

UEntity* Universe::LoadObjectFile(const char* path)
{
    InFile* file = PackChain ? PackChain->OpenFile(path, nullptr, {.ReadWhole = true}) : nullptr;
    if (!file)
        return nullptr;
    return ReadObjectFile(file);
}

UEntity* Universe::ReadObjectFile(InFile* file)
{
    LogIndentScope indent;
    std::unique_ptr<InFile> owned(file);
    const size_t dot = owned->Name.rfind('.');
    const std::string keyword = dot == std::string::npos ? std::string() : owned->Name.substr(dot + 1);
    UEntity* entity = keyword.empty() ? nullptr : CreateEntity(*owned, keyword.c_str(), true);
    owned->Close();
    return entity;
}
