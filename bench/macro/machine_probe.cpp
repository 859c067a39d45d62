// The state of the machine while the benchmarks run, measured just before every client run so that a reader
// can tell a fast state from a slow one and a run made in another state than its round's others: the round
// trip of a small packet between two processes over loopback, and how long a thread waiting on a condition
// variable takes to run once another has notified it. Short (some 5,000 of each), as it runs so often.
//   zjdwp_bench_machine OUT          measures, and writes "loopback_ns N" and "wakeup_ns N" to OUT
//   zjdwp_bench_machine echo PORT    the other process: echoes what arrives until the connection ends
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/macro/measure.h"
#include "platform/process.h"
#include "platform/socket.h"

namespace {

namespace platform = zjdwp::platform;

constexpr int kWarmup = 500;
constexpr int kTimed = 5000;
constexpr size_t kPacket = 11;  // a JDWP header and nothing else
constexpr auto kChildLimit = std::chrono::seconds(30);

int64_t MedianOf(std::vector<int64_t> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

bool ReceiveAll(platform::SocketHandle socket, uint8_t* bytes, size_t count) {
    for (size_t have = 0; have < count;) {
        const long got = platform::Receive(socket, bytes + have, count - have);
        if (got <= 0) return false;
        have += static_cast<size_t>(got);
    }
    return true;
}

int Echo(uint16_t port) {
    platform::SocketAddress address;
    if (!platform::ResolveNumeric("127.0.0.1", port, &address)) return 1;
    const platform::SocketHandle socket = platform::OpenStreamSocket(address.family);
    if (socket == platform::kInvalidSocket || !platform::Connect(socket, address)) return 1;
    platform::SetNoDelay(socket);
    uint8_t packet[kPacket];
    while (ReceiveAll(socket, packet, kPacket) && platform::SendAll(socket, packet, kPacket)) {
    }
    platform::Close(socket);
    return 0;
}

// The median round trip of a packet to the echoing process and back.
bool Loopback(const char* self, int64_t* median) {
    platform::SocketAddress address;
    if (!platform::ResolveNumeric("127.0.0.1", 0, &address)) return false;
    const platform::SocketHandle listener = platform::OpenStreamSocket(address.family);
    std::string host;
    uint16_t port = 0;
    if (listener == platform::kInvalidSocket || !platform::Bind(listener, address) ||
        !platform::Listen(listener, 1) || !platform::BoundName(listener, &host, &port))
        return false;
    auto child = platform::Process::Start({self, "echo", std::to_string(port)});
    const platform::SocketHandle socket = child ? platform::Accept(listener) : platform::kInvalidSocket;
    platform::Close(listener);
    if (socket == platform::kInvalidSocket) return false;
    platform::SetNoDelay(socket);
    uint8_t packet[kPacket] = {0, 0, 0, kPacket};
    std::vector<int64_t> samples;
    samples.reserve(kTimed);
    bool ok = true;
    for (int i = 0; ok && i < kWarmup + kTimed; ++i) {
        const int64_t before = bench::NowNs();
        ok = platform::SendAll(socket, packet, kPacket) && ReceiveAll(socket, packet, kPacket);
        if (i >= kWarmup) samples.push_back(bench::NowNs() - before);
    }
    platform::Close(socket);
    const auto status = child->WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(kChildLimit));
    *median = MedianOf(samples);
    return ok && status && status->code == 0;
}

// The median time from a notify to the notified thread running: a token passed back and forth between two
// threads, each side letting go of the mutex before it notifies, the wake-up of one side timed.
int64_t WakeUp() {
    std::mutex mutex;
    std::condition_variable changed;
    bool othersTurn = false;
    int64_t notifiedAt = 0;
    std::vector<int64_t> samples;
    samples.reserve(kTimed);
    const auto handOver = [&](std::unique_lock<std::mutex>& hold, bool toOther) {
        othersTurn = toOther;
        if (toOther) notifiedAt = bench::NowNs();
        hold.unlock();
        changed.notify_one();
        hold.lock();
    };
    std::thread other([&] {
        std::unique_lock<std::mutex> hold(mutex);
        for (int i = 0; i < kWarmup + kTimed; ++i) {
            changed.wait(hold, [&] { return othersTurn; });
            if (i >= kWarmup) samples.push_back(bench::NowNs() - notifiedAt);
            handOver(hold, false);
        }
    });
    {
        std::unique_lock<std::mutex> hold(mutex);
        for (int i = 0; i < kWarmup + kTimed; ++i) {
            handOver(hold, true);
            changed.wait(hold, [&] { return !othersTurn; });
        }
    }
    other.join();
    return MedianOf(samples);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "echo") == 0)
        return Echo(static_cast<uint16_t>(std::atoi(argv[2])));
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT | %s echo PORT\n", argv[0], argv[0]);
        return 2;
    }
    int64_t loopback = 0;
    if (!Loopback(argv[0], &loopback)) {
        std::fprintf(stderr, "%s: the loopback round trips failed\n", argv[0]);
        return 1;
    }
    const int64_t wakeup = WakeUp();
    std::ofstream out(argv[1]);
    out << "loopback_ns " << loopback << "\nwakeup_ns " << wakeup << '\n';
    return out ? 0 : 1;
}
