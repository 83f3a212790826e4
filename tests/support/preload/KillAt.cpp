// Loaded with LD_PRELOAD into the batch host by the crash test: ends the process with SIGKILL at
// the N-th call of those that make a save durable or put it in place (fsync, fdatasync, rename,
// renameat, renameat2, link, linkat, unlink, unlinkat), just before or just after it:
// NMIRBTO_KILL_AT=N, NMIRBTO_KILL_WHEN=before|after. Without NMIRBTO_KILL_AT it only counts.
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

std::atomic<long> gCalls{0};

long Target() {
    static const long n = [] {
        const char* v = std::getenv("NMIRBTO_KILL_AT");
        return v ? std::atol(v) : 0L;
    }();
    return n;
}

bool After() {
    static const bool after = [] {
        const char* v = std::getenv("NMIRBTO_KILL_WHEN");
        return v && std::strcmp(v, "after") == 0;
    }();
    return after;
}

template <typename F> F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// One counted call: the kill, when it is this one, comes before or after the real call.
template <typename Call> int Counted(Call call) {
    const long n = ++gCalls;
    const bool here = Target() > 0 && n == Target();
    if (here && !After())
        kill(getpid(), SIGKILL);
    const int rc = call();
    if (here)
        kill(getpid(), SIGKILL);
    return rc;
}

} // namespace

extern "C" {

int fsync(int fd) {
    static auto real = Next<int (*)(int)>("fsync");
    return Counted([&] { return real(fd); });
}

int fdatasync(int fd) {
    static auto real = Next<int (*)(int)>("fdatasync");
    return Counted([&] { return real(fd); });
}

int rename(const char* a, const char* b) {
    static auto real = Next<int (*)(const char*, const char*)>("rename");
    return Counted([&] { return real(a, b); });
}

int renameat(int da, const char* a, int db, const char* b) {
    static auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
    return Counted([&] { return real(da, a, db, b); });
}

int renameat2(int da, const char* a, int db, const char* b, unsigned flags) {
    static auto real = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return Counted([&] { return real(da, a, db, b, flags); });
}

int link(const char* a, const char* b) {
    static auto real = Next<int (*)(const char*, const char*)>("link");
    return Counted([&] { return real(a, b); });
}

int linkat(int da, const char* a, int db, const char* b, int flags) {
    static auto real = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return Counted([&] { return real(da, a, db, b, flags); });
}

int unlink(const char* a) {
    static auto real = Next<int (*)(const char*)>("unlink");
    return Counted([&] { return real(a); });
}

int unlinkat(int d, const char* a, int flags) {
    static auto real = Next<int (*)(int, const char*, int)>("unlinkat");
    return Counted([&] { return real(d, a, flags); });
}

} // extern "C"
