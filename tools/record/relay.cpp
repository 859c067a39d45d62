#include "tools/record/relay.h"

#include <thread>
#include <vector>

#include "tools/record/packet_stream.h"
#include "tools/record/side_recording.h"

namespace zrecord {

namespace {
constexpr size_t kReadSize = 64 * 1024;

bool Readable(const Waker& waker) {
    return WaitReadable(waker.Fd(), {}, std::chrono::milliseconds(0)) == Ready::Readable;
}
}  // namespace

Relay::Relay(Socket host, Socket debuggee, SessionWriter& writer)
    : m_host(std::move(host)), m_debuggee(std::move(debuggee)), m_writer(writer) {}

void Relay::Pass(Side from, const Socket& in, const Socket& out, const Waker& done) {
    SideRecording recording(from, m_writer, m_sizes);
    PacketStream stream;
    std::vector<uint8_t> buffer(kReadSize);
    // The side whose end stops this direction: this one when its stream ends, the other when it cannot be
    // written to any more.
    Side ended = from;
    for (;;) {
        const long got = in.Receive(buffer.data(), buffer.size());
        if (got <= 0) break;
        const auto count = static_cast<size_t>(got);
        // Recorded before it goes on: the other side's answer cannot be recorded ahead of it.
        stream.Feed(buffer.data(), count, recording);
        m_writer.Flush();
        if (!out.SendAll(buffer.data(), count)) {
            ended = from == Side::Host ? Side::Debuggee : Side::Host;
            break;
        }
    }
    stream.Finish(recording);
    m_writer.Flush();
    int none = 0;
    m_firstEnded.compare_exchange_strong(none, static_cast<int>(ended));
    // The other side learns that this one ended, as it would have without the relay.
    out.ShutdownWrite();
    done.Set();
}

Ender Relay::Run(const Waker& stop, std::chrono::milliseconds linger) {
    m_writer.Begin();
    Waker fromHostDone;
    Waker fromDebuggeeDone;
    std::thread fromHost([&] { Pass(Side::Host, m_host, m_debuggee, fromHostDone); });
    std::thread fromDebuggee([&] { Pass(Side::Debuggee, m_debuggee, m_host, fromDebuggeeDone); });
    // Until either direction ends or the recording is stopped.
    const bool stopped = WaitReadable(stop.Fd(), {&fromHostDone, &fromDebuggeeDone},
                                      std::chrono::milliseconds(-1)) == Ready::Readable;
    if (!stopped) {
        // The direction still running may bring the other side's answer to the end: what it sends meanwhile
        // is recorded too.
        const Waker& other = Readable(fromHostDone) ? fromDebuggeeDone : fromHostDone;
        WaitReadable(other.Fd(), {&stop}, linger);
    }
    m_host.Shutdown();
    m_debuggee.Shutdown();
    fromHost.join();
    fromDebuggee.join();
    const int first = m_firstEnded.load();
    const Ender ender = stopped                                 ? Ender::Stopped
                        : first == static_cast<int>(Side::Host) ? Ender::Host
                                                                : Ender::Debuggee;
    m_writer.End(ender);
    m_writer.Flush();
    return ender;
}

}  // namespace zrecord
