#pragma once
// FuzzCheck: a property a target asserts about the code under test. A broken one aborts,
// which the fuzzer and the corpus replay both report as a crash of that input.
#include <cstdio>
#include <cstdlib>

inline void FuzzCheck(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}
