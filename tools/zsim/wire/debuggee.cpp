/*
 * Joins a running program to one debugger. Sessions call the observer methods, which build event
 * points, match them against the debugger's requests, send what matched as one packet and park the
 * session while it is suspended. Meanwhile Serve, on another thread, reads commands, lets Answer
 * run their handlers and sends the replies. The two sides meet in the thread control, the requests
 * and Send, which takes a lock for each packet. Attach must come before Serve, which uses the
 * connection without testing it. When serving ends, Detach drops the requests and releases the
 * sessions, so the program can run on alone.
 */
#include "tools/zsim/wire/debuggee.h"

#include <chrono>

#include "tools/zsim/wire/command_table.h"
#include "tools/zsim/wire/event_packet.h"
#include "zjdwp/constants.h"

namespace zsim {
namespace {

// How long a session that was asked to suspend has to reach its next line before the command answers.
constexpr std::chrono::milliseconds kSuspendWait{2000};
// How long the debugger has to hang up after the program's end before zsim closes the connection.
constexpr std::chrono::milliseconds kHangUpWait{1000};

WireLocation LocationOf(const Method& method, int64_t codeIndex) {
    WireLocation location;
    location.typeTag = JTypeTag::CLASS;
    location.type = method.Owner().Id();
    location.method = method.Id();
    location.index = codeIndex;
    return location;
}

}  // namespace

// One idSize sets all five widths, so 8 makes every kind of ID eight bytes long. The thread
// control is told of suspendAtStart too, so the sessions' state agrees with the policy SendVmStart
// announces.
Debuggee::Debuggee(const Program& program, int sessions, int idSize, bool suspendAtStart)
    : m_program(program),
      m_types(program),
      m_sessionCount(sessions),
      m_suspendAtStart(suspendAtStart),
      m_objects(sessions),
      m_threads(sessions, suspendAtStart) {
    m_sizes.field = idSize;
    m_sizes.method = idSize;
    m_sizes.object = idSize;
    m_sizes.refType = idSize;
    m_sizes.frame = idSize;
    m_sizes.known = true;
}

Debuggee::~Debuggee() {
    if (m_connection) m_connection->Close();
}

void Debuggee::Attach(zjdwp::Ref<JVMAcceptConnector> connection) {
    m_connection = std::move(connection);
    m_connected = true;
}

// Request ID 0 marks an event that no request asked for. The policy only tells the debugger about
// a suspension the thread control already holds from construction; nothing is suspended here.
void Debuggee::SendVmStart() {
    EventPoint start;
    start.kind = JEventKind::VM_START;
    start.session = 1;
    const EventList events{{EventHit{JEventKind::VM_START, 0}, &start}};
    Send(EventPacket(m_sizes, m_suspendAtStart ? JSuspendPolicy::ALL : JSuspendPolicy::NONE, events));
}

Debuggee::End Debuggee::Serve() {
    while (m_connected) {
        JDWPMessage packet;
        if (m_connection->Receive(m_connected, &packet) != JResult::SUCCESS) break;
        // Event packets expect no reply, so a reply from the debugger answers nothing and is
        // skipped.
        if (packet.IsReply()) continue;
        bool broken = false;
        JDWPMessage reply = Answer(packet, &broken);
        if (broken) break;
        Send(reply);
        // Tested after the send, so that Dispose and Exit are answered before the connection
        // closes.
        if (m_disposed || m_exited) break;
    }
    // The order is a precedence. Exit halts the interpreter, so the program's end may be flagged
    // as well, and m_exited has to win for the result to be Exited.
    const End end = m_exited         ? End::Exited
                    : m_disposed     ? End::Disposed
                    : m_programEnded ? End::ProgramEnded
                                     : End::Broken;
    Detach();
    m_connection->Close();
    {
        // Changed under the mutex so that ProgramEnded cannot test the flag, miss the notification
        // and then sleep through its whole wait.
        std::lock_guard<std::mutex> lock(m_endMutex);
        m_served = true;
    }
    m_servedChanged.notify_all();
    return end;
}

JDWPMessage Debuggee::Answer(const JDWPMessage& command, bool* broken) {
    JDWPMessage reply;
    reply.id = command.id;
    reply.flags = zjdwp::kReplyFlag;
    const CommandHandler handler = FindCommand(command.commandSet, command.command);
    if (!handler) {
        reply.errorCode = JDWPError::NOT_IMPLEMENTED;
        return reply;
    }
    In in(m_sizes, command);
    Out out(m_sizes, reply);
    int32_t result = handler(*this, in, out);
    // Tested before the handler's result, which means nothing when the command could not be read
    // in full. Serve drops this reply and ends the connection.
    if (!in.Ok()) {
        *broken = true;
        return reply;
    }
    // A handler may return SUCCESS although writing its reply failed, so Out has its say as well.
    if (result == JResult::SUCCESS) result = out.Result();
    if (result != JResult::SUCCESS) {
        // An error reply is a bare header. Whatever the handler wrote before failing is dropped,
        // and the length is set back to match.
        reply.data.clear();
        reply.length = zjdwp::kHeaderSize;
        reply.errorCode = static_cast<int16_t>(result);
    }
    return reply;
}

void Debuggee::Send(const JDWPMessage& packet) {
    // One lock covers both numbering and sending, so event packets leave in the order of their
    // numbers, and packets from sessions and from Serve do not mix.
    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (!m_connection) return;
    if (packet.IsReply()) {
        m_connection->Send(packet);
        return;
    }
    // A reply keeps the ID of the command it answers; only packets that start here take a number,
    // from 1 upwards.
    JDWPMessage numbered = packet;
    numbered.id = m_nextPacket++;
    m_connection->Send(numbered);
}

void Debuggee::Detach() {
    // The order matters: with the flag down and the requests gone before the release, a session
    // set running again finds no request that would suspend it once more.
    m_connected = false;
    m_requests.ClearAll();
    m_threads.ReleaseAll();
}

void Debuggee::Dispose() {
    m_disposed = true;
}

void Debuggee::Exit(int code) {
    // The code is stored before the flag, so whoever sees m_exited set also finds the right exit
    // code.
    m_exitCode = code;
    m_exited = true;
    if (m_interpreter) m_interpreter->Halt();
}

bool Debuggee::IsLoaded(const TypeInfo& type) const {
    // Types that are not units count as loaded from the start. A unit is loaded only when the
    // interpreter says so, hence not before Bind.
    return type.kind != TypeKind::Unit || (m_interpreter && m_interpreter->IsLoaded(*type.unit));
}

int Debuggee::SessionNumber(uint64_t thread) const {
    // Thread IDs are the group's ID plus the session number. With four sessions, 0x80000003 gives
    // 3, while 0x80000000 (the group) and 0x80000005 give 0.
    if (thread <= ObjectTable::kThreadGroup || thread > ObjectTable::ThreadId(m_sessionCount)) return 0;
    return static_cast<int>(thread - ObjectTable::kThreadGroup);
}

std::shared_ptr<Session> Debuggee::SessionOf(int number) const {
    if (!m_interpreter || number < 1) return nullptr;
    const auto& sessions = m_interpreter->Sessions();
    // Session numbers start at 1 and the vector at 0. A session not made yet gives null: with two
    // made, number 3 does.
    return static_cast<size_t>(number) <= sessions.size() ? sessions[static_cast<size_t>(number) - 1]
                                                          : nullptr;
}

uint64_t Debuggee::SnapshotOf(const DeclaredType& type, const Value& value) {
    // A new cell on each call means a new ID each time, and later writes to the variable do not
    // show in it.
    auto cell = std::make_shared<Cell>(type);
    cell->Store(value);
    return m_objects.OfCell(cell);
}

void Debuggee::SuspendSession(int number) {
    // The suspension is recorded before the session is asked to stop; the other way round it could
    // reach Park first and run on. A session not made yet keeps the record and parks in
    // SessionStarted.
    m_threads.Suspend(number);
    if (auto session = SessionOf(number)) {
        session->RequestSuspend();
        m_threads.WaitParked(number, kSuspendWait);
    }
}

void Debuggee::SuspendEverything() {
    m_threads.SuspendAll();
    // All sessions are asked before any is waited for, so they stop side by side. The waits follow
    // one another, each with its own limit: three sessions that do not stop take up to six
    // seconds.
    for (int number = 1; number <= m_sessionCount; ++number) {
        if (auto session = SessionOf(number)) session->RequestSuspend();
    }
    for (int number = 1; number <= m_sessionCount; ++number) {
        if (SessionOf(number)) m_threads.WaitParked(number, kSuspendWait);
    }
}

// --- Events ---

EventPoint Debuggee::At(uint8_t kind, Session& session, const Frame& frame) const {
    EventPoint point;
    point.kind = kind;
    point.session = session.Number();
    point.type = m_types.Find(frame.GetMethod().Owner().Id());
    point.location = LocationOf(frame.GetMethod(), frame.CodeIndex());
    point.hasLocation = true;
    point.depth = session.Depth();
    return point;
}

void Debuggee::Report(const EventPoint& point) {
    Report(std::vector<EventPoint>{point});
}

void Debuggee::Report(const std::vector<EventPoint>& points) {
    // The points must be at least one and all of the same session, since the first one's session
    // is suspended and parked for all of them.
    const int session = points.front().session;
    if (m_connected) {
        std::vector<std::vector<EventHit>> hits(points.size());
        uint8_t policy = JSuspendPolicy::NONE;
        EventList events;
        for (size_t i = 0; i < points.size(); ++i) {
            // Match only ever raises the policy, so it ends as the strongest over all points: a
            // breakpoint with EVENT_THREAD and a step with ALL give ALL.
            m_requests.Match(points[i], &hits[i], &policy);
            for (const EventHit& hit : hits[i]) events.emplace_back(hit, &points[i]);
        }
        if (!events.empty()) {
            // Suspending comes before sending, because the debugger may answer the event with a
            // resume at once, and that resume must find the suspension in place.
            if (policy == JSuspendPolicy::ALL) {
                m_threads.SuspendAll();
            } else if (policy == JSuspendPolicy::EVENT_THREAD) {
                m_threads.Suspend(session);
            }
            Send(EventPacket(m_sizes, policy, events));
        }
    }
    // Outside the tests above on purpose: a session suspended by a command or by another session's
    // event has to stop here even when nothing matched its own point.
    m_threads.Park(session);
}

void Debuggee::SessionStarted(Session& session) {
    m_threads.Park(session.Number());  // a debuggee started suspended waits for its debugger first
    EventPoint point;
    point.kind = JEventKind::THREAD_START;
    point.session = session.Number();
    Report(point);
}

void Debuggee::SessionEnded(Session& session, const RaisedPtr& /*uncaught*/) {
    EventPoint point;
    point.kind = JEventKind::THREAD_DEATH;
    point.session = session.Number();
    Report(point);
    // Marked only after Report returns, so a session held by its own death event does not yet
    // count as ended while the debugger looks at it.
    m_threads.MarkEnded(session.Number());
}

void Debuggee::UnitLoaded(Session& session, const Unit& unit) {
    EventPoint point;
    point.kind = JEventKind::CLASS_PREPARE;
    point.session = session.Number();
    point.type = &m_types.OfUnit(unit);
    point.depth = session.Depth();
    Report(point);
}

void Debuggee::MethodEntered(Session& session, const Frame& frame) {
    Report(At(JEventKind::METHOD_ENTRY, session, frame));
}

void Debuggee::LineReached(Session& session, const Frame& frame) {
    // Both kinds go into one report, so a breakpoint and a step on the same line share a packet
    // and a policy, and the session stops once rather than twice.
    Report({At(JEventKind::BREAKPOINT, session, frame), At(JEventKind::SINGLE_STEP, session, frame)});
}

void Debuggee::MethodExited(Session& session, const Frame& frame, const std::shared_ptr<Cell>& /*result*/,
                            const RaisedPtr& /*exception*/) {
    Report(At(JEventKind::METHOD_EXIT, session, frame));
}

void Debuggee::ExceptionRaised(Session& session, const Frame& frame, const RaisedPtr& exception,
                               const std::optional<CatchSite>& catchSite) {
    EventPoint point = At(JEventKind::EXCEPTION, session, frame);
    point.exception = exception->declaration;
    point.exceptionObject = m_objects.OfException(exception);
    // Being caught and having a catch location are separate: a catch site without a method leaves
    // this true and the location zero.
    point.caught = catchSite.has_value();
    point.catchLocation.typeTag = 0;
    if (catchSite && catchSite->location.method)
        point.catchLocation = LocationOf(*catchSite->location.method, catchSite->location.codeIndex);
    Report(point);
}

void Debuggee::PackageVariableRead(Session& session, const Frame& frame, const Field& field,
                                   const Value& /*value*/) {
    EventPoint point = At(JEventKind::FIELD_ACCESS, session, frame);
    // At filled in the class of the running method. Field events carry the field's class instead,
    // while the location still names the code that touches the field.
    point.type = &m_types.OfUnit(field.Owner());
    point.field = &field;
    Report(point);
}

void Debuggee::PackageVariableWritten(Session& session, const Frame& frame, const Field& field,
                                      const Value& /*old*/, const Value& next) {
    EventPoint point = At(JEventKind::FIELD_MODIFICATION, session, frame);
    point.type = &m_types.OfUnit(field.Owner());
    point.field = &field;
    // The variable does not hold the new value yet, so it gets a cell of its own. Without a
    // debugger this is skipped, as each snapshot adds an object to the table.
    if (m_connected) point.valueObject = SnapshotOf(field.Type(), next);
    Report(point);
}

void Debuggee::SuspendRequested(Session& session, const Frame& /*frame*/) {
    m_threads.Park(session.Number());
}

void Debuggee::ProgramEnded() {
    if (m_connected) {
        // Built here and not through Report, because this event belongs to no session that could
        // be parked.
        EventPoint death;
        death.kind = JEventKind::VM_DEATH;
        std::vector<EventHit> hits;
        uint8_t policy = JSuspendPolicy::NONE;
        m_requests.Match(death, &hits, &policy);
        // The debugger is told of the end even if it never asked, with request ID 0 and no
        // suspension.
        if (hits.empty()) hits.push_back({JEventKind::VM_DEATH, 0});
        EventList events;
        for (const EventHit& hit : hits) events.emplace_back(hit, &death);
        Send(EventPacket(m_sizes, policy, events));
        if (policy != JSuspendPolicy::NONE) m_threads.HoldAtDeath();
    }
    // Raised before the wait, so that Serve takes the hang-up that follows for the program's end
    // and not for a broken connection.
    m_programEnded = true;
    // The debugger hangs up once it has seen the program's end; one that does not is hung up on.
    std::unique_lock<std::mutex> lock(m_endMutex);
    if (!m_servedChanged.wait_for(lock, kHangUpWait, [&] { return m_served; }) && m_connection)
        m_connection->Close();
}

}  // namespace zsim
