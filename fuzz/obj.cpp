// An OBJ model: as one mesh, and as frames 1 and 3 of a three-frame animation
// (frame 2 missing) whose keys are then played through.
#include "FuzzSupport.h"
#include "graphics/Model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    if (!fuzz::Write("Objects/Fuzz/mesh.obj", data, size)) return 0;
    {
        Model model(4);
        model.Load("Objects\\Fuzz\\mesh.obj", 1, nullptr, false);
        model.GetBoundingBox(nullptr);
        model.GetBoundingSphere();
    }
    if (!fuzz::Write("Objects/Fuzz/anim.obj_000001.obj", data, size)) return 0;
    if (!fuzz::Write("Objects/Fuzz/anim.obj_000003.obj", data, size)) return 0;
    Model anim(4);
    anim.Load("Objects\\Fuzz\\anim.obj", 3, nullptr, false);
    for (float t : {0.0f, 0.02f, 0.05f, 0.1f, 1.0f}) anim.SetAnimationTime(t, false);
    return 0;
}
