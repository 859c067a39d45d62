// The packet trace when it is on: describing a packet as the trace does (the describer alone), and the
// whole of a traced packet (described, timed and written to a file, here /dev/null). Off, a connection holds
// no trace and a packet costs one test of a null pointer: the framing benchmark shows that, the same figures
// before and after the trace came. Items are packets.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "core/packet.h"
#include "core/packet_description.h"
#include "core/packet_trace.h"
#include "zjdwp/constants.h"
#include "zjdwp/events.h"
#include "zjdwp/stack_frame.h"
#include "zjdwp/virtual_machine.h"

namespace zjdwp::bench {
namespace {

JDWPMessage Packet(int32_t id, uint8_t set, uint8_t command, std::vector<uint8_t> data, bool reply) {
    JDWPMessage packet(id, set, command);
    if (reply) packet.flags = kReplyFlag;
    packet.data.assign(data.begin(), data.end());
    packet.length = kHeaderSize + static_cast<int32_t>(data.size());
    return packet;
}

std::vector<uint8_t> Be(std::initializer_list<uint64_t> values, int width) {
    std::vector<uint8_t> bytes;
    for (uint64_t value : values)
        for (int i = width - 1; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return bytes;
}

// A stop's packets as a host sees them: StackFrame.GetValues of four slots and its reply of four objects,
// and a breakpoint's event set; ID size 8.
struct StopPackets {
    std::vector<JDWPMessage> packets;
    StopPackets() {
        std::vector<uint8_t> getValues = Be({0x51, 0x1000}, 8);
        const std::vector<uint8_t> count = Be({4}, 4);
        getValues.insert(getValues.end(), count.begin(), count.end());
        for (uint8_t slot = 0; slot < 4; ++slot) {
            const std::vector<uint8_t> index = Be({slot}, 4);
            getValues.insert(getValues.end(), index.begin(), index.end());
            getValues.push_back('L');
        }
        packets.push_back(Packet(7, JStackFrame::CmdSet, JStackFrame::Cmd_GetValues, getValues, false));
        std::vector<uint8_t> values = count;
        for (uint64_t object = 0x200; object < 0x204; ++object) {
            values.push_back('L');
            const std::vector<uint8_t> id = Be({object}, 8);
            values.insert(values.end(), id.begin(), id.end());
        }
        packets.push_back(Packet(7, 0, 0, values, true));
        std::vector<uint8_t> event = {JSuspendPolicy::EVENT_THREAD, 0, 0, 0, 1,
                                      JEventKind::BREAKPOINT,       0, 0, 0, 3};
        const std::vector<uint8_t> where = Be({0x51}, 8);
        event.insert(event.end(), where.begin(), where.end());
        event.push_back(JTypeTag::CLASS);
        const std::vector<uint8_t> location = Be({0x2a, 0x5, 12}, 8);
        event.insert(event.end(), location.begin(), location.end());
        packets.push_back(Packet(-1, JEventSet::CmdSet, JEventSet::Cmd_Composite, event, false));
    }
};

const PacketDirection kDirections[] = {PacketDirection::ToDebuggee, PacketDirection::FromDebuggee,
                                       PacketDirection::FromDebuggee};

void Describe(benchmark::State& state) {
    const StopPackets stop;
    PacketDescriber describer;
    const int32_t sizes[5] = {8, 8, 8, 8, 8};
    describer.SetIdSizes(sizes);
    std::string line;
    for (auto _ : state) {
        for (size_t i = 0; i < stop.packets.size(); ++i) {
            line.clear();
            describer.Describe(kDirections[i], stop.packets[i], &line);
            benchmark::DoNotOptimize(line.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * stop.packets.size()));
}
BENCHMARK(Describe);

void TracedToAFile(benchmark::State& state) {
    const StopPackets stop;
    std::shared_ptr<TraceFile> file = TraceFile::Create("/dev/null");
    if (!file) return state.SkipWithError("/dev/null cannot be written");
    PacketTrace trace(file);
    // The IDSizes exchange first, as on a connection, so that the IDs are read.
    trace.Sent(Packet(1, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_IDSizes, {}, false));
    trace.Received(Packet(1, 0, 0, Be({8, 8, 8, 8, 8}, 4), true));
    for (auto _ : state) {
        trace.Sent(stop.packets[0]);
        trace.Received(stop.packets[1]);
        trace.Received(stop.packets[2]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * stop.packets.size()));
}
BENCHMARK(TracedToAFile);

}  // namespace
}  // namespace zjdwp::bench
