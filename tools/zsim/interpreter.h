// Runs a program: each session is a thread that runs the model's blocks, one line at a time, with frames
// of its own; package variables are shared by all sessions. The observer hears every event a debugger
// would (see observer.h).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/zsim/cell.h"
#include "tools/zsim/observer.h"
#include "tools/zsim/program.h"
#include "tools/zsim/session.h"

namespace zsim {

// Receives each printed line, without its line end; called for one line at a time.
using PrintSink = std::function<void(const std::string& line)>;

struct RunReport {
    // The sessions an exception ended, in session order.
    std::vector<std::shared_ptr<const Session>> failed;
    // Halt ended the program before it ran to its end.
    bool halted = false;
    bool Clean() const { return failed.empty() && !halted; }
};

class Interpreter {
  public:
    // Calls nested deeper than this raise CALL_TOO_DEEP.
    static constexpr size_t kDeepestCall = 64;

    // The program, the observer and the sink must outlive the interpreter.
    Interpreter(const Program& program, Observer& observer, PrintSink print);
    // Halts the sessions still running and waits for them.
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Starts `sessions` (at least 1) session threads; once only.
    void Start(int sessions);
    // Waits for every session to end, then reports the program's end to the observer.
    RunReport Wait();
    RunReport Run(int sessions) {
        Start(sessions);
        return Wait();
    }
    // Waits at most `limit` for every session to end; false when one still runs.
    bool WaitForEnd(std::chrono::milliseconds limit);
    // Ends the program from any thread: each session ends before its next line, past every handler, also
    // one that waits for a unit. A session held in an observer's callback ends once the callback returns.
    void Halt();
    bool Halting() const { return m_halting.load(std::memory_order_acquire); }

    const Program& GetProgram() const { return m_program; }
    Observer& GetObserver() const { return m_observer; }
    // Made by Start, and kept until the interpreter goes.
    const std::vector<std::shared_ptr<Session>>& Sessions() const { return m_sessions; }
    // The cell of a package variable, shared by all sessions. NULL until its package is initialised, whose
    // var lines then give it its value (as a JVM's static initialiser overwrites what a debugger set at the
    // class's prepare).
    std::shared_ptr<Cell> PackageVariable(const Field& field) const;
    // Whether a session has needed the unit yet (UnitLoaded was or is being reported).
    bool IsLoaded(const Unit& unit) const;
    std::vector<const Unit*> LoadedUnits() const;

    // For the sessions' threads. What a session must do before it uses a unit:
    enum class Claim { Ready, Load, Initialise, Halted };
    // Waits while another session loads or initialises the unit.
    Claim ClaimUnit(const Unit& unit, const Session& session);
    void FinishLoading(const Unit& unit);
    void FinishInitialising(const Unit& unit, bool initialised);
    void Print(const std::string& line);
    // The last a session's thread does.
    void SessionFinished();
    uint64_t NextFrameSerial() { return m_nextFrame.fetch_add(1, std::memory_order_relaxed); }

  private:
    enum class Phase { Unloaded, Loading, Loaded, Initialising, Ready };
    struct UnitState {
        Phase phase = Phase::Unloaded;
        const Session* owner = nullptr;  // the session loading or initialising it
    };

    const Program& m_program;
    Observer& m_observer;
    const PrintSink m_print;
    std::map<const Field*, std::shared_ptr<Cell>> m_packageVariables;  // fixed at construction
    std::atomic<uint64_t> m_nextFrame{1};

    mutable std::mutex m_unitMutex;
    std::condition_variable m_unitChanged;
    std::map<const Unit*, UnitState> m_units;  // guarded by m_unitMutex

    std::atomic<bool> m_halting{false};
    std::mutex m_endMutex;
    std::condition_variable m_sessionEnded;
    size_t m_finished = 0;  // guarded by m_endMutex

    std::mutex m_printMutex;
    std::vector<std::shared_ptr<Session>> m_sessions;
    std::vector<std::thread> m_threads;
    bool m_waited = false;
};

}  // namespace zsim
