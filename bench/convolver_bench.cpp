// The zero-latency convolver beside zita-convolver on the same responses (decaying noise of
// 0.5 s and 10 s at 96 kHz, one channel) and block sizes (32 to 1024 frames): mean and worst
// time per block, as wall time and as process CPU time (zita computes its long partitions
// in threads of its own, which only the process CPU time sees), and the latency of each.
//
// zita runs with process(sync = true): the loop is not paced in real time, so each block
// waits for the work of zita's threads that is due, and its output is complete. Each
// configuration runs three spans of 2^20 samples back to back (a whole number of the longest
// partition period of either convolver, so every span repeats the same schedule), and every
// block keeps its smallest time of the three: the worst block is then the costliest block of
// the schedule rather than a moment the machine took the processor away. Latencies are
// measured with an impulse first. Prints one table; takes no arguments.

#include "dsp/convolution/Convolver.h"

#include <zita-convolver.h>

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double kSampleRate = 96000.0;
constexpr double kResponseSeconds[] = {0.5, 10.0};
constexpr int kBlockSizes[] = {32, 64, 128, 256, 512, 1024};
constexpr long kWarmUpSamples = 1 << 17;
constexpr long kSpanSamples = 1 << 20;
constexpr int kSpans = 3;

struct BlockTimes {
    double wallMean = 0, wallWorst = 0, cpuMean = 0, cpuWorst = 0; // microseconds
};

double processCpuMicroseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) * 1e-3;
}

double wallMicroseconds()
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<float> makeResponse(size_t length)
{
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    std::vector<float> h(length);
    for (size_t i = 0; i < length; ++i)
        h[i] = noise(rng) * float(std::exp(-6.0 * double(i) / double(length)));
    h[0] = 1.0f; // so that an impulse shows the latency at once
    return h;
}

struct BlockSample {
    double wall = 1e300, cpu = 1e300;
};

// Runs a warm-up and kSpans spans of blocks through process(in, out), timing each block;
// returns per block of a span the smallest times of the spans.
template <class Process>
std::vector<BlockSample> timeBlocks(int blockSize, Process&& process)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> in(static_cast<size_t>(blockSize)), out(static_cast<size_t>(blockSize));
    const long warmUp = kWarmUpSamples / blockSize;
    const long span = kSpanSamples / blockSize;
    std::vector<BlockSample> samples(static_cast<size_t>(span));
    for (long b = 0; b < warmUp + kSpans * span; ++b) {
        for (float& v : in)
            v = uniform(rng);
        const double cpu0 = processCpuMicroseconds();
        const double wall0 = wallMicroseconds();
        process(in.data(), out.data());
        const double wall = wallMicroseconds() - wall0;
        const double cpu = processCpuMicroseconds() - cpu0;
        if (b < warmUp)
            continue;
        BlockSample& s = samples[size_t((b - warmUp) % span)];
        s.wall = std::min(s.wall, wall);
        s.cpu = std::min(s.cpu, cpu);
    }
    return samples;
}

BlockTimes summarise(const std::vector<BlockSample>& samples)
{
    BlockTimes t;
    for (const BlockSample& s : samples) {
        t.wallMean += s.wall;
        t.cpuMean += s.cpu;
        t.wallWorst = std::max(t.wallWorst, s.wall);
        t.cpuWorst = std::max(t.cpuWorst, s.cpu);
    }
    t.wallMean /= double(samples.size());
    t.cpuMean /= double(samples.size());
    return t;
}

// Index of the first output sample of magnitude above half, for a unit impulse in.
template <class Process>
long measureLatency(int blockSize, Process&& process)
{
    std::vector<float> in(static_cast<size_t>(blockSize)), out(static_cast<size_t>(blockSize));
    for (long at = 0; at < 1 << 16; at += blockSize) {
        std::fill(in.begin(), in.end(), 0.0f);
        if (at == 0)
            in[0] = 1.0f;
        process(in.data(), out.data());
        for (int i = 0; i < blockSize; ++i)
            if (std::fabs(out[size_t(i)]) > 0.5f)
                return at + i;
    }
    return -1;
}

class Ours {
public:
    explicit Ours(const std::vector<float>& h) : m_convolver(std::make_unique<OVN::DSP::Convolver>())
    {
        m_convolver->initialize();
        const float* responses[] = {h.data()};
        m_ok = m_convolver->setImpulseResponse(responses, 1, int(h.size()));
    }
    ~Ours() { m_convolver->deinitialize(); }
    bool ok() const { return m_ok; }
    void reset() { m_convolver->reset(); }
    void process(const float* in, float* out, int frames)
    {
        const float* inputs[] = {in};
        float* outputs[] = {out};
        m_convolver->process(inputs, outputs, frames);
    }

private:
    std::unique_ptr<OVN::DSP::Convolver> m_convolver;
    bool m_ok = false;
};

class Zita {
public:
    Zita(std::vector<float>& h, int blockSize)
    {
        const unsigned minPart = std::max<unsigned>(unsigned(blockSize), Convproc::MINPART);
        m_ok = m_conv.configure(1, 1, unsigned(h.size()), unsigned(blockSize), minPart, Convproc::MAXPART, 0.0f) == 0
               && m_conv.impdata_create(0, 0, 1, h.data(), 0, int(h.size())) == 0
               && m_conv.start_process(0, SCHED_OTHER) == 0;
    }
    ~Zita()
    {
        m_conv.stop_process();
        for (int wait = 0; wait < 2000 && !m_conv.check_stop(); ++wait)
            usleep(1000);
        // check_stop reports the levels idle a moment before their threads have returned.
        usleep(50000);
        m_conv.cleanup();
    }
    bool ok() const { return m_ok; }
    void process(const float* in, float* out, int frames)
    {
        std::copy(in, in + frames, m_conv.inpdata(0));
        m_conv.process(true);
        std::copy(m_conv.outdata(0), m_conv.outdata(0) + frames, out);
    }

private:
    Convproc m_conv;
    bool m_ok = false;
};

} // namespace

int main()
{
    std::printf("Convolver vs zita-convolver %d.x, one channel at %.0f Hz; times per block in microseconds,\n"
                "ratio = ours / zita (below 1: ours is faster)\n\n",
                ZITA_CONVOLVER_MAJOR_VERSION, kSampleRate);
    std::printf("%-8s %5s | %-27s | %-27s | %-27s | %-27s | %s\n", "response", "block", "wall mean  ours  zita ratio",
                "wall worst ours  zita ratio", "cpu mean   ours  zita ratio", "cpu worst  ours  zita ratio",
                "latency ours zita");
    for (double seconds : kResponseSeconds) {
        std::vector<float> h = makeResponse(size_t(seconds * kSampleRate));
        Ours ours(h);
        if (!ours.ok()) {
            std::printf("convolver: load failed\n");
            return 1;
        }
        for (int block : kBlockSizes) {
            ours.reset();
            const long ourLatency = measureLatency(block, [&](const float* in, float* out) { ours.process(in, out, block); });
            const std::vector<BlockSample> oursSamples =
                timeBlocks(block, [&](const float* in, float* out) { ours.process(in, out, block); });
            Zita zita(h, block);
            if (!zita.ok()) {
                std::printf("zita-convolver: configuration failed for block %d\n", block);
                return 1;
            }
            const long zitaLatency = measureLatency(block, [&](const float* in, float* out) { zita.process(in, out, block); });
            const std::vector<BlockSample> zitaSamples =
                timeBlocks(block, [&](const float* in, float* out) { zita.process(in, out, block); });
            const BlockTimes a = summarise(oursSamples);
            const BlockTimes b = summarise(zitaSamples);
            std::printf("%6.1f s %5d | %9.2f %6.2f %5.2f | %9.1f %6.1f %5.2f | %9.2f %6.2f %5.2f | %9.1f %6.1f %5.2f | %7ld %4ld\n",
                        seconds, block, a.wallMean, b.wallMean, a.wallMean / b.wallMean, a.wallWorst, b.wallWorst,
                        a.wallWorst / b.wallWorst, a.cpuMean, b.cpuMean, a.cpuMean / b.cpuMean, a.cpuWorst, b.cpuWorst,
                        a.cpuWorst / b.cpuWorst, ourLatency, zitaLatency);
            std::fflush(stdout);
        }
    }
    return 0;
}
