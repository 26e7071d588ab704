// The flare-set records of a particle: its lens-flare item, animated flare and trails.
#include "engine/particle_instance.h"

void ParticleInstance::CreateRecords() { }

void ParticleInstance::UpdateRecords(float) { }

void ParticleInstance::FreeRecords() { }

void ParticleInstance::DetachFlareSet() { FlareSet = nullptr; }
