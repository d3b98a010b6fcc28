#pragma once
// LayoutLoader: builds a node tree from a layout file exported by our UI editor (JSON):
// node kinds, names, tags, geometry and looks. Pictures load through the running
// engine's texture cache. A file that is missing, not JSON, or not a layout gives an
// error naming the file and the place, never a crash and never a half-built tree.
#include <memory>
#include <string>

#include "platform/engine/geometry/Size.h"
#include "platform/engine/scene/Node.h"

namespace engine {

class LayoutLoader {
public:
    struct Result {
        std::unique_ptr<Node> root;  // null when the layout could not be loaded
        Size designSize;             // the screen size the layout was made for
        std::string error;           // "FILE: place: what is wrong", empty on success
    };

    // The file is found through the engine's asset search path, else taken as a path.
    static Result Load(const std::string& file);
    // Builds from layout text; `file` only names it in errors.
    static Result Parse(const std::string& text, const std::string& file);
};

}  // namespace engine
