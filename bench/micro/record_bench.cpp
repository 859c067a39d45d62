// zjdwp-record's cost per packet: the recording of a side's packets as the relay takes them apart (framing
// a copy of the stream and writing each packet's record, here to /dev/null), and a round trip of a command
// and its reply over loopback through the relay beside the same round trip straight to the debuggee. Items
// are packets.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/record/net.h"
#include "tools/record/packet_stream.h"
#include "tools/record/relay.h"
#include "tools/record/session_format.h"
#include "tools/record/session_writer.h"
#include "tools/record/side_recording.h"

namespace zrecord::bench {
namespace {

constexpr size_t kPacketLength = 40;  // a command of a few IDs, as most of a session's packets are

std::vector<uint8_t> Packets(size_t count, bool replies) {
    std::vector<uint8_t> stream;
    for (size_t i = 0; i < count; ++i) {
        std::array<uint8_t, kPacketLength> packet{};
        StoreBig(packet.data(), kPacketLength, 4);
        StoreBig(packet.data() + 4, i + 1, 4);
        packet[8] = replies ? kReplyFlag : 0;
        packet[9] = 16;  // StackFrame.GetValues
        packet[10] = 1;
        stream.insert(stream.end(), packet.begin(), packet.end());
    }
    return stream;
}

std::unique_ptr<SessionWriter> Discarding() {
    std::string why;
    std::unique_ptr<SessionWriter> writer = SessionWriter::Create("/dev/null", &why);
    if (writer) writer->Begin();
    return writer;
}

// One read's worth of packets (64 of them, as a busy host's writes come), taken apart and recorded.
void RecordingAChunk(benchmark::State& state) {
    std::unique_ptr<SessionWriter> writer = Discarding();
    if (!writer) return state.SkipWithError("/dev/null cannot be written");
    const std::vector<uint8_t> chunk = Packets(64, false);
    SizesWatch sizes;
    SideRecording recording(Side::Host, *writer, sizes);
    PacketStream stream(false);
    for (auto _ : state) {
        stream.Feed(chunk.data(), chunk.size(), recording);
        writer->Flush();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 64);
}
BENCHMARK(RecordingAChunk);

// A debuggee that answers every packet at once with a reply of the same size, until its connection ends.
void Echo(Socket debuggee) {
    uint8_t handshake[kHandshakeSize];
    size_t got = 0;
    while (got < kHandshakeSize) {
        const long read = debuggee.Receive(handshake + got, kHandshakeSize - got);
        if (read <= 0) return;
        got += static_cast<size_t>(read);
    }
    if (!debuggee.SendAll(handshake, kHandshakeSize)) return;
    std::vector<uint8_t> reply = Packets(1, true);
    std::vector<uint8_t> packet(kPacketLength);
    for (;;) {
        size_t have = 0;
        while (have < kPacketLength) {
            const long read = debuggee.Receive(packet.data() + have, kPacketLength - have);
            if (read <= 0) return;
            have += static_cast<size_t>(read);
        }
        std::memcpy(reply.data() + 4, packet.data() + 4, 4);
        if (!debuggee.SendAll(reply.data(), reply.size())) return;
    }
}

// The host's end of a round trip: a command out, its reply read whole.
bool RoundTrip(const Socket& host, const std::vector<uint8_t>& command, std::vector<uint8_t>* reply) {
    if (!host.SendAll(command.data(), command.size())) return false;
    size_t have = 0;
    while (have < reply->size()) {
        const long read = host.Receive(reply->data() + have, reply->size() - have);
        if (read <= 0) return false;
        have += static_cast<size_t>(read);
    }
    return true;
}

void RoundTrips(benchmark::State& state, bool relayed) {
    std::string why;
    zjdwp::host::Endpoint bound;
    Socket forDebuggee = Listen({"127.0.0.1", 0}, &bound, &why);
    if (!forDebuggee.Valid()) return state.SkipWithError(why.c_str());
    std::thread echo([&forDebuggee] { Echo(Accept(forDebuggee)); });
    std::unique_ptr<SessionWriter> writer = Discarding();
    Waker stop;
    std::thread relay;
    Socket host;
    if (relayed) {
        zjdwp::host::Endpoint relayBound;
        Socket forHost = Listen({"127.0.0.1", 0}, &relayBound, &why);
        Socket debuggee = Connect(bound, std::chrono::seconds(10), &why);
        host = Connect(relayBound, std::chrono::seconds(10), &why);
        relay = std::thread([&, d = std::move(debuggee), f = std::move(forHost)]() mutable {
            Relay(Accept(f), std::move(d), *writer).Run(stop);
        });
    } else {
        host = Connect(bound, std::chrono::seconds(10), &why);
    }
    std::vector<uint8_t> handshake(kHandshake, kHandshake + kHandshakeSize);
    std::vector<uint8_t> answer(kHandshakeSize);
    const std::vector<uint8_t> command = Packets(1, false);
    std::vector<uint8_t> reply(kPacketLength);
    bool ok = host.Valid() && RoundTrip(host, handshake, &answer);
    for (auto _ : state) {
        if (!ok || !RoundTrip(host, command, &reply)) {
            ok = false;
            break;
        }
    }
    host.Shutdown();
    stop.Set();
    if (relay.joinable()) relay.join();
    echo.join();
    if (!ok) return state.SkipWithError("the round trip broke");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
}

void RoundTripDirect(benchmark::State& state) {
    RoundTrips(state, false);
}
void RoundTripThroughTheRecorder(benchmark::State& state) {
    RoundTrips(state, true);
}
BENCHMARK(RoundTripDirect)->UseRealTime();
BENCHMARK(RoundTripThroughTheRecorder)->UseRealTime();

}  // namespace
}  // namespace zrecord::bench
