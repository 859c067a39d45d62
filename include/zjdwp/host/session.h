// One debug session with one debuggee: the event thread that takes its event sets, keeps the units and the
// pending breakpoints in step and turns stops into what a front end tells; the threads the session holds
// stopped, their frames, and running, stepping and pausing them. The front end hears through a listener,
// on the event thread, in the order things happen; what a launched program printed before a stop has gone
// to its output handler (LaunchSettings) before the stop is told.
#pragma once

#include <zjdwp/host/breakpoint_book.h>
#include <zjdwp/host/child_process.h>
#include <zjdwp/host/debuggee.h>
#include <zjdwp/host/unit_catalog.h>
#include <zjdwp/host/value_view.h>
#include <zjdwp/owners.h>
#include <zjdwp/zjdwp.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zjdwp::host {

using ThreadKey = std::array<uint8_t, 8>;

// A place in the code: where a frame stands or an event happened.
struct CodePlace {
    JReferenceType* type = nullptr;  // null when the location names no type
    const Unit* unit = nullptr;      // the unit, when the type is one
    std::string typeName;            // the unit's display name, else the class's whole name
    std::string method;              // the routine's name as the debuggee has it
    int64_t line = -1;               // as the unit counts lines
};

struct FrameView {
    JStackFrame* frame = nullptr;  // the session's, while the thread stands
    CodePlace place;
};

// A watched variable read or written.
struct WatchHit {
    std::string variable;  // UNIT.NAME as the debuggee spells it
    bool read = false;
    std::shared_ptr<Value> now;   // its value
    std::shared_ptr<Value> toBe;  // written: the value it gets
};

// An exception raised in a unit.
struct ExceptionHit {
    std::string name;           // a unit's display name for the debuggee's own exceptions, else the class's
    std::string qualifiedType;  // zemlo.exception.APP.SHOP.OUT_OF_STOCK, java.lang.IllegalStateException
    std::optional<std::string> message;
    bool caught = false;
    CodePlace catchPlace;  // where a handler takes it
};

struct Stop {
    enum class Reason { Step, Exception, Watch, Breakpoint, Pause };
    Reason reason = Reason::Pause;
    int64_t thread = 0;  // the session's number of the thread
    CodePlace place;
    std::vector<Breakpoint> hits;  // the breakpoints, watches or catches that reported it
    // A hit's condition could not be evaluated, so it stopped: why ("the condition net > limit cannot be
    // evaluated: column 7: unknown variable LIMIT"); empty when it held.
    std::string conditionFailure;
    std::optional<WatchHit> watch;
    std::optional<ExceptionHit> exception;
    bool allStopped = false;  // the whole debuggee stands
    bool held = true;         // false: the whole debuggee stood already, so this stop was told and let go
};

// What a log point printed at a hit, where the thread went on without stopping.
struct LogLine {
    int breakpoint = 0;
    int64_t thread = 0;
    CodePlace place;
    std::string text;
};

class SessionListener {
  public:
    virtual ~SessionListener() = default;
    // Runs each event set's handling; a front end that serialises its own work with the events holds its
    // lock around it. The listener's other calls come from inside it.
    virtual void Serialize(const std::function<void()>& work) { work(); }
    // The start event came: held says whether the debuggee waits for the first resume.
    virtual void OnStart(int64_t thread, bool held) {
        (void)thread;
        (void)held;
    }
    // A unit was prepared (the units loaded before the session are in the catalog at its start).
    virtual void OnUnit(const Unit& unit) { (void)unit; }
    // Pending breakpoints that took effect, or that now never can.
    virtual void OnBreakpoints(const std::vector<Breakpoint>& changed) { (void)changed; }
    virtual void OnStop(const Stop& stop) { (void)stop; }
    // A log point was hit; its thread runs on.
    virtual void OnLog(const LogLine& line) { (void)line; }
    virtual void OnThread(int64_t thread, bool started) {
        (void)thread;
        (void)started;
    }
    // The debuggee's program ended (VM_DEATH).
    virtual void OnProgramEnd() {}
    // The connection is gone by itself (not after End): the launched program's exit code when it has one.
    virtual void OnEnd(std::optional<int> exitCode) { (void)exitCode; }
};

struct SessionOptions {
    // What breakpoints, steps and catches suspend: the event's thread or the whole debuggee.
    int32_t suspendPolicy = JSuspendPolicy::EVENT_THREAD;
    bool unitText = true;  // whether units' text may be asked of the debuggee (never of a JVM)
    std::map<std::string, std::string> sourceMap;  // local files -> display names or signatures
    std::string folder;            // relative paths are taken against it; empty: the debugger's own folder
    std::string model;             // the model file that was launched
    bool awaitStart = false;       // Start waits a while for the start event
    bool threadEvents = false;     // tell threads as they start and end
    bool endAtProgramEnd = false;  // the session ends with the program (VM_DEATH), not the connection
};

class Session {
  public:
    enum class State { Running, Stopped, Gone };

    Session(std::unique_ptr<Debuggee> debuggee, SessionOptions options, SessionListener& listener);
    // Ends the session as End(false) does when it still runs.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Asks for the units as they are prepared, lists those loaded already and starts the event thread.
    // False, with *result the debuggee's answer, when the debuggee refuses.
    bool Start(int32_t* result);
    // Gives the connection up (ending the debuggee, or detaching so that it runs on), stops the event
    // thread and, for a launched program, waits for its end (ending its group when it lingers): its exit
    // code. Call from the front end's thread, never inside the listener.
    std::optional<int> End(bool terminate);

    JVirtualMachine* Vm() const;
    Debuggee& Connection() { return *m_debuggee; }
    UnitCatalog& Units() { return *m_units; }
    BreakpointBook& Breakpoints() { return *m_breakpoints; }
    State CurrentState() const;
    bool IsGone() const { return CurrentState() == State::Gone; }
    const SessionOptions& Options() const { return m_options; }

    // --- Threads ---
    // The session's number for a thread, given when it is first seen.
    int64_t ThreadNumber(const uint8_t* id);
    std::optional<ThreadKey> ThreadId(int64_t number) const;
    // A new mirror of the thread; null for a number no thread has.
    Owned<JThreadReference> Thread(int64_t number) const;
    // The threads the session holds stopped.
    std::vector<int64_t> Held() const;
    bool IsHeld(int64_t thread) const;
    // What the thread stopped for while it stands.
    std::optional<Stop> StopOf(int64_t thread) const;

    // --- Running ---
    // Resumes what holds the thread (its stop, its pause), forgetting its frames; the debuggee's result.
    int32_t Release(int64_t thread);
    // Resumes everything the session holds: every stop, pause, suspension and the start.
    int32_t ReleaseAll();
    // Lets the start go, where the debuggee waits at its start.
    int32_t ReleaseStart();
    // Suspends one thread, or the whole debuggee (the thread then held is its first that stands in a unit,
    // in *thread).
    int32_t Pause(int64_t thread);
    int32_t SuspendAll(int64_t* thread);
    // One line step of the thread (JStepDepth); Release or ReleaseAll lets it go.
    int32_t Step(int64_t thread, int32_t depth);
    void ClearSteps();

    // --- Looking at a stopped thread ---
    // The thread's frames, top first, read once while it stands; the debuggee's result.
    int32_t Frames(int64_t thread, std::vector<FrameView>* frames);
    CodePlace PlaceOf(const JDWPLocation& record);

  private:
    struct Hold {
        OwnedEventSet set;  // null for a pause
        bool paused = false;
        bool start = false;
        std::optional<Stop> stop;
    };

    void EventLoop();
    // False once the session's events are over.
    bool HandleSet(OwnedEventSet set);
    void OnPrepared(JClassPrepareEvent& event);
    // One event that may stop the thread: merged into the stop; false when it stops nothing.
    bool Describe(JEvent& event, Stop* stop);
    // Whether a hit of the breakpoint stops, by its condition, its hit condition and its log message (which
    // a hit that goes on prints); *counted is the breakpoint as counted, *failure why its condition could
    // not be evaluated (it then stops).
    bool Judge(JLocatableEvent& event, const Reached& reached, const CodePlace& place, Breakpoint* counted,
               std::string* failure);
    ExceptionHit DescribeException(JExceptionEvent& event, const Breakpoint& hit, bool* wanted);
    WatchHit DescribeWatch(JFieldEvent& event);
    void Keep(int64_t thread, OwnedEventSet set, std::optional<Stop> stop, bool start);
    int32_t ReleaseHold(Hold& hold, int64_t thread);
    // The step requests of the thread, or of every thread, taken out of the session; then deleted.
    std::vector<JStepRequest*> TakeSteps(int64_t thread, bool all);
    void DeleteSteps(const std::vector<JStepRequest*>& steps);
    // The steps a stop ended: set apart, deleted once the stop is told (DeleteEndedSteps), or before a new
    // step by whoever asks for it (AwaitEndedSteps, which waits for a deletion under way).
    void EndSteps(int64_t thread, bool all);
    void DeleteEndedSteps();
    void AwaitEndedSteps();
    void ForgetFrames(int64_t thread, bool all);
    void CatchUpOutput();
    void Ended(bool byItself);

    std::unique_ptr<Debuggee> m_debuggee;
    const SessionOptions m_options;
    SessionListener& m_listener;
    std::unique_ptr<UnitCatalog> m_units;
    std::unique_ptr<BreakpointBook> m_breakpoints;

    mutable std::mutex m_mutex;
    std::condition_variable m_started;
    bool m_startSeen = false;
    bool m_ending = false;
    bool m_gone = false;
    std::map<ThreadKey, int64_t> m_numbers;
    std::map<int64_t, ThreadKey> m_keys;
    std::map<int64_t, Hold> m_holds;
    int m_suspensions = 0;  // VirtualMachine.Suspend calls to undo
    std::map<int64_t, JStepRequest*> m_steps;
    std::vector<JStepRequest*> m_endedSteps;
    int m_deletingSteps = 0;
    std::condition_variable m_stepsDeleted;
    std::map<int64_t, std::vector<Owned<JStackFrame>>> m_frames;
    std::thread m_eventThread;
};

}  // namespace zjdwp::host
