// Session files of arbitrary bytes, read as zjdwp-replay reads them: refused with a reason, or taken and then
// shown as text (every packet described by the library) and laid out as the replayer's script, whose due
// packets are all handed out once the host's recorded packets are offered back to it.
//
// Input: the file's bytes. The seeds are the recorded sessions of tests/sessions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/record/replay_script.h"
#include "tools/record/replayer.h"
#include "tools/record/session_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrecord::Session session;
    std::string why;
    if (!zrecord::ParseSession(data, size, &session, &why)) {
        if (why.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    const std::string text = zrecord::SessionText(session);
    if (text.empty()) std::abort();
    zrecord::Replayable(session, &why);
    // The host offers back what it sent, in order: the script hands out every packet of the debuggee.
    zrecord::ReplayScript script(session);
    size_t due = script.Due().size();
    for (const zrecord::Record& record : session.records) {
        if (record.kind != zrecord::Kind::HostPacket) continue;
        if (script.Offer(record.bytes) == zrecord::ReplayScript::Taken::Parted) std::abort();
        due += script.Due().size();
    }
    if (!script.Done()) std::abort();
    size_t fromDebuggee = 0;
    for (const zrecord::Record& record : session.records)
        fromDebuggee += record.kind == zrecord::Kind::DebuggeePacket;
    if (due != fromDebuggee) std::abort();
    return 0;
}
