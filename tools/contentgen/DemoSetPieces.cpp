/*
 * Builds simple box and quad models as OBJ text and writes each with a small painted picture.
 * WriteSetPieceModels drives it: a BoxMesh gathers the shapes of one model, Text() joins them into
 * a file, and the local `model` helper writes that text and a picture computed from a colour
 * function. Sizes, colours and seeds are constants, so a rerun gives the same shapes and colours.
 * A BoxMesh only ever grows, so each model needs a fresh one.
 */
#include "contentgen/DemoSetPieces.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "contentgen/PictureWriter.h"

namespace contentgen {

namespace {

// Creates the parent folders first. An error there is not reported by itself; it shows when the
// file cannot be opened, which makes the result false. Binary mode keeps the line ends as "\n" on
// every platform.
bool WriteObj(const std::string& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// Boxes as OBJ text; inward boxes (skyboxes) wind their faces the other way.
class BoxMesh {
public:
    // Expects x0 < x1, y0 < y1 and z0 < z1; swapping the ends of one axis would turn the faces
    // inside out. May be called repeatedly to join several boxes in one model.
    void Box(float x0, float y0, float z0, float x1, float y1, float z1, bool inward = false) {
        const int base = m_Vertices;
        for (int i = 0; i < 8; ++i) {
            // The bits of i choose the corner: 1 for x, 2 for y, 4 for z. Corner 5 is therefore
            // (x1, y0, z1).
            m_Out << "v " << ((i & 1) ? x1 : x0) << " " << ((i & 2) ? y1 : y0) << " " << ((i & 4) ? z1 : z0) << "\n";
            ++m_Vertices;
        }
        // Corner numbers in counter-clockwise order seen from outside, so the normals point
        // outward; the order must match the bit numbering above.
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& q : faces) {
            // OBJ counts vertices from 1 across the whole file. In a second box base is 8, so its
            // corner 0 becomes vertex 9.
            const int a = base + q[0] + 1, b = base + q[1] + 1, c = base + q[2] + 1, d = base + q[3] + 1;
            // Reversing the order turns the face, while each corner keeps its own texture
            // coordinate.
            if (inward) m_Faces << "f " << a << "/1 " << d << "/4 " << c << "/3\nf " << a << "/1 " << c << "/3 " << b << "/2\n";
            else m_Faces << "f " << a << "/1 " << b << "/2 " << c << "/3\nf " << a << "/1 " << c << "/3 " << d << "/4\n";
        }
    }
    // A flat quad at height y from (x0, z0) to (x1, z1), its texture repeated
    // `repeats` times along z, facing up.
    void Deck(float x0, float x1, float z0, float z1, float y, float repeats) {
        const int base = m_Vertices;
        m_Out << "v " << x0 << " " << y << " " << z0 << "\nv " << x1 << " " << y << " " << z0 << "\nv " << x1 << " " << y
              << " " << z1 << "\nv " << x0 << " " << y << " " << z1 << "\n";
        m_Vertices += 4;
        m_Uv << "vt 0 0\nvt 1 0\nvt 1 " << repeats << "\nvt 0 " << repeats << "\n";
        // Texture coordinates 1 to 4 belong to the boxes, so the first deck uses 5 to 8 and the
        // second 9 to 12.
        const int t = 5 + 4 * m_Decks++;
        // The corners run 1, 4, 3 and then 1, 3, 2, which makes the normal point to +y.
        m_Faces << "f " << base + 1 << "/" << t << " " << base + 4 << "/" << t + 3 << " " << base + 3 << "/" << t + 2 << "\n";
        m_Faces << "f " << base + 1 << "/" << t << " " << base + 3 << "/" << t + 2 << " " << base + 2 << "/" << t + 1 << "\n";
    }
    // The four shared box coordinates must come before m_Uv, since Deck numbers its own from 5.
    // They are written even when the model has no box.
    std::string Text() const {
        return "# generated demo set piece\n" + m_Out.str() + "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n" + m_Uv.str() + m_Faces.str();
    }

private:
    std::ostringstream m_Out, m_Uv, m_Faces;
    // Vertices written so far by Box and Deck together; the next shape's face numbers start after
    // them.
    int m_Vertices = 0;
    int m_Decks = 0;
};

sf::Color Rgb(float r, float g, float b, float a = 1.0f) {
    return sf::Color(PictureByte(r), PictureByte(g), PictureByte(b), PictureByte(a));
}

// A sky from a horizon colour up to a zenith colour.
std::function<sf::Color(float, float)> Sky(float r0, float g0, float b0, float r1, float g1, float b1) {
    return [=](float, float v) { return Rgb(r0 + (r1 - r0) * v, g0 + (g1 - g0) * v, b0 + (b1 - b0) * v); };
}

// Lit windows in rows on a wall colour.
std::function<sf::Color(float, float)> Windows(float r, float g, float b, int seed) {
    return [=](float u, float v) {
        // The wall is a grid of 8 columns by 16 rows; the fractions below leave a wall strip at
        // the start of each cell.
        const int cx = static_cast<int>(u * 8.0f), cy = static_cast<int>(v * 16.0f);
        const bool window = std::fmod(u * 8.0f, 1.0f) > 0.3f && std::fmod(v * 16.0f, 1.0f) > 0.4f;
        // Two of the five remainders are lit. With seed 1, cell (0, 0) gives 1 and is lit, while
        // cell (1, 2) gives 34 % 5 = 4 and is dark. Seeds that differ by 5 light the same cells.
        const bool lit = ((cx * 7 + cy * 13 + seed) % 5) < 2;
        if (window) return lit ? Rgb(1.0f, 0.9f, 0.6f) : Rgb(r * 0.5f, g * 0.5f, b * 0.6f);
        return Rgb(r, g, b);
    };
}

// Road panels: a dark deck with bright edge stripes and lane seams.
sf::Color DeckPicture(float u, float v) {
    // Tested before the seams, so the stripes stay unbroken. On the 16 wide road each is 0.64
    // wide.
    if (u < 0.04f || u > 0.96f) return Rgb(0.95f, 0.75f, 0.2f);
    const bool seam = std::fmod(u * 5.0f, 1.0f) < 0.03f || std::fmod(v * 4.0f, 1.0f) < 0.02f;
    return seam ? Rgb(0.45f, 0.5f, 0.55f) : Rgb(0.18f, 0.2f, 0.24f);
}

// Width runs along x, height along y and depth along z; r, g and b are the wall colour.
struct Building {
    const char* file;
    float width, height, depth;
    float r, g, b;
};

}  // namespace

bool WriteSetPieceModels(const std::string& runFolder) {
    const std::string pieces = runFolder + "/Objects/SetPieces/";
    const std::string materials = runFolder + "/Objects/Materials/";
    bool ok = true;
    // Writes path.obj and path-diffuse.png, so a model and its picture share one stem. Both writes
    // run whatever happened before, and any failure stays in `ok`.
    auto model = [&](const std::string& path, const std::string& text, const std::function<sf::Color(float, float)>& picture) {
        ok = WriteObj(path + ".obj", text) && ok;
        ok = WritePicture(path + "-diffuse.png", 32, 32, picture) && ok;
    };

    // Skyboxes: inward cubes the camera sits in.
    struct SkyRecipe {
        const char* file;
        // The first colour applies at v = 0 and the second at v = 1.
        float r0, g0, b0, r1, g1, b1;
    };
    const SkyRecipe skies[] = {{"sky_velmora", 0.85f, 0.55f, 0.45f, 0.25f, 0.2f, 0.4f},
                               {"sky_zuzeredorir", 0.75f, 0.85f, 0.9f, 0.3f, 0.5f, 0.85f},
                               {"sky_zuduze", 0.35f, 0.3f, 0.35f, 0.1f, 0.12f, 0.25f},
                               {"sky_kolu", 0.3f, 0.25f, 0.3f, 0.1f, 0.25f, 0.3f},
                               {"sky_simdeck", 0.65f, 0.7f, 0.65f, 0.15f, 0.2f, 0.25f},
                               {"sky_glassreef", 0.2f, 0.6f, 0.65f, 0.05f, 0.15f, 0.3f},
                               {"sky_cinderfall", 0.9f, 0.4f, 0.15f, 0.2f, 0.05f, 0.05f}};
    for (const SkyRecipe& s : skies) {
        BoxMesh sky;
        sky.Box(-500, -500, -500, 500, 500, 500, true);
        model(pieces + s.file, sky.Text(), Sky(s.r0, s.g0, s.b0, s.r1, s.g1, s.b1));
    }

    // Water blockers: wide slabs above and below the water line.
    BoxMesh top, bottom;
    // The slabs meet at y = 0. Being wound inward, the top slab's face there points up and the
    // bottom slab's points down.
    top.Box(-480, 0, -480, 480, 2, 480, true);
    bottom.Box(-480, -2, -480, 480, 0, 480, true);
    model(pieces + "water_blocker_top", top.Text(), [](float, float) { return Rgb(0.3f, 0.5f, 0.6f); });
    model(pieces + "water_blocker_bottom", bottom.Text(), [](float, float) { return Rgb(0.1f, 0.2f, 0.3f); });

    // Clouds: flat soft slabs.
    for (int i = 1; i <= 3; ++i) {
        BoxMesh cloud;
        // Half the cloud's width: 28, 36 and 44 for the three clouds. The smaller upper box
        // reaches further to -x than to +x, so the outline is uneven.
        const float w = 20.0f + 8.0f * static_cast<float>(i);
        cloud.Box(-w, -3, -w * 0.6f, w, 3, w * 0.6f);
        cloud.Box(-w * 0.5f, 3, -w * 0.3f, w * 0.4f, 7, w * 0.3f);
        model(pieces + "cloud_" + std::to_string(i), cloud.Text(), [](float u, float v) {
            // The product of sines lies between -1 and 1, so alpha runs from 0.4 to 1.0.
            return Rgb(0.95f, 0.95f, 1.0f, 0.7f + 0.3f * std::sin(u * 6.0f) * std::sin(v * 6.0f));
        });
    }

    const Building buildings[] = {
        {"building_1", 30, 80, 30, 0.55f, 0.45f, 0.4f},          {"building_2", 40, 120, 25, 0.5f, 0.5f, 0.55f},
        {"building_3", 25, 60, 45, 0.6f, 0.5f, 0.45f},           {"skyscraper_2", 35, 300, 35, 0.4f, 0.45f, 0.55f},
        {"distant_building_1", 60, 150, 60, 0.35f, 0.35f, 0.45f}, {"distant_building_2", 80, 200, 50, 0.4f, 0.35f, 0.4f},
        {"distant_building_3", 50, 250, 50, 0.3f, 0.35f, 0.4f},  {"distant_building_4", 100, 120, 70, 0.45f, 0.4f, 0.4f},
        {"lowpoly_1", 40, 30, 40, 0.4f, 0.55f, 0.45f},           {"lowpoly_2", 60, 45, 30, 0.45f, 0.6f, 0.5f},
        {"lowpoly_3", 30, 70, 30, 0.35f, 0.5f, 0.55f},           {"lowpoly_4", 80, 25, 60, 0.5f, 0.55f, 0.4f},
        {"lowpoly_5", 50, 55, 50, 0.55f, 0.5f, 0.4f},            {"kolu_building_1", 45, 140, 45, 0.3f, 0.4f, 0.42f},
    };
    // Counts up with the table order, so inserting a building in the middle changes the lit
    // windows of those after it.
    int seed = 1;
    for (const Building& b : buildings) {
        BoxMesh mesh;
        // Centred on the origin in x and z and standing on y = 0.
        mesh.Box(-b.width / 2, 0, -b.depth / 2, b.width / 2, b.height, b.depth / 2);
        model(pieces + b.file, mesh.Text(), Windows(b.r, b.g, b.b, seed++));
    }

    // The modular road: a deck 16 wide along z, its side rails, lights and underside.
    BoxMesh deck, rails, lights, under;
    // The piece starts at z = 0 instead of being centred, so copies placed 16 apart join end to
    // end. Four repeats over that length give one picture per 4 units.
    deck.Deck(-8, 8, 0, 16, 0, 4);
    rails.Box(-8.5f, 0, 0, -8, 1, 16);
    rails.Box(8, 0, 0, 8.5f, 1, 16);
    // The lights rest on the rails, whose tops are at y = 1, halfway along the piece.
    lights.Box(-8.4f, 1, 7.8f, -8.1f, 1.4f, 8.2f);
    lights.Box(8.1f, 1, 7.8f, 8.4f, 1.4f, 8.2f);
    // Its top stays 0.05 below the deck, so the two surfaces do not share a plane.
    under.Box(-8, -1.5f, 0, 8, -0.05f, 16);
    model(pieces + "track_deck", deck.Text(), DeckPicture);
    model(pieces + "track_rails", rails.Text(), [](float, float v) { return Rgb(0.7f, 0.7f, 0.75f - 0.2f * v); });
    model(pieces + "track_lights", lights.Text(), [](float, float) { return Rgb(1.0f, 0.85f, 0.4f); });
    model(pieces + "track_under", under.Text(), [](float, float) { return Rgb(0.2f, 0.2f, 0.22f); });

    // Small props for the flag pieces.
    BoxMesh post, arch, marker;
    post.Box(-0.5f, 0, -0.5f, 0.5f, 12, 0.5f);
    // The lintel rests on two pillars 10 high. The opening is 18 wide, enough for the road with
    // its rails, which end at 8.5 on each side.
    arch.Box(-10, 10, -1, 10, 12, 1);
    arch.Box(-10, 0, -1, -9, 10, 1);
    arch.Box(9, 0, -1, 10, 10, 1);
    // Raised by 0.02 so that it does not coincide with a surface at y = 0.
    marker.Deck(-2, 2, -2, 2, 0.02f, 1);
    model(pieces + "post", post.Text(), [](float, float v) { return Rgb(0.8f, 0.3f + 0.4f * v, 0.2f); });
    model(pieces + "arch", arch.Text(), [](float u, float) { return Rgb(0.3f, 0.6f + 0.3f * u, 0.9f); });
    model(pieces + "marker", marker.Text(), [](float u, float v) {
        // Depends only on u + v, so the bands run diagonally: four white and four dark across the
        // picture.
        return std::fmod(u * 4.0f + v * 4.0f, 2.0f) < 1.0f ? Rgb(1, 1, 1) : Rgb(0.1f, 0.1f, 0.1f);
    });

    // A material: a quad whose picture replaces a model's.
    BoxMesh swatch;
    swatch.Deck(-1, 1, -1, 1, 0, 1);
    // Only red varies, between 0.5 and 0.7, in fine bands along v that u tilts slightly.
    model(materials + "brushed_metal", swatch.Text(),
          [](float u, float v) { return Rgb(0.6f + 0.1f * std::sin(v * 90.0f + u), 0.62f, 0.66f); });
    return ok;
}

}  // namespace contentgen
