#pragma once
// ParticleManager: the one owner of the particle definitions and of every live particle. It reads the
// ".prt" files of the particle folders at start, files definitions by name (without regard to case),
// advances every particle once per frame and drops the dead ones.
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/fx/particle_def.h"
#include "engine/fx/particle_instance.h"
#include "engine/fx/particle_state_pool.h"

class DFlareSet;

inline constexpr int32_t ParticleLimit = 3000;  // no particle is emitted while this many exist

// A chunk of particle records and the columns of their values (record i owns slot i).
struct ParticleChunk {
    ParticleChunk();
    ~ParticleChunk();
    ParticleChunk(const ParticleChunk&) = delete;
    ParticleChunk& operator=(const ParticleChunk&) = delete;
    ParticleInstance& operator[](size_t i) { return Records()[i]; }

    ParticleColumns Columns;

private:
    ParticleInstance* Records() { return std::launder(reinterpret_cast<ParticleInstance*>(Storage)); }
    alignas(ParticleInstance) unsigned char Storage[ParticleColumns::Slots * sizeof(ParticleInstance)];
};

class ParticleManager {
public:
    // Sets the global pointer and reads "universe\engine\particles\" then "universe\engine\mod_particles\".
    ParticleManager();
    // Destroys every particle and definition; clears the global pointer.
    ~ParticleManager();
    ParticleManager(const ParticleManager&) = delete;
    ParticleManager& operator=(const ParticleManager&) = delete;

    // Reads every ".prt" file of a folder (a game path ending in "\").
    void ReadFolder(const char* folder);
    // Reads one open particle file to its end.
    void ReadFile(InFile& file);
    ParticleDef* Find(const char* name) const;
    void Update(float dt);
    // Destroys every particle in the list, whatever its references.
    void Clear();
    // Destroys the particles that write into a flare set that goes away. Particles that an effect still
    // holds are not destroyed under it: they lose their flare set and end when the effect lets them go.
    void Clear(DFlareSet* set);

    // A new definition owned by the manager (filed by name only through ReadFile).
    ParticleDef* NewDef();
    // A particle record from the pool (none never happens; the pool grows by chunks of records that lie
    // side by side, their values in the chunk's columns, so that particles made one after another are
    // stepped through adjacent memory).
    ParticleInstance* TakeRecord();
    void ReturnRecord(ParticleInstance* p);
    void Append(ParticleInstance* p);
    void Unlink(ParticleInstance* p);

    ParticleStatePool States;  // the particles' state blocks
    int32_t InstanceCount = 0;
    bool PulsePhase = false;
    ParticleInstance List;  // the sentinel of the particle list, in creation order
    // The particles of the list once more, in list order, side by side: the update walks this array, so
    // that finding the next particle never waits on loading the one before. A particle leaving the list
    // leaves a hole (null) here, closed up after the update's walk (or when holes make up half of it).
    std::vector<ParticleInstance*> Order;

private:
    struct NoCase {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<std::string, ParticleDef*, NoCase> Defs;
    std::vector<std::unique_ptr<ParticleDef>> DefStore;
    static constexpr size_t RecordsPerChunk = ParticleColumns::Slots;
    std::vector<std::unique_ptr<ParticleChunk>> RecordStore;
    std::vector<ParticleInstance*> FreeRecords;
    std::vector<ParticleInstance*> Dying;  // the particles an update marked dead in this frame
    size_t Holes = 0;  // nulls in Order
    bool Walking = false;  // an update walks Order: its holes stay where they are
    void CloseHoles();
};

// The particle manager, set by its constructor.
extern ParticleManager* TheParticles;
