#pragma once
// Text made safe for XML and HTML reports: valid UTF-8, the five special characters as
// entities, and the control characters that XML 1.0 cannot carry left out.
#include <string>
#include <string_view>

namespace desktop {

std::string EscapeMarkup(std::string_view text);

}  // namespace desktop
