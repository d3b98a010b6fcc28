#pragma once
// What --version prints: "PROGRAM 1.0.0.1 (commit 0123456789ab)", or "(commit unknown)"
// for a build outside a git checkout.
#include <string>

std::string BuildVersionLine(const std::string& strProgram);
