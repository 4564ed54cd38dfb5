// The start-up loading's asset step: the shared models, pictures and texts of
// the game. It runs on the loading thread and stays on the CPU: models are read
// now, pictures only get their paths, and at the end everything tagged
// "permanent" reads its files. Textures and buffers come on the render thread.
#include <memory>
#include <string>
#include <vector>

#include "campaign/CampaignStartup.h"
#include "core/Game.h"
#include "graphics/Bitmap.h"
#include "graphics/GraphicsBase.h"
#include "graphics/Model.h"
#include "graphics/Shader.h"
#include "library/SongSelectionAssets.h"
#include "story/DialogScreen.h"
#include "ui/LoadingScreen.h"
#include "ui/RigPart.h"

namespace {

using Tags = std::vector<std::string>;

// Settings for LoadModel, with defaults that leave a freshly built Model as it is. A caller names
// only the fields that differ, and several below copy or reuse one set of options for a group of
// related models.
struct ModelOptions {
    // Above 1 the path is a stem without ".obj", as for the animated cube (50) and the boost flame
    // (20); the single-frame loads pass the full file name.
    int frames = 1;
    // Not owned. The parent has to be loaded and stored in the game first, so the order of the
    // load calls below matters wherever this is set.
    Model* textureParent = nullptr;
    bool recalculateNormals = false;
    Shader* shader = nullptr;
    // A negative strength means "keep the model's own value"; 0 is a real setting and is written.
    // The same holds for the reflective strength.
    float specular = -1.0f;
    float reflective = -1.0f;
    int drawType = 4;
};

// Builds a model, reads its file at once and then applies the options over what the load left
// behind. The caller owns the result. An empty tag list adds no tag, so such a model is not
// selected by the "permanent" filter at the end of the step.
std::unique_ptr<Model> LoadModel(const std::string& path, const ModelOptions& options, const Tags& tags) {
    auto model = std::make_unique<Model>(options.drawType);
    model->Load(path, options.frames, options.textureParent, false);
    // Has to follow the load, since it works on the vertices just read. A model that must also be
    // moved is loaded without this option; its caller translates first and recalculates
    // afterwards.
    if (options.recalculateNormals) model->RecalculateNormals();
    // A null shader leaves the model with the one it already has, so the game's shaders must exist
    // before these loads run or the override is silently skipped.
    if (options.shader) model->m_Shader = options.shader;
    if (options.specular >= 0.0f) model->m_DefaultSpecularStrength = options.specular;
    if (options.reflective >= 0.0f) model->m_DefaultReflectiveStrength = options.reflective;
    if (!tags.empty()) model->AddTags(tags);
    return model;
}

// Creates a bitmap that knows only its path; the caller owns it. Pass -1 as the screen mode to
// keep the bitmap's own default, because 0 is a real mode and is written.
std::unique_ptr<Bitmap> LoadPicture(const std::string& path, int screenMode, const Tags& tags) {
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->SetSourceString(path, false);
    if (screenMode >= 0) bitmap->m_DefaultScreenMode = screenMode;
    if (!tags.empty()) bitmap->AddTags(tags);
    return bitmap;
}

// Every vertex colour of the model and of its animation frames.
template <typename ColourOf>
void SetVertexColours(Model& model, ColourOf colourOf) {
    // The callback gets the vertex before its colour is replaced, so it can work from the position
    // or from the old colour.
    for (Model::Data& vertex : model.m_Data) vertex.color = colourOf(vertex);
    // Animated models keep further vertex sets here, and a frame entry may be null. Colouring
    // m_Data alone would leave the other frames with their old colours.
    for (auto& frame : model.m_Frames)
        if (frame)
            for (Model::Data& vertex : *frame) vertex.color = colourOf(vertex);
}

// One colour for the whole model. A Vec4 argument picks this overload because a non-template
// function wins over an equally good template; the lambda inside then picks the template, so the
// call does not recurse.
void SetVertexColours(Model& model, const math::Vec4& colour) {
    SetVertexColours(model, [&](const Model::Data&) { return colour; });
}

// One rig kind: the file stem, how far its models are lowered, its tag, and five parts.
// suffixes[p] and names[p] describe the same part, so the two arrays must be edited together.
struct RigRow {
    const char* rig;
    float offset;
    const char* tag;  // null: the parts are "permanent" and the base untagged
    const char* suffixes[5];
    const char* names[5];
};

// The row number is the rig kind: it indexes the base models, the part lists and the player
// appearances, and kRivalLookRigKinds refers to it. Reordering rows would therefore change which
// rig a rival look wears. Row 0 reads Objects\Car\ruzezi.obj, then ruzezi-body.obj,
// ruzezi-stripes.obj and so on.
constexpr RigRow kRigs[7] = {
    {"ruzezi", 0.5f, nullptr, {"-body", "-stripes", "-wings", "-accents", "-extras"},
     {"Body", "Stripes", "Wings", "Accents", "Extras"}},
    {"reridoda", 0.5f, "reridoda", {"-body", "-wing", "-halo", "-accents", "-extras"},
     {"Body", "Wing", "Halo", "Accents", "Extras"}},
    {"vedevur", 0.65f, "vedevur", {"-body1", "-body2", "-wings", "-stripes", "-extras"},
     {"Body 1", "Body 2", "Wings", "Stripes", ""}},
    {"ridodedez", 0.5f, "ridodedez", {"-body", "-thrusters", "-wings", "-accents", "-extras"},
     {"Body", "Thrusters", "Wings", "Accents", ""}},
    {"rivorares", 0.65f, "rivorares", {"-body1", "-body2", "-wing", "-stripes", "-extras"},
     {"Body 1", "Body 2", "Wing", "Stripes", ""}},
    {"bot", 0.5f, "bot", {"-body", "-wing", "-thruster", "-accent", "-extras"},
     {"Body", "Wing", "Thruster", "Accent", ""}},
    // The part named "Thrusters" is the "-wings" file and "Wings" the "-thrusters" file.
    {"brivosrig", 0.5f, "brivosrig", {"-body", "-wings", "-thrusters", "-accents", "-extras"},
     {"Body", "Thrusters", "Wings", "Accents", ""}},
};

// The rig kinds rival looks 8..12 wear: bot, vedevur, ridodedez, rivorares, brivosrig.
constexpr int kRivalLookRigKinds[5] = {5, 2, 3, 4, 6};

// Loads the pickups, medals and button models and builds the unit quad. The two shaders are
// borrowed from the game, which keeps owning them.
void LoadModels(Game& game) {
    Shader* hold = game.m_HoldShader.get();
    Shader* fullBright = game.m_FullBrightShader.get();
    {
        ModelOptions cube;
        cube.frames = 50;
        cube.recalculateNormals = true;
        game.m_AnimatedCubeModel = LoadModel("Objects\\AnimatedCube\\animatedcube", cube, {});
    }
    const char* medals[3] = {"Objects\\bronzeMedal.obj", "Objects\\silverMedal.obj", "Objects\\goldMedal.obj"};
    // Slot 0 is bronze, 1 silver and 2 gold.
    for (int i = 0; i < 3; ++i) {
        ModelOptions medal;
        medal.reflective = 1.0f;
        game.m_MedalModels[i] = LoadModel(medals[i], medal, {"permanent"});
    }
    {
        ModelOptions coin;
        coin.specular = 1.0f;
        coin.reflective = 0.5f;
        game.m_CoinModel = LoadModel("Objects\\coin.obj", coin, {});
    }
    {
        // This model has no file, so it bypasses LoadModel and gets its vertices, shader and tag
        // by hand.
        auto quad = std::make_unique<Model>(5);
        const math::Vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
        const math::Vec3 up(0.0f, 0.0f, 1.0f);
        // Each row is x, y, u, v, with u = x and v = 1 - y: the corner (0, 1) takes texture point
        // (0, 0), so the picture's v runs against y. The zigzag order matters, as the first three
        // corners form one half of the square and the last three the other.
        const float corners[4][4] = {{0, 0, 0, 1}, {0, 1, 0, 0}, {1, 0, 1, 1}, {1, 1, 1, 0}};
        for (const auto& c : corners)
            quad->m_Data.push_back(Model::Data{math::Vec3(c[0], c[1], 0.0f), up, math::Vec2(c[2], c[3]), white});
        quad->m_Shader = fullBright;
        quad->AddTags({"permanent"});
        game.m_UnitQuadModel = std::move(quad);
    }
    game.m_SanityPickupModel = LoadModel("Objects\\sanityPickup.obj", {}, {"sanity"});
    {
        ModelOptions zvk;
        zvk.reflective = 0.5f;
        game.m_ZvkModel = LoadModel("Objects\\zvk.obj", zvk, {"zvk"});
        // The tail takes its texture from the model loaded just above, so the two loads cannot be
        // swapped. The reused options also give it the same reflective strength of 0.5.
        zvk.textureParent = game.m_ZvkModel.get();
        game.m_ZvkTailModel = LoadModel("Objects\\zvktail.obj", zvk, {"zvk"});
    }
    // Shared by the three button models that follow; the button base further down uses plain
    // defaults instead.
    ModelOptions holdNormals;
    holdNormals.recalculateNormals = true;
    holdNormals.shader = hold;
    game.m_ButtonTopModel = LoadModel("Objects\\Button\\buttontop.obj", holdNormals, {"permanent"});
    game.m_ColumnHoldNoteModel = LoadModel("Objects\\Button\\ColumnHoldNote.obj", holdNormals, {"permanent"});
    game.m_HoldEndMarkerModel = LoadModel("Objects\\Button\\HoldEndMarker.obj", holdNormals, {"permanent"});
    game.m_ButtonBaseModel = LoadModel("Objects\\Button\\buttonbase.obj", {}, {"permanent"});
    {
        ModelOptions shadow;
        shadow.shader = fullBright;
        game.m_ButtonShadowModel = LoadModel("Objects\\Button\\buttonshadow.obj", shadow, {"permanent"});
        // Unlike the normal button top, the wide one keeps the normals from its file and only
        // takes the hold shader.
        ModelOptions wide;
        wide.shader = hold;
        game.m_ButtonTopWideModel = LoadModel("Objects\\Button\\buttontopwide.obj", wide, {"permanent"});
    }
}

// Loads the seven player rigs and eight whole rival rigs, then points the appearances at their
// part lists. The appearances hold addresses of the game's own lists and do not own them, so those
// lists must stay where they are while an appearance is in use.
void LoadRigs(Game& game) {
    for (int r = 0; r < 7; ++r) {
        const RigRow& row = kRigs[r];
        const std::string folder = std::string("Objects\\Car\\") + row.rig;
        // Only y changes: a row with 0.65 moves its models by (0, -0.65, 0). The base and all five
        // parts use the same offset, which keeps them aligned with each other.
        const math::Vec3 offset(0.0f, -row.offset, 0.0f);
        auto base = std::make_unique<Model>(4);
        base->Load(folder + ".obj", 1, nullptr, false);
        base->Translate(offset);
        base->RecalculateNormals();
        // A row without a tag leaves its base untagged although its parts become "permanent"
        // below, so the "permanent" preload picks the parts but not that base.
        if (row.tag) base->AddTags({row.tag});
        game.m_RigBaseModels[r] = std::move(base);
        std::vector<RigPart> parts(5);
        for (int p = 0; p < 5; ++p) {
            parts[p].m_Model = std::make_unique<Model>(4);
            parts[p].m_Model->Load(folder + row.suffixes[p] + ".obj", 1, nullptr, false);
            parts[p].m_Name = row.names[p];
        }
        // The same translate-then-normals order as for the base.
        for (RigPart& part : parts) {
            part.m_Model->Translate(offset);
            part.m_Model->RecalculateNormals();
            part.m_Model->AddTags({row.tag ? row.tag : "permanent"});
        }
        game.m_RigParts[r] = std::move(parts);
    }
    // The pace car wears the first rig's parts (drawn half see-through); each
    // player rig kind wears its own until a customisation gives other looks.
    game.m_PaceCarAppearance.m_Parts = &game.m_RigParts[0];
    // Takes the address of the list inside the game, after the loop above has filled it. Pointing
    // at the local vector would dangle as soon as its iteration ended.
    for (int r = 0; r < 7; ++r) game.m_PlayerRigAppearances[r].m_Parts = &game.m_RigParts[r];
    // A rival rig is one whole model, drawn as a single part: a player's paint
    // (a mission may dress the player as a rival) colours all of it as the body.
    for (int i = 0; i < 8; ++i) {
        // A list of one part gives a rival the same shape of data as a player rig, so m_Parts can
        // point at either.
        std::vector<RigPart> whole(1);
        whole[0].m_Name = "Body";
        whole[0].m_Model = std::make_unique<Model>(4);
        Model& rival = *whole[0].m_Model;
        // File numbers start at 1 while slots start at 0: slot 0 reads rival1.obj and slot 7 reads
        // rival8.obj.
        rival.Load("Objects\\Car\\rival" + std::to_string(i + 1) + ".obj", 1, nullptr, false);
        rival.Translate(math::Vec3(0.0f, -0.5f, 0.0f));
        rival.RecalculateNormals();
        rival.AddTags({"permanent"});
        game.m_RivalRigParts[i] = std::move(whole);
        game.m_RivalAppearances[i].m_Parts = &game.m_RivalRigParts[i];
    }
    // The other five rival looks are player rigs.
    for (int i = 0; i < 5; ++i) game.m_RivalAppearances[8 + i].m_Parts = &game.m_RigParts[kRivalLookRigKinds[i]];
}

// Loads the flames, shield, barriers, spheres, target bar and icon models. Several take a texture
// parent from a model loaded earlier in the same function, so keep parents ahead of the models
// that use them.
void LoadEffectModels(Game& game) {
    Shader* fullBright = game.m_FullBrightShader.get();
    // The same drop of 0.5 that the rival rigs and most player rigs get, so the flames stay in
    // line with them; the two rigs lowered by 0.65 sit 0.15 further down.
    const math::Vec3 down(0.0f, -0.5f, 0.0f);
    {
        ModelOptions flame;
        flame.shader = fullBright;
        // Loaded without the normals option because the move comes in between; the normals are
        // recalculated after it.
        game.m_ThrusterFlameModel = LoadModel("Objects\\Car\\carThrusterFlame.obj", flame, {});
        game.m_ThrusterFlameModel->Translate(down);
        game.m_ThrusterFlameModel->RecalculateNormals();
        game.m_ThrusterFlameModel->AddTags({"permanent"});
    }
    {
        ModelOptions normals;
        normals.recalculateNormals = true;
        game.m_ShieldBubbleModel = LoadModel("Objects\\shieldBubble.obj", normals, {"permanent"});
        // Fades out towards the back: alpha 1 + z / 8.
        SetVertexColours(*game.m_ShieldBubbleModel, [](const Model::Data& vertex) {
            // At z = 0 the alpha is 1, at z = -4 it is 0.5 and at z = -8 it reaches 0. Nothing is
            // clamped here, so a vertex with positive z gets an alpha above 1.
            return math::Vec4(1.0f, 1.0f, 1.0f, 1.0f + vertex.position.z / 8.0f);
        });
    }
    {
        ModelOptions flame;
        flame.frames = 20;
        flame.shader = fullBright;
        game.m_BoostFlameModel = LoadModel("Objects\\Car\\carBoostFlame", flame, {});
        game.m_BoostFlameModel->Translate(down);
        game.m_BoostFlameModel->RecalculateNormals();
        game.m_BoostFlameModel->AddTags({"permanent"});
    }
    ModelOptions normals;
    normals.recalculateNormals = true;
    // A copy of the options above plus the full-bright shader. The blue and orange barrier models
    // use it, while the sides and the white ones keep their own shader.
    ModelOptions bright = normals;
    bright.shader = fullBright;
    game.m_BarrierSidesModel = LoadModel("Objects\\barrierSides.obj", normals, {"barriers"});
    game.m_BarrierBeamModels[0] = LoadModel("Objects\\blueBarrierBeam.obj", bright, {"barriers"});
    game.m_BarrierBeamModels[1] = LoadModel("Objects\\orangeBarrierBeam.obj", bright, {"barriers"});
    game.m_BarrierBeamModels[2] = LoadModel("Objects\\whiteBarrierBeam.obj", normals, {"barriers"});
    const char* emitters[3] = {"Objects\\blueBarrierEmitter.obj", "Objects\\orangeBarrierEmitter.obj",
                               "Objects\\whiteBarrierEmitter.obj"};
    // Index 0 is blue, 1 orange and 2 white, in step with the beams. Each emitter takes its
    // texture from the beam of the same index, so the beams have to be loaded first.
    for (int i = 0; i < 3; ++i) {
        ModelOptions emitter = i < 2 ? bright : normals;
        emitter.textureParent = game.m_BarrierBeamModels[i].get();
        game.m_BarrierEmitterModels[i] = LoadModel(emitters[i], emitter, {"barriers"});
    }
    game.m_SphereModels[0] = LoadModel("Objects\\sphere.obj", {}, {});
    SetVertexColours(*game.m_SphereModels[0], math::Vec4(1.0f, 1.0f, 1.0f, 0.3f));
    // The same file is read again because the colour is stored in the vertices: a white and a
    // green sphere need separate models.
    game.m_SphereModels[1] = LoadModel("Objects\\sphere.obj", {}, {});
    SetVertexColours(*game.m_SphereModels[1], math::Vec4(0.0f, 1.0f, 0.0f, 0.3f));
    game.m_FlatTorusModel = LoadModel("Objects\\flattorus.obj", {}, {"permanent"});
    SetVertexColours(*game.m_FlatTorusModel, math::Vec4(1.0f, 0.0f, 0.0f, 0.4f));
    // The race renderer builds the strip's vertices.
    game.m_TargetBarModel.m_Shader = fullBright;
    // This model is a direct member of the game and reads no file, so its settings are written in
    // place; only the shader, draw type and tag are fixed here.
    game.m_TargetBarModel.m_DrawType = 5;
    game.m_TargetBarModel.AddTags({"permanent"});
    // Button 0 reads targetBarButton0BG.png and targetBarButton0Pressed.png, and so on up to
    // button 6.
    for (int i = 0; i < 7; ++i) {
        const std::string stem = "Images\\targetBarButton" + std::to_string(i);
        game.m_TargetBarButtonBG[i] = LoadPicture(stem + "BG.png", -1, {"permanent"});
        game.m_TargetBarButtonPressed[i] = LoadPicture(stem + "Pressed.png", -1, {"permanent"});
    }
    game.m_TargetBarBitmap = LoadPicture("Images\\targetBar.png", -1, {"permanent"});
    game.m_TargetBarBeamModel = LoadModel("Objects\\targetBarBeam.obj", {}, {});
    ModelOptions shiny;
    shiny.reflective = 0.5f;
    game.m_SupporterIconModel = LoadModel("Objects\\supportericon.obj", shiny, {});
    game.m_LockModel = LoadModel("Objects\\lock.obj", shiny, {});
    ModelOptions shinyNormals = shiny;
    shinyNormals.recalculateNormals = true;
    game.m_DlcIconModel = LoadModel("Objects\\dlc_icon.obj", shinyNormals, {});
    game.m_BadgeModels[0] = LoadModel("Objects\\Badges\\BrivosRacewayBadge.obj", shiny, {});
    game.m_BadgeModels[1] = LoadModel("Objects\\Badges\\Fall2021PumpkinBadge.obj", shiny, {});
    // The bunch shares the single pumpkin's texture, so badge slot 1 must be filled before this.
    ModelOptions pumpkinBunch = shiny;
    pumpkinBunch.textureParent = game.m_BadgeModels[1].get();
    game.m_BadgeModels[2] = LoadModel("Objects\\Badges\\Fall2021PumpkinBunchBadge.obj", pumpkinBunch, {});
    game.m_BadgeModels[3] = LoadModel("Objects\\Badges\\VelmoraDiveBronzeBadge.obj", shiny, {});
    // These fill badge slots 4 to 8 in this order: Silver lands in slot 4 and QuadrupleGold in
    // slot 8. All five take their texture from the bronze badge in slot 3.
    const char* dive[5] = {"Silver", "Gold", "DoubleGold", "TripleGold", "QuadrupleGold"};
    ModelOptions diveBadge = shiny;
    diveBadge.textureParent = game.m_BadgeModels[3].get();
    for (int i = 0; i < 5; ++i)
        game.m_BadgeModels[4 + i] =
            LoadModel(std::string("Objects\\Badges\\VelmoraDive") + dive[i] + "Badge.obj", diveBadge, {});
}

// The position is the button id that GamepadGlyph takes, so the order is fixed. Entries 14 to 21,
// the stick directions, are also read by the arcade glyph loop.
constexpr const char* kGlyphNames[22] = {
    "backbutton",    "startbutton",    "buttonA",       "buttonB",        "buttonX",      "buttonY",
    "leftbutton",    "rightbutton",    "dpadup",        "dpaddown",       "dpadleft",     "dpadright",
    "lefttrigger",   "righttrigger",   "leftstickup",   "leftstickdown",  "leftstickleft", "leftstickright",
    "rightstickup",  "rightstickdown", "rightstickleft", "rightstickright",
};

// The same button ids in the same order as kGlyphNames, with the spelling used by the diagram
// files: id 6 is "leftbutton" there and "LB" here.
constexpr const char* kDiagramNames[22] = {
    "Back", "Start", "A",  "B",  "X",    "Y",      "LB",     "RB",      "Up",   "Down",   "Left",
    "Right", "LT",   "RT", "LSUp", "LSDown", "LSLeft", "LSRight", "RSUp", "RSDown", "RSLeft", "RSRight",
};

// Creates the bitmaps for the shared pictures. The number after each path is the screen mode, with
// -1 for the default, and an empty tag list keeps a picture out of the "permanent" preload.
void LoadPictures(Game& game) {
    const Tags permanent{"permanent"};
    game.m_VignetteBitmap = LoadPicture("Images\\vignette.png", 3, permanent);
    game.m_GrainBitmap = LoadPicture("Images\\grain.png", 3, permanent);
    game.m_GrainVignetteBitmap = LoadPicture("Images\\grainvignette.png", 3, permanent);
    game.m_SpeakerNameBgBitmap = LoadPicture("Images\\speakernamebg.png", 2, {});
    game.m_SpeedLinesBitmap = LoadPicture("Images\\speedlines.png", -1, permanent);
    game.m_BoostPadBitmap = LoadPicture("Images\\boostpad.png", -1, {});
    game.m_BoostLaneBitmap = LoadPicture("Images\\boostlane.png", -1, permanent);
    game.m_WideHoldBitmap = LoadPicture("Images\\widehold.png", -1, permanent);
    game.m_SpeedometerBitmap = LoadPicture("Images\\speedometer.png", 0, permanent);
    game.m_FlashBitmap = LoadPicture("Images\\Flash.png", -1, permanent);
    // The track texture group: all ten slots, by track type.
    const std::pair<int, const char*> trackFiles[] = {
        {1, "Objects\\track-normal-diffuse.png"},      {2, "Objects\\track-heal-diffuse.png"},
        {3, "Objects\\track-damage-diffuse.png"},      {6, "Objects\\track-damagemiddle-diffuse.png"},
        {7, "Objects\\track-damagesides-diffuse.png"}, {4, "Objects\\track-slow-diffuse.png"},
    };
    // Every slot gets a bitmap before any path is set, because the next loop reaches the slots
    // through their pointers. Types 0, 5, 8 and 9 have no file in the list, yet their slots are
    // still non-null bitmaps and carry the tag.
    for (auto& slot : game.m_TrackSurfaceTextures) slot = std::make_unique<Bitmap>();
    for (const auto& [type, file] : trackFiles) game.m_TrackSurfaceTextures[type]->SetSourceString(file, false);
    for (auto& slot : game.m_TrackSurfaceTextures) slot->AddTags(permanent);
    game.m_MenuIconBitmap = LoadPicture("Images\\menu_icon.png", 0, {});

    for (int id = 0; id < 22; ++id) {
        game.m_LargeGamepadGlyphBitmaps[id] = LoadPicture(std::string("Images\\") + kGlyphNames[id] + ".png", -1, permanent);
        game.m_SmallGamepadGlyphBitmaps[id] =
            LoadPicture(std::string("Images\\small") + kGlyphNames[id] + ".png", -1, permanent);
        // A plain pointer to the bitmap owned by the array beside it. It must be set again
        // whenever that bitmap is replaced, as this loop does.
        game.m_SmallGamepadGlyphs[id] = game.m_SmallGamepadGlyphBitmaps[id].get();
    }
    const char* arcade[7] = {"Boost", "Jump0", "Jump1", "Column0", "Column1", "Column2", "Column3"};
    // Slots 0 to 6 use the arcade button pictures and slots 7 to 14 the small stick glyphs: slot 7
    // maps to glyph 14, smallleftstickup.png, and slot 14 to glyph 21, smallrightstickright.png.
    // These are separate bitmaps even where the small gamepad glyphs name the same file.
    for (int i = 0; i < 15; ++i) {
        const std::string file = i < 7 ? std::string("Images\\ASCButton_Small_") + arcade[i] + ".png"
                                       : std::string("Images\\small") + kGlyphNames[14 + (i - 7)] + ".png";
        game.m_ArcadeGlyphBitmaps[i] = LoadPicture(file, -1, permanent);
        game.m_ArcadeGlyphs[i] = game.m_ArcadeGlyphBitmaps[i].get();
    }
    const char* modes[3] = {"gamepad", "keyboard", "ASC"};
    for (int i = 0; i < 3; ++i)
        game.m_ControlModeBitmaps[i] = LoadPicture(std::string("Images\\controlmode_") + modes[i] + ".png", 0, {});
    game.m_ButtonBackgroundGlowBitmap = LoadPicture("Images\\buttonbackgroundglow.png", -1, permanent);
    game.m_ButtonBackgroundBitmap = LoadPicture("Images\\buttonbackground.png", -1, permanent);
    // These paths begin with a lower-case "images": the path layer finds Images/.
    game.m_ControllerDiagramBackground = LoadPicture("images\\controllerdiagramBackground.png", -1, {"tutorial"});
    // Overlay and button id share the index. Like the background, the overlays are tagged
    // "tutorial", so the "permanent" filter does not select them.
    for (int id = 0; id < 22; ++id)
        game.m_ControllerDiagramOverlays[id] =
            LoadPicture(std::string("images\\controllerdiagram") + kDiagramNames[id] + ".png", -1, {"tutorial"});
    game.m_ZigZagBitmaps[0] = LoadPicture("Objects\\zigzag1.png", -1, permanent);
    game.m_ZigZagBitmaps[1] = LoadPicture("Objects\\zigzag2.png", -1, permanent);
    game.m_ZigZagShadowBitmap = LoadPicture("Objects\\zigzagshadow.png", -1, permanent);
    game.m_TrackLinesBitmap = LoadPicture("Objects\\tracklines.png", -1, permanent);
    game.m_DraftStreakBitmap = LoadPicture("Objects\\draftstreak.png", -1, permanent);
    game.m_Button4EmissiveBitmap = LoadPicture("Objects\\Button\\button4emissive.png", -1, permanent);
    game.m_Button4DiffuseBitmap = LoadPicture("Objects\\Button\\button4diffuse.png", -1, permanent);
    game.m_NoteHilightArrowBitmap = LoadPicture("Images\\noteHilightArrow.png", 0, {});
}

// Prepares texts used across screens. Each is given the address of a font that lives in the game,
// so the fonts must stay in place for as long as the texts are used.
void SetUpSharedTexts(Game& game) {
    // The word mark: the title's first word, then each letter of its second.
    const char* wordMark[6] = {"KO", "R", "V", "A", "N", "E"};
    for (int i = 0; i < 6; ++i) {
        game.m_TitleWordMarkTexts[i].SetFont(&game.m_FontRajdhaniBold, 0.03f, 1);
        game.m_TitleWordMarkTexts[i].SetString(wordMark[i]);
    }
    // Only the font is set here; the counter's string has to come from whoever shows it.
    game.m_CreditsCounterText.SetFont(&game.m_FontRobotoMonoLight, 0.015f, 1);
    struct Judgement {
        const char* text;
        sf::Color fill;
    };
    const sf::Color red(255, 170, 170, 255);
    const sf::Color blue(170, 170, 255, 255);
    // The position is the index in m_JudgementTexts, so the order must match the code that picks a
    // text. Slots 2 to 5 share red, and slots 6 and 7 are both "GOOD" in blue, kept as two entries
    // so that either index finds a text.
    const Judgement judgements[8] = {
        {"SYNCHRONIZED", sf::Color(255, 255, 255, 255)}, {"GREAT", sf::Color(221, 221, 119, 255)},
        {"BAD", red}, {"MISS", red}, {"TOO EARLY", red}, {"TOO LATE", red}, {"GOOD", blue}, {"GOOD", blue},
    };
    for (int i = 0; i < 8; ++i) {
        RenderText& text = game.m_JudgementTexts[i];
        text.SetFont(&game.m_FontRobotoMonoLightItalic, 0.04f, 0);
        // The second colour has alpha 0, so it is fully transparent.
        text.SetColors(judgements[i].fill, sf::Color(0, 0, 0, 0));
        text.m_Centered = true;
        text.SetString(judgements[i].text);
    }
}

}  // namespace

// Looks up the large glyph of a button. The game keeps ownership, so callers must not delete the
// result, and they have to expect null.
Bitmap* Game::GamepadGlyph(int buttonId) const {
    // Ids 0 to 21 are valid; -1 or 22 gives null instead of reading outside the array. A valid id
    // also gives null while its slot has not been filled.
    if (buttonId < 0 || buttonId >= 22) return nullptr;
    return m_LargeGamepadGlyphBitmaps[buttonId].get();
}

// Runs the whole asset step in order. The loaders come first and the preload last, because the
// preload finds its work by tag and a model or picture created after it would be missed.
void LoadingScreen::LoadBitmapsAndFonts(Game& game) {
    DialogScreen::LoadPortraits();
    LoadModels(game);
    LoadRigs(game);
    LoadEffectModels(game);
    LoadPictures(game);
    SetUpSharedTexts(game);
    InitSongSelectionAssets();
    InitMissionScreenTexts();
    TagFilter filter;
    // Items tagged only "barriers", "sanity", "zvk", "tutorial" or with a rig's name do not match,
    // so this pass leaves their files alone. To have a new shared picture read at start-up, give
    // it the "permanent" tag.
    filter.include = {"permanent"};
    GraphicsBase::PreloadMatching(&filter);
}
