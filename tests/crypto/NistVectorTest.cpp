// The NIST AESAVS response files through CRijndael::Encrypt/Decrypt with a 16-byte block.
#include <gtest/gtest.h>

#include "Bytes.h"
#include "NistFile.h"
#include "crypto/Rijndael.h"

namespace {

struct Mode {
    // Start of the response file names for this mode; CFB128 feeds back the full 16-byte block.
    const char* prefix;
    int mode;
};
constexpr Mode kModes[] = {
    {"ECB", CRijndael::ECB}, {"CBC", CRijndael::CBC}, {"CFB128", CRijndael::CFB}};
constexpr const char* kKinds[] = {"GFSbox", "KeySbox", "VarKey", "VarTxt", "MMT"};
constexpr const char* kKeyBits[] = {"128", "192", "256"};

struct NistCase {
    std::string file;
    int mode;
};

// googletest finds this by overload and prints the file name for a failing parameter instead of
// the raw bytes of the struct.
void PrintTo(const NistCase& c, std::ostream* os) {
    *os << c.file;
}

// Joins mode, kind and key bits, as in "CBC" "MMT" "192" ".rsp". That makes 45 known-answer files,
// or 9 Monte Carlo files when monteCarlo is set.
std::vector<NistCase> Files(bool monteCarlo) {
    std::vector<NistCase> files;
    for (const Mode& m : kModes)
        for (const char* bits : kKeyBits) {
            if (monteCarlo) {
                files.push_back({std::string(m.prefix) + "MCT" + bits + ".rsp", m.mode});
                continue;
            }
            for (const char* kind : kKinds)
                files.push_back({std::string(m.prefix) + kind + bits + ".rsp", m.mode});
        }
    return files;
}

// Cuts off ".rsp", because googletest allows only letters, digits and underscores in a parameter's
// name.
std::string CaseName(const testing::TestParamInfo<NistCase>& info) {
    return info.param.file.substr(0, info.param.file.size() - 4);
}

void MakeKey(CRijndael& aes, const NistRecord& r) {
    aes.MakeKey(r.key.data(), r.iv.empty() ? nullptr : r.iv.data(), static_cast<int>(r.key.size()),
                16);
}

class NistKnownAnswer : public testing::TestWithParam<NistCase> {};

TEST_P(NistKnownAnswer, EncryptsAndDecryptsEveryRecord) {
    const auto records = ReadNistFile(GetParam().file);
    // A file that yields no records would otherwise pass without checking anything.
    ASSERT_GT(records.size(), 0u);
    const int mode = GetParam().mode;
    for (const NistRecord& r : records) {
        ASSERT_EQ(r.plain.size(), r.cipher.size());
        CRijndael aes;
        MakeKey(aes, r);
        Bytes out(r.plain.size());
        aes.Encrypt(r.plain.data(), out.data(), out.size(), mode);
        EXPECT_EQ(ToHex(out), ToHex(r.cipher)) << "encrypt COUNT " << r.count;
        // In the chaining modes Encrypt left the last cipher block in the chain; decryption has to
        // start from the record's IV again.
        aes.ResetChain();
        aes.Decrypt(r.cipher.data(), out.data(), out.size(), mode);
        EXPECT_EQ(ToHex(out), ToHex(r.plain)) << "decrypt COUNT " << r.count;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, NistKnownAnswer, testing::ValuesIn(Files(false)), CaseName);

// Monte Carlo: 1000 chained operations per record. In the chaining modes the object's own
// chain block carries from one call to the next, as the procedure requires.
class NistMonteCarlo : public testing::TestWithParam<NistCase> {};

TEST_P(NistMonteCarlo, ReachesEveryRecordsResult) {
    const auto records = ReadNistFile(GetParam().file);
    ASSERT_EQ(records.size(), 200u);
    const int mode = GetParam().mode;
    // Each record starts from its own key and IV as read from the file, so a wrong result in one
    // does not carry into the next.
    for (const NistRecord& r : records) {
        CRijndael aes;
        MakeKey(aes, r);
        Bytes input = r.encrypt ? r.plain : r.cipher;
        Bytes out(16), previous(16);
        for (int j = 0; j < 1000; ++j) {
            if (r.encrypt)
                aes.Encrypt(input.data(), out.data(), 16, mode);
            else
                aes.Decrypt(input.data(), out.data(), 16, mode);
            if (mode == CRijndael::ECB)
                input = out;
            else
                input = j == 0 ? r.iv : previous;
            // Updated after input was chosen, so in the chaining modes the next input is the
            // output of one step earlier. Step 1 takes the IV, step 2 the output of step 0, step 3
            // that of step 1. Swapping the two assignments would feed back the newest output
            // instead.
            previous = out;
        }
        EXPECT_EQ(ToHex(out), ToHex(r.encrypt ? r.cipher : r.plain))
            << (r.encrypt ? "encrypt" : "decrypt") << " COUNT " << r.count;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, NistMonteCarlo, testing::ValuesIn(Files(true)), CaseName);

}  // namespace
