/*
 * Starts and stops packet tracing through JPacketTrace, widening the path for the library and
 * turning a failed start into a message for the caller.
 */
#include <zjdwp/constants.h>
#include <zjdwp/host/text.h>
#include <zjdwp/host/trace.h>
#include <zjdwp/packet_trace.h>

namespace zjdwp::host {

bool TraceConnections(const std::string& path, std::string* why) {
    if (path.empty()) {
        *why = "the trace needs a file";
        return false;
    }
    if (JPacketTrace::Start(Wide(path).c_str()) == JResult::SUCCESS) return true;
    *why = "the trace file " + path + " cannot be written";
    return false;
}

void EndTrace() {
    JPacketTrace::Stop();
}

}  // namespace zjdwp::host
