#pragma once
// Look: how one state of a control is drawn: a picture by asset name, or a plain colour
// when the picture name is empty.
#include <string>

#include "platform/engine/geometry/Color.h"

namespace engine {

struct Look {
    std::string strImage;
    Color color;

    bool operator==(const Look&) const = default;
};

}  // namespace engine
