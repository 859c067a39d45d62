// zsim's packet handling: arbitrary bytes framed into command packets and answered by the simulated
// debuggee's command table, with a small program loaded and no session running.
//
// Input: byte 0 chooses the ID size (odd: 4 bytes, even: 8); the rest is a stream of packets, each an
// 11-byte header whose length says how much follows (cut at the end of the input). Every command must get
// a reply with its id, the reply flag and a length that matches its data, or mark itself broken, which
// ends the stream as it ends the connection.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/packet.h"
#include "tools/zsim/interpreter.h"
#include "tools/zsim/observer.h"
#include "tools/zsim/program.h"
#include "tools/zsim/wire/debuggee.h"

namespace {

const char kModel[] =
    "package APP.P {\n"
    "    var count: KIV_INTEGER = 1\n"
    "}\n"
    "function APP.TWICE(n: NUMBER(10, 2)) -> NUMBER {\n"
    "    var text: VARCHAR2(20) = \"x\"\n"
    "    return n * 2\n"
    "}\n"
    "block APP.MAIN {\n"
    "    var note: CLOB = new_clob(\"note\")\n"
    "    print APP.TWICE(APP.P.count)\n"
    "}\n";

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static const zsim::LoadResult loaded = zsim::LoadModel(kModel, "fuzz.zem");
    Check(loaded.program != nullptr);
    if (size == 0) return 0;
    const int idSize = (input[0] & 1) ? 4 : 8;
    zsim::Debuggee debuggee(*loaded.program, 2, idSize, true);
    zsim::Interpreter interpreter(*loaded.program, debuggee, [](const std::string&) {});
    debuggee.Bind(interpreter);

    size_t at = 1;
    while (size - at >= static_cast<size_t>(zjdwp::kHeaderSize)) {
        JDWPMessage command;
        if (!command.ReadHeader(input + at)) break;
        at += zjdwp::kHeaderSize;
        const size_t wanted = static_cast<size_t>(command.DataSize());
        const size_t taken = wanted < size - at ? wanted : size - at;
        command.data.assign(input + at, input + at + taken);
        command.length = zjdwp::kHeaderSize + static_cast<int32_t>(taken);
        at += taken;
        if (command.IsReply()) continue;
        bool broken = false;
        const JDWPMessage reply = debuggee.Answer(command, &broken);
        if (broken) break;
        Check(reply.IsReply() && reply.id == command.id);
        Check(reply.length == zjdwp::kHeaderSize + static_cast<int32_t>(reply.data.size()));
    }
    return 0;
}
