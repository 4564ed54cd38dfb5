// Songs\particles.json below the data folder as the start-up loading reads
// it, with one small mesh the kinds may name; then each kind is spawned once.
#include <string>

#include "FuzzSupport.h"
#include "render/NewParticle.h"
#include "render/Particle.h"
#include "render/ParticleKinds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    static const std::string mesh = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    fuzz::Write("Objects/Particles/quad.obj", reinterpret_cast<const uint8_t*>(mesh.data()), mesh.size());
    if (!fuzz::Write("Songs/particles.json", data, size)) return 0;
    LoadParticlesJson();
    for (const auto& info : g_ParticleInfos) {
        NewParticle particle(info->m_Name, false, Transform{}, Transform{});
        for (auto& model : particle.m_Models) model->Update(0.5f, 0.016f);
    }
    ClearParticleInfos();
    return 0;
}
