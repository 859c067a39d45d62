/*
 * Replays a session against a live host and also renders a session as text. Replay drives one
 * connection: it waits for bytes, frames them through PacketStream into HostPackets, offers the
 * packets to ReplayScript and sends what the script then releases. Its methods share m_outcome:
 * when Handshake, Wait, Offer or Read returns false, the outcome is already filled in and the
 * replay is over. Take and SendDue only report that the connection failed, and leave the outcome
 * to their callers. A Replay object serves for a single Play.
 */
#include "tools/record/replayer.h"

#include <zjdwp/constants.h>
#include <zjdwp/host/text.h>
#include <zjdwp/packet_trace.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "tools/record/packet_stream.h"
#include "tools/record/replay_script.h"

namespace zrecord {

namespace {

constexpr size_t kReadSize = 64 * 1024;

// Packets described by the library, with the session's ID sizes when it holds them.
class Describer {
  public:
    explicit Describer(const Session& session) {
        if (session.idSizes) {
            const auto& sizes = *session.idSizes;
            m_describer.SetIdSizes(sizes[0], sizes[1], sizes[2], sizes[3], sizes[4]);
        }
    }
    std::string Line(Side from, const std::vector<uint8_t>& packet) {
        wchar_t* text = nullptr;
        const uint8_t direction =
            from == Side::Host ? JPacketDescriber::TO_DEBUGGEE : JPacketDescriber::FROM_DEBUGGEE;
        // A failure yields a placeholder instead of an error, so a report or a listing still gets
        // its line for this packet.
        if (m_describer.Describe(direction, packet.data(), static_cast<int32_t>(packet.size()), &text) !=
            JResult::SUCCESS)
            return "(a packet that cannot be described)";
        return zjdwp::host::TakeText(text);
    }

  private:
    JPacketDescriber m_describer;
};

std::string Seconds(uint64_t micros) {
    char text[40];
    // The fraction is padded to six digits: 1000042 microseconds become "1.000042", not "1.42".
    std::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(micros / 1000000),
                  static_cast<unsigned long long>(micros % 1000000));
    return text;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char pair[4];
    for (uint8_t byte : bytes) {
        // Two digits per byte, so 0x0a gives "0a" and the text can be split back into bytes.
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// Where the two packets of one command part: "they differ from byte 7 of their data".
std::string Difference(const std::vector<uint8_t>& sent, const std::vector<uint8_t>& recorded) {
    // Both packets must have their whole header. Of the flags only the reply bit counts here; a
    // difference in the others is left to the last return.
    if (sent[9] != recorded[9] || sent[10] != recorded[10] ||
        (sent[8] & kReplyFlag) != (recorded[8] & kReplyFlag))
        return "the host sent another command than the recording holds";
    // Compares the data as far as both packets have it, so a differing byte is reported before a
    // differing length. With data 01 02 sent and 01 02 03 recorded, no byte differs and the
    // lengths, 2 and 3, are reported.
    const size_t common = std::min(sent.size(), recorded.size());
    for (size_t i = kPacketHeaderSize; i < common; ++i)
        if (sent[i] != recorded[i])
            return "the two differ from byte " + std::to_string(i - kPacketHeaderSize) + " of their data";
    if (sent.size() != recorded.size())
        return "the host's data is " + std::to_string(sent.size() - kPacketHeaderSize) +
               " bytes long, the recording's " + std::to_string(recorded.size() - kPacketHeaderSize);
    // Reached with equal sizes and equal data. Offer compares packets that ReplayScript found
    // unequal, so the flags are what is left.
    return "the two differ in their flags";
}

// The host's packets as they are framed, after its handshake.
class HostPackets : public PacketStream::Sink {
  public:
    void Handshake() override { handshaken = true; }
    // Copied because the bytes come from a read whose buffer is gone once Replay::Take returns,
    // while the packets are used after that.
    void Packet(const uint8_t* bytes, size_t count) override { packets.emplace_back(bytes, bytes + count); }
    // Gathered rather than refused here; Replay::Offer ends the replay when it finds any.
    void Raw(const uint8_t* bytes, size_t count) override { raw.insert(raw.end(), bytes, bytes + count); }

    bool handshaken = false;
    std::vector<std::vector<uint8_t>> packets;
    std::vector<uint8_t> raw;
};

// The state of one replay over one connection. It refers to the session, socket and waker of its
// caller, which must outlive it.
class Replay {
  public:
    Replay(const Session& session, std::chrono::milliseconds idleLimit, const Socket& host, const Waker& stop)
        : m_session(session), m_idleLimit(idleLimit), m_host(host), m_stop(stop), m_script(session) {}

    ReplayOutcome Play() {
        if (!Handshake()) return m_outcome;
        // Needed before the first read: a recording may begin with events of the debuggee, and a
        // host waiting for them would send nothing. When sending fails the host is taken to have
        // left.
        if (!SendDue()) return HostLeft();
        while (!m_script.Done()) {
            // False covers a good end too: HostLeft may have set Followed, so the outcome is
            // returned as it stands.
            if (!Read()) return m_outcome;
        }
        return Finish();
    }

  private:
    std::string Place(const Record& record) const {
        return "record " + std::to_string(m_script.RecordNumber(record)) + ", " + Seconds(record.time) +
               " s into the session";
    }
    // The label is as wide as the one in Sent, so the two descriptions line up under each other.
    std::string Recorded(const Record& record) {
        return "  recorded: " + Describer(m_session).Line(Side::Host, record.bytes) + "\n            (" +
               Place(record) + ")";
    }
    std::string Sent(const std::vector<uint8_t>& packet) {
        return "  sent:     " + Describer(m_session).Line(Side::Host, packet);
    }
    // Ends the connection as well as setting the outcome, so nothing can be sent after it. The
    // returned reference lets a caller pass the outcome on in one statement.
    ReplayOutcome& Parted(std::string report) {
        m_outcome.how = ReplayOutcome::How::Parted;
        m_outcome.report = std::move(report);
        m_host.Shutdown();
        return m_outcome;
    }
    // Counts the packets offered to the script from 1, without the handshake; the packet being
    // judged is already included.
    std::string Count() const { return "its packet " + std::to_string(m_offered); }

    bool Handshake() {
        while (!m_packets.handshaken) {
            if (!Wait()) return false;
            if (!Take()) {
                m_outcome.how = ReplayOutcome::How::NoHandshake;
                m_outcome.report = "the host ended the connection before its handshake";
                return false;
            }
            if (m_stream.Broken()) {
                m_outcome.how = ReplayOutcome::How::NoHandshake;
                m_outcome.report = "the host did not begin with JDWP's handshake (JDWP-Handshake)";
                m_host.Shutdown();
                return false;
            }
        }
        // The answer goes out before any packet is offered, since offering one can send replies
        // and the host expects the handshake first.
        if (!m_host.SendAll(reinterpret_cast<const uint8_t*>(kHandshake), kHandshakeSize)) {
            m_outcome.how = ReplayOutcome::How::NoHandshake;
            m_outcome.report = "the host ended the connection in its handshake";
            return false;
        }
        // One read may have brought the host's first packets along with its handshake. They are
        // handled now, because a host waiting for their replies would send nothing to wake the
        // next Wait.
        return Offer();
    }

    // Waits for the host; false (the outcome said) when it stays silent too long or the replay is stopped.
    bool Wait() {
        // The limit applies to each wait afresh, so a host that keeps sending is not cut off
        // however long the whole replay takes.
        switch (WaitReadable(m_host.Fd(), {&m_stop}, m_idleLimit)) {
            case Ready::Readable:
                return true;
            case Ready::Woken:
                m_outcome.how = ReplayOutcome::How::Stopped;
                m_outcome.report = "the replay was stopped";
                m_host.Shutdown();
                return false;
            case Ready::TimedOut:
                break;
        }
        const std::string silent = "the host sent nothing for " + std::to_string(m_idleLimit.count()) + " ms";
        // A held packet is reported first, as it may explain the silence. If the recording has
        // command A, an event, then command B, and the host sends B alone, B is held while the
        // host waits for a reply that cannot go before A arrives.
        if (const std::vector<uint8_t>* held = m_script.FirstHeld()) {
            const Record* place = m_script.PlaceOf(*held);
            Parted(silent + " after " + Count() + ", which the recording holds only later (" +
                   (place ? Place(*place) : std::string("later")) + "), while it waits first for:\n" +
                   Recorded(*m_script.Awaited()) + "\n" + Sent(*held));
        } else if (const Record* awaited = m_script.Awaited()) {
            Parted(silent + " while the recording waits for its next packet:\n" + Recorded(*awaited));
        } else {
            // Nothing is awaited from the host any more; this is the case when Finish waits for it
            // to close the connection.
            Parted(silent + " and did not end the connection, as it did in the recording");
        }
        return false;
    }

    // One read of the host's bytes, framed; false at the end of its stream.
    bool Take() {
        // One read may hold several packets or a part of one. The stream is a member so that
        // framing carries on from one read to the next.
        std::vector<uint8_t> buffer(kReadSize);
        const long got = m_host.Receive(buffer.data(), buffer.size());
        // The end of the stream and a failed read are treated alike: the host is gone.
        if (got <= 0) return false;
        m_stream.Feed(buffer.data(), static_cast<size_t>(got), m_packets);
        return true;
    }

    // Offers what the host sent to the script and sends what is due; false (the outcome said) when the host
    // parted from the recording.
    bool Offer() {
        if (!m_packets.raw.empty()) {
            Parted("after " + Count() +
                   " the host sent bytes that make no JDWP packet: " + Hex(m_packets.raw));
            return false;
        }
        for (const std::vector<uint8_t>& packet : m_packets.packets) {
            ++m_offered;
            // Asked before the script is offered the packet, so that one arriving after the whole
            // session is over gets its own report.
            if (m_script.Done()) {
                Parted("the host sent " + Count() + " after the last packet the recording holds:\n" +
                       Sent(packet));
                return false;
            }
            if (m_script.Offer(packet) == ReplayScript::Taken::Parted) {
                const Record* expected = m_script.Expected(packet);
                // Null when the script has no host packet left to match, so there is no recorded
                // one to show beside it.
                if (!expected) {
                    Parted("the host sent " + Count() +
                           " after the last packet the recording holds from it:\n" + Sent(packet));
                } else {
                    Parted("the host parted from the recording at " + Count() + ":\n" + Sent(packet) + "\n" +
                           Recorded(*expected) + "\n  " + Difference(packet, expected->bytes));
                }
                return false;
            }
            // Sent after each packet rather than after the whole batch, so that the Done check for
            // the next packet takes into account what this one released.
            SendDue();
        }
        // Without this the next call would offer the same packets again.
        m_packets.packets.clear();
        return true;
    }

    bool SendDue() {
        bool sent = true;
        // After a failed send the rest are skipped but not kept: Due has already counted them as
        // handed out and will not return them again.
        for (const std::vector<uint8_t>& packet : m_script.Due())
            sent = sent && m_host.SendAll(packet.data(), packet.size());
        return sent;
    }

    bool Read() {
        if (!Wait()) return false;
        if (!Take()) {
            HostLeft();
            return false;
        }
        return Offer();
    }

    // The end of the connection is a good end only if no host packet is still awaited. Otherwise
    // Awaited cannot be null, which makes the dereference below valid.
    ReplayOutcome& HostLeft() {
        if (m_script.HostDone()) return Finish();
        return Parted("the host ended the connection after " + Count() +
                      ", while the recording holds more from it; next:\n" + Recorded(*m_script.Awaited()));
    }

    ReplayOutcome& Finish() {
        // Set before the wait below, which overwrites it through Wait or Offer if the host stays
        // silent, sends more or the replay is stopped.
        m_outcome.how = ReplayOutcome::How::Followed;
        m_outcome.report = "the host followed the session to its end: " + std::to_string(m_script.Matched()) +
                           " packets from it matched, " + std::to_string(m_script.Sent()) + " sent to it";
        if (m_session.ender == Ender::Host) {
            // The host ended the recorded session: it must end this one too, and send nothing more.
            while (Wait()) {
                // The end of the stream is what the recording calls for here, so the outcome stays
                // Followed.
                if (!Take()) return m_outcome;
                if (!Offer()) return m_outcome;
            }
            return m_outcome;
        }
        // The host did not end the recorded session, so the replay closes the connection itself.
        m_host.Shutdown();
        return m_outcome;
    }

    const Session& m_session;
    std::chrono::milliseconds m_idleLimit;
    const Socket& m_host;
    const Waker& m_stop;
    ReplayScript m_script;
    PacketStream m_stream;
    HostPackets m_packets;
    int64_t m_offered = 0;
    ReplayOutcome m_outcome;
};

std::string UtcText(uint64_t micros) {
    const auto seconds = static_cast<std::time_t>(micros / 1000000);
    // This text stays in place when gmtime cannot convert the time and returns null.
    char text[64] = "an unknown time";
    if (const std::tm* utc = std::gmtime(&seconds))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", utc);
    return text;
}

}  // namespace

// Looks for raw records, which have no place in a script built from packets. The first one found
// is named, counting from 1; *why is left alone when the session is fit.
bool Replayable(const Session& session, std::string* why) {
    for (size_t i = 0; i < session.records.size(); ++i) {
        if (session.records[i].kind != Kind::Raw) continue;
        *why = "its record " + std::to_string(i + 1) + " holds " + RecordKindText(session.records[i]) +
               ": only a conversation of JDWP packets can be replayed";
        return false;
    }
    return true;
}

// Keeps a reference to the session, which must outlive the Replayer.
Replayer::Replayer(const Session& session, std::chrono::milliseconds idleLimit)
    : m_session(session), m_idleLimit(idleLimit) {}

ReplayOutcome Replayer::Run(const Socket& host, const Waker& stop) {
    // A new Replay is made for each run, so a second run starts the script from the beginning.
    return Replay(m_session, m_idleLimit, host, stop).Play();
}

std::string SessionText(const Session& session) {
    int64_t fromHost = 0;
    int64_t fromDebuggee = 0;
    for (const Record& record : session.records) {
        // The comparison adds 1 or 0, so the loop counts both kinds without branches.
        fromHost += record.kind == Kind::HostPacket;
        fromDebuggee += record.kind == Kind::DebuggeePacket;
    }
    std::string text = "session recorded " + UtcText(session.began) + " (format " +
                       std::to_string(session.version) + "): " + std::to_string(fromHost) +
                       " packets from the host, " + std::to_string(fromDebuggee) + " from the debuggee\n";
    // One describer serves the whole listing and sees the packets in recorded order. A JDWP reply
    // carries its command's id but not the command itself, so the order matters for describing it.
    Describer describer(session);
    for (const Record& record : session.records) {
        text += Seconds(record.time) + " ";
        switch (record.kind) {
            case Kind::HostPacket:
            case Kind::DebuggeePacket:
                text += describer.Line(record.side, record.bytes);
                break;
            case Kind::IdSizes:
                text += "ID sizes: field " + std::to_string(record.bytes[0]) + ", method " +
                        std::to_string(record.bytes[1]) + ", object " + std::to_string(record.bytes[2]) +
                        ", reference type " + std::to_string(record.bytes[3]) + ", frame " +
                        std::to_string(record.bytes[4]);
                break;
            case Kind::Raw:
                // The arrow shows the direction: "->" for bytes from the host, "<-" for bytes from
                // the debuggee.
                text += std::string(record.side == Side::Host ? "-> " : "<- ") +
                        std::to_string(record.bytes.size()) +
                        " bytes that made no packet: " + Hex(record.bytes);
                break;
            case Kind::End:
                text += record.ender == Ender::Host       ? "the host ended the session"
                        : record.ender == Ender::Debuggee ? "the debuggee ended the session"
                                                          : "the recording was stopped";
                break;
        }
        text += "\n";
    }
    return text;
}

}  // namespace zrecord
