// AES-128-CBC through CRijndael::Encrypt and through OpenSSL's EVP (whose code path the
// OPENSSL_ia32cap lines of the variants file choose), and the text cipher of a login body.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <vector>

#include "crypto/AESEncrypt.h"
#include "crypto/Rijndael.h"

namespace {

const unsigned char kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
const unsigned char kIv[16] = {};

void CbcSizes(benchmark::internal::Benchmark* b) {
    for (int size : {16, 64, 1024, 8192}) b->Arg(size);
}

// One message a call, the chain restored first, as the text cipher does.
void BM_RijndaelCbc(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<unsigned char> in(size, 0x5A), out(size);
    CRijndael aes;
    aes.MakeKey(kKey, kIv, 16, 16);
    for (auto _ : state) {
        aes.ResetChain();
        aes.Encrypt(in.data(), out.data(), size, CRijndael::CBC);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_RijndaelCbc)->Apply(CbcSizes);

// The same work through EVP: the key stays, the IV is set again for every message.
void BM_OpenSslCbc(benchmark::State& state) {
    const auto size = static_cast<int>(state.range(0));
    std::vector<unsigned char> in(size, 0x5A), out(size + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kKey, kIv);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int n = 0;
    for (auto _ : state) {
        EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, kIv);
        EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), size);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (n != size) state.SkipWithError("EVP_EncryptUpdate wrote a short result");
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_OpenSslCbc)->Apply(CbcSizes);

// A 48-byte login body: pad, encrypt, write as hex.
void BM_TextCipherLogin(benchmark::State& state) {
    CAESEncrypt cipher;
    cipher.Initialize("3141592653589793");
    const char body[] = "0000&operator01&correct-horse-battery-staple-42&";
    static_assert(sizeof body - 1 == 48);
    for (auto _ : state) benchmark::DoNotOptimize(cipher.Encrypt(body));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 48));
}
BENCHMARK(BM_TextCipherLogin);

}  // namespace
