#pragma once
// The generator's own random numbers: splitmix64, so a seed gives the same database with any
// compiler and standard library. Each employee and month draws from its own stream, derived from
// the seed and its coordinates, so the rows of one never depend on how many came before.
#include <cstdint>

namespace demodb {

inline uint64_t Mix64(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

class TRandom {
public:
    explicit TRandom(uint64_t seed) : m_state(seed) {}
    // A stream for the coordinates (a, b, c) under a seed.
    TRandom(uint64_t seed, uint64_t a, uint64_t b, uint64_t c)
        : m_state(Mix64(Mix64(Mix64(seed ^ 0x5a17c0de5eedULL) ^ a) ^ (b + 0x9e3779b97f4a7c15ULL)) ^
                  (c * 0xd1b54a32d192ed03ULL)) {}

    uint64_t Next() {
        m_state += 0x9e3779b97f4a7c15ULL;
        return Mix64(m_state);
    }
    // 0 <= result < n (n > 0); the bias of the modulo is far below anything the data shows.
    uint64_t Below(uint64_t n) { return Next() % n; }
    // lo <= result <= hi
    int64_t Between(int64_t lo, int64_t hi) {
        return lo + static_cast<int64_t>(Below(static_cast<uint64_t>(hi - lo + 1)));
    }
    // True with the chance percent/100.
    bool Percent(unsigned percent) { return Below(100) < percent; }

private:
    uint64_t m_state;
};

} // namespace demodb
