// The trace of connections: a file that every traced connection writes its lines to, and each connection's
// own trace, which the connection calls at the one place a packet leaves and the one place a whole packet
// arrives. A connection without a trace holds none, so tracing off costs one test of a null pointer.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "core/packet.h"
#include "core/packet_description.h"

namespace zjdwp {

// One trace file, shared by the connections traced into it; closed with the last of them.
class TraceFile {
  public:
    // Null when the file cannot be made.
    static std::shared_ptr<TraceFile> Create(const std::string& path);
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // The number of the next connection traced into the file, counting from 1.
    int NextConnection();
    // Writes one line as it is given, with its time in front, and flushes it.
    void WriteLine(int connection, const std::string& line);

  private:
    explicit TraceFile(std::FILE* file) : m_file(file) {}

    std::mutex m_mutex;
    std::FILE* m_file;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    int m_connections = 0;
    std::string m_text;  // the line being written
};

// One connection's trace: describes each packet in the order the connection sent and received them.
class PacketTrace {
  public:
    explicit PacketTrace(std::shared_ptr<TraceFile> file);
    PacketTrace(const PacketTrace&) = delete;
    PacketTrace& operator=(const PacketTrace&) = delete;

    // Called before the packet is written, so that its line stands before its reply's.
    void Sent(const JDWPMessage& packet) noexcept { Write(PacketDirection::ToDebuggee, packet); }
    void Received(const JDWPMessage& packet) noexcept { Write(PacketDirection::FromDebuggee, packet); }

  private:
    void Write(PacketDirection direction, const JDWPMessage& packet) noexcept;

    std::shared_ptr<TraceFile> m_file;
    const int m_connection;
    std::mutex m_mutex;
    PacketDescriber m_describer;
    std::string m_line;
};

// The trace that a connection made now gets: into the file of the last JPacketTrace::Start, or else of
// ZJDWP_TRACE; null when there is none.
std::shared_ptr<PacketTrace> TraceForNewConnection();

}  // namespace zjdwp
