#include "engine/fx/particle_manager.h"

#include <algorithm>
#include <functional>
#include <strings.h>

#include "basic/files/folder_walk.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "engine/flare/flare_set.h"

ParticleManager* TheParticles = nullptr;

namespace {

// The values of the list's sentinel, which is never a particle.
ParticleColumns SentinelColumns;

// A flare set that goes away takes its particles' records with it.
void ClearParticlesOfSet(DFlareSet* set)
{
    if (TheParticles)
        TheParticles->Clear(set);
}

}  // namespace

bool ParticleManager::NoCase::operator()(const std::string& a, const std::string& b) const
{
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

ParticleChunk::ParticleChunk() : Columns()
{
    for (uint32_t i = 0; i < ParticleColumns::Slots; ++i)
        new (Storage + i * sizeof(ParticleInstance)) ParticleInstance(Columns, i);
}

ParticleChunk::~ParticleChunk()
{
    for (uint32_t i = 0; i < ParticleColumns::Slots; ++i)
        Records()[i].~ParticleInstance();
}

ParticleManager::ParticleManager() : List(SentinelColumns, 0)
{
    TheParticles = this;
    FlareSetDestroyHook = ClearParticlesOfSet;
    List.Next = List.Prev = &List;
    ReadFolder("universe\\engine\\particles\\");
    ReadFolder("universe\\engine\\mod_particles\\");
    PulsePhase = false;
}

ParticleManager::~ParticleManager()
{
    Clear();
    if (TheParticles == this) {
        TheParticles = nullptr;
        FlareSetDestroyHook = nullptr;
    }
}

void ParticleManager::ReadFolder(const char* folder)
{
    if (!PackChain)
        return;
    for (const std::string& path : FolderFiles(folder, ".prt")) {
        InFile* file = PackChain->OpenFile(path.c_str(), nullptr, FileOpenOptions{.ReadWhole = true});
        if (!file)
            continue;
        ReadFile(*file);
        file->Close();
        delete file;
    }
}

void ParticleManager::ReadFile(InFile& file)
{
    char token[TokenBufferSize];
    for (;;) {
        const int32_t kind = file.ScanToken(token, sizeof token);
        if (kind == TokenEnd)
            return;
        if (kind != TokenIdent || strcasecmp(token, "PARTICLE") != 0)
            file.InputError("Invalid keyword");
        std::string name;
        if (file.ScanToken(token, sizeof token) == TokenString)
            name = token;
        else
            file.PutBack();
        ParticleDef* def = NewDef();
        def->Init();
        def->Name = name;
        def->Read(file, *this, 0);
        Defs.emplace(name, def);  // a name already filed keeps its first definition
    }
}

ParticleDef* ParticleManager::Find(const char* name) const
{
    auto it = Defs.find(name ? name : "");
    return it == Defs.end() ? nullptr : it->second;
}

ParticleDef* ParticleManager::NewDef()
{
    DefStore.push_back(std::make_unique<ParticleDef>());
    ParticleDef* def = DefStore.back().get();
    def->Init();
    return def;
}

ParticleInstance* ParticleManager::TakeRecord()
{
    // The free records form a heap with the lowest address on top: a particle takes the first free slot
    // of its chunk, so that particles made together lie close and in order in the columns even after
    // others have ended here and there.
    if (FreeRecords.empty()) {
        RecordStore.push_back(std::make_unique<ParticleChunk>());
        for (size_t i = 0; i < RecordsPerChunk; ++i)
            FreeRecords.push_back(&(*RecordStore.back())[i]);
        std::make_heap(FreeRecords.begin(), FreeRecords.end(), std::greater<>());
    }
    std::pop_heap(FreeRecords.begin(), FreeRecords.end(), std::greater<>());
    ParticleInstance* p = FreeRecords.back();
    FreeRecords.pop_back();
    return p;
}

void ParticleManager::ReturnRecord(ParticleInstance* p)
{
    FreeRecords.push_back(p);
    std::push_heap(FreeRecords.begin(), FreeRecords.end(), std::greater<>());
}

void ParticleManager::Append(ParticleInstance* p)
{
    p->Prev = List.Prev;
    p->Next = &List;
    List.Prev->Next = p;
    List.Prev = p;
    p->InList = true;
    p->OrderIndex = uint32_t(Order.size());
    Order.push_back(p);
}

void ParticleManager::Unlink(ParticleInstance* p)
{
    if (!p->InList)
        return;
    p->Prev->Next = p->Next;
    p->Next->Prev = p->Prev;
    p->Next = p->Prev = nullptr;
    p->InList = false;
    Order[p->OrderIndex] = nullptr;
    ++Holes;
    if (!Walking && Holes > 64 && 2 * Holes > Order.size())
        CloseHoles();  // particles that leave without an update between do not grow the array for ever
}

void ParticleManager::CloseHoles()
{
    size_t n = 0;
    for (ParticleInstance* p : Order)
        if (p) {
            p->OrderIndex = uint32_t(n);
            Order[n++] = p;
        }
    Order.resize(n);
    Holes = 0;
}

void ParticleManager::Update(float dt)
{
    if (dt > 0)
        PulsePhase = !PulsePhase;
    // Only a particle that an update marked dead can be dead at the end of the walk (a child may still
    // revive its parent later in the walk), so the second walk looks at those alone, in list order.
    Dying.clear();
    Walking = true;
    ParticleInstance::UpdateList(Order, dt, Dying);
    Walking = false;
    for (ParticleInstance* p : Dying) {
        if (p->Dead && p->InList) {
            Unlink(p);
            if (--p->RefCount <= 0)
                p->Destroy();
        }
    }
    if (Holes)
        CloseHoles();
}

void ParticleManager::Clear()
{
    while (List.Next != &List)
        List.Next->Destroy();
    InstanceCount = 0;
    CloseHoles();
}

void ParticleManager::Clear(DFlareSet* set)
{
    if (!set)
        return;
    for (auto& chunk : RecordStore)
        for (size_t i = 0; i < RecordsPerChunk; ++i) {
            ParticleInstance* p = &(*chunk)[i];
            if (!p->Alive || p->FlareSet != set)
                continue;
            if (p->RefCount > 1 || !p->InList)
                p->DetachFlareSet();  // an effect still holds it
            else
                p->Destroy();
        }
}

ParticleInstance* TakeParticleRecord(uint32_t blockBytes)
{
    ParticleManager* m = TheParticles;
    if (!m)
        return nullptr;
    ParticleInstance* p = m->TakeRecord();
    if (!p)
        return nullptr;
    m->Append(p);
    ++m->InstanceCount;
    p->BlockBytes = blockBytes;
    p->Block = blockBytes <= ParticleInstance::InlineStateBytes ? p->InlineStates : m->States.Take(blockBytes);
    return p;
}

void ReleaseParticleStorage(ParticleInstance* p)
{
    ParticleManager* m = TheParticles;
    if (!m)
        return;
    --m->InstanceCount;
    m->Unlink(p);
    if (p->Block != p->InlineStates)
        m->States.Give(p->Block, p->BlockBytes);
}

void ReturnParticleRecord(ParticleInstance* p)
{
    if (TheParticles)
        TheParticles->ReturnRecord(p);
}

bool ParticleSpawnAllowed() { return TheParticles && TheParticles->InstanceCount < ParticleLimit; }

bool ParticleLimitReached() { return TheParticles && TheParticles->InstanceCount >= ParticleLimit; }
