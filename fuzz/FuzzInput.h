#pragma once
// FuzzInput: reads a fuzzer's bytes as a few typed values. Reading past the end gives
// zeros and empty texts, so every input, however short, is a valid call.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    std::int32_t Int() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        std::int32_t result;
        std::memcpy(&result, &value, sizeof result);
        return result;
    }

    double Double() {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(Byte()) << (8 * i);
        double result;
        std::memcpy(&result, &bits, sizeof result);
        return result;
    }

    // A length byte, then up to that many bytes.
    std::string Text() { return Take(Byte()); }

    std::string Take(std::size_t count) {
        count = std::min(count, m_size - m_pos);
        std::string text(reinterpret_cast<const char*>(m_data + m_pos), count);
        m_pos += count;
        return text;
    }

    std::string Rest() { return Take(m_size - m_pos); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};
