#pragma once
// Files of the checkout and the build that several tests run or read.
#include <string>

inline const std::string kDemoDataFile = TOLVEX_SOURCE_DIR "/devserver/demo-data.json";
inline const std::string kCliProgram = TOLVEX_BINARY_DIR "/bin/tolvex-cli";
