// Runs one command and prints its wall-clock seconds, its peak resident memory (KiB, from the
// child's own rusage) and its exit status: "seconds 1.234567 peak_rss_kib 98080 status 0".
// The clock starts just before fork and stops when wait4 returns, so the figure is the whole
// run of the program, start-up included.
//
//   bench_run [--stdout FILE] [--stderr FILE] -- COMMAND [ARGS...]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* out = nullptr;
    const char* err = nullptr;
    int i = 1;
    for (; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--stdout") && i + 1 < argc)
            out = argv[++i];
        else if (!std::strcmp(argv[i], "--stderr") && i + 1 < argc)
            err = argv[++i];
        else if (!std::strcmp(argv[i], "--")) {
            ++i;
            break;
        } else
            break;
    }
    if (i >= argc) {
        std::fprintf(stderr,
                     "uso: bench_run [--stdout FILE] [--stderr FILE] -- COMMAND [ARGS...]\n");
        return 2;
    }
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("bench_run: fork");
        return 2;
    }
    if (child == 0) {
        auto redirect = [](const char* path, int fd) {
            if (!path)
                return;
            const int f = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (f < 0 || dup2(f, fd) < 0) {
                std::perror(path);
                _exit(127);
            }
            close(f);
        };
        redirect(out, STDOUT_FILENO);
        redirect(err, STDERR_FILENO);
        execvp(argv[i], argv + i);
        std::perror(argv[i]);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) < 0) {
        std::perror("bench_run: wait4");
        return 2;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("seconds %.6f peak_rss_kib %ld status %d\n", seconds, usage.ru_maxrss, code);
    return 0;
}
