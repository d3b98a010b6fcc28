#pragma once
// Watches what this program frees: its operator new and delete are replaced (over malloc
// and free), and while a watch is armed every block freed on the arming thread is searched
// for a text before it goes. A hit is a copy left in memory that anyone reading the process
// image later could find. Memory still held, and stack frames, are not seen.
#include <cstddef>
#include <string_view>

class FreedMemoryWatch {
public:
    // Arms on the calling thread; one watch at a time.
    explicit FreedMemoryWatch(std::string_view needle);
    ~FreedMemoryWatch();
    FreedMemoryWatch(const FreedMemoryWatch&) = delete;
    FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;

    // Blocks freed so far on the arming thread that held the text.
    int Hits() const;
};
