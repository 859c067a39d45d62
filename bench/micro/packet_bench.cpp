// The packet writer and reader on the bodies commands send and replies bring, at ID size 8, beside memcpy of
// the same data bytes. Items are the values written or read: an ID, an int, a long, a string.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/micro/floor.h"
#include "core/packet.h"
#include "core/packet_reader.h"
#include "core/packet_writer.h"
#include "tests/support/offline_vm.h"
#include "zjdwp/constants.h"
#include "zjdwp/values.h"

namespace zjdwp::bench {
namespace {

// ObjectReference.GetValues of a few fields: the body most round trips carry.
constexpr int32_t kFieldCount = 4;
// A large body: 64 KiB of long values, as ArrayReference.SetValues of a long[] sends.
constexpr int32_t kLongCount = 8192;

// Every width 8, as a 64-bit JVM announces.
const JMirror* Mirror() {
    static test::OfflineVM vm;
    return vm.get();
}

struct CommandBody {
    uint8_t object[8] = {0, 0, 0, 0, 0, 0, 0x12, 0x34};
    uint8_t fields[kFieldCount][8] = {};
    CommandBody() {
        for (int32_t i = 0; i < kFieldCount; ++i) fields[i][7] = static_cast<uint8_t>(i + 1);
    }
};

bool WriteCommandBody(JDWPWriter& out, const CommandBody& body) {
    int32_t failed = out.WriteObjectID(body.object);
    failed |= out.WriteInt(kFieldCount);
    for (const auto& field : body.fields) failed |= out.WriteFieldID(field);
    return failed == JResult::SUCCESS;
}

bool WriteLargeBody(JDWPWriter& out) {
    int32_t failed = 0;
    for (int32_t i = 0; i < kLongCount; ++i) failed |= out.WriteLong(int64_t{i} * 0x0101010101LL);
    return failed == JResult::SUCCESS;
}

// Text of `count` characters cycling through `alphabet`.
std::wstring Text(const std::wstring& alphabet, int64_t count) {
    std::wstring text;
    for (int64_t i = 0; i < count; ++i) text += alphabet[static_cast<size_t>(i) % alphabet.size()];
    return text;
}

const std::wstring kAscii = L"java/lang/String.valueOf(I)Ljava/lang/String;";
// Cyrillic (2 bytes each), CJK (3 bytes each) and a few ASCII separators.
const std::wstring kNonAscii = L"\u041f\u0440\u0438\u0432\u0435\u0442 \u4f60\u597d\u4e16\u754c.\u00e9\u00e8";

// The packet the writer cases build, written once: the reader cases read it and the floors copy its data.
template <class Write>
JDWPMessage Written(uint8_t commandSet, uint8_t command, Write write) {
    JDWPMessage packet(1, commandSet, command);
    JDWPWriter out(Mirror(), &packet);
    if (!write(out)) std::abort();
    return packet;
}

JDWPMessage CommandBodyPacket() {
    return Written(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues,
                   [](JDWPWriter& out) { return WriteCommandBody(out, {}); });
}

JDWPMessage LargeBodyPacket() {
    return Written(JArrayReference::CmdSet, JArrayReference::Cmd_SetValues, WriteLargeBody);
}

JDWPMessage StringPacket(const std::wstring& text) {
    return Written(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_CreateString,
                   [&](JDWPWriter& out) { return out.WriteString(text.c_str()) == JResult::SUCCESS; });
}

// Writer cases: a fresh packet per iteration, as every command builds one.

void WriteCommand(benchmark::State& state) {
    const CommandBody body;
    for (auto _ : state) {
        JDWPMessage packet(1, JObjectReference::CmdSet, JObjectReference::Cmd_GetValues);
        JDWPWriter out(Mirror(), &packet);
        if (!WriteCommandBody(out, body)) return state.SkipWithError("write failed");
        benchmark::DoNotOptimize(packet.data.data());
    }
    SetRates(state, CommandBodyPacket().data.size(), 2 + kFieldCount);
}

// `presized` gives the packet its whole buffer up front, which isolates the writer's growth.
void WriteLarge(benchmark::State& state, bool presized) {
    const size_t capacity = presized ? kLongCount * sizeof(int64_t) : 0;
    for (auto _ : state) {
        JDWPMessage packet(1, JArrayReference::CmdSet, JArrayReference::Cmd_SetValues, capacity);
        JDWPWriter out(Mirror(), &packet);
        if (!WriteLargeBody(out)) return state.SkipWithError("write failed");
        benchmark::DoNotOptimize(packet.data.data());
    }
    SetRates(state, LargeBodyPacket().data.size(), kLongCount);
}

void WriteString(benchmark::State& state, const std::wstring& alphabet) {
    const std::wstring text = Text(alphabet, state.range(0));
    for (auto _ : state) {
        JDWPMessage packet(1, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_CreateString);
        JDWPWriter out(Mirror(), &packet);
        if (out.WriteString(text.c_str()) != JResult::SUCCESS) return state.SkipWithError("write failed");
        benchmark::DoNotOptimize(packet.data.data());
    }
    SetRates(state, StringPacket(text).data.size(), 1);
}

// Reader cases: the packets above read back.

void ReadCommand(benchmark::State& state) {
    const JDWPMessage packet = CommandBodyPacket();
    uint8_t object[8];
    int32_t count = 0;
    uint8_t fields[kFieldCount][8];
    for (auto _ : state) {
        JDWPReader in(Mirror(), &packet);
        in.ReadObjectID(object);
        in.ReadInt(&count);
        for (auto& field : fields) in.ReadFieldID(field);
        if (in.Result() != JResult::SUCCESS) return state.SkipWithError("read failed");
        benchmark::DoNotOptimize(object);
        benchmark::DoNotOptimize(fields);
    }
    SetRates(state, packet.data.size(), 2 + kFieldCount);
}

void ReadLarge(benchmark::State& state) {
    const JDWPMessage packet = LargeBodyPacket();
    for (auto _ : state) {
        JDWPReader in(Mirror(), &packet);
        int64_t sum = 0;
        for (int32_t i = 0; i < kLongCount; ++i) {
            int64_t value = 0;
            in.ReadLong(&value);
            sum += value;
        }
        if (in.Result() != JResult::SUCCESS) return state.SkipWithError("read failed");
        benchmark::DoNotOptimize(sum);
    }
    SetRates(state, packet.data.size(), kLongCount);
}

void ReadString(benchmark::State& state, const std::wstring& alphabet) {
    const JDWPMessage packet = StringPacket(Text(alphabet, state.range(0)));
    for (auto _ : state) {
        JDWPReader in(Mirror(), &packet);
        wchar_t* text = nullptr;
        if (in.ReadString(&text) != JResult::SUCCESS) return state.SkipWithError("read failed");
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
    SetRates(state, packet.data.size(), 1);
}

void Floor(benchmark::State& state, JDWPMessage (*packet)(), int64_t items) {
    const JDWPMessage made = packet();
    CopyFloor(state, Bytes(made.data.begin(), made.data.end()), items);
}

void StringFloor(benchmark::State& state, const std::wstring& alphabet) {
    const JDWPMessage made = StringPacket(Text(alphabet, state.range(0)));
    CopyFloor(state, Bytes(made.data.begin(), made.data.end()), 1);
}

// Each case is followed by its floor, so the two rates read side by side.
void RegisterAll() {
    for (const char* way : {"write", "read"}) {
        const bool write = way[0] == 'w';
        const std::string prefix = std::string("packet/") + way + "/";
        benchmark::RegisterBenchmark((prefix + "command_body").c_str(), write ? WriteCommand : ReadCommand);
        benchmark::RegisterBenchmark((prefix + "command_body/memcpy").c_str(), Floor, CommandBodyPacket,
                                     2 + kFieldCount);
        if (write) {
            benchmark::RegisterBenchmark((prefix + "large_body").c_str(), WriteLarge, false);
            benchmark::RegisterBenchmark((prefix + "large_body/presized").c_str(), WriteLarge, true);
        } else {
            benchmark::RegisterBenchmark((prefix + "large_body").c_str(), ReadLarge);
        }
        benchmark::RegisterBenchmark((prefix + "large_body/memcpy").c_str(), Floor, LargeBodyPacket,
                                     kLongCount);
        for (const auto& [name, alphabet] :
             {std::pair{"ascii", &kAscii}, std::pair{"non_ascii", &kNonAscii}}) {
            const std::string string = prefix + "string/" + name;
            benchmark::RegisterBenchmark(string.c_str(), write ? WriteString : ReadString, *alphabet)
                ->Arg(32)
                ->Arg(1024);
            benchmark::RegisterBenchmark((string + "/memcpy").c_str(), StringFloor, *alphabet)
                ->Arg(32)
                ->Arg(1024);
        }
    }
}

const bool kRegistered = (RegisterAll(), true);

}  // namespace
}  // namespace zjdwp::bench
