/*
 * Walks a parsed layout as JSON, without building the scene, and collects a line of text for each
 * broken expectation. Tables list the nodes, starting states and asset names to look for, and a
 * Checker runs through them before scanning the whole tree for picture names. Paths are resolved
 * step by step from the root, and nearly all checks share that lookup, so a missing parent is met
 * many times but reported once. The document must have an object as its root before a Checker is
 * made, which the public entry point ensures.
 */
#include "tools/tolvex-layout/LayoutContract.h"

#include <array>
#include <climits>
#include <set>
#include <string_view>

#include "screen/DesignSize.h"
#include "screen/ScreenControls.h"

namespace {

using nlohmann::json;

// Used in messages only; the comparison itself is made on the exact coordinates.
const std::string kParkedText = "(" + std::to_string(int(kParkedPosition.x)) + ", " +
                                std::to_string(int(kParkedPosition.y)) + ")";
// Stands for "no tag demanded". Zero could not serve, because 0 is a real tag that many paths here
// look for as "#0".
constexpr int kAnyTag = INT_MIN;

// A node the screen finds: a path of steps from the root ("name" by name, "#N" by tag), the
// kind it must have (null: any) and, for a step by name, the tag it must carry. The
// controls come from the screen's own table, the tabs' marks with the request lists.
struct Requirement {
    const char* path;
    const char* kind;
    int tag = kAnyTag;
};

// Parents stand before their children, so a missing panel is reported before anything inside it is
// looked up. The transfer popup's txt_transfer_num must carry tag 1 because the same text is also
// reached as "#1"; if two siblings had that tag, the lookup would report them as ambiguous.
constexpr Requirement kRequirements[] = {
    {"panel_login", "panel"},
    {"panel_no_touch", "panel"},
    {"panel_popup_msg", "panel"},
    {"panel_notice", "panel"},
    {"panel_ads", "panel"},
    {"panel_tolvex", "panel"},
    {"panel_popup_transfer_num", "panel"},
    {"panel_circle_progress", "panel"},
    {"panel_popup_exit", "panel"},
    {"panel_login/txt_input_user_id", "textfield"},
    {"panel_login/txt_input_pw", "textfield"},
    {"panel_ads/#0", nullptr},
    {"panel_ads/#0/#0", "image"},
    {"panel_tolvex/#0", nullptr},
    {"panel_tolvex/#0/#0", "listview"},
    {"panel_tolvex/#0/#1", "listview"},
    {"panel_tolvex/img_service_state", "image"},
    {"panel_tolvex/txt_transfer_num", "text"},
    {"panel_tolvex/txt_money", "text"},
    {"panel_tolvex/txt_call_request_count", "text"},
    {"panel_tolvex/txt_remain_db_count", "text"},
    {"panel_tolvex/txt_promote_count", "text"},
    {"panel_tolvex/txt_refresh_time", "text"},
    {"panel_tolvex/img_list_request_template", nullptr},
    {"panel_tolvex/img_list_request_template/txt_tel_num", "text"},
    {"panel_tolvex/img_list_request_template/txt_request_ymd", "text"},
    {"panel_tolvex/img_list_request_template/txt_request_hms", "text"},
    {"panel_tolvex/img_list_request_template/txt_pass_min", "text"},
    {"panel_popup_transfer_num/#0", nullptr},
    {"panel_popup_transfer_num/#0/#0", nullptr},
    {"panel_popup_transfer_num/#0/#0/#0", "listview"},
    {"panel_popup_transfer_num/#0/#0/#1", "text"},
    {"panel_popup_transfer_num/#0/#0/txt_transfer_num", "text", 1},
    {"panel_popup_transfer_num/#0/bt_transfer_num_template/#0", nullptr},
    {"panel_popup_transfer_num/#0/bt_transfer_num_template/#1", "text"},
    {"panel_popup_transfer_num/#0/bt_transfer_num_template/#2", "text"},
    {"panel_popup_msg/#0", nullptr},
    {"panel_popup_msg/#0/#0", nullptr},
    {"panel_popup_msg/#0/#0/#1", "text"},
    {"panel_popup_exit/#0", nullptr},
    {"panel_circle_progress/img_circle_progress", "image"},
};

// Nodes that slide in from the parking position, and the popups that wait hidden there.
constexpr const char* kParked[] = {
    "panel_login",        "panel_notice",        "panel_ads",
    "panel_popup_msg/#0", "panel_popup_exit/#0", "panel_popup_transfer_num/#0",
    "panel_popup_msg",    "panel_popup_exit",    "panel_popup_transfer_num",
};
// The two templates are here because rows are made by cloning them and showing the clone; a
// visible template would appear as a stray row. The transfer template's "#0" is the mark of the
// chosen row, so it has to start hidden in every clone.
constexpr const char* kHidden[] = {
    "panel_login",
    "panel_notice",
    "panel_ads",
    "panel_popup_msg",
    "panel_popup_exit",
    "panel_popup_transfer_num",
    "panel_circle_progress",
    "panel_tolvex/img_list_request_template",
    "panel_popup_transfer_num/#0/bt_transfer_num_template",
    "panel_popup_transfer_num/#0/bt_transfer_num_template/#0",
};

// Pictures and sounds the screen loads by name rather than through the layout.
constexpr const char* kNamedAssets[] = {
    "MainScene/tolvex_service_state_00.png",
    "MainScene/tolvex_service_state_01.png",
    "MainScene/ad_in_1.png",
    "MainScene/ad_in_2.png",
    "MainScene/ad_in_3.png",
    "MainScene/ad_it_1.png",
    "MainScene/ad_it_2.png",
    "MainScene/ad_it_3.png",
    "Sounds/ad_in_999.mp3",
    "Sounds/ad_it_999.mp3",
};

// Node fields that name a picture; a control's look may be a "#RRGGBB" colour instead.
constexpr const char* kPictureFields[] = {"image", "normal", "pressed", "disabled", "off", "on"};

// Wording for messages only; kinds not listed are already plain words and pass through unchanged.
std::string KindWord(std::string_view kind) {
    if (kind == "listview") return "list view";
    if (kind == "textfield") return "text field";
    if (kind == "checkbox") return "check box";
    return std::string(kind);
}

// A kind that is absent or not a string reads as "node", which then fails any requirement naming a
// kind.
std::string KindOf(const json& node) {
    auto it = node.find("kind");
    return it != node.end() && it->is_string() ? it->get<std::string>() : std::string("node");
}

// A value of the wrong type is treated like an absent one: "visible": 0 is no boolean, so it gives
// the fallback and not false.
bool Flag(const json& node, const char* key, bool fallback) {
    auto it = node.find(key);
    return it != node.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Accepts only an array of exactly two numbers. Anything else, such as [10] or [10, "20"], yields
// the whole fallback, never a mix of both.
std::array<double, 2> Pair(const json& node, const char* key, std::array<double, 2> fallback) {
    auto it = node.find(key);
    if (it == node.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() ||
        !(*it)[1].is_number())
        return fallback;
    return {(*it)[0].get<double>(), (*it)[1].get<double>()};
}

// Holds the state of one check: the document by reference, which must outlive it, and the problems
// found so far. Run is meant to be called once, as the list is not cleared between calls.
class Checker {
public:
    // Indexing a const JSON object with a missing key is undefined, so the caller has to make sure
    // "root" exists first.
    Checker(const json& doc, const std::filesystem::path& assetRoot)
        : m_doc(doc), m_root(doc["root"]), m_assetRoot(assetRoot) {}

    std::vector<std::string> Run() {
        // The checks don't depend on one another's results. Each resolves its own nodes and gives
        // up quietly on a missing one, since the lookup has already reported it.
        for (const auto& r : kRequirements) CheckRequirement(r);
        for (const auto& control : screen_controls::kControls) CheckControl(control);
        for (const char* path : kParked) CheckParked(path);
        for (const char* path : kHidden) CheckVisible(path, false);
        CheckNoTouch();
        CheckRequestLists();
        CheckPasswordMask();
        CheckPictures(m_root, "root");
        for (const char* name : kNamedAssets) CheckAsset(name, "picture or sound");
        return m_problems;
    }

private:
    void Report(const std::string& line) {
        // The set filters out repeats while the vector keeps the order in which problems were
        // first found.
        if (m_reported.insert(line).second) m_problems.push_back(line);
    }

    // Finds the node at path, reporting the first step that is missing or ambiguous.
    const json* Resolve(std::string_view path) {
        const json* node = &m_root;
        size_t start = 0;
        // For "panel_ads/#0" the first pass takes "panel_ads" (end 9, next start 10) and the
        // second "#0" (end 12, the path's length). Start then becomes 13 and the loop ends. The
        // part of the path walked so far names the place in a report.
        while (start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string_view::npos) end = path.size();
            std::string_view step = path.substr(start, end - start);
            std::string_view so_far = path.substr(0, end);
            node = Child(*node, step, so_far);
            if (!node) return nullptr;
            start = end + 1;
        }
        return node;
    }

    // Goes through all siblings instead of stopping at the first match, because duplicates are a
    // problem too. The first match is still returned, so checks below it carry on.
    const json* Child(const json& parent, std::string_view step, std::string_view where) {
        auto it = parent.find("children");
        const json* found = nullptr;
        int matches = 0;
        if (it != parent.end() && it->is_array()) {
            for (const auto& child : *it) {
                if (!child.is_object() || !Matches(child, step)) continue;
                if (!found) found = &child;
                ++matches;
            }
        }
        if (matches == 0) Report(std::string(where) + ": missing");
        if (matches > 1)
            Report(std::string(where) + ": " + std::to_string(matches) +
                   " siblings match, the screen would take the first");
        return found;
    }

    static bool Matches(const json& child, std::string_view step) {
        // A "#N" step compares text with the tag written in decimal, so "#1" finds the tag 1 but
        // "#01" would find nothing. Names beginning with "#" can't be reached by name.
        if (!step.empty() && step[0] == '#') {
            auto tag = child.find("tag");
            return tag != child.end() && tag->is_number_integer() &&
                   std::to_string(tag->get<long long>()) == step.substr(1);
        }
        auto name = child.find("name");
        return name != child.end() && name->is_string() && name->get<std::string>() == step;
    }

    void CheckRequirement(const Requirement& r) {
        const json* node = Resolve(r.path);
        if (!node) return;
        std::string kind = KindOf(*node);
        // A plain text in place of the password field would give "panel_login/txt_input_pw: is a
        // text, must be a text field".
        if (r.kind && kind != r.kind)
            Report(std::string(r.path) + ": is a " + KindWord(kind) + ", must be a " +
                   KindWord(r.kind));
        if (r.tag != kAnyTag) {
            auto tag = node->find("tag");
            if (tag == node->end() || !tag->is_number_integer() || tag->get<long long>() != r.tag)
                Report(std::string(r.path) + ": must carry the tag " + std::to_string(r.tag));
        }
    }

    // A control found by name must carry its tag; one found by tag carries it by being found.
    void CheckControl(const screen_controls::CScreenControl& control) {
        std::string_view path = control.m_pszPath;
        // Without a slash rfind returns npos, and npos + 1 wraps to 0, so the whole path is taken
        // as the last step. That step must not be empty, as front() needs a character.
        const bool byName = path.substr(path.rfind('/') + 1).front() != '#';
        CheckRequirement({control.m_pszPath, control.m_pszKind,
                          byName && control.m_bTagInLayout ? control.m_nTag : kAnyTag});
    }

    void CheckParked(const char* path) {
        const json* node = Resolve(path);
        if (!node) return;
        // A node without a usable position counts as standing at (0, 0).
        auto pos = Pair(*node, "position", {0, 0});
        if (pos[0] != kParkedPosition.x || pos[1] != kParkedPosition.y)
            Report(std::string(path) + ": must start at the parking position " + kParkedText);
    }

    void CheckVisible(const char* path, bool visible) {
        const json* node = Resolve(path);
        // Nodes are visible unless they say otherwise, so a hidden one needs an explicit
        // "visible": false.
        if (node && Flag(*node, "visible", true) != visible)
            Report(std::string(path) + (visible ? ": must start visible" : ": must start hidden"));
    }

    void CheckNoTouch() {
        const json* node = Resolve("panel_no_touch");
        if (!node) return;
        auto pos = Pair(*node, "position", {0, 0});
        auto size = Pair(*node, "size", {0, 0});
        // The layout's own design size is the measure when it gives one, otherwise the program's
        // constant. The panel may be larger than that but not smaller.
        auto design = Pair(m_doc, "designSize", {kDesignSize.width, kDesignSize.height});
        if (pos[0] != 0 || pos[1] != 0 || size[0] < design[0] || size[1] < design[1] ||
            !Flag(*node, "visible", true))
            Report("panel_no_touch: must start visible at (0, 0) covering the design size");
        // Touch counts as off when the field is absent, so it must be switched on explicitly.
        if (!Flag(*node, "touchEnabled", false))
            Report("panel_no_touch: must have touch enabled to swallow touches");
    }

    // Exactly one request list shows, and only its tab carries the mark.
    void CheckRequestLists() {
        std::string markPaths[2];
        const json* marks[2];
        // Tab and list go together by index: the tab tagged kTagPendingTab + i belongs to list
        // "#i", and its mark is its child tagged 0.
        for (int i = 0; i < 2; ++i) {
            markPaths[i] =
                "panel_tolvex/#" + std::to_string(screen_controls::kTagPendingTab + i) + "/#0";
            marks[i] = Resolve(markPaths[i]);
        }
        const json* lists[2] = {Resolve("panel_tolvex/#0/#0"), Resolve("panel_tolvex/#0/#1")};
        // Without both lists there is nothing to compare. A missing mark, by contrast, is only
        // skipped below, so the other one still gets checked.
        if (!lists[0] || !lists[1]) return;
        bool shown[2] = {Flag(*lists[0], "visible", true), Flag(*lists[1], "visible", true)};
        // With both shown or both hidden, no tab can be called the right one, so the marks are
        // left unjudged.
        if (shown[0] == shown[1]) {
            Report("panel_tolvex/#0: exactly one of the request lists #0 and #1 must be visible");
            return;
        }
        for (int i = 0; i < 2; ++i) {
            // If list 0 is shown and list 1 hidden, mark 0 has to be visible and mark 1 hidden;
            // each mark must equal its own list's state.
            if (marks[i] && Flag(*marks[i], "visible", true) != shown[i])
                Report(markPaths[i] + (shown[i] ? ": the shown list's tab mark must be visible"
                                                : ": the hidden list's tab mark must be hidden"));
        }
    }

    void CheckPasswordMask() {
        const json* pw = Resolve("panel_login/txt_input_pw");
        if (pw && !Flag(*pw, "password", false))
            Report("panel_login/txt_input_pw: must mask what it shows (\"password\": true)");
    }

    // Covers every node of the tree, not just those in the tables, as any of them may name a
    // picture.
    void CheckPictures(const json& node, const std::string& where) {
        if (!node.is_object()) return;
        std::string here = where;
        // A node without a name is reported under its nearest named ancestor. The root is always
        // called "root", whatever its own name.
        if (auto name = node.find("name");
            name != node.end() && name->is_string() && &node != &m_root)
            here = name->get<std::string>();
        for (const char* field : kPictureFields) {
            auto it = node.find(field);
            // Values beginning with "#" are colours and have no file to look for.
            if (it != node.end() && it->is_string() && !it->get<std::string>().starts_with("#"))
                CheckAsset(it->get<std::string>(), here + " \"" + field + "\"");
        }
        if (auto it = node.find("children"); it != node.end() && it->is_array())
            for (const auto& child : *it) CheckPictures(child, here);
    }

    void CheckAsset(const std::string& name, const std::string& use) {
        std::filesystem::path p(name);
        bool inside = !name.empty() && p.is_relative();
        // Any ".." part is refused, even where the path would end up inside again, as in
        // "MainScene/../a.png". Empty and absolute names are refused as well.
        for (const auto& part : p)
            if (part == "..") inside = false;
        if (!inside)
            Report(use + ": \"" + name + "\" must name a file inside the asset folder");
        else if (std::error_code error; !std::filesystem::is_regular_file(m_assetRoot / p, error))
            Report(use + ": \"" + name + "\" does not exist");  // a name too long included
    }

    const json& m_doc;
    const json& m_root;
    std::filesystem::path m_assetRoot;
    std::vector<std::string> m_problems;
    std::set<std::string> m_reported;
};

}  // namespace

std::vector<std::string> LayoutContract::Check(const nlohmann::json& doc,
                                               const std::filesystem::path& assetRoot) {
    // The reference to the root is bound in the constructor, so its presence and type are settled
    // here. A document that fails gets this single line and no further checks.
    if (!doc.is_object() || !doc.contains("root") || !doc["root"].is_object())
        return {"the layout has no \"root\" node"};
    return Checker(doc, assetRoot).Run();
}
