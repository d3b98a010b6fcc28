/*
 * Replaces the global allocation operators so that each non-null block passes through one function
 * before it is freed. While a watch is armed, that function searches the block for the needle and
 * counts a hit per block, not per occurrence. The watch's state is global apart from the
 * per-thread flag, which is why two watches cannot overlap.
 */
#include "tests/support/FreedMemoryWatch.h"

#include <malloc.h>
#include <string.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Fixed storage: the watch must not allocate from inside operator delete.
char g_szNeedle[256];
size_t g_nNeedle = 0;
std::atomic<int> g_nHits{0};
thread_local bool t_bArmed = false;
std::atomic<bool> g_bEveryThread{false};

void* Allocate(std::size_t n) {
    // malloc(0) may return null, which would look like a failure, so one byte is asked for.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void Free(void* p) noexcept {
    if (!p) return;
    // The usable size may exceed the size requested, so the block's slack is searched too. An
    // empty needle disables the search.
    if ((t_bArmed || g_bEveryThread) && g_nNeedle &&
        ::memmem(p, ::malloc_usable_size(p), g_szNeedle, g_nNeedle))
        ++g_nHits;
    std::free(p);
}

}  // namespace

FreedMemoryWatch::FreedMemoryWatch(std::string_view needle, Threads threads) {
    // A longer needle is cut to its first 256 bytes.
    g_nNeedle = needle.size() < sizeof g_szNeedle ? needle.size() : sizeof g_szNeedle;
    ::memcpy(g_szNeedle, needle.data(), g_nNeedle);
    g_nHits = 0;
    t_bArmed = true;
    g_bEveryThread = threads == Threads::kEvery;
}

FreedMemoryWatch::~FreedMemoryWatch() {
    t_bArmed = false;
    g_bEveryThread = false;
    g_nNeedle = 0;
}

int FreedMemoryWatch::Hits() const {
    return g_nHits;
}

// Every plain form of new and delete goes through Allocate and Free, so no block is
// allocated by one allocator and freed by another.
void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept {
    Free(p);
}
void operator delete[](void* p) noexcept {
    Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Free(p);
}
