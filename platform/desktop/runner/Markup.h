#pragma once
// Text made safe for XML and HTML reports: only characters XML 1.0 allows reach the page.
// The five special characters become entities; every byte of anything else (a control
// character other than tab, line feed and carriage return, U+FFFE, U+FFFF, ill-formed
// UTF-8) becomes a visible "\xHH" (two upper-case hex digits), so nothing is lost unseen.
#include <string>
#include <string_view>

namespace desktop {

std::string EscapeMarkup(std::string_view text);

}  // namespace desktop
