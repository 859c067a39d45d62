// JVMAcceptConnector::Receive framing a stream of packets as a loopback connection delivers it, beside the
// receive calls alone (the same bytes read with no framing) and memcpy of the same bytes.
//
// Each iteration first has a feeder thread write one chunk of the stream, untimed, and waits until the
// write returned: the chunk then lies in the connection's buffers, so the timed part is the framing and the
// receive calls it makes, not the feeder or the wait for bytes. Items are packets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "bench/micro/floor.h"
#include "core/accept_connector.h"
#include "core/byte_order.h"
#include "core/packet.h"
#include "core/ref_counted.h"
#include "platform/socket.h"
#include "zjdwp/constants.h"

namespace zjdwp::bench {
namespace {

// A chunk of replies: `packets` of them laid end to end, ids counting from 1.
struct Stream {
    Bytes bytes;
    int64_t packets = 0;
};

void AppendReply(Stream& stream, size_t length) {
    const size_t at = stream.bytes.size();
    stream.bytes.resize(at + length);
    uint8_t* packet = stream.bytes.data() + at;
    StoreBig32(packet, static_cast<uint32_t>(length));
    StoreBig32(packet + 4, static_cast<uint32_t>(++stream.packets));
    packet[8] = kReplyFlag;
    for (size_t i = kHeaderSize; i < length; ++i) packet[i] = static_cast<uint8_t>(i);
}

// Replies of 11 to 64 bytes (a bare header up to a few IDs and values), 64 KiB of them.
const Stream& SmallPackets() {
    static const Stream stream = [] {
        Stream s;
        for (size_t i = 0; s.bytes.size() < 64 * 1024; ++i) AppendReply(s, kHeaderSize + (i * 37) % 54);
        return s;
    }();
    return stream;
}

// Four replies of 64 KiB of data each, as a large array or class list arrives.
const Stream& LargePackets() {
    static const Stream stream = [] {
        Stream s;
        for (int i = 0; i < 4; ++i) AppendReply(s, kHeaderSize + 64 * 1024);
        return s;
    }();
    return stream;
}

// Both ends of one loopback connection: `near` is the library's end, `far` the feeder's.
struct Loopback {
    platform::SocketHandle near = platform::kInvalidSocket;
    platform::SocketHandle far = platform::kInvalidSocket;

    Loopback() {
        platform::SocketAddress address;
        if (!platform::ResolveNumeric("127.0.0.1", 0, &address)) return;
        const platform::SocketHandle listener = platform::OpenStreamSocket(address.family);
        std::string host;
        uint16_t port = 0;
        platform::SocketAddress bound;
        if (listener != platform::kInvalidSocket && platform::Bind(listener, address) &&
            platform::Listen(listener, 1) && platform::BoundName(listener, &host, &port) &&
            platform::ResolveNumeric(host, port, &bound)) {
            far = platform::OpenStreamSocket(bound.family);
            // The pending connection completes in the backlog, so one thread can connect, then accept.
            if (far != platform::kInvalidSocket && platform::Connect(far, bound))
                near = platform::Accept(listener);
        }
        if (listener != platform::kInvalidSocket) platform::Close(listener);
    }
    ~Loopback() {
        if (near != platform::kInvalidSocket) platform::Close(near);
        if (far != platform::kInvalidSocket) platform::Close(far);
    }
    Loopback(const Loopback&) = delete;
    Loopback& operator=(const Loopback&) = delete;

    bool Connected() const { return near != platform::kInvalidSocket; }
    // Hands the library's end to its owner (the connector closes it).
    platform::SocketHandle TakeNear() { return std::exchange(near, platform::kInvalidSocket); }
};

// Writes one chunk per request on its own thread.
class Feeder {
  public:
    Feeder(platform::SocketHandle socket, const Bytes& chunk)
        : m_socket(socket), m_chunk(chunk), m_thread([this] { Run(); }) {}
    ~Feeder() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        platform::Shutdown(m_socket);  // a write stuck on a full connection returns
        m_thread.join();
    }
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    // Asks for one more chunk and waits until it is written. False when the connection could not take it
    // whole within the limit: the reader then drains it while the feeder finishes, and the figure includes
    // that wait.
    bool Feed() {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_requested;
        m_changed.notify_all();
        return m_changed.wait_for(lock, std::chrono::seconds(1), [this] { return m_written == m_requested; });
    }
    bool Failed() const { return m_failed.load(); }

  private:
    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stopping || m_written < m_requested; });
            if (m_stopping) return;
            lock.unlock();
            const bool sent = platform::SendAll(m_socket, m_chunk.data(), m_chunk.size());
            lock.lock();
            if (!sent) {
                m_failed = true;
                return;
            }
            ++m_written;
            m_changed.notify_all();
        }
    }

    platform::SocketHandle m_socket;
    const Bytes& m_chunk;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int64_t m_requested = 0;
    int64_t m_written = 0;
    bool m_stopping = false;
    std::atomic<bool> m_failed{false};
    std::thread m_thread;  // last: starts once the rest is in place
};

// Runs `receive` (which takes one chunk off `near`) once per iteration, after the chunk was written.
template <class ReceiveChunk>
void OverLoopback(benchmark::State& state, const Stream& stream, ReceiveChunk receiveChunk) {
    Loopback loopback;
    if (!loopback.Connected()) return state.SkipWithError("no loopback connection");
    Feeder feeder(loopback.far, stream.bytes);
    int64_t stalls = 0;
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (!feeder.Feed()) ++stalls;
        state.ResumeTiming();
        if (!receiveChunk(loopback) || feeder.Failed()) {
            failed = true;
            break;
        }
    }
    if (failed) return state.SkipWithError("the stream broke");
    // Chunks the connection could not hold whole: nonzero means the figure includes waiting for the feeder.
    state.counters["stalls"] = static_cast<double>(stalls);
    SetRates(state, stream.bytes.size(), stream.packets);
}

void Frame(benchmark::State& state, const Stream* stream) {
    Ref<JVMAcceptConnector> connector;
    std::atomic<bool> connected{true};
    OverLoopback(state, *stream, [&](Loopback& loopback) {
        if (!connector) connector = Ref<JVMAcceptConnector>(new JVMAcceptConnector(loopback.TakeNear()));
        for (int64_t i = 1; i <= stream->packets; ++i) {
            // A fresh packet each time, as the receiver hands every packet on.
            auto packet = std::make_unique<JDWPMessage>();
            if (connector->Receive(connected, packet.get()) != JResult::SUCCESS || packet->id != i)
                return false;
            benchmark::DoNotOptimize(packet->data.data());
        }
        return true;
    });
    if (connector) connector->Close();
}

// The receive calls alone, nothing framed: the chunk read `readSize` bytes at a time at most (the
// connector's own read size, or the whole chunk for the fewest calls the kernel allows).
void ReadOnly(benchmark::State& state, const Stream* stream, size_t readSize) {
    Bytes buffer(readSize);
    OverLoopback(state, *stream, [&](Loopback& loopback) {
        for (size_t left = stream->bytes.size(); left > 0;) {
            const long got = platform::Receive(loopback.near, buffer.data(), std::min(left, buffer.size()));
            if (got <= 0) return false;
            left -= static_cast<size_t>(got);
        }
        benchmark::DoNotOptimize(buffer.data());
        return true;
    });
}

void CopyOnly(benchmark::State& state, const Stream* stream) {
    CopyFloor(state, stream->bytes, stream->packets);
}

void RegisterAll() {
    for (const auto& [name, stream] :
         {std::pair{"small", &SmallPackets()}, std::pair{"large", &LargePackets()}}) {
        const std::string prefix = std::string("framing/") + name;
        benchmark::RegisterBenchmark(prefix.c_str(), Frame, stream)->UseRealTime();
        benchmark::RegisterBenchmark((prefix + "/receive_1KiB").c_str(), ReadOnly, stream,
                                     JVMAcceptConnector::kReadSize)
            ->UseRealTime();
        benchmark::RegisterBenchmark((prefix + "/receive_whole").c_str(), ReadOnly, stream,
                                     stream->bytes.size())
            ->UseRealTime();
        benchmark::RegisterBenchmark((prefix + "/memcpy").c_str(), CopyOnly, stream);
    }
}

const bool kRegistered = (RegisterAll(), true);

}  // namespace
}  // namespace zjdwp::bench
