/*
 * Turns a layout's JSON text into a tree of nodes and a design size, or into an error naming the
 * file, the place and the fault. Load finds and reads the file, then Parse checks the header and
 * builds the tree recursively from the root. A separate FieldReader for each JSON object checks
 * the fields and notes which were asked for, so its RejectUnread call has to follow all other
 * reads of that object. Faults are thrown from any depth and caught in Parse, so a failed load
 * returns no partial tree.
 */
#include "platform/engine/layout/LayoutLoader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/engine/resources/AssetPaths.h"
#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/CheckBox.h"
#include "platform/engine/scene/ImageView.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Panel.h"
#include "platform/engine/scene/SceneServices.h"
#include "platform/engine/scene/Text.h"
#include "platform/engine/scene/TextField.h"
#include "platform/json/JsonRead.h"
#include "util/RegularFile.h"

namespace engine {

namespace {

using nlohmann::json;

// Parse demands an exact match on both constants, so a file with another version number is
// refused, not read in part.
constexpr const char* kFormat = "tolvex-layout";
constexpr int kVersion = 1;
// Deeper trees are no screen; the limit keeps a broken file from exhausting the stack.
constexpr int kMaxDepth = 64;

// A fault in the file and where it is; becomes the load error.
struct Fault {
    // A JSON pointer, followed by the path of node names when there is one, such as
    // "/root/children/0/tag (title)".
    std::string place;
    std::string message;
};

// The stream's default six significant digits keep limits short in messages: 1e6 prints as 1e+06.
std::string Short(double d) {
    std::ostringstream s;
    s << d;
    return s.str();
}

// Reads the fields of one JSON object, each with its expected type, and remembers which
// fields were read so that a misspelt one is a fault rather than a silently lost look.
class FieldReader {
public:
    // Keeps a reference to the JSON, which must outlive the reader. Nothing is looked up here, so
    // a reader may be made before the value is known to be an object.
    FieldReader(const json& j, std::string pointer, std::string path)
        : m_j(j), m_pointer(std::move(pointer)), m_path(std::move(path)) {}

    // An empty field blames the object itself. Since this never returns, callers need no return
    // value after it.
    [[noreturn]] void Fail(const std::string& field, const std::string& message) const {
        std::string place = m_pointer + (field.empty() ? "" : "/" + field);
        if (!m_path.empty()) place += " (" + m_path + ")";
        throw Fault{place, message};
    }

    // Notes the key even when it is absent. An explicit null counts as present, so it fails the
    // caller's type check and does not fall back. The pointer leads into the document and lives as
    // long as it does.
    const json* Find(const char* key) {
        m_read.insert(key);
        auto it = m_j.find(key);
        return it == m_j.end() ? nullptr : &*it;
    }

    std::string Text(const char* key, std::string fallback = {}) {
        const json* v = Find(key);
        if (!v) return fallback;
        if (!v->is_string()) Fail(key, "must be a text");
        return v->get<std::string>();
    }

    bool Flag(const char* key, bool fallback) {
        const json* v = Find(key);
        if (!v) return fallback;
        if (!v->is_boolean()) Fail(key, "must be true or false");
        return v->get<bool>();
    }

    int Whole(const char* key, int fallback, int low = INT32_MIN, int high = INT32_MAX) {
        const json* v = Find(key);
        if (!v) return fallback;
        // A number written with a fraction is refused even if it is whole, so 2.0 fails where 2
        // passes.
        if (!v->is_number_integer()) Fail(key, "must be a whole number");
        // An unsigned number above the signed range would wrap when read as signed.
        const bool inRange =
            v->is_number_unsigned()
                ? high >= 0 && v->get<std::uint64_t>() <= static_cast<std::uint64_t>(high)
                : v->get<std::int64_t>() >= low && v->get<std::int64_t>() <= high;
        if (!inRange)
            Fail(key, "must lie between " + std::to_string(low) + " and " + std::to_string(high));
        // The value fits an int by now: 3000000000, for one, is stored unsigned and has already
        // failed against the upper limit.
        return static_cast<int>(v->get<std::int64_t>());
    }

    float Number(const char* key, float fallback, double low = -1e6, double high = 1e6) {
        const json* v = Find(key);
        if (!v) return fallback;
        if (!v->is_number()) Fail(key, "must be a number");
        return Bounded(key, *v, low, high);
    }

    // [x, y], each within the bounds; `either` also takes one number for both (scale).
    std::array<float, 2> Pair(const char* key, std::array<float, 2> fallback, double low = -1e6,
                              bool either = false) {
        const json* v = Find(key);
        if (!v) return fallback;
        if (either && v->is_number()) {
            float f = Bounded(key, *v, low, 1e6);
            return {f, f};
        }
        // The size is tested before the elements are touched, since indexing a const array past
        // its end is undefined.
        if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number())
            Fail(key, either ? "must be a number or [x, y]" : "must be [x, y]");
        return {Bounded(key, (*v)[0], low, 1e6), Bounded(key, (*v)[1], low, 1e6)};
    }

    Color Colour(const char* key, Color fallback) {
        const json* v = Find(key);
        if (!v) return fallback;
        Color c;
        if (!v->is_string() || !ParseColour(v->get<std::string>(), c))
            Fail(key, "must be a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
        return c;
    }

    // A control's look: a picture name, or a plain colour written "#RRGGBB[AA]".
    Look LookOf(const char* key) {
        Look look;
        std::string s = Text(key);
        // A leading # settles that this is a colour, so "#12" is a fault and not a picture of that
        // name. A missing field leaves the picture name empty and the colour at its default.
        if (!s.empty() && s[0] == '#') {
            if (!ParseColour(s, look.color))
                Fail(key, "must be a picture name or a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
        } else {
            look.strImage = s;
        }
        return look;
    }

    template <typename E>
    E Choice(const char* key, E fallback,
             std::initializer_list<std::pair<const char*, E>> choices) {
        const json* v = Find(key);
        if (!v) return fallback;
        // Collects the words passed over, so when nothing matches the message lists all the
        // choices. A value that is not a string gets that same message.
        std::string words;
        for (const auto& [word, value] : choices) {
            if (v->is_string() && v->get<std::string>() == word) return value;
            words += (words.empty() ? "\"" : ", \"") + std::string(word) + "\"";
        }
        Fail(key, "must be one of " + words);
    }

    // Stops at the first field nobody asked for. Because only the fields of the node's own kind
    // are read, a "title" on a panel is a fault too.
    void RejectUnread() const {
        for (auto it = m_j.begin(); it != m_j.end(); ++it)
            if (!m_read.count(it.key())) Fail(it.key(), "unknown field");
    }

    const std::string& Pointer() const { return m_pointer; }
    const std::string& Path() const { return m_path; }

private:
    // Checked as a double, so a number beyond the float range is refused, never infinite.
    float Bounded(const char* key, const json& v, double low, double high) const {
        const double d = v.get<double>();
        // Written as a negated range test, so a NaN, which fails both comparisons, would be
        // refused as well.
        if (!(d >= low && d <= high))
            Fail(key, "must lie between " + Short(low) + " and " + Short(high));
        return static_cast<float>(d);
    }

    // Leaves c untouched on failure. "#FF8000" gives 255, 128, 0 and, having no fourth pair, alpha
    // 255.
    static bool ParseColour(const std::string& s, Color& c) {
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#' ||
            s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            return false;
        // The digits were checked above, so stoul has nothing to throw on and cannot accept a sign
        // or a space.
        auto byte = [&](size_t i) {
            return static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16));
        };
        c = Color{byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : uint8_t{255}};
        return true;
    }

    const json& m_j;
    std::string m_pointer;
    std::string m_path;
    std::set<std::string> m_read;
};

constexpr std::initializer_list<std::pair<const char*, TextAlign>> kAligns = {
    {"left", TextAlign::kLeft}, {"center", TextAlign::kCenter}, {"right", TextAlign::kRight}};

void ReadPanel(Panel& panel, FieldReader& r) {
    // Find serves as a presence test: without "color" the setter is not called, and the panel
    // keeps the background it was built with.
    if (r.Find("color")) panel.SetBackgroundColor(r.Colour("color", {}));
    panel.SetBackgroundImage(r.Text("image"));
}

void ReadImage(ImageView& image, FieldReader& r) {
    std::string name = r.Text("image");
    // A missing picture is logged by the texture cache; the layout check reports it.
    if (!name.empty()) image.LoadTexture(name);
}

// Shared by labels and text fields. Size and colour fall back to what the object already holds, so
// their defaults stay in the class; a missing font gives an empty name and a missing alignment
// means left.
void ReadTextLook(TextLook& look, FieldReader& r) {
    look.SetFontName(r.Text("font"));
    look.SetFontSize(r.Number("fontSize", look.GetFontSize(), 1, 1000));
    look.SetTextColor(r.Colour("color", look.GetTextColor()));
    look.SetTextHorizontalAlignment(r.Choice("align", TextAlign::kLeft, kAligns));
}

void ReadText(Text& text, FieldReader& r) {
    ReadTextLook(text, r);
    text.SetString(r.Text("text"));
}

void ReadTextField(TextField& field, FieldReader& r) {
    ReadTextLook(field, r);
    field.SetPlaceHolder(r.Text("placeholder"));
    field.SetPlaceHolderColor(r.Colour("placeholderColor", field.GetPlaceHolderColor()));
    field.SetPasswordEnabled(r.Flag("password", false));
    field.SetPasswordStyleText(r.Text("mask", field.GetPasswordStyleText()));
    // Without this field the limit stays as the text field was built.
    if (r.Find("maxLength")) {
        field.SetMaxLengthEnabled(true);
        field.SetMaxLength(r.Whole("maxLength", 0, 1, 100000));
    }
    // After the limit, so the text is held to it.
    field.SetString(r.Text("text"));
}

void ReadButton(Button& button, FieldReader& r) {
    // All three looks are set even when absent from the file; a missing one becomes an empty look.
    button.SetNormalLook(r.LookOf("normal"));
    button.SetPressedLook(r.LookOf("pressed"));
    button.SetDisabledLook(r.LookOf("disabled"));
    button.SetTitleText(r.Text("title"));
    button.SetTitleFontName(r.Text("font"));
    button.SetTitleFontSize(r.Number("fontSize", button.GetTitleFontSize(), 1, 1000));
    button.SetTitleColor(r.Colour("color", button.GetTitleColor()));
}

void ReadCheckBox(CheckBox& box, FieldReader& r) {
    box.SetOffLook(r.LookOf("off"));
    box.SetOnLook(r.LookOf("on"));
    box.SetSelected(r.Flag("selected", false));
}

void ReadListView(ListView& list, FieldReader& r) {
    list.SetDirection(r.Choice(
        "direction", ListDirection::kVertical,
        {{"vertical", ListDirection::kVertical}, {"horizontal", ListDirection::kHorizontal}}));
    list.SetItemsMargin(r.Number("itemsMargin", 0, 0));
    list.SetBounceEnabled(r.Flag("bounce", false));
    list.SetScrollBarEnabled(r.Flag("scrollBar", true));
}

// Reads only the fields special to a kind and leaves the common ones to BuildNode. It never
// returns null, as an unknown kind throws.
std::unique_ptr<Node> Create(const std::string& kind, FieldReader& r) {
    if (kind == "node") return std::make_unique<Node>();
    if (kind == "panel") {
        auto n = std::make_unique<Panel>();
        ReadPanel(*n, r);
        return n;
    }
    if (kind == "image") {
        auto n = std::make_unique<ImageView>();
        ReadImage(*n, r);
        return n;
    }
    if (kind == "text") {
        auto n = std::make_unique<Text>();
        ReadText(*n, r);
        return n;
    }
    if (kind == "textfield") {
        auto n = std::make_unique<TextField>();
        ReadTextField(*n, r);
        return n;
    }
    if (kind == "button") {
        auto n = std::make_unique<Button>();
        ReadButton(*n, r);
        return n;
    }
    if (kind == "checkbox") {
        auto n = std::make_unique<CheckBox>();
        ReadCheckBox(*n, r);
        return n;
    }
    if (kind == "listview") {
        auto n = std::make_unique<ListView>();
        ReadListView(*n, r);
        return n;
    }
    r.Fail("kind", "unknown kind \"" + kind +
                       "\" (node, panel, image, text, textfield, button, checkbox, listview)");
}

// Builds one node with everything below it. The pointer locates it in the JSON, while the path
// names it for a human reader; both go into error messages.
std::unique_ptr<Node> BuildNode(const json& j, const std::string& pointer, const std::string& path,
                                int depth) {
    FieldReader r(j, pointer, path);
    if (!j.is_object()) r.Fail("", "must be a node object");
    // The root has depth 0, so depth 64 is still accepted and 65 is refused before any of its
    // fields are read.
    if (depth > kMaxDepth)
        r.Fail("", "nesting deeper than " + std::to_string(kMaxDepth) + " levels");
    if (!r.Find("kind")) r.Fail("", "has no \"kind\"");
    // The kind's own fields come first, since the common settings below need an existing node to
    // apply to.
    std::unique_ptr<Node> node = Create(r.Text("kind"), r);

    node->SetName(r.Text("name"));
    node->SetTag(r.Whole("tag", -1));
    auto pos = r.Pair("position", {0, 0});
    node->SetPosition({pos[0], pos[1]});
    auto anchor = r.Pair("anchor", {0, 0});
    node->SetAnchorPoint({anchor[0], anchor[1]});
    // Before the size, so a picture's own size never overrides the layout's.
    if (r.Find("size")) {
        // The lower bound of 0 refuses negative sizes. Without the field the node keeps the size
        // it has by now.
        auto size = r.Pair("size", {0, 0}, 0);
        node->SetContentSize({size[0], size[1]});
    }
    // The one pair here that may be a single number: 2 becomes 2 on both axes. Negative values
    // pass.
    auto scale = r.Pair("scale", {1, 1}, -1e6, true);
    node->SetScale(scale[0], scale[1]);
    node->SetRotation(r.Number("rotation", 0));
    node->SetLocalZOrder(r.Whole("zOrder", 0));
    node->SetVisible(r.Flag("visible", true));
    node->SetOpacity(static_cast<uint8_t>(r.Whole("opacity", 255, 0, 255)));
    // The fallback asks the node, so a kind that clips by default keeps doing so unless the file
    // says otherwise.
    node->SetClippingEnabled(r.Flag("clip", node->IsClippingEnabled()));

    // These two fields are read for widgets only, so on a plain "node" they are left unread and
    // end as a fault.
    auto* widget = dynamic_cast<Widget*>(node.get());
    if (widget) {
        widget->SetTouchEnabled(r.Flag("touchEnabled", widget->IsTouchEnabled()));
        widget->SetBright(r.Flag("bright", true));
    }

    if (const json* children = r.Find("children")) {
        if (!children->is_array()) r.Fail("children", "must be a list of nodes");
        // A list view takes its children as items through its own call; other nodes take them as
        // plain children.
        auto* list = dynamic_cast<ListView*>(node.get());
        for (size_t i = 0; i < children->size(); ++i) {
            const json& c = (*children)[i];
            // The child has not been checked yet, hence the tests before its name is used. A third
            // child without a name under "menu" is shown as "menu/[2]"; the root adds nothing to
            // the path.
            std::string step = c.is_object() && c.contains("name") && c["name"].is_string()
                                   ? c["name"].get<std::string>()
                                   : "[" + std::to_string(i) + "]";
            auto child = BuildNode(c, pointer + "/children/" + std::to_string(i),
                                   path.empty() ? step : path + "/" + step, depth + 1);
            if (list)
                list->PushBackCustomItem(std::move(child));
            else
                node->AddChild(std::move(child));
        }
    }
    // Has to stay behind the last read. The children are built by then, so a fault inside a child
    // is reported before an unknown field here.
    r.RejectUnread();
    return node;
}

}  // namespace

LayoutLoader::Result LayoutLoader::Load(const std::string& file) {
    std::filesystem::path path;
    // Without services, or when the lookup gives an empty path, the name is opened as it stands.
    // Errors carry the name the caller passed, not the resolved path.
    if (auto* services = SceneServices::Current())
        path = services->GetAssetPaths().FullPathFor(file);
    if (path.empty()) path = file;
    std::string text;
    // Far more than any layout; a FIFO in the file's place is refused, never waited on.
    constexpr size_t kMaxLayoutBytes = 64 * 1024 * 1024;
    const CReadResult read = ReadRegularFile(path.string(), kMaxLayoutBytes, text);
    if (!read) return {nullptr, {}, file + ": " + read.m_strReason};
    return Parse(text, file);
}

// Touches no file: the name passed in only labels errors, so text from any source can be parsed.
LayoutLoader::Result LayoutLoader::Parse(const std::string& text, const std::string& file) {
    // Declared outside the try block and kept to the end, because the readers hold references into
    // it.
    json doc;
    std::string error;
    if (!jsonread::Parse(text, doc, error)) return {nullptr, {}, file + ": " + error};
    try {
        FieldReader r(doc, "", "");
        if (!doc.is_object()) r.Fail("", "must be a layout object");
        // A missing field needs no case of its own: the format falls back to an empty text and the
        // version to 0, and neither matches.
        if (r.Text("format") != kFormat)
            r.Fail("format", std::string("must be \"") + kFormat + "\"");
        if (r.Whole("version", 0) != kVersion)
            r.Fail("version", "must be " + std::to_string(kVersion));
        // Presence is tested separately, so a missing field gets a clearer message than one with
        // the wrong shape.
        if (!r.Find("designSize")) r.Fail("", "has no \"designSize\"");
        // Both sides must be at least 1, so a loaded layout never has an empty design area.
        auto design = r.Pair("designSize", {0, 0}, 1);
        if (!r.Find("root")) r.Fail("", "has no \"root\" node");
        std::unique_ptr<Node> root = BuildNode(doc["root"], "/root", "", 0);
        // Waits until the root is built, so faults in the tree are reported before unknown fields
        // beside it.
        r.RejectUnread();
        return {std::move(root), Size{design[0], design[1]}, {}};
    } catch (const Fault& fault) {
        // A fault about the whole document has an empty place and is shown as "/", as in
        // "menu.json: /: has no "root" node".
        return {nullptr,
                {},
                file + ": " + (fault.place.empty() ? "/" : fault.place) + ": " + fault.message};
    } catch (const json::exception& e) {
        // The readers check every type first; this keeps a slip from ending the process.
        return {nullptr, {}, file + ": /: " + jsonread::Reason(e)};
    }
}

}  // namespace engine
