// zsim as a JDWP debuggee: the observer of the running program that turns what it does into events, and
// the state the commands read and change (threads, objects, requests, suspension). One connection to one
// debugger; once it goes, by Dispose, Exit or a broken connection, the program runs on with no debugger.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/accept_connector.h"
#include "core/id_sizes.h"
#include "core/packet.h"
#include "core/ref_counted.h"
#include "tools/zsim/interpreter.h"
#include "tools/zsim/observer.h"
#include "tools/zsim/program.h"
#include "tools/zsim/wire/event_request.h"
#include "tools/zsim/wire/object_table.h"
#include "tools/zsim/wire/thread_control.h"
#include "tools/zsim/wire/type_table.h"

namespace zsim {

class Debuggee : public Observer {
  public:
    // How serving the debugger ended.
    enum class End { Broken, Disposed, Exited, ProgramEnded };

    Debuggee(const Program& program, int sessions, int idSize, bool suspendAtStart);
    ~Debuggee() override;

    // Before the interpreter starts.
    void Bind(Interpreter& interpreter) { m_interpreter = &interpreter; }
    void Attach(zjdwp::Ref<JVMAcceptConnector> connection);
    // The first packet: VM_START, suspending everything when the sessions wait for the debugger.
    void SendVmStart();
    // Reads and answers commands until the connection ends.
    End Serve();
    // The exit code VirtualMachine.Exit asked for.
    int ExitCode() const { return m_exitCode; }

    // Answers one command packet; `broken` is set for a packet too short for its command.
    JDWPMessage Answer(const JDWPMessage& command, bool* broken);

    // --- For the commands ---
    const Program& GetProgram() const { return m_program; }
    Interpreter& GetInterpreter() const { return *m_interpreter; }
    const TypeTable& Types() const { return m_types; }
    ObjectTable& Objects() { return m_objects; }
    ThreadControl& Threads() { return m_threads; }
    EventRequests& Requests() { return m_requests; }
    const zjdwp::IdSizes& Sizes() const { return m_sizes; }
    int SessionCount() const { return m_sessionCount; }
    bool SuspendAtStart() const { return m_suspendAtStart; }

    // Whether a class exists for the debugger yet: a unit once a session has needed it.
    bool IsLoaded(const TypeInfo& type) const;
    // The session of a thread ID; 0 when the ID is no thread.
    int SessionNumber(uint64_t thread) const;
    // The session itself, once the interpreter has made it.
    std::shared_ptr<Session> SessionOf(int number) const;
    // The pseudo-object of a value held in no variable (a value about to be written).
    uint64_t SnapshotOf(const DeclaredType& type, const Value& value);

    // Suspends a session (or all) and waits a while for it to stop at its next line.
    void SuspendSession(int number);
    void SuspendEverything();
    // After answering: the debugger disposes, or ends the program with an exit code.
    void Dispose();
    void Exit(int code);

    // --- Observer ---
    void SessionStarted(Session& session) override;
    void SessionEnded(Session& session, const RaisedPtr& uncaught) override;
    void UnitLoaded(Session& session, const Unit& unit) override;
    void MethodEntered(Session& session, const Frame& frame) override;
    void LineReached(Session& session, const Frame& frame) override;
    void MethodExited(Session& session, const Frame& frame, const std::shared_ptr<Cell>& result,
                      const RaisedPtr& exception) override;
    void ExceptionRaised(Session& session, const Frame& frame, const RaisedPtr& exception,
                         const std::optional<CatchSite>& catchSite) override;
    void PackageVariableRead(Session& session, const Frame& frame, const Field& field,
                             const Value& value) override;
    void PackageVariableWritten(Session& session, const Frame& frame, const Field& field, const Value& old,
                                const Value& next) override;
    void SuspendRequested(Session& session, const Frame& frame) override;
    void ProgramEnded() override;

  private:
    // A point at the session's innermost frame.
    EventPoint At(uint8_t kind, Session& session, const Frame& frame) const;
    // Reports the point's events (when a request wants them), suspends as their policy says, and parks the
    // session while it is suspended.
    void Report(const EventPoint& point);
    void Report(const std::vector<EventPoint>& points);
    void Send(const JDWPMessage& packet);
    // The debugger is gone: no more events, nothing stays suspended.
    void Detach();

    const Program& m_program;
    const TypeTable m_types;
    const int m_sessionCount;
    const bool m_suspendAtStart;
    zjdwp::IdSizes m_sizes;
    Interpreter* m_interpreter = nullptr;
    ObjectTable m_objects;
    ThreadControl m_threads;
    EventRequests m_requests;

    zjdwp::Ref<JVMAcceptConnector> m_connection;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_programEnded{false};
    std::atomic<bool> m_disposed{false};
    std::atomic<bool> m_exited{false};
    std::atomic<int> m_exitCode{0};
    std::mutex m_endMutex;
    std::condition_variable m_servedChanged;
    bool m_served = false;  // guarded by m_endMutex: Serve has returned
    std::mutex m_sendMutex;
    int32_t m_nextPacket = 1;  // guarded by m_sendMutex
};

}  // namespace zsim
