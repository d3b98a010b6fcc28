// The layout loader: the shipped layout becomes the engine nodes the screen looks for,
// and every broken file gives one error naming the file and the place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/engine/layout/LayoutLoader.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/CheckBox.h"
#include "platform/engine/scene/ImageView.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Panel.h"
#include "platform/engine/scene/Text.h"
#include "platform/engine/scene/TextField.h"
#include "screen/DesignSize.h"

namespace {

using engine::LayoutLoader;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The loader's functions take no engine, yet Load finds a bare file name through the search paths
// set on the engine here. An engine therefore has to exist, with its paths set, before a test
// loads the shipped layout.
class LayoutLoaderTest : public ::testing::Test {
protected:
    LayoutLoaderTest() {
        m_engine.GetAssetPaths().SetSearchPaths(
            {std::filesystem::path(TOLVEX_SOURCE_DIR) / "assets"});
    }

    // A layout document around one root node.
    static std::string Doc(const std::string& root) {
        // The root text goes in unchanged, so a case can add a field beside the root by passing
        // text that continues after the closing brace. The text before the root has no line break,
        // which the line numbers in expected errors rely on.
        return R"({"format": "tolvex-layout", "version": 1, "designSize": [100, 200], "root": )" +
               root + "}";
    }

    // As a member of the fixture the engine outlives the loaded nodes, which are locals of the
    // test body.
    engine::UiEngine m_engine{engine::AudioEngine::Output::kSilent};
};

template <class T>
T* Find(engine::Node& root, const std::string& parent, const std::string& name) {
    // Gives null for a missing parent, a missing child and a child of another type alike, so one
    // check against null covers all three.
    engine::Node* p = root.GetChildByName(parent);
    return p ? dynamic_cast<T*>(p->GetChildByName(name)) : nullptr;
}

TEST_F(LayoutLoaderTest, ShippedLayoutThroughTheAssetPath) {
    auto loaded = LayoutLoader::Load("MainScene.json");
    // Stops the test on failure, because everything below dereferences the root; the loader's own
    // error is printed as the reason.
    ASSERT_TRUE(loaded.root) << loaded.error;
    EXPECT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.designSize, kDesignSize) << "the application shows it at another size";
    // loaded owns the tree, and all the node pointers taken below are only borrowed from it.
    engine::Node& root = *loaded.root;

    // These must be direct children of the root and real panels; a plain node with the right name
    // fails the cast.
    for (const char* name :
         {"panel_login", "panel_no_touch", "panel_popup_msg", "panel_notice", "panel_ads",
          "panel_tolvex", "panel_popup_transfer_num", "panel_circle_progress", "panel_popup_exit"})
        EXPECT_NE(dynamic_cast<engine::Panel*>(root.GetChildByName(name)), nullptr) << name;

    auto* login = Find<engine::Button>(root, "panel_login", "bt_login");
    ASSERT_NE(login, nullptr);
    // The contract check demands the same tag 100 for this button, so the two tests must change
    // together.
    EXPECT_EQ(login->GetTag(), 100);
    EXPECT_EQ(login->GetTitleText(), "로그인");
    EXPECT_EQ(login->GetNormalLook().strImage, "MainScene/tolvex_btn_login.png");
    EXPECT_EQ(login->GetDisabledLook().strImage, "MainScene/tolvex_btn_login_dim.png");
    EXPECT_EQ(login->GetPosition().x, 120);

    auto* pw = Find<engine::TextField>(root, "panel_login", "txt_input_pw");
    ASSERT_NE(pw, nullptr);
    EXPECT_TRUE(pw->IsPasswordEnabled());
    EXPECT_EQ(pw->GetPlaceHolder(), "비밀번호를 입력하세요");
    EXPECT_TRUE(Find<engine::CheckBox>(root, "panel_login", "check_save_pw"));

    engine::Node* login_panel = root.GetChildByName("panel_login");
    // The login panel starts both parked to the left and hidden.
    EXPECT_EQ(login_panel->GetPosition(), (engine::Vec2{-1080, 0}));
    EXPECT_FALSE(login_panel->IsVisible());

    auto* service = dynamic_cast<engine::Panel*>(root.GetChildByName("panel_tolvex"));
    ASSERT_NE(service, nullptr);
    // The service panel starts fully transparent, so its visible children below do not show yet.
    EXPECT_EQ(service->GetOpacity(), 0);
    EXPECT_TRUE(service->HasBackgroundColor());
    EXPECT_EQ(service->GetBackgroundColor(), (engine::Color{0xF1, 0xF4, 0xF9, 255}));
    // Two steps by tag: the first 0 is the box around the request lists, the second 0 is the list
    // inside it that starts visible.
    auto* lists = service->GetChildByTag(0);
    ASSERT_NE(lists, nullptr);
    auto* pending = dynamic_cast<engine::ListView*>(lists->GetChildByTag(0));
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(pending->IsVisible());
    EXPECT_EQ(pending->GetItemsMargin(), 16);
    auto* state = dynamic_cast<engine::ImageView*>(service->GetChildByName("img_service_state"));
    ASSERT_NE(state, nullptr);
    // A texture shows that the picture file was really found and read, not just that its name was
    // stored.
    EXPECT_NE(state->GetTexture(), nullptr);
    auto* money = dynamic_cast<engine::Text*>(service->GetChildByName("txt_money"));
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->GetTextHorizontalAlignment(), engine::TextAlign::kRight);
    EXPECT_EQ(
        service->GetChildByName("img_list_request_template")->GetChildByName("bt_call")->GetTag(),
        410);
}

TEST_F(LayoutLoaderTest, ListViewChildrenAreItemsAndLooksMayBeColours) {
    auto loaded = LayoutLoader::Parse(Doc(R"({"kind": "listview", "size": [100, 100], "children": [
        {"kind": "button", "name": "b", "size": [100, 40], "normal": "#FF000080", "bright": false},
        {"kind": "node", "size": [100, 40], "scale": [2, 3], "rotation": 90, "zOrder": -1}]})"),
                                      "list.json");
    ASSERT_TRUE(loaded.root) << loaded.error;
    auto* list = dynamic_cast<engine::ListView*>(loaded.root.get());
    ASSERT_NE(list, nullptr);
    // Children of a list view must arrive as its items, in document order: the button first, the
    // plain node second.
    ASSERT_EQ(list->GetItemCount(), 2u);
    auto* button = dynamic_cast<engine::Button*>(list->GetItems()[0]);
    ASSERT_NE(button, nullptr);
    // Eight digits carry the alpha last: FF, 00, 00, 80 become 255, 0, 0, 128. A look starting
    // with "#" is a colour, so the picture name stays empty.
    EXPECT_EQ(button->GetNormalLook().color, (engine::Color{255, 0, 0, 128}));
    EXPECT_EQ(button->GetNormalLook().strImage, "");
    EXPECT_FALSE(button->IsBright());
    engine::Node* node = list->GetItems()[1];
    // Scale is given as a pair here, which sets the two axes apart; the fault table below also
    // passes it as a single number.
    EXPECT_EQ(node->GetScaleX(), 2);
    EXPECT_EQ(node->GetScaleY(), 3);
    EXPECT_EQ(node->GetRotation(), 90);
    EXPECT_EQ(node->GetLocalZOrder(), -1);
}

TEST_F(LayoutLoaderTest, MissingFile) {
    auto loaded = LayoutLoader::Load("no/such/layout.json");
    EXPECT_EQ(loaded.root, nullptr);
    // The file is named as the caller asked for it, and the reason is the system's text for a
    // missing file.
    EXPECT_EQ(loaded.error, "no/such/layout.json: cannot open: No such file or directory");
}

TEST_F(LayoutLoaderTest, SyntaxErrorNamesLineAndColumn) {
    auto loaded =
        LayoutLoader::Parse("{\n  \"format\": \"tolvex-layout\",\n  \"version\": 1,,\n}", "x.json");
    EXPECT_EQ(loaded.root, nullptr);
    // In the third line the value 1 stands in column 14 and its comma in 15, so the surplus comma
    // is column 16. Only the start is compared, as the rest is the parser's wording.
    EXPECT_THAT(loaded.error, StartsWith("x.json: line 3, column 16: syntax error"));
}

TEST_F(LayoutLoaderTest, NumberBeyondTheDoubleRangeNamesLineAndColumn) {
    auto loaded =
        LayoutLoader::Parse(Doc("{\"kind\": \"node\",\n \"position\": [1e400, 0]}"), "x.json");
    EXPECT_EQ(loaded.root, nullptr);
    // 1e400 is beyond what a double holds, about 1.8e308. In the second line the number fills
    // columns 15 to 19, and the error names its last character.
    EXPECT_EQ(loaded.error, "x.json: line 2, column 19: number overflow parsing '1e400'");
}

// One broken document and its complete error. text is a std::string because most cases are put
// together at run time by Doc.
struct Broken {
    const char* what;
    std::string text;
    const char* error;
};

// An error reads file, path to the place, node, reason. The path counts children from 0; the node
// is given by name in round brackets, or by its index when it has none, as in
// "/root/children/1/tag ([1])". The root's own errors carry no such bracket here.
TEST_F(LayoutLoaderTest, EachFaultNamesThePlace) {
    // Left open on purpose: each case that uses it adds its children and closes the list and the
    // panel with "]}".
    const std::string kNested = R"({"kind": "panel", "name": "a", "children": [)";
    std::string deep = R"({"kind": "node"})";
    // Wraps the innermost node 70 times, which makes 71 levels, above the limit of 64.
    for (int i = 0; i < 70; ++i) deep = R"({"kind": "node", "children": [)" + deep + "]}";
    // Only the first fault is reported: the case without a design size also has a root without a
    // kind. The range cases sit at the edges of the number types. 1e39 fits a double but not a
    // float, whose limit is about 3.4e38. 18446744073709551615 is 2^64 - 1 and would turn into -1,
    // a valid tag, if read as signed. 2147483648 is one above the largest int.
    const Broken cases[] = {
        {"not an object", "[]", "x.json: /: must be a layout object"},
        {"other format", R"({"format": "other", "version": 1})",
         "x.json: /format: must be \"tolvex-layout\""},
        {"other version", R"({"format": "tolvex-layout", "version": 2})",
         "x.json: /version: must be 1"},
        {"no design size", R"({"format": "tolvex-layout", "version": 1, "root": {}})",
         "x.json: /: has no \"designSize\""},
        {"no root", R"({"format": "tolvex-layout", "version": 1, "designSize": [1, 1]})",
         "x.json: /: has no \"root\" node"},
        {"field beside the root", Doc(R"({"kind": "node"}, "extra": 1)"),
         "x.json: /extra: unknown field"},
        {"no kind", Doc(kNested + R"({"name": "b"}]})"),
         "x.json: /root/children/0 (b): has no \"kind\""},
        {"unknown kind", Doc(kNested + R"({"kind": "buton", "name": "b"}]})"),
         "x.json: /root/children/0/kind (b): unknown kind \"buton\" (node, panel, image, text, "
         "textfield, button, checkbox, listview)"},
        {"tag not a number", Doc(kNested + R"({"kind": "node"}, {"kind": "node", "tag": "1"}]})"),
         "x.json: /root/children/1/tag ([1]): must be a whole number"},
        {"misspelt field",
         Doc(kNested + R"({"kind": "panel", "name": "b", "colour": "#FFFFFF"}]})"),
         "x.json: /root/children/0/colour (b): unknown field"},
        {"touch on a plain node", Doc(R"({"kind": "node", "touchEnabled": true})"),
         "x.json: /root/touchEnabled: unknown field"},
        {"bad colour", Doc(R"({"kind": "panel", "color": "#12345"})"),
         "x.json: /root/color: must be a colour \"#RRGGBB\" or \"#RRGGBBAA\""},
        {"bad look", Doc(R"({"kind": "button", "normal": "#XYZXYZ"})"),
         "x.json: /root/normal: must be a picture name or a colour \"#RRGGBB\" or \"#RRGGBBAA\""},
        {"opacity out of range", Doc(R"({"kind": "node", "opacity": 256})"),
         "x.json: /root/opacity: must lie between 0 and 255"},
        {"negative size", Doc(R"({"kind": "node", "size": [10, -1]})"),
         "x.json: /root/size: must lie between 0 and 1e+06"},
        {"position not a pair", Doc(R"({"kind": "node", "position": [1]})"),
         "x.json: /root/position: must be [x, y]"},
        {"bad alignment", Doc(R"({"kind": "text", "align": "middle"})"),
         "x.json: /root/align: must be one of \"left\", \"center\", \"right\""},
        {"children not a list", Doc(R"({"kind": "node", "children": {}})"),
         "x.json: /root/children: must be a list of nodes"},
        {"child not an object", Doc(R"({"kind": "node", "children": [3]})"),
         "x.json: /root/children/0 ([0]): must be a node object"},
        {"scale beyond the float range", Doc(R"({"kind": "node", "scale": 1e39})"),
         "x.json: /root/scale: must lie between -1e+06 and 1e+06"},
        {"pair beyond the float range", Doc(R"({"kind": "node", "position": [0, -1e39]})"),
         "x.json: /root/position: must lie between -1e+06 and 1e+06"},
        {"tag beyond the signed range", Doc(R"({"kind": "node", "tag": 18446744073709551615})"),
         "x.json: /root/tag: must lie between -2147483648 and 2147483647"},
        {"tag just above the int range", Doc(R"({"kind": "node", "tag": 2147483648})"),
         "x.json: /root/tag: must lie between -2147483648 and 2147483647"},
    };
    for (const auto& c : cases) {
        auto loaded = LayoutLoader::Parse(c.text, "x.json");
        // A fault anywhere must give no tree at all, not the part that was read before it.
        EXPECT_EQ(loaded.root, nullptr) << c.what;
        EXPECT_EQ(loaded.error, c.error) << c.what;
    }
    auto loaded = LayoutLoader::Parse(Doc(deep), "x.json");
    EXPECT_EQ(loaded.root, nullptr);
    // Kept out of the table because its path is long; only the reason at the end is compared.
    EXPECT_THAT(loaded.error, HasSubstr(": nesting deeper than 64 levels"));
}

}  // namespace
