#pragma once
// SHA-256 of a stream of bytes, as the verification after a run hashes the files it reads back.
// On a processor with the SHA extensions (x86-64 since 2017) the rounds run on them, some fifty
// times fewer instructions than Qt's portable code, which does the work everywhere else.
#include <QByteArray>
#include <QCryptographicHash>
#include <cstddef>
#include <cstdint>

namespace hosts {

class Sha256 {
public:
    Sha256();
    void Add(const char* data, size_t size);
    // The digest, 32 bytes; the object is spent.
    QByteArray Result();
    // Whether this processor's SHA extensions do the rounds.
    static bool Accelerated();

private:
    bool m_fast;
    QCryptographicHash m_portable{QCryptographicHash::Sha256};
    uint32_t m_state[8];
    unsigned char m_block[64];
    size_t m_used = 0;    // bytes waiting in m_block
    uint64_t m_total = 0; // bytes added
};

} // namespace hosts
