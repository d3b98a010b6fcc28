/*
 * Encrypt expands the key into one 4-byte word per state column, nb words for each of nr + 1 round
 * keys, then runs the rounds over a state stored column by column. Mul is the only field
 * arithmetic: it finds the inverses for the substitution box, steps the round constant and mixes
 * the columns. Sub serves both the key expansion and the rounds. The box, built on the first call
 * of Sub, is all that is kept between calls.
 */
#pragma once
// A byte-by-byte Rijndael encryption, written from the round definitions without any
// table, as an independent reference for every key and block length.
#include <algorithm>
#include <array>
#include <vector>

#include "Bytes.h"

class TextbookRijndael {
public:
    // Shift-and-add product in GF(2^8): a is doubled at each step and added, by XOR, where b has a
    // bit set. Mul(0x80, 2) skips the first step, doubles 0x80 into 0x1B and returns 0x1B.
    static unsigned char Mul(unsigned char a, unsigned char b) {
        unsigned char product = 0;
        for (int i = 0; i < 8; ++i) {
            if (b & 1) product ^= a;
            // Read before the shift, because the cast back to eight bits drops the top bit.
            const bool carry = a & 0x80;
            a = static_cast<unsigned char>(a << 1);
            if (carry) a ^= 0x1B;
            b >>= 1;
        }
        return product;
    }

    static unsigned char Sub(unsigned char x) {
        static const std::array<unsigned char, 256> box = [] {
            std::array<unsigned char, 256> s{};
            for (int x = 0; x < 256; ++x) {
                // Stays 0 for x = 0, which has no inverse, so box[0] is 0x63.
                unsigned char inv = 0;
                for (int y = 1; y < 256 && x != 0; ++y)
                    if (Mul(static_cast<unsigned char>(x), static_cast<unsigned char>(y)) == 1)
                        inv = static_cast<unsigned char>(y);
                unsigned char b = inv, r = 0x63;
                // XORs the inverse and its four left rotations into 0x63: x = 1 gives 0x63 ^ 0x1F
                // = 0x7C.
                for (int i = 0; i < 5; ++i) {
                    r ^= b;
                    b = static_cast<unsigned char>(b << 1 | b >> 7);
                }
                s[x] = r;
            }
            return s;
        }();
        return box[x];
    }

    // Encrypts one block of block.size() bytes (16, 24 or 32) under key (16, 24 or 32).
    static Bytes Encrypt(const Bytes& key, const Bytes& block) {
        const int nk = static_cast<int>(key.size()) / 4, nb = static_cast<int>(block.size()) / 4;
        // The longer of key and block decides: a 16-byte key with a 32-byte block takes 14 rounds.
        const int nr = std::max(nk, nb) + 6;
        const int shift[4] = {0, 1, nb == 8 ? 3 : 2, nb == 8 ? 4 : 3};

        // Key expansion, one 4-byte word per column.
        std::vector<std::array<unsigned char, 4>> w(nb * (nr + 1));
        unsigned char rcon = 1;
        for (int i = 0; i < static_cast<int>(w.size()); ++i) {
            if (i < nk) {
                for (int b = 0; b < 4; ++b) w[i][b] = key[4 * i + b];
                continue;
            }
            auto t = w[i - 1];
            if (i % nk == 0) {
                // The right side is built from the old t before the assignment, so the rotation
                // needs no copy.
                t = {static_cast<unsigned char>(Sub(t[1]) ^ rcon), Sub(t[2]), Sub(t[3]), Sub(t[0])};
                rcon = Mul(rcon, 2);
            } else if (nk > 6 && i % nk == 4) {
                // Reached only with 32-byte keys, in the middle of each group of eight words.
                for (auto& b : t) b = Sub(b);
            }
            for (int b = 0; b < 4; ++b) w[i][b] = w[i - nk][b] ^ t[b];
        }

        Bytes s = block;  // byte r + 4c is row r, column c
        auto addRoundKey = [&](int round) {
            for (int c = 0; c < nb; ++c)
                for (int r = 0; r < 4; ++r) s[r + 4 * c] ^= w[round * nb + c][r];
        };
        addRoundKey(0);
        for (int round = 1; round <= nr; ++round) {
            for (auto& b : s) b = Sub(b);
            // Rows are read from the old state, so the shift cannot be done in place.
            Bytes shifted(s.size());
            for (int c = 0; c < nb; ++c)
                for (int r = 0; r < 4; ++r) shifted[r + 4 * c] = s[r + 4 * ((c + shift[r]) % nb)];
            s = shifted;
            // The last round leaves out the column mixing.
            if (round != nr) {
                for (int c = 0; c < nb; ++c) {
                    const unsigned char* a = &s[4 * c];
                    // a points into s, so all four bytes are computed before any is written back.
                    const unsigned char m[4] = {
                        static_cast<unsigned char>(Mul(a[0], 2) ^ Mul(a[1], 3) ^ a[2] ^ a[3]),
                        static_cast<unsigned char>(a[0] ^ Mul(a[1], 2) ^ Mul(a[2], 3) ^ a[3]),
                        static_cast<unsigned char>(a[0] ^ a[1] ^ Mul(a[2], 2) ^ Mul(a[3], 3)),
                        static_cast<unsigned char>(Mul(a[0], 3) ^ a[1] ^ a[2] ^ Mul(a[3], 2))};
                    std::copy(m, m + 4, &s[4 * c]);
                }
            }
            addRoundKey(round);
        }
        return s;
    }
};
