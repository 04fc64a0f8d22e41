/*
 * Checks two ways content reaches the game: asset paths in scene text turned into objects by a
 * resolver registered per type, and text tables found by bare name under the content folder. Both
 * depend on process-wide settings, the resolver and the content folder, so each test undoes what
 * it set.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/component_registry.h"
#include "engine/data/content.h"
#include "engine/data/scenes.h"
#include "engine/data/text_resources.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct Picture {
    std::string from;
    bool placeholder = false;
};

struct Frame : Component {
    AssetRef<Picture> picture;
    // The name given here is the key looked up in the component's JSON, so it has to match
    // "picture" in the scenes below.
    static void Reflect(StructBuilder<Frame>& r) { r.Field("picture", &Frame::picture); }
};

TEST(AssetsTest, SceneAssetPathsGoThroughTheRegisteredResolver) {
    World world;
    ComponentRegistry::Register<Frame>("Frame");
    const char* scene =
        R"({"objects": [{"name": "F", "components": [{"type": "Frame", "picture": "sprites/cat.svg"}]}]})";
    // A failed load becomes a null pointer, which lets the assertion stop the test before anything
    // is dereferenced.
    Scene* s = Scenes::LoadTextNow(scene, "S").value_or(nullptr);
    ASSERT_NE(s, nullptr);
    Frame* f = s->Find("F")->GetComponent<Frame>();
    EXPECT_EQ(f->picture.path, "sprites/cat.svg"); // no resolver yet: the path is kept, the slot stays empty
    EXPECT_FALSE(f->picture);

    // From here on, loading a scene passes each Picture path to this function and stores the
    // result in the slot.
    Assets::SetResolver<Picture>([](const std::string& path) {
        auto p = std::make_shared<Picture>();
        p->from = path;
        p->placeholder = path.find("missing") != std::string::npos; // a resolver's stand-in for a bad file
        return p;
    });
    s = Scenes::LoadTextNow(
            R"({"objects": [{"name": "F", "components": [{"type": "Frame", "picture": "missing.svg"}]}]})", "S2")
            .value_or(nullptr);
    ASSERT_NE(s, nullptr) << "a missing asset never fails the scene";
    f = s->Find("F")->GetComponent<Frame>();
    ASSERT_TRUE(f->picture);
    EXPECT_EQ(f->picture->from, "missing.svg");
    EXPECT_TRUE(f->picture->placeholder);
    Assets::ClearResolver<Picture>();
}

TEST(TextResourcesTest, LoadsByNameFromTheContentTexts) {
    const std::string saved = ContentDir();
    const fs::path dir = fs::temp_directory_path() / ("dollhouse-texts-" + std::to_string(::getpid()));
    fs::create_directories(dir / "texts");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the load reads it.
    std::ofstream(dir / "texts" / "TextsParental.csv") << "code,English\nhello,Hello\n";
    SetContentDir(dir.string());
    auto text = TextResources::Load("TextsParental");
    // The folder is restored and removed before the first ASSERT, because a failing ASSERT returns
    // at once and would skip the cleanup.
    SetContentDir(saved);
    fs::remove_all(dir);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "code,English\nhello,Hello\n");
}

} // namespace
