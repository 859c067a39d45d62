// The type registry taking a class listing (VirtualMachine.AllClasses) as a JVM debuggee answers it: program
// units with the classes of the JVM itself among them, reference type IDs counting up as the debuggee hands
// them out, beside memcpy of the listing's bytes. Each iteration registers the listing into a fresh
// connection's registry and then disposes the connection, so the mirrors' teardown is counted too; a second
// case looks a unit up by its signature in between, which has the registry index the listing's signatures.
// Items are listing entries.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/micro/floor.h"
#include "core/byte_order.h"
#include "core/packet.h"
#include "core/packet_reader.h"
#include "core/type_registry.h"
#include "tests/support/offline_vm.h"
#include "zjdwp/constants.h"
#include "zjdwp/types.h"

namespace zjdwp::bench {
namespace {

// A JVM lists some 800 classes of its own beside the units.
constexpr int64_t kForeignClasses = 800;

void Append(JDWPMessage& packet, uint64_t id, const std::string& signature) {
    PacketBytes& data = packet.data;
    const size_t at = data.size();
    data.resize(at + 1 + 8 + 4 + signature.size() + 4);
    uint8_t* entry = data.data() + at;
    entry[0] = JTypeTag::CLASS;
    StoreBig32(entry + 1, static_cast<uint32_t>(id >> 32));
    StoreBig32(entry + 5, static_cast<uint32_t>(id));
    StoreBig32(entry + 9, static_cast<uint32_t>(signature.size()));
    std::copy(signature.begin(), signature.end(), entry + 13);
    StoreBig32(entry + 13 + signature.size(), JClassStatus::VERIFIED | JClassStatus::PREPARED);
}

// The reply's data: the count, then the JVM's classes and the units interleaved as a JVM loads them.
JDWPMessage Listing(int64_t units) {
    JDWPMessage packet;
    packet.data.resize(4);
    StoreBig32(packet.data.data(), static_cast<uint32_t>(units + kForeignClasses));
    uint64_t id = 0x1000;
    char name[64];
    for (int64_t i = 0; i < kForeignClasses; ++i) {
        std::snprintf(name, sizeof name, "Ljava/lang/invoke/LambdaForm$MH%06lld;", static_cast<long long>(i));
        Append(packet, id++, name);
    }
    for (int64_t i = 0; i < units; ++i) {
        std::snprintf(name, sizeof name, "L$Ruvano/Procedure/BENCH/P%06lld;", static_cast<long long>(i));
        Append(packet, id++, name);
    }
    packet.length = kHeaderSize + static_cast<int32_t>(packet.data.size());
    return packet;
}

// A fresh connection per iteration: its registry takes the listing, then goes with the connection. With
// `found`, a unit is then looked for by its signature, which puts the listing's signatures into the
// registry's signature map (a listing registers its entries by ID alone).
void RegisterThen(benchmark::State& state, bool found) {
    const int64_t units = state.range(0);
    const JDWPMessage listing = Listing(units);
    for (auto _ : state) {
        test::OfflineVM vm;
        JDWPReader in(vm.get(), &listing);
        int32_t count = 0;
        JReferenceTypeList listed(false);
        TypeRegistry& registry = TypeRegistry::Of(*vm.get());
        if (in.ReadCount(&count) || registry.RegisterListed(in, count, &listed) ||
            listed.size() != static_cast<size_t>(units)) {
            state.SkipWithError("the listing was not registered");
            return;
        }
        JType* type = nullptr;
        if (found && (!registry.FindBySignature(listed[0]->m_signature, &type) || type != listed[0])) {
            state.SkipWithError("the unit was not found by its signature");
            return;
        }
        benchmark::DoNotOptimize(listed.size());
    }
    SetRates(state, listing.data.size(), units + kForeignClasses);
}

void Register(benchmark::State& state) {
    RegisterThen(state, false);
}

void RegisterAndFind(benchmark::State& state) {
    RegisterThen(state, true);
}

void Floor(benchmark::State& state) {
    const int64_t units = state.range(0);
    const JDWPMessage listing = Listing(units);
    CopyFloor(state, Bytes(listing.data.begin(), listing.data.end()), units + kForeignClasses);
}

void RegisterAll() {
    for (const int64_t units : {20000, 100000}) {
        benchmark::RegisterBenchmark("listing/registered_and_torn_down", Register)
            ->Arg(units)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("listing/registered_found_by_signature_and_torn_down", RegisterAndFind)
            ->Arg(units)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("listing/registered_and_torn_down/memcpy", Floor)
            ->Arg(units)
            ->Unit(benchmark::kMillisecond);
    }
}

const bool kRegistered = (RegisterAll(), true);

}  // namespace
}  // namespace zjdwp::bench
