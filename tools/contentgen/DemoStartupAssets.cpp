#include "contentgen/DemoStartupAssets.h"

#include <SFML/Graphics/Image.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "contentgen/AudioWriters.h"
#include "contentgen/DemoSynth.h"
#include "contentgen/PictureWriter.h"

namespace contentgen {

namespace {

namespace fs = std::filesystem;
constexpr float kPi = 3.14159265f;

sf::Uint8 Byte(float x) { return static_cast<sf::Uint8>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Writes the picture unless the file exists (another generator's art wins).
bool Picture(const std::string& path, unsigned w, unsigned h, const std::function<sf::Color(float, float)>& f) {
    std::error_code ec;
    if (fs::exists(path, ec)) return true;
    return WritePicture(path, w, h, f);
}

bool Text(const std::string& path, const std::string& text) {
    std::error_code ec;
    if (fs::exists(path, ec)) return true;
    return WriteText(path, text);
}

// A colour from a seed, bright enough to read on black.
sf::Color Hue(int seed, float alpha = 1.0f) {
    const float h = static_cast<float>((seed * 53) % 360) / 60.0f;
    const float x = 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f);
    float r = 0, g = 0, b = 0;
    if (h < 1) r = 1, g = x;
    else if (h < 2) r = x, g = 1;
    else if (h < 3) g = 1, b = x;
    else if (h < 4) g = x, b = 1;
    else if (h < 5) r = x, b = 1;
    else r = 1, b = x;
    return sf::Color(Byte(0.3f + 0.7f * r), Byte(0.3f + 0.7f * g), Byte(0.3f + 0.7f * b), Byte(alpha));
}

// A diffuse texture: soft panels in the seed's colour.
sf::Color Panels(float u, float v, int seed) {
    const sf::Color c = Hue(seed);
    const float edge = (std::fmod(u * 4.0f, 1.0f) < 0.06f || std::fmod(v * 4.0f, 1.0f) < 0.06f) ? 0.55f : 1.0f;
    return sf::Color(Byte(c.r / 255.0f * edge), Byte(c.g / 255.0f * edge), Byte(c.b / 255.0f * edge), 255);
}

// ---- OBJ text ----

struct Mesh {
    std::vector<float> v;  // x y z
    std::vector<float> t;  // u v
    std::vector<int> f;    // triangles: vertex index, texture index (1-based), three pairs each

    int AddVertex(float x, float y, float z) {
        v.insert(v.end(), {x, y, z});
        return static_cast<int>(v.size() / 3);
    }
    int AddUv(float u, float w) {
        t.insert(t.end(), {u, w});
        return static_cast<int>(t.size() / 2);
    }
    void Triangle(int a, int ta, int b, int tb, int c, int tc) { f.insert(f.end(), {a, ta, b, tb, c, tc}); }
    std::string Obj() const {
        std::ostringstream out;
        out << "# generated demo model\n";
        for (size_t i = 0; i < v.size(); i += 3) out << "v " << v[i] << " " << v[i + 1] << " " << v[i + 2] << "\n";
        for (size_t i = 0; i < t.size(); i += 2) out << "vt " << t[i] << " " << t[i + 1] << "\n";
        for (size_t i = 0; i < f.size(); i += 6)
            out << "f " << f[i] << "/" << f[i + 1] << " " << f[i + 2] << "/" << f[i + 3] << " " << f[i + 4] << "/"
                << f[i + 5] << "\n";
        return out.str();
    }
};

// A box from (x0, y0, z0) to (x1, y1, z1), counter-clockwise seen from outside.
void AddBox(Mesh& mesh, float x0, float y0, float z0, float x1, float y1, float z1) {
    int corner[8];
    for (int i = 0; i < 8; ++i)
        corner[i] = mesh.AddVertex((i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? z1 : z0);
    const int t0 = mesh.AddUv(0, 0), t1 = mesh.AddUv(1, 0), t2 = mesh.AddUv(1, 1), t3 = mesh.AddUv(0, 1);
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : faces) {
        mesh.Triangle(corner[q[0]], t0, corner[q[1]], t1, corner[q[2]], t2);
        mesh.Triangle(corner[q[0]], t0, corner[q[2]], t2, corner[q[3]], t3);
    }
}

// A UV sphere (or the part of it between two latitudes) around a centre.
void AddSphere(Mesh& mesh, float cx, float cy, float cz, float r, int rings, int segments, float zScale = 1.0f,
               float latFrom = 0.0f, float latTo = kPi) {
    const int base = static_cast<int>(mesh.v.size() / 3);
    const int uvBase = static_cast<int>(mesh.t.size() / 2);
    for (int i = 0; i <= rings; ++i) {
        const float lat = latFrom + (latTo - latFrom) * static_cast<float>(i) / static_cast<float>(rings);
        for (int j = 0; j <= segments; ++j) {
            const float lon = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
            mesh.AddVertex(cx + r * std::sin(lat) * std::cos(lon), cy + r * std::sin(lat) * std::sin(lon),
                           cz + zScale * r * std::cos(lat));
            mesh.AddUv(static_cast<float>(j) / static_cast<float>(segments), static_cast<float>(i) / static_cast<float>(rings));
        }
    }
    const int row = segments + 1;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const int a = i * row + j + 1, b = a + 1, c = a + row, d = c + 1;
            mesh.Triangle(base + a, uvBase + a, base + c, uvBase + c, base + b, uvBase + b);
            mesh.Triangle(base + b, uvBase + b, base + c, uvBase + c, base + d, uvBase + d);
        }
}

// A torus lying in the x-z plane.
void AddTorus(Mesh& mesh, float major, float minor, float yScale) {
    const int rings = 24, sides = 8;
    const int base = static_cast<int>(mesh.v.size() / 3);
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= sides; ++j) {
            const float a = 2.0f * kPi * static_cast<float>(i) / rings, b = 2.0f * kPi * static_cast<float>(j) / sides;
            const float rr = major + minor * std::cos(b);
            mesh.AddVertex(rr * std::cos(a), yScale * minor * std::sin(b), rr * std::sin(a));
            mesh.AddUv(static_cast<float>(i) / rings, static_cast<float>(j) / sides);
        }
    const int row = sides + 1;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            const int a = base + i * row + j + 1, b = a + 1, c = a + row, d = c + 1;
            mesh.Triangle(a, a, b, b, c, c);
            mesh.Triangle(b, b, d, d, c, c);
        }
}

Mesh Box(float sx, float sy, float sz, float y0 = 0.0f) {
    Mesh mesh;
    AddBox(mesh, -sx, y0, -sz, sx, y0 + sy, sz);
    return mesh;
}

// The OBJ and its diffuse picture beside it.
bool Model(const std::string& objects, const std::string& name, const Mesh& mesh, int seed) {
    bool ok = Text(objects + name + ".obj", mesh.Obj());
    ok = Picture(objects + name + "-diffuse.png", 32, 32, [seed](float u, float v) { return Panels(u, v, seed); }) && ok;
    return ok;
}

// ---- Hover rigs ----
// A rig is one connected hull: a lofted body with side pods, a rear wing, a
// stripe along its top and a canopy, each attached to (sunk into) the body.
// Forward is +z; the chase camera sees it from behind and above. Nothing
// reaches past 1.25 to either side, so the inner note columns stay in view.

// A point of a cross-section: x across, y up.
struct RingPoint {
    float x, y;
};

struct Section {
    float z;
    std::vector<RingPoint> ring;  // counter-clockwise seen from the front, one count for all
};

// The part of the texture a piece maps onto.
struct UvRect {
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};

// A closed hull through cross-sections from back to front, capped at both ends.
void AddLoft(Mesh& mesh, const std::vector<Section>& sections, const UvRect& uv = {}) {
    const int n = static_cast<int>(sections.front().ring.size());
    const int base = static_cast<int>(mesh.v.size() / 3);
    const int uvBase = static_cast<int>(mesh.t.size() / 2);
    const int row = n + 1;  // the seam's point twice, for the texture's wrap
    const int count = static_cast<int>(sections.size());
    for (int i = 0; i < count; ++i)
        for (int j = 0; j <= n; ++j) {
            const RingPoint& p = sections[i].ring[j % n];
            mesh.AddVertex(p.x, p.y, sections[i].z);
            mesh.AddUv(uv.u0 + (uv.u1 - uv.u0) * static_cast<float>(j) / static_cast<float>(n),
                       uv.v0 + (uv.v1 - uv.v0) * static_cast<float>(i) / static_cast<float>(count - 1));
        }
    auto at = [&](int i, int j) { return i * row + j + 1; };
    for (int i = 0; i + 1 < count; ++i)
        for (int j = 0; j < n; ++j) {
            const int a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
            mesh.Triangle(base + a, uvBase + a, base + b, uvBase + b, base + c, uvBase + c);
            mesh.Triangle(base + a, uvBase + a, base + c, uvBase + c, base + d, uvBase + d);
        }
    // The caps: a fan around each end's middle.
    for (int end = 0; end < 2; ++end) {
        const Section& section = sections[end == 0 ? 0 : count - 1];
        float cx = 0.0f, cy = 0.0f;
        for (const RingPoint& p : section.ring) cx += p.x / static_cast<float>(n), cy += p.y / static_cast<float>(n);
        const int centre = mesh.AddVertex(cx, cy, section.z);
        const int centreUv = mesh.AddUv(0.5f * (uv.u0 + uv.u1), end == 0 ? uv.v0 : uv.v1);
        const int i = end == 0 ? 0 : count - 1;
        for (int j = 0; j < n; ++j) {
            const int a = at(i, j), b = at(i, j + 1);
            if (end == 0)  // the back cap faces -z
                mesh.Triangle(centre, centreUv, base + b, uvBase + b, base + a, uvBase + a);
            else
                mesh.Triangle(centre, centreUv, base + a, uvBase + a, base + b, uvBase + b);
        }
    }
}

// A chamfered cross-section: flat bottom and top, widest a third of the way up.
std::vector<RingPoint> Chamfered(float cx, float halfWidth, float bottom, float top) {
    const float w = halfWidth, mid = bottom + 0.35f * (top - bottom);
    return {{cx + 0.6f * w, bottom}, {cx + w, mid},       {cx + 0.7f * w, top},
            {cx - 0.7f * w, top},    {cx - w, mid},       {cx - 0.6f * w, bottom}};
}

// A box as a two-section loft (so it shares the loft's winding and mapping).
void AddBlock(Mesh& mesh, float x0, float y0, float z0, float x1, float y1, float z1, const UvRect& uv = {}) {
    const std::vector<RingPoint> ring = {{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    AddLoft(mesh, {{z0, ring}, {z1, ring}}, uv);
}

// The proportions of one rig.
struct HullShape {
    float length;  // half the length
    float width;   // the body's half-width, at most about 0.85
    float nose;    // the nose's half-width as a share of the body's
    float canopy;  // where the canopy sits along the body, -1 back .. 1 front
    bool twinFins; // fins on the pods instead of a wing over the tail
};

constexpr float kReach = 1.22f;  // how far anything reaches to either side

// The body's section at a share f of its length (-1 tail .. 1 nose): half-width,
// bottom and top. The top at the tail carries the thruster flame (0.76 up).
struct BodySection {
    float f, width, bottom, top;
};
constexpr BodySection kBody[5] = {
    {-1.0f, 0.85f, 0.32f, 0.74f}, {-0.4f, 1.0f, 0.28f, 0.78f}, {0.3f, 0.86f, 0.3f, 0.74f},
    {0.8f, 0.5f, 0.34f, 0.6f},    {1.0f, 0.0f, 0.38f, 0.48f},
};

// The body's top at a share f of its length (a straight line between sections).
float BodyTop(float f) {
    for (int i = 0; i + 1 < 5; ++i)
        if (f <= kBody[i + 1].f) {
            const float k = (f - kBody[i].f) / (kBody[i + 1].f - kBody[i].f);
            return kBody[i].top + (kBody[i + 1].top - kBody[i].top) * std::clamp(k, 0.0f, 1.0f);
        }
    return kBody[4].top;
}

void AddBody(Mesh& mesh, const HullShape& shape, const UvRect& uv) {
    std::vector<Section> sections;
    for (const BodySection& b : kBody) {
        const float w = b.f >= 1.0f ? shape.width * shape.nose : shape.width * b.width;
        sections.push_back({b.f * shape.length, Chamfered(0.0f, w, b.bottom, b.top)});
    }
    AddLoft(mesh, sections, uv);
}

// Two pods along the back half of the body's sides, their inner edges inside it.
void AddPods(Mesh& mesh, const HullShape& shape, const UvRect& uv) {
    const float inner = shape.width - 0.15f;
    const float half = 0.5f * (kReach - inner), centre = inner + half;
    for (float side : {-1.0f, 1.0f}) {
        const float cx = side * centre;
        AddLoft(mesh,
                {{-shape.length - 0.05f, Chamfered(cx, half * 0.9f, 0.3f, 0.5f)},
                 {-0.3f * shape.length, Chamfered(cx, half, 0.26f, 0.54f)},
                 {0.35f * shape.length, Chamfered(cx, half * 0.45f, 0.32f, 0.44f)}},
                uv);
    }
}

// Over the tail: a wing on two struts that stand in the body, clear of the
// flame; or a fin standing on each pod.
void AddWing(Mesh& mesh, const HullShape& shape, const UvRect& uv) {
    const float z0 = -shape.length + 0.02f, z1 = -shape.length + 0.42f;
    if (shape.twinFins) {
        const float inner = shape.width - 0.15f;
        const float centre = 0.5f * (inner + kReach);
        for (float side : {-1.0f, 1.0f}) {
            const float cx = side * centre;
            AddLoft(mesh,
                    {{z0, {{cx + 0.04f, 0.45f}, {cx + 0.04f, 0.95f}, {cx - 0.04f, 0.95f}, {cx - 0.04f, 0.45f}}},
                     {z1, {{cx + 0.04f, 0.45f}, {cx + 0.03f, 0.62f}, {cx - 0.03f, 0.62f}, {cx - 0.04f, 0.45f}}}},
                    uv);
        }
        return;
    }
    const float span = std::min(kReach - 0.05f, shape.width + 0.25f);
    AddBlock(mesh, -span, 1.0f, z0, span, 1.06f, z1, uv);
    for (float side : {-1.0f, 1.0f})
        AddBlock(mesh, side * 0.5f - 0.05f, 0.66f, z0 + 0.08f, side * 0.5f + 0.05f, 1.02f, z1 - 0.1f, uv);
}

// A stripe along the top of the body (sunk a little into it) and one on each pod.
void AddStripes(Mesh& mesh, const HullShape& shape, const UvRect& uv) {
    std::vector<Section> sections;
    for (float f : {-0.35f, 0.3f, 0.78f}) {
        const float top = BodyTop(f);
        sections.push_back({f * shape.length, {{0.13f, top - 0.03f}, {0.13f, top + 0.025f}, {-0.13f, top + 0.025f},
                                               {-0.13f, top - 0.03f}}});
    }
    AddLoft(mesh, sections, uv);
    const float inner = shape.width - 0.15f;
    const float centre = 0.5f * (inner + kReach);
    for (float side : {-1.0f, 1.0f})
        AddBlock(mesh, side * centre - 0.07f, 0.5f, -shape.length + 0.1f, side * centre + 0.07f, 0.56f,
                 -0.35f * shape.length, uv);
}

// The canopy: a rounded bubble standing in the body's top.
void AddCanopy(Mesh& mesh, const HullShape& shape, const UvRect& uv) {
    const float f = shape.canopy;
    const float zc = f * shape.length;
    auto ring = [&](float halfWidth, float height, float along) {
        const float base = BodyTop(along / shape.length) - 0.06f;
        std::vector<RingPoint> points;
        for (int k = 0; k < 8; ++k) {
            // From the right side over the top to the left, then along the bottom.
            const float a = kPi * static_cast<float>(k) / 7.0f;
            points.push_back({halfWidth * std::cos(a), base + height * std::sin(a)});
        }
        return points;
    };
    AddLoft(mesh,
            {{zc - 0.55f, ring(0.12f, 0.1f, zc - 0.55f)},
             {zc - 0.2f, ring(0.3f, 0.3f, zc - 0.2f)},
             {zc + 0.2f, ring(0.28f, 0.26f, zc + 0.2f)},
             {zc + 0.5f, ring(0.1f, 0.08f, zc + 0.5f)}},
            uv);
}

// One piece of a rig: 0 body, 1 pods, 2 wing or fins, 3 stripes, 4 canopy.
void AddRigPiece(Mesh& mesh, int piece, const HullShape& shape, const UvRect& uv = {}) {
    switch (piece) {
        case 0: AddBody(mesh, shape, uv); break;
        case 1: AddPods(mesh, shape, uv); break;
        case 2: AddWing(mesh, shape, uv); break;
        case 3: AddStripes(mesh, shape, uv); break;
        default: AddCanopy(mesh, shape, uv); break;
    }
}

// The whole rig in one mesh; each piece on its own band of the texture.
Mesh WholeRig(const HullShape& shape) {
    Mesh mesh;
    const UvRect bands[5] = {{0, 0, 1, 0.5f}, {0, 0.5f, 1, 0.7f}, {0, 0.7f, 1, 0.8f}, {0, 0.8f, 1, 0.9f}, {0, 0.9f, 1, 1}};
    for (int piece = 0; piece < 5; ++piece) AddRigPiece(mesh, piece, shape, bands[piece]);
    return mesh;
}

// The texture of a whole rig: the body's panels, then a band per piece.
sf::Color RigBands(float u, float v, int seed) {
    if (v < 0.5f) return Panels(u, v * 2.0f, seed);
    if (v < 0.7f) return Panels(u, v, seed + 3);
    if (v < 0.8f) return Hue(seed + 5);
    if (v < 0.9f) return sf::Color(235, 235, 235, 255);
    return sf::Color(40, 60, 90, 255);  // the canopy's dark glass
}

// Only this tool draws the rigs: a run folder laid out before gets the current ones.
bool RigModel(const std::string& objects, const std::string& name, const Mesh& mesh,
              const std::function<sf::Color(float, float)>& picture) {
    bool ok = WriteText(objects + name + ".obj", mesh.Obj());
    ok = WritePicture(objects + name + "-diffuse.png", 32, 32, picture) && ok;
    return ok;
}

bool WriteRigs(const std::string& objects) {
    bool ok = true;
    const char* rigs[7] = {"ruzezi", "reridoda", "vedevur", "ridodedez", "rivorares", "bot", "brivosrig"};
    const char* suffixes[7][5] = {
        {"-body", "-stripes", "-wings", "-accents", "-extras"},  {"-body", "-wing", "-halo", "-accents", "-extras"},
        {"-body1", "-body2", "-wings", "-stripes", "-extras"},   {"-body", "-thrusters", "-wings", "-accents", "-extras"},
        {"-body1", "-body2", "-wing", "-stripes", "-extras"},    {"-body", "-wing", "-thruster", "-accent", "-extras"},
        {"-body", "-wings", "-thrusters", "-accents", "-extras"},
    };
    // Each file of a part list keeps its place (the game reads them in this
    // order: body first, the uncoloured extras last), so each rig's parts map
    // onto the pieces in order.
    for (int r = 0; r < 7; ++r) {
        const HullShape shape{1.55f + 0.06f * static_cast<float>(r), 0.7f + 0.025f * static_cast<float>(r % 4),
                              0.12f + 0.05f * static_cast<float>(r % 3), 0.1f + 0.08f * static_cast<float>(r % 3),
                              r % 3 == 2};
        const int seed = 30 + r;
        ok = RigModel(objects, std::string("Car/") + rigs[r], WholeRig(shape),
                      [seed](float u, float v) { return RigBands(u, v, seed); }) && ok;
        for (int p = 0; p < 5; ++p) {
            Mesh piece;
            AddRigPiece(piece, p, shape);
            const int partSeed = 40 + r * 5 + p;
            ok = RigModel(objects, std::string("Car/") + rigs[r] + suffixes[r][p], piece,
                          [partSeed](float u, float v) { return Panels(u, v, partSeed); }) && ok;
        }
    }
    for (int i = 1; i <= 8; ++i) {
        const HullShape shape{1.45f + 0.05f * static_cast<float>(i % 5), 0.68f + 0.04f * static_cast<float>(i % 3),
                              0.1f + 0.04f * static_cast<float>(i % 4), -0.1f + 0.07f * static_cast<float>(i % 4),
                              i % 2 == 0};
        const int seed = 80 + i;
        ok = RigModel(objects, "Car/rival" + std::to_string(i), WholeRig(shape),
                      [seed](float u, float v) { return RigBands(u, v, seed); }) && ok;
    }
    return ok;
}

bool WriteModels(const std::string& runFolder) {
    const std::string objects = runFolder + "/Objects/";
    bool ok = true;
    // Animations: every frame the same mesh shape, so the same vertex count.
    for (int i = 1; i <= 50; ++i) {
        char number[16];
        std::snprintf(number, sizeof(number), "_%06d.obj", i);
        const float s = 0.5f + 0.25f * std::sin(2.0f * kPi * static_cast<float>(i - 1) / 50.0f);
        ok = Text(objects + "AnimatedCube/animatedcube" + number, Box(s, 2.0f * s, s, -s).Obj()) && ok;
    }
    ok = Picture(objects + "AnimatedCube/animatedcube-diffuse.png", 32, 32, [](float u, float v) { return Panels(u, v, 3); }) && ok;
    for (int i = 1; i <= 20; ++i) {
        char number[16];
        std::snprintf(number, sizeof(number), "_%06d.obj", i);
        const float length = 1.5f + 0.5f * std::sin(2.0f * kPi * static_cast<float>(i - 1) / 20.0f);
        Mesh flame;
        AddBox(flame, -0.25f, 0.3f, -2.0f - length, 0.25f, 0.7f, -2.0f);
        ok = Text(objects + "Car/carBoostFlame" + number, flame.Obj()) && ok;
    }
    ok = Picture(objects + "Car/carBoostFlame-diffuse.png", 32, 32, [](float u, float v) {
        return sf::Color(255, Byte(0.4f + 0.6f * v), Byte(0.2f * u), 255);
    }) && ok;

    // A flat disc within the unit square the medal views show, its face turned
    // towards +x, where those views look from, in its metal's colour. The game
    // gives medals full reflection unless a reflective texture says less: ours
    // keeps the metal's colour under a little of the surroundings.
    const char* medals[3] = {"bronzeMedal", "silverMedal", "goldMedal"};
    const sf::Color metals[3] = {sf::Color(205, 127, 50), sf::Color(200, 200, 210), sf::Color(255, 200, 40)};
    for (int i = 0; i < 3; ++i) {
        Mesh medal;
        AddSphere(medal, 0, 0, 0, 0.45f, 6, 16, 0.2f);
        for (size_t k = 0; k < medal.v.size(); k += 3) {
            const float x = medal.v[k];
            medal.v[k] = medal.v[k + 2];
            medal.v[k + 2] = -x;
        }
        ok = Text(objects + medals[i] + ".obj", medal.Obj()) && ok;
        const sf::Color metal = metals[i];
        ok = Picture(objects + medals[i] + "-diffuse.png", 32, 32, [metal](float, float v) {
            const float shade = 0.7f + 0.3f * std::sin(kPi * v);
            return sf::Color(Byte(metal.r / 255.0f * shade), Byte(metal.g / 255.0f * shade),
                             Byte(metal.b / 255.0f * shade), 255);
        }) && ok;
        ok = Picture(objects + medals[i] + "-reflective.png", 8, 8, [](float, float) {
            return sf::Color(64, 64, 64, 255);
        }) && ok;
        // Seen face-on from the side the light never reaches: the metal's own glow.
        ok = Picture(objects + medals[i] + "-emissive.png", 8, 8, [metal](float, float) {
            return sf::Color(Byte(0.45f * metal.r / 255.0f), Byte(0.45f * metal.g / 255.0f),
                             Byte(0.45f * metal.b / 255.0f), 255);
        }) && ok;
    }
    {
        Mesh coin;
        AddSphere(coin, 0, 0, 0, 0.8f, 6, 16, 0.25f);
        ok = Model(objects, "coin", coin, 14) && ok;
        // The coin has all five textures.
        const char* extra[4] = {"-normal.png", "-specular.png", "-emissive.png", "-reflective.png"};
        for (int k = 0; k < 4; ++k)
            ok = Picture(objects + "coin" + extra[k], 16, 16, [k](float u, float v) {
                if (k == 0) return sf::Color(128, 128, 255, 255);
                const float b = 0.3f + 0.4f * std::sin((u + v) * 6.0f) * 0.5f + 0.2f * static_cast<float>(k);
                return sf::Color(Byte(b), Byte(b), Byte(b), 255);
            }) && ok;
    }
    {
        Mesh pickup;
        AddSphere(pickup, 0, 0.5f, 0, 0.5f, 6, 12);
        ok = Model(objects, "sanityPickup", pickup, 20) && ok;
    }
    ok = Model(objects, "zvk", Box(1.0f, 1.0f, 2.0f), 21) && ok;
    ok = Text(objects + "zvktail.obj", Box(0.3f, 0.3f, 1.5f, 0.2f).Obj()) && ok;
    ok = Model(objects, "Button/ColumnHoldNote", Box(1.0f, 0.2f, 0.5f), 22) && ok;
    ok = Model(objects, "Button/buttonbase", Box(1.2f, 0.1f, 0.6f), 23) && ok;

    ok = WriteRigs(objects) && ok;
    {
        // Along the top of the rig's back, where the chase camera sees it.
        Mesh flame;
        AddBox(flame, -0.25f, 0.76f, -1.62f, 0.25f, 0.98f, -0.6f);
        ok = Text(objects + "Car/carThrusterFlame.obj", flame.Obj()) && ok;
        ok = Picture(objects + "Car/carThrusterFlame-diffuse.png", 32, 32, [](float u, float v) {
            return sf::Color(255, Byte(0.45f + 0.4f * v), Byte(0.1f * u), 255);
        }) && ok;
    }
    {
        // The back half of a bubble stretched along z, z within -8..0: alpha 1 + z / 8 stays in 0..1.
        Mesh shield;
        AddSphere(shield, 0, 0.5f, 0, 2.0f, 8, 16, 4.0f, kPi / 2.0f, kPi);
        ok = Model(objects, "shieldBubble", shield, 96) && ok;
    }
    {
        Mesh sides;
        AddBox(sides, -8.5f, 0.0f, -0.2f, -8.0f, 2.0f, 0.2f);
        AddBox(sides, 8.0f, 0.0f, -0.2f, 8.5f, 2.0f, 0.2f);
        ok = Model(objects, "barrierSides", sides, 97) && ok;
    }
    const char* colours[3] = {"blue", "orange", "white"};
    for (int i = 0; i < 3; ++i) {
        Mesh beam;
        AddBox(beam, -8.0f, 0.8f, -0.05f, 8.0f, 1.2f, 0.05f);
        // The beam's u runs along it, so its texture can scroll.
        ok = Model(objects, std::string(colours[i]) + "BarrierBeam", beam, 100 + i) && ok;
        Mesh emitter;
        AddBox(emitter, -8.4f, 0.6f, -0.3f, -7.8f, 1.4f, 0.3f);
        AddBox(emitter, 7.8f, 0.6f, -0.3f, 8.4f, 1.4f, 0.3f);
        ok = Text(objects + colours[i] + "BarrierEmitter.obj", emitter.Obj()) && ok;
    }
    {
        Mesh sphere;
        AddSphere(sphere, 0, 0, 0, 1.0f, 8, 16);
        ok = Model(objects, "sphere", sphere, 110) && ok;
        Mesh torus;
        AddTorus(torus, 1.0f, 0.2f, 0.3f);
        ok = Model(objects, "flattorus", torus, 111) && ok;
    }
    ok = Model(objects, "targetBarBeam", Box(8.0f, 0.05f, 0.05f), 112) && ok;
    ok = Model(objects, "supportericon", Box(0.5f, 0.5f, 0.1f), 113) && ok;
    ok = Model(objects, "lock", Box(0.4f, 0.6f, 0.2f), 114) && ok;
    ok = Model(objects, "dlc_icon", Box(0.5f, 0.5f, 0.1f), 115) && ok;
    ok = WriteWaterModel(runFolder) && ok;
    // The HUD bars: strips whose z is the distance ahead (d = 2.8 - z x 2.25)
    // and y the thickness; x is ignored. The backgrounds stand a little wider.
    {
        const char* bars[4] = {"healthbarbackground", "healthbarbar", "boostbarbackground", "boostbarbar"};
        for (int b = 0; b < 4; ++b) {
            const bool background = b % 2 == 0;
            const float y0 = background ? -0.04f : 0.0f, y1 = background ? 0.29f : 0.25f;
            Mesh strip;
            const int steps = 16;
            for (int i = 0; i <= steps; ++i) {
                const float f = static_cast<float>(i) / static_cast<float>(steps);
                const float z = -4.0f * f;
                strip.AddVertex(0.0f, y0, z);
                strip.AddVertex(0.0f, y1, z);
                strip.AddUv(f, 0.0f);
                strip.AddUv(f, 1.0f);
            }
            for (int i = 0; i < steps; ++i) {
                const int a = 2 * i + 1, c = a + 2;
                strip.Triangle(a, a, c, c, a + 1, a + 1);
                strip.Triangle(a + 1, a + 1, c, c, c + 1, c + 1);
            }
            ok = Text(objects + bars[b] + ".obj", strip.Obj()) && ok;
        }
    }
    // The monitor room of the credits and story screens: three screens facing
    // the camera, their surround and the room around them.
    {
        auto quad = [](float x0, float y0, float x1, float y1, float z) {
            Mesh mesh;
            mesh.AddVertex(x0, y0, z);
            mesh.AddVertex(x1, y0, z);
            mesh.AddVertex(x1, y1, z);
            mesh.AddVertex(x0, y1, z);
            // The loader flips v for pictures stored top row first; the screens
            // show render targets, whose first row is the bottom: v runs down.
            const int t0 = mesh.AddUv(0, 1), t1 = mesh.AddUv(1, 1), t2 = mesh.AddUv(1, 0), t3 = mesh.AddUv(0, 0);
            mesh.Triangle(1, t0, 2, t1, 3, t2);
            mesh.Triangle(1, t0, 3, t2, 4, t3);
            return mesh;
        };
        ok = Model(objects, "screen", quad(-0.3f, 0.12f, 0.3f, 0.5f, 0.0f), 130) && ok;
        ok = Model(objects, "screenUpperLeft", quad(-0.62f, 0.34f, -0.34f, 0.52f, 0.05f), 131) && ok;
        ok = Model(objects, "screenLowerLeft", quad(-0.62f, 0.1f, -0.34f, 0.3f, 0.05f), 132) && ok;
        Mesh surround;
        AddBox(surround, -0.33f, 0.09f, -0.06f, 0.33f, 0.12f, -0.01f);
        AddBox(surround, -0.33f, 0.5f, -0.06f, 0.33f, 0.53f, -0.01f);
        AddBox(surround, -0.66f, 0.06f, -0.02f, -0.64f, 0.56f, 0.04f);
        ok = Model(objects, "screensurround", surround, 133) && ok;
        Mesh room;
        AddBox(room, -3.0f, -0.4f, -2.0f, 3.0f, -0.35f, 3.0f);
        AddBox(room, -3.0f, -0.4f, -2.2f, 3.0f, 2.5f, -2.0f);
        AddBox(room, -0.8f, -0.35f, -0.3f, 0.8f, 0.05f, 0.2f);
        ok = Model(objects, "ruzezisroom", room, 134) && ok;
    }
    const char* badges[9] = {"BrivosRacewayBadge",      "Fall2021PumpkinBadge",     "Fall2021PumpkinBunchBadge",
                             "VelmoraDiveBronzeBadge",  "VelmoraDiveSilverBadge",   "VelmoraDiveGoldBadge",
                             "VelmoraDiveDoubleGoldBadge", "VelmoraDiveTripleGoldBadge", "VelmoraDiveQuadrupleGoldBadge"};
    for (int i = 0; i < 9; ++i) {
        Mesh badge;
        AddSphere(badge, 0, 0, 0, 0.5f, 4, 6, 0.2f);
        ok = Model(objects, std::string("Badges/") + badges[i], badge, 120 + i) && ok;
    }
    return ok;
}

// A gamepad or arcade glyph: a filled disc in the seed's colour with a dark core mark.
sf::Color Glyph(float u, float v, int seed, bool small) {
    const float dx = u - 0.5f, dy = v - 0.5f;
    const float r = std::sqrt(dx * dx + dy * dy) * 2.0f;
    if (r > 0.95f) return sf::Color(0, 0, 0, 0);
    const sf::Color c = Hue(seed);
    const float ring = r > (small ? 0.7f : 0.8f) ? 1.0f : 0.75f;
    const bool mark = std::fabs(dx) < 0.08f && std::fabs(dy) < 0.25f;
    if (mark) return sf::Color(20, 20, 20, 255);
    return sf::Color(Byte(c.r / 255.0f * ring), Byte(c.g / 255.0f * ring), Byte(c.b / 255.0f * ring), 255);
}

bool WritePictures(const std::string& runFolder) {
    const std::string images = runFolder + "/Images/";
    const std::string objects = runFolder + "/Objects/";
    bool ok = true;
    auto vignette = [](float u, float v, float strength) {
        const float dx = u - 0.5f, dy = v - 0.5f;
        return Byte(strength * std::clamp((std::sqrt(dx * dx + dy * dy) - 0.3f) * 2.5f, 0.0f, 1.0f));
    };
    ok = Picture(images + "vignette.png", 128, 128, [&](float u, float v) { return sf::Color(0, 0, 0, vignette(u, v, 1.0f)); }) && ok;
    ok = Picture(images + "grain.png", 128, 128, [](float u, float v) {
        const float n = std::fmod(std::sin(u * 12.9898f * 128.0f + v * 78.233f * 128.0f) * 43758.5453f, 1.0f);
        return sf::Color(255, 255, 255, Byte(0.08f * std::fabs(n)));
    }) && ok;
    ok = Picture(images + "grainvignette.png", 128, 128, [&](float u, float v) { return sf::Color(0, 0, 0, vignette(u, v, 0.8f)); }) && ok;
    ok = Picture(images + "speakernamebg.png", 128, 32, [](float u, float v) {
        (void)v;
        return sf::Color(20, 40, 60, Byte(0.8f * (1.0f - u)));
    }) && ok;
    ok = Picture(images + "speedlines.png", 64, 256, [](float u, float v) {
        const float line = std::fmod(u * 9.0f + v * 0.5f, 1.0f) < 0.08f ? 0.5f : 0.0f;
        return sf::Color(255, 255, 255, Byte(line));
    }) && ok;
    ok = Picture(images + "boostpad.png", 64, 64, [](float u, float v) {
        const bool chevron = std::fmod(v + std::fabs(u - 0.5f), 0.5f) < 0.2f;
        return chevron ? sf::Color(80, 220, 255, 255) : sf::Color(20, 60, 90, 200);
    }) && ok;
    ok = Picture(images + "scanlines.png", 4, 64, [](float, float v) {
        const bool line = static_cast<int>(v * 64.0f) % 2 == 0;
        return sf::Color(0, 0, 0, line ? 96 : 0);
    }) && ok;
    // The credits' backdrop on the terminal screens: a dim grid under a ring.
    ok = Picture(images + "creditsscreen.png", 256, 128, [](float u, float v) {
        const bool grid = std::fmod(u * 16.0f, 1.0f) < 0.06f || std::fmod(v * 8.0f, 1.0f) < 0.06f;
        const float dx = (u - 0.5f) * 2.0f, dy = v - 0.5f;
        const float r = std::sqrt(dx * dx + dy * dy) * 2.0f;
        if (r > 0.7f && r < 0.78f) return sf::Color(80, 255, 140, 220);
        return grid ? sf::Color(40, 160, 90, 120) : sf::Color(0, 0, 0, 0);
    }) && ok;
    ok = Picture(images + "speedometer.png", 128, 128, [](float u, float v) {
        const float dx = u - 0.5f, dy = v - 0.5f;
        const float r = std::sqrt(dx * dx + dy * dy) * 2.0f;
        return sf::Color(255, 255, 255, r > 0.85f && r < 0.95f ? 255 : 0);
    }) && ok;
    ok = Picture(images + "Flash.png", 64, 64, [](float u, float v) {
        const float dx = u - 0.5f, dy = v - 0.5f;
        return sf::Color(255, 255, 255, Byte(1.0f - std::sqrt(dx * dx + dy * dy) * 2.0f));
    }) && ok;
    const std::pair<const char*, int> tracks[6] = {{"normal", 200}, {"heal", 120}, {"damage", 0},
                                                   {"slow", 50},    {"damagemiddle", 10}, {"damagesides", 20}};
    for (const auto& [name, hue] : tracks)
        ok = Picture(objects + "track-" + name + "-diffuse.png", 64, 64, [hue = hue](float u, float v) {
            const sf::Color c = Hue(hue);
            const float stripe = std::fmod(v * 4.0f, 1.0f) < 0.15f ? 1.0f : 0.45f;
            const float edge = (u < 0.05f || u > 0.95f) ? 1.0f : stripe;
            return sf::Color(Byte(c.r / 255.0f * edge), Byte(c.g / 255.0f * edge), Byte(c.b / 255.0f * edge), 160);
        }) && ok;
    ok = Picture(images + "menu_icon.png", 32, 32, [](float u, float v) {
        (void)u;
        return sf::Color(255, 255, 255, std::fmod(v * 3.0f, 1.0f) < 0.35f ? 255 : 0);
    }) && ok;
    const char* glyphs[22] = {"backbutton",    "startbutton",    "buttonA",        "buttonB",         "buttonX",
                              "buttonY",       "leftbutton",     "rightbutton",    "dpadup",          "dpaddown",
                              "dpadleft",      "dpadright",      "lefttrigger",    "righttrigger",    "leftstickup",
                              "leftstickdown", "leftstickleft",  "leftstickright", "rightstickup",    "rightstickdown",
                              "rightstickleft", "rightstickright"};
    for (int id = 0; id < 22; ++id) {
        ok = Picture(images + glyphs[id] + ".png", 64, 64, [id](float u, float v) { return Glyph(u, v, id, false); }) && ok;
        ok = Picture(images + "small" + glyphs[id] + ".png", 32, 32, [id](float u, float v) { return Glyph(u, v, id, true); }) && ok;
    }
    const char* arcade[7] = {"Boost", "Jump0", "Jump1", "Column0", "Column1", "Column2", "Column3"};
    for (int i = 0; i < 7; ++i)
        ok = Picture(images + "ASCButton_Small_" + arcade[i] + ".png", 32, 32,
                     [i](float u, float v) { return Glyph(u, v, 40 + i, true); }) && ok;
    const char* modes[3] = {"gamepad", "keyboard", "ASC"};
    for (int i = 0; i < 3; ++i)
        ok = Picture(images + "controlmode_" + modes[i] + ".png", 96, 48, [i](float u, float v) {
            const bool frame = u < 0.05f || u > 0.95f || v < 0.1f || v > 0.9f;
            const sf::Color c = Hue(60 + i);
            return frame ? c : sf::Color(c.r / 4, c.g / 4, c.b / 4, 200);
        }) && ok;
    ok = Picture(images + "buttonbackgroundglow.png", 64, 32, [](float u, float v) {
        const float dx = std::fabs(u - 0.5f) * 2.0f, dy = std::fabs(v - 0.5f) * 2.0f;
        return sf::Color(255, 255, 255, Byte(0.6f * (1.0f - std::max(dx, dy))));
    }) && ok;
    ok = Picture(images + "buttonbackground.png", 64, 32, [](float u, float v) {
        const bool frame = u < 0.04f || u > 0.96f || v < 0.08f || v > 0.92f;
        return frame ? sf::Color(255, 255, 255, 255) : sf::Color(0, 0, 0, 160);
    }) && ok;
    // The controller diagram and one highlight per button, all the same size.
    ok = Picture(images + "controllerdiagramBackground.png", 128, 64, [](float u, float v) {
        const float dx = (u - 0.5f) * 2.0f, dy = (v - 0.5f) * 2.0f;
        return dx * dx * 0.6f + dy * dy < 0.8f ? sf::Color(90, 90, 100, 255) : sf::Color(0, 0, 0, 0);
    }) && ok;
    const char* diagram[22] = {"Back",  "Start", "A",    "B",    "X",      "Y",      "LB",      "RB",
                               "Up",    "Down",  "Left", "Right", "LT",    "RT",     "LSUp",    "LSDown",
                               "LSLeft", "LSRight", "RSUp", "RSDown", "RSLeft", "RSRight"};
    for (int id = 0; id < 22; ++id) {
        const float cx = 0.15f + 0.7f * static_cast<float>(id % 11) / 10.0f, cy = id < 11 ? 0.35f : 0.65f;
        ok = Picture(images + "controllerdiagram" + diagram[id] + ".png", 128, 64, [=](float u, float v) {
            const float dx = u - cx, dy = (v - cy) * 0.5f;
            return dx * dx + dy * dy < 0.002f ? Hue(id) : sf::Color(0, 0, 0, 0);
        }) && ok;
    }
    ok = Picture(objects + "draftstreak.png", 16, 64, [](float u, float v) {
        return sf::Color(255, 255, 255, Byte((1.0f - std::fabs(u - 0.5f) * 2.0f) * v));
    }) && ok;
    ok = Picture(images + "noteHilightArrow.png", 32, 32, [](float u, float v) {
        return v > 0.2f && std::fabs(u - 0.5f) < (v - 0.2f) * 0.6f ? sf::Color(255, 255, 120, 255) : sf::Color(0, 0, 0, 0);
    }) && ok;
    // The arcade list: its row backing, the key arrows and the Tab key.
    ok = Picture(images + "SongSelectionScreenMenuItemBG.png", 128, 16, [](float u, float v) {
        const float fade = 1.0f - u * 0.8f;
        return sf::Color(40, 36, 60, Byte((v > 0.06f && v < 0.94f ? 0.85f : 1.0f) * fade));
    }) && ok;
    // A white triangle pointing along (dx, dy) on a clear square.
    const auto arrow = [](float dx, float dy) {
        return [dx, dy](float u, float v) {
            const float along = (u - 0.5f) * dx + (v - 0.5f) * dy;  // -0.5 .. 0.5 towards the point
            const float across = std::fabs((u - 0.5f) * dy - (v - 0.5f) * dx);
            const bool inside = along > -0.3f && along < 0.3f && across < (0.3f - along) * 0.75f;
            return inside ? sf::Color(255, 255, 255, 255) : sf::Color(0, 0, 0, 0);
        };
    };
    ok = Picture(images + "UpArrow.png", 32, 32, arrow(0.0f, -1.0f)) && ok;
    ok = Picture(images + "DownArrow.png", 32, 32, arrow(0.0f, 1.0f)) && ok;
    ok = Picture(images + "LeftArrow.png", 32, 32, arrow(-1.0f, 0.0f)) && ok;
    ok = Picture(images + "RightArrow.png", 32, 32, arrow(1.0f, 0.0f)) && ok;
    // The mission grid's hint arrows and the arcade list's side arrows, in colour.
    const auto tinted = [&arrow](float dx, float dy, sf::Color colour) {
        return [shape = arrow(dx, dy), colour](float u, float v) {
            return shape(u, v).a ? colour : sf::Color(0, 0, 0, 0);
        };
    };
    ok = Picture(images + "RightArrowYellow.png", 32, 32, tinted(1.0f, 0.0f, sf::Color(255, 230, 40, 255))) && ok;
    ok = Picture(images + "LeftArrowYellow.png", 32, 32, tinted(-1.0f, 0.0f, sf::Color(255, 230, 40, 255))) && ok;
    ok = Picture(images + "RightArrowGray.png", 32, 32, tinted(1.0f, 0.0f, sf::Color(128, 128, 128, 255))) && ok;
    ok = Picture(images + "tabkey.png", 32, 32, [](float u, float v) {
        const bool bar = v > 0.45f && v < 0.55f && u > 0.2f && u < 0.8f;
        const bool head = u > 0.62f && u < 0.8f && std::fabs(v - 0.5f) < (0.8f - u) * 1.2f;
        const bool stop = u > 0.82f && u < 0.88f && v > 0.3f && v < 0.7f;
        return bar || head || stop ? sf::Color(255, 255, 255, 255) : sf::Color(0, 0, 0, 0);
    }) && ok;
    // The editor's interpolation icons, a curve from bottom left to top right:
    // Linear, Cosine, None (a step), Ease In, Ease Out.
    const auto curveIcon = [](int kind) {
        return [kind](float u, float v) {
            float y = u;
            if (kind == 1) y = 0.5f - 0.5f * std::cos(u * kPi);
            if (kind == 2) y = u < 0.95f ? 0.0f : 1.0f;
            if (kind == 3) y = u * u;
            if (kind == 4) y = 1.0f - (1.0f - u) * (1.0f - u);
            const float height = 1.0f - v;
            const bool line = std::fabs(height - (0.1f + 0.8f * y)) < 0.07f && u > 0.05f && u < 0.95f;
            const bool riser = kind == 2 && u >= 0.88f && u < 0.95f && height > 0.1f && height < 0.9f;
            return line || riser ? sf::Color(255, 255, 255, 255) : sf::Color(0, 0, 0, 0);
        };
    };
    for (int kind = 0; kind < 5; ++kind)
        ok = Picture(images + "InterpolationIcon" + std::to_string(kind) + ".png", 32, 32, curveIcon(kind)) && ok;
    return ok;
}

// ---- Sounds ----

bool Sound(const std::string& path, const Stereo& sound) {
    std::error_code ec;
    if (fs::exists(path, ec)) return true;
    return WriteBytes(path, MakeWav(Render(sound), 2, kRate));
}

// A seamless loop: whole cycles of a tone with a slow tremolo, `seconds` long.
Stereo Loop(float hz, float seconds, uint32_t seed) {
    const size_t frames = static_cast<size_t>(seconds * kRate);
    // Whole cycles of both the tone and the tremolo over the loop.
    const float cycles = std::round(hz * seconds);
    const float tone = cycles / seconds;
    Stereo out(frames);
    Noise noise(seed);
    float hiss = 0.0f;
    for (size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(frames);
        const float phase = 2.0f * kPi * tone * static_cast<float>(i) / kRate;
        const float wobble = 0.8f + 0.2f * std::sin(2.0f * kPi * 2.0f * t);
        hiss = 0.9f * hiss + 0.1f * noise.Next();
        const float s = wobble * (0.6f * std::sin(phase) + 0.2f * std::sin(2.0f * phase)) + 0.05f * hiss;
        out.left[i] = s;
        out.right[i] = s;
    }
    return out;
}

// A short effect: a sweep from one pitch to another with a decaying envelope.
Stereo Sweep(float fromHz, float toHz, float seconds, float noiseMix, uint32_t seed) {
    const size_t frames = static_cast<size_t>(seconds * kRate);
    Stereo out(frames);
    Noise noise(seed);
    float phase = 0.0f;
    for (size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(frames);
        const float hz = fromHz + (toHz - fromHz) * t;
        phase += 2.0f * kPi * hz / kRate;
        const float envelope = std::min(1.0f, t * 40.0f) * (1.0f - t) * (1.0f - t);
        const float s = envelope * ((1.0f - noiseMix) * std::sin(phase) + noiseMix * noise.Next());
        out.left[i] = s;
        out.right[i] = s;
    }
    return out;
}

bool WriteSounds(const std::string& runFolder) {
    const std::string sounds = runFolder + "/Sounds/";
    bool ok = true;
    struct Blip {
        const char* name;
        float from, to, seconds, noise;
    };
    const Blip interface[] = {
        {"sfxUiBlueCursorMove", 1200, 1400, 0.05f, 0.0f},   {"sfxUiMenuSelection", 700, 1400, 0.12f, 0.0f},
        {"sfxUiSettingsAdjust", 900, 1000, 0.06f, 0.0f},    {"sfxUiSongChosen", 500, 1500, 0.3f, 0.1f},
        {"sfxUiSongSelectChange", 1000, 1300, 0.06f, 0.0f}, {"sfxUiSongSelectScreenEnter", 300, 900, 0.25f, 0.1f},
        {"fail_effect", 400, 120, 0.6f, 0.3f},              {"speed_boost_unlock_01", 400, 1600, 0.5f, 0.1f},
    };
    uint32_t seed = 300;
    for (const Blip& blip : interface)
        ok = Sound(sounds + blip.name + ".wav", Sweep(blip.from, blip.to, blip.seconds, blip.noise, ++seed)) && ok;
    const char* shots[] = {
        "speed_boost_01",  "steering_end",   "hyperActivate",   "hyperBegin",       "hyperend",
        "bonus_objective_progress", "player_miss_01", "player_miss_03", "healing_02", "barrierHit",
        "rigDeath",        "hyperzoom",      "staticGain1",     "staticGain2",      "staticDischarge",
        "fireStart",       "boostPowerCancel", "boostPowerUp",  "boostPowerFull",   "sanityCollect",
        "boostAttack",     "turboSpeedBoost", "evade",          "pulseRouterImpact", "StartDrafting",
        "TurnCue",         "StraightCue",    "leechsound",      "CoinSpawn",        "CoinCollect",
        "CoinFail",        "CourseStart",    "Splash_submerge", "Water_submerge",   "Water_emerge",
    };
    int k = 0;
    for (const char* name : shots) {
        const float from = 200.0f + 90.0f * static_cast<float>(k % 9);
        const float to = from * (k % 2 ? 2.0f : 0.5f);
        ok = Sound(sounds + name + ".wav", Sweep(from, to, 0.2f + 0.05f * static_cast<float>(k % 5), 0.1f * static_cast<float>(k % 4), ++seed)) && ok;
        ++k;
    }
    const char* loops[] = {"rival_engine_loop_03", "botengine",        "car_engine_loop_01", "driftSound",
                           "StaticLoop",           "fireLoop",         "ForceFieldFX003",    "WhiteBarrier",
                           "WhistlingWindLoop",    "healthbar",        "powerbar",           "ForceFieldLoop001",
                           "proximitybeep",        "CoinLoop"};
    k = 0;
    for (const char* name : loops) {
        ok = Sound(sounds + name + ".wav", Loop(60.0f + 35.0f * static_cast<float>(k), 1.0f, ++seed)) && ok;
        ++k;
    }
    // Judgement ticks: GREAT high and GOOD lower, an early press rising and a
    // late one falling.
    const Blip judgements[] = {
        {"Judgement_Great_Early", 1500, 1800, 0.08f, 0.0f}, {"Judgement_Great_Late", 1800, 1500, 0.08f, 0.0f},
        {"Judgement_Good_Early", 800, 950, 0.08f, 0.05f},   {"Judgement_Good_Late", 950, 800, 0.08f, 0.05f},
    };
    for (const Blip& blip : judgements)
        ok = Sound(sounds + blip.name + ".wav", Sweep(blip.from, blip.to, blip.seconds, blip.noise, ++seed)) && ok;
    return ok;
}

// ---- The story screens ----

// A speaker's portrait: a dark head-and-shoulders silhouette on a glow of the
// speaker's colour.
sf::Color Silhouette(float u, float v, int seed) {
    const sf::Color c = Hue(seed);
    const float dx = u - 0.5f;
    const float head = std::sqrt(dx * dx + (v - 0.38f) * (v - 0.38f));
    const float shoulders = std::sqrt(dx * dx * 0.35f + (v - 1.05f) * (v - 1.05f));
    if (head < 0.2f || (shoulders < 0.42f && v > 0.62f)) return sf::Color(18, 18, 24, 255);
    const float glow = 1.0f - std::clamp(std::sqrt(dx * dx + (v - 0.45f) * (v - 0.45f)) * 1.4f, 0.0f, 0.8f);
    return sf::Color(Byte(c.r / 255.0f * glow), Byte(c.g / 255.0f * glow), Byte(c.b / 255.0f * glow), 255);
}

bool WriteStoryAssets(const std::string& runFolder) {
    const std::string images = runFolder + "/Images/";
    const std::string objects = runFolder + "/Objects/";
    const std::string sounds = runFolder + "/Sounds/";
    bool ok = true;
    const char* portraits[18] = {
        "ruzeziportrait.jpg",  "BrivoPortrait.png",      "BrivoPortraitSmug.png", "BrivoPortraitSad.png",
        "reridodaportrait.jpg", "drevikportrait.jpg",    "illuviportrait.jpg",    "illuviportraithappy.jpg",
        "vedevurportrait.jpg", "ridodedezportrait.jpg",  "pashvelportrait.jpg",   "oressaportrait.jpg",
        "oressahospital.jpg",  "quillaportrait.jpg",     "zuzeredorirlogo.jpg",   "velmoralogo.jpg",
        "zuduzelogo.jpg",      "puppetlogo.jpg"};
    for (int i = 0; i < 18; ++i)
        ok = Picture(images + portraits[i], 128, 128, [i](float u, float v) { return Silhouette(u, v, 40 + 7 * i); }) &&
             ok;
    // The room behind the flat view: a dim wall, a window of city light, a desk.
    ok = Picture(images + "ruzezisroom.jpg", 512, 288, [](float u, float v) {
        if (v > 0.78f) return sf::Color(Byte(0.16f), Byte(0.12f), Byte(0.1f), 255);
        if (v > 0.7f && u > 0.15f && u < 0.85f) return sf::Color(70, 52, 40, 255);
        if (u > 0.62f && u < 0.92f && v > 0.12f && v < 0.5f) {
            const bool light = std::fmod(u * 40.0f, 1.0f) < 0.3f && std::fmod(v * 25.0f, 1.0f) < 0.4f;
            return light ? sf::Color(230, 190, 110, 255) : sf::Color(20, 28, 60, 255);
        }
        const float shade = 0.18f + 0.12f * v;
        return sf::Color(Byte(shade * 0.8f), Byte(shade), Byte(shade * 1.3f), 255);
    }) && ok;
    // The flat view's three screens, in the orthographic area the view shows
    // (about -0.89 to 0.89 across a 16:9 window, -0.5 to 0.5 up).
    {
        auto quad = [](float x0, float y0, float x1, float y1) {
            Mesh mesh;
            mesh.AddVertex(x0, y0, 0.0f);
            mesh.AddVertex(x1, y0, 0.0f);
            mesh.AddVertex(x1, y1, 0.0f);
            mesh.AddVertex(x0, y1, 0.0f);
            const int t0 = mesh.AddUv(0, 1), t1 = mesh.AddUv(1, 1), t2 = mesh.AddUv(1, 0), t3 = mesh.AddUv(0, 0);
            mesh.Triangle(1, t0, 2, t1, 3, t2);
            mesh.Triangle(1, t0, 3, t2, 4, t3);
            return mesh;
        };
        ok = Model(objects, "flatscreenmain", quad(-0.3f, -0.22f, 0.8f, 0.42f), 135) && ok;
        ok = Model(objects, "flatscreenupperleft", quad(-0.82f, 0.06f, -0.36f, 0.42f), 136) && ok;
        ok = Model(objects, "flatscreenlowerleft", quad(-0.82f, -0.34f, -0.36f, 0.02f), 137) && ok;
    }
    // Typing clicks, radio blips, static and the room's hum.
    uint32_t seed = 900;
    const char* clicks[4] = {"ComputerText1", "ComputerText2", "DigitalText1", "DigitalText2"};
    for (int i = 0; i < 4; ++i)
        ok = Sound(sounds + clicks[i] + ".wav", Sweep(2400.0f + 300.0f * static_cast<float>(i), 1800.0f, 0.03f, 0.4f, ++seed)) && ok;
    for (int i = 1; i <= 4; ++i)
        ok = Sound(sounds + "CBRadioBlip" + std::to_string(i) + ".wav",
                   Sweep(900.0f + 150.0f * static_cast<float>(i), 1400.0f, 0.09f, 0.3f, ++seed)) && ok;
    for (int i = 1; i <= 2; ++i)
        ok = Sound(sounds + "RadioStaticNoise" + std::to_string(i) + ".wav", Sweep(300.0f, 300.0f, 1.0f, 1.0f, ++seed)) && ok;
    ok = Sound(sounds + "LabAmbienceLoop.wav", Loop(55.0f, 2.0f, ++seed)) && ok;
    return ok;
}

}  // namespace

bool WriteWaterModel(const std::string& runFolder) {
    Mesh water;
    // Wide enough to reach the horizon from a road hundreds of units above it.
    water.AddVertex(-4000.0f, 0.0f, -4000.0f);
    water.AddVertex(4000.0f, 0.0f, -4000.0f);
    water.AddVertex(4000.0f, 0.0f, 4000.0f);
    water.AddVertex(-4000.0f, 0.0f, 4000.0f);
    const int t0 = water.AddUv(0, 0), t1 = water.AddUv(400, 0), t2 = water.AddUv(400, 400), t3 = water.AddUv(0, 400);
    water.Triangle(1, t0, 4, t3, 3, t2);
    water.Triangle(1, t0, 3, t2, 2, t1);
    return Model(runFolder + "/Objects/", "water", water, 116);
}

bool WriteStartupAssets(const std::string& runFolder) {
    bool ok = WriteModels(runFolder);
    ok = WritePictures(runFolder) && ok;
    ok = WriteSounds(runFolder) && ok;
    ok = WriteStoryAssets(runFolder) && ok;
    return ok;
}

}  // namespace contentgen
