#include "sys/os/CrashSignals.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sys::os {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof kCrashSignals / sizeof kCrashSignals[0];
constexpr int kBacktraceFrames = 128;

std::atomic<CrashCallback> g_callback{nullptr};
std::atomic<bool> g_installed{false};
struct sigaction g_previous[kSignalCount];

// Read by the handler: static TLS, so that touching it there never allocates.
__attribute__((tls_model("initial-exec"))) thread_local volatile int t_guardDepth = 0;

// The thread's own alternate stack, released at thread exit.
class AlternateStack {
public:
    ~AlternateStack()
    {
        if (m_memory == nullptr)
            return;
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_memory) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        munmap(m_memory, m_size);
    }

    void ensure()
    {
        if (m_checked)
            return;
        m_checked = true;
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0)
            return; // the thread has one already (a host's): keep it
        long minimum = sysconf(_SC_SIGSTKSZ);
        // Room for the unwinder and the record writer on top of the system minimum.
        size_t size = static_cast<size_t>(minimum > 0 ? minimum : 16384) + 64 * 1024;
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return;
        stack_t stack{};
        stack.ss_sp = memory;
        stack.ss_size = size;
        if (sigaltstack(&stack, nullptr) != 0) {
            munmap(memory, size);
            return;
        }
        m_memory = memory;
        m_size = size;
    }

private:
    bool m_checked = false;
    void* m_memory = nullptr;
    size_t m_size = 0;
};

thread_local AlternateStack t_alternateStack;

int slotOf(int signalNumber)
{
    for (int i = 0; i < kSignalCount; ++i)
        if (kCrashSignals[i] == signalNumber)
            return i;
    return -1;
}

bool isHandler(const struct sigaction& action)
{
    if (action.sa_flags & SA_SIGINFO)
        return action.sa_sigaction != nullptr;
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

void passOn(int signalNumber, siginfo_t* info, void* context)
{
    int slot = slotOf(signalNumber);
    if (slot >= 0 && isHandler(g_previous[slot])) {
        const struct sigaction& previous = g_previous[slot];
        if (previous.sa_flags & SA_SIGINFO)
            previous.sa_sigaction(signalNumber, info, context);
        else
            previous.sa_handler(signalNumber);
        return;
    }
    // No handler before ours: the default action. The signal stays blocked until the handler
    // returns, so the re-raised one arrives then and ends the process with this signal.
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signalNumber, &fallback, nullptr);
    raise(signalNumber);
}

void crashSignalHandler(int signalNumber, siginfo_t* info, void* context)
{
    int savedErrno = errno;
    CrashCallback callback = g_callback.load(std::memory_order_acquire);
    if (callback != nullptr && t_guardDepth > 0)
        callback(signalNumber, info, context);
    passOn(signalNumber, info, context);
    errno = savedErrno;
}

bool isOurs(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == &crashSignalHandler;
}

size_t textLength(const char* text)
{
    size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

bool writeAll(int fd, const char* data, size_t count)
{
    while (count > 0) {
        ssize_t written = write(fd, data, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool writeText(int fd, const char* text) { return writeAll(fd, text, textLength(text)); }

// Decimal or hexadecimal digits into a caller's buffer (no allocation, no locale).
const char* formatNumber(char (&buffer)[32], uint64_t value, unsigned base, bool negative = false)
{
    char* end = buffer + sizeof buffer - 1;
    *end = '\0';
    char* p = end;
    do {
        unsigned digit = static_cast<unsigned>(value % base);
        *--p = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0);
    if (base == 16) {
        *--p = 'x';
        *--p = '0';
    }
    if (negative)
        *--p = '-';
    return p;
}

bool writeSigned(int fd, long long value)
{
    char buffer[32];
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return writeText(fd, formatNumber(buffer, magnitude, 10, value < 0));
}

bool copyFile(int fd, const char* path)
{
    int source = open(path, O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    char buffer[4096];
    bool ok = true;
    for (;;) {
        ssize_t got = read(source, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (!writeAll(fd, buffer, static_cast<size_t>(got))) {
            ok = false;
            break;
        }
    }
    close(source);
    return ok;
}

} // namespace

bool installCrashSignals(CrashCallback callback)
{
    // The first backtrace() loads the unwinder; do it now, never inside the handler.
    void* warmUp[2];
    backtrace(warmUp, 2);
    t_alternateStack.ensure();

    g_callback.store(callback, std::memory_order_release);
    if (g_installed.load())
        return true;

    struct sigaction ours{};
    ours.sa_sigaction = &crashSignalHandler;
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&ours.sa_mask);
    for (int signalNumber : kCrashSignals)
        sigaddset(&ours.sa_mask, signalNumber);

    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction previous{};
        if (sigaction(kCrashSignals[i], nullptr, &previous) != 0)
            return false;
        g_previous[i] = previous; // in place before the handler can see the signal
        if (sigaction(kCrashSignals[i], &ours, nullptr) != 0) {
            for (int j = 0; j < i; ++j)
                sigaction(kCrashSignals[j], &g_previous[j], nullptr);
            g_callback.store(nullptr);
            return false;
        }
    }
    g_installed.store(true);
    return true;
}

void removeCrashSignals()
{
    g_callback.store(nullptr, std::memory_order_release);
    if (!g_installed.exchange(false))
        return;
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current{};
        if (sigaction(kCrashSignals[i], nullptr, &current) == 0 && isOurs(current))
            sigaction(kCrashSignals[i], &g_previous[i], nullptr);
    }
}

bool crashSignalsInstalled() { return g_installed.load(); }

GuardedDispatch::GuardedDispatch()
{
    t_alternateStack.ensure();
    t_guardDepth = t_guardDepth + 1;
}

GuardedDispatch::~GuardedDispatch() { t_guardDepth = t_guardDepth - 1; }

bool inGuardedDispatch() { return t_guardDepth > 0; }

const char* crashSignalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

bool writeCrashRecord(const char* path, const char* title, int signalNumber, const siginfo_t* info)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    char number[32];
    bool ok = writeText(fd, title) && writeText(fd, "\nsignal: ") && writeSigned(fd, signalNumber)
        && writeText(fd, " (") && writeText(fd, crashSignalName(signalNumber)) && writeText(fd, "), code ")
        && writeSigned(fd, info != nullptr ? info->si_code : 0) && writeText(fd, "\naddress: ")
        && writeText(fd, formatNumber(number, reinterpret_cast<uintptr_t>(info != nullptr ? info->si_addr : nullptr), 16))
        && writeText(fd, "\nprocess: ") && writeSigned(fd, getpid()) && writeText(fd, "\nthread: ")
        && writeSigned(fd, syscall(SYS_gettid)) && writeText(fd, "\n\nbacktrace:\n");
    if (ok) {
        void* frames[kBacktraceFrames];
        int count = backtrace(frames, kBacktraceFrames);
        backtrace_symbols_fd(frames, count, fd);
        ok = writeText(fd, "\nmemory map:\n") && copyFile(fd, "/proc/self/maps");
    }
    if (fsync(fd) != 0 && errno != EINVAL)
        ok = false;
    if (close(fd) != 0)
        ok = false;
    return ok;
}

bool replaceFileWith(const char* path, const char* text)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = writeText(fd, text);
    if (close(fd) != 0)
        ok = false;
    return ok;
}

void writeStandardError(const char* text) { writeText(STDERR_FILENO, text); }

} // namespace sys::os
