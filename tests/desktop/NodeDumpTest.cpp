/*
 * Checks the image search, the screen name and the JSON dump against one small scene with known
 * positions, and the file writer against a temporary folder. The fixture builds the scene anew for
 * each of its tests, mixing drawing orders, a turned and scaled parent, and a hidden branch. The
 * dump is read back through the strict test parser, so its syntax is tested along with its values.
 */
#include "platform/desktop/NodeDump.h"

#include <gtest/gtest.h>

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "tests/desktop/JsonParse.h"
#include "tests/desktop/Process.h"

namespace probe {

// A node that shows a named image of a given size, as sprites do.
class Picture : public eng::Node {
public:
    // The anchor is the middle, so `at` is the very point findImageCentre must report for an
    // unturned picture.
    static Picture* create(std::string name, eng::Size size, eng::Vec2 at) {
        auto* p = eng::makeAutoreleased<Picture>(std::move(name));
        p->setContentSize(size);
        p->setAnchorPoint({0.5f, 0.5f});
        p->setPosition(at);
        return p;
    }
    explicit Picture(std::string name) : name_(std::move(name)) {}
    std::string_view imageName() const override { return name_; }

private:
    std::string name_;
};

// The tests expect this class name as text, both as the screen name and in the dump, so renaming
// it breaks them.
class TrayLayer : public eng::Layer {
public:
    TrayLayer() = default;
};

}  // namespace probe

namespace desktop {
namespace {

using probe::Picture;
using test::Json;

// The layer gets four children under one image name, so only order and visibility tell the
// pictures apart. Sorted, they are the z -1 picture, turned, the hidden node and the z 1 picture;
// both tests count on these places.
class NodeDumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = eng::Scene::create();
        layer = eng::makeAutoreleased<probe::TrayLayer>();
        scene->addChild(layer);
        // Drawing order: below (z -1) before the layer's own z 0 children, then by arrival.
        layer->addChild(Picture::create("tool.png", {20, 20}, {100, 100}), 1);
        // Added second but drawn first: its z, not its arrival, decides.
        layer->addChild(Picture::create("tool.png", {20, 20}, {200, 100}), -1);
        turned = eng::Node::create();
        turned->setPosition(300, 300);
        turned->setScale(2.0f);
        turned->setRotation(90);
        turned->addChild(Picture::create("tool.png", {10, 20}, {10, 0}));
        layer->addChild(turned);
        // Only the parent is hidden. The picture inside is never marked itself, so the search has
        // to skip the whole branch.
        eng::Node* hidden = eng::Node::create();
        hidden->setVisible(false);
        hidden->addChild(Picture::create("tool.png", {5, 5}, {600, 600}));
        layer->addChild(hidden);
    }
    void TearDown() override {
        scene = nullptr;
        eng::ReleasePool::drain();
    }
    // Owns the tree; the two raw pointers below point into it and are good only while it lives.
    eng::RefPtr<eng::Scene> scene;
    eng::Layer* layer = nullptr;
    eng::Node* turned = nullptr;
};

TEST_F(NodeDumpTest, ImagePointsCountVisibleNodesInDrawingOrder) {
    EXPECT_EQ(findImageCentre(*scene, "tool.png", 1), eng::Vec2(200, 100));  // z -1 first
    // Through a parent turned 90 degrees clockwise and doubled: (10, 0) lands 20 below.
    std::optional<eng::Vec2> inTurned = findImageCentre(*scene, "tool.png", 2);
    // Stops the test before an empty optional is dereferenced. The checks after it allow a small
    // error, as rotation goes through rounded float arithmetic.
    ASSERT_TRUE(inTurned);
    EXPECT_NEAR(inTurned->x, 300, 1e-3);
    EXPECT_NEAR(inTurned->y, 280, 1e-3);
    EXPECT_EQ(findImageCentre(*scene, "tool.png", 3), eng::Vec2(100, 100));
    EXPECT_FALSE(findImageCentre(*scene, "tool.png", 4));  // the fourth is hidden
    EXPECT_FALSE(findImageCentre(*scene, "other.png", 1));
    EXPECT_EQ(screenName(scene.get()), "TrayLayer");
    // The RefPtr keeps the empty scene alive until the whole comparison is done.
    EXPECT_EQ(screenName(eng::RefPtr<eng::Scene>(eng::Scene::create()).get()), "");
}

TEST_F(NodeDumpTest, DumpIsOneJsonObjectWithEveryField) {
    std::string error;
    std::optional<Json> dump = test::parseJson(dumpScene(scene.get()), &error);
    ASSERT_TRUE(dump) << error;
    EXPECT_EQ((*dump)["screen"].string, "TrayLayer");
    // The list starts at the scene's children, so its one entry is the layer and not the scene.
    ASSERT_EQ((*dump)["nodes"].array.size(), 1u);
    const Json& root = (*dump)["nodes"][0];
    EXPECT_EQ(root["class"].string, "TrayLayer");
    EXPECT_EQ(root["image"].type, Json::Type::Null);
    const Json& kids = root["children"];
    // Must come before the indexing below, which throws when an element is missing.
    ASSERT_EQ(kids.array.size(), 4u);
    const Json& first = kids[0];
    // Pins the set of fields and their written order. Lookups could not show a lost field, as a
    // missing member reads as null.
    EXPECT_EQ(first.keys(),
              (std::vector<std::string>{"class", "image", "tag", "z", "pos", "anchor", "scale",
                                        "rotation", "visible", "opacity", "box", "children"}));
    EXPECT_EQ(first["class"].string, "Picture");
    EXPECT_EQ(first["image"].string, "tool.png");
    EXPECT_EQ(first["z"].number, -1);
    EXPECT_EQ(first["tag"].number, eng::Node::kNoTag);
    EXPECT_EQ(first["pos"][0].number, 200);
    EXPECT_EQ(first["anchor"][0].number, 0.5);
    EXPECT_EQ(first["opacity"].number, 255);
    EXPECT_TRUE(first["visible"].boolean);
    // Left, bottom, width, height: a 20 x 20 picture centred on (200, 100) starts at 190 and 90.
    const Json& box = first["box"];
    EXPECT_EQ(box[0].number, 190);
    EXPECT_EQ(box[1].number, 90);
    EXPECT_EQ(box[2].number, 20);
    EXPECT_EQ(box[3].number, 20);
    const Json& turnedJson = kids[1];
    EXPECT_EQ(turnedJson["scale"][1].number, 2);
    EXPECT_EQ(turnedJson["rotation"].number, 90);
    // Doubling makes 20 x 40 and the quarter turn swaps the sides, so the box is 40 wide and 20
    // high.
    const Json& inner = turnedJson["children"][0]["box"];  // 10 x 20, doubled and turned
    EXPECT_NEAR(inner[2].number, 40, 1e-3);
    EXPECT_NEAR(inner[3].number, 20, 1e-3);
    EXPECT_FALSE(kids[2]["visible"].boolean);  // hidden nodes are dumped, marked so
    EXPECT_EQ(kids[2]["children"].array.size(), 1u);
    EXPECT_EQ(kids[3]["z"].number, 1);
}

TEST(WriteFileWhole, ReplacesTheFileOrLeavesItAlone) {
    test::TempDir dir;
    std::string path = dir.file("tree.json");
    test::writeFile(path, "old");
    EXPECT_EQ(writeFileWhole(path, "{}\n"), "");
    EXPECT_EQ(test::readFile(path), "{}\n");
    // The parent folders do not exist, so the write has to fail and say so in the text it returns.
    // The last check shows that the earlier file kept its content.
    std::string error = writeFileWhole(dir.file("no/such/folder/x.json"), "{}");
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(test::readFile(path), "{}\n");
}

}  // namespace
}  // namespace desktop
