/*
 * Computes a SHA-256 digest of data fed in pieces, with the processor's SHA instructions where it
 * has them and through m_portable elsewhere. The constructor picks the path once, and Add and
 * Result follow it. On the fast path Add gathers bytes into 64-byte blocks for Blocks, and Result
 * feeds the padding through Add, which changes the state, so Result must be the last call on an
 * object.
 */
#include "Sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#define NMIRBTO_SHA_NI 1
#endif

namespace hosts {
namespace {

constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

#ifdef NMIRBTO_SHA_NI
// Aligned to 16 bytes because Blocks reads four constants at a time with an aligned load.
alignas(16) constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

bool HasShaExtensions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    // Taken before the next query overwrites b.
    const bool sha = b & (1u << 29);
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
    return sha && ssse3 && sse41;
}

// The 64 rounds over whole blocks, the state kept as the instructions want it (ABEF and CDGH).
__attribute__((target("sha,ssse3,sse4.1"))) void Blocks(uint32_t state[8],
                                                        const unsigned char* data, size_t blocks) {
    // Reverses the bytes of each 32-bit word, as the message is big-endian: bytes 01 02 03 04
    // become 0x01020304.
    const __m128i bigEndian = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)),
                                     0xB1); // CDAB
    __m128i efgh =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    __m128i abef = _mm_alignr_epi8(dcba, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, dcba, 0xF0);
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        __m128i w[4];
        // Sixteen groups of four rounds. w is a ring of the last sixteen words, where w[g & 3]
        // holds the oldest four until they are replaced.
        for (size_t g = 0; g < 16; ++g) {
            __m128i words;
            if (g < 4) {
                words = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), bigEndian);
            } else {
                // W[t] = s1(W[t-2]) + W[t-7] + s0(W[t-15]) + W[t-16], four at a time.
                __m128i t = _mm_sha256msg1_epu32(w[g & 3], w[(g + 1) & 3]);
                // Adds W[t-7]: for g = 4, t is 16 to 19 and the shift by one word picks W[9] to
                // W[12] out of w[2] and w[3].
                t = _mm_add_epi32(t, _mm_alignr_epi8(w[(g + 3) & 3], w[(g + 2) & 3], 4));
                words = _mm_sha256msg2_epu32(t, w[(g + 3) & 3]);
            }
            w[g & 3] = words;
            __m128i m = _mm_add_epi32(
                words, _mm_load_si128(reinterpret_cast<const __m128i*>(kRound + 4 * g)));
            // Two rounds return the new ABEF, while the old ABEF becomes CDGH. The result
            // therefore goes into the other variable, and after the second pair of rounds both
            // names fit again.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, m);
            // The instruction uses only the low two words of m, so the upper two move down.
            m = _mm_shuffle_epi32(m, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, m);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}
#endif

} // namespace

bool Sha256::Accelerated() {
#ifdef NMIRBTO_SHA_NI
    static const bool has = HasShaExtensions();
    return has;
#else
    // m_fast is then false, and Add and Result stay on m_portable.
    return false;
#endif
}

Sha256::Sha256() : m_fast(Accelerated()) {
    std::memcpy(m_state, kInitial, sizeof m_state);
}

// Between calls m_used stays below 64. With 10 bytes held, adding 150 fills the block with 54,
// hashes 64 straight from data and keeps 32.
void Sha256::Add(const char* data, size_t size) {
    if (!m_fast) {
        m_portable.addData(QByteArrayView(data, qsizetype(size)));
        return;
    }
#ifdef NMIRBTO_SHA_NI
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    m_total += size;
    if (m_used > 0) {
        const size_t take = std::min(size, sizeof m_block - m_used);
        std::memcpy(m_block + m_used, p, take);
        m_used += take;
        p += take;
        size -= take;
        if (m_used < sizeof m_block)
            return;
        Blocks(m_state, m_block, 1);
        m_used = 0;
    }
    Blocks(m_state, p, size / 64);
    p += size / 64 * 64;
    m_used = size % 64;
    std::memcpy(m_block, p, m_used);
#endif
}

QByteArray Sha256::Result() {
    if (!m_fast)
        return m_portable.result();
    // A one bit, zeros to 56 bytes of the last block, the length in bits big-endian.
    const uint64_t bits = m_total * 8;
    unsigned char tail[72] = {0x80};
    // The padding ends on a block boundary: 3 bytes held give pad 53 and 61 bytes added, 64 in
    // all. From 56 on the length needs another block; 56 held gives pad 64, which fills all 72
    // bytes of tail.
    const size_t pad = (m_used < 56 ? 56 : 120) - m_used;
    for (int i = 0; i < 8; ++i)
        tail[pad + size_t(i)] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    Add(reinterpret_cast<const char*>(tail), pad + 8);
    QByteArray digest(32, Qt::Uninitialized);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = char(m_state[i] >> (24 - 8 * j));
    return digest;
}

} // namespace hosts
