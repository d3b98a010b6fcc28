#pragma once
// Watches what this program frees: its operator new and delete are replaced (over malloc
// and free), and while a watch is armed every block freed on the arming thread (or on
// every thread) is searched for a text before it goes. A hit is a copy left in memory that
// anyone reading the process image later could find. Memory still held, and stack frames,
// are not seen. A program that links FreedMemoryWatch.cpp has these operators throughout.
#include <cstddef>
#include <string_view>

class FreedMemoryWatch {
public:
    enum class Threads { kArming, kEvery };

    // Arms on the calling thread, or on every thread; one watch at a time.
    explicit FreedMemoryWatch(std::string_view needle, Threads threads = Threads::kArming);
    ~FreedMemoryWatch();
    FreedMemoryWatch(const FreedMemoryWatch&) = delete;
    FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;

    // Blocks freed so far on the watched threads that held the text.
    int Hits() const;
};
