/*
 * Holds what the sessions' threads share: the units' phases, the package variables' cells, the
 * halt flag and the count of ended sessions. Start gives each session a thread with its own
 * Executor, and Wait joins the threads and gathers the sessions that failed. ClaimUnit hands the
 * loading or initialising of a unit to one session while others wait, and FinishLoading or
 * FinishInitialising must follow, or those others wait until a halt.
 */
#include "tools/zsim/interpreter.h"

#include <algorithm>
#include <utility>

#include "tools/zsim/executor.h"

namespace zsim {

// Every unit and package variable gets its map entry here and none is added later, so
// PackageVariable reads its map without a lock.
Interpreter::Interpreter(const Program& program, Observer& observer, PrintSink print)
    : m_program(program), m_observer(observer), m_print(std::move(print)) {
    for (const Unit* unit : program.Units()) {
        m_units[unit] = UnitState{};
        for (const auto& field : unit->Fields())
            m_packageVariables[field.get()] = std::make_shared<Cell>(field->Type());
    }
}

// Destroying a std::thread that is still joinable ends the process, so threads that Wait has not
// joined are joined here, once Halt has told them to end.
Interpreter::~Interpreter() {
    Halt();
    for (std::thread& thread : m_threads) {
        if (thread.joinable()) thread.join();
    }
}

void Interpreter::Start(int sessions) {
    if (!m_sessions.empty()) return;
    for (int number = 1; number <= std::max(1, sessions); ++number)
        m_sessions.push_back(std::make_shared<Session>(number));
    // A second loop, so that m_sessions no longer grows once a thread runs.
    for (const auto& session : m_sessions) {
        m_threads.emplace_back([this, session] { Executor(*this, *session).Run(); });
    }
}

RunReport Interpreter::Wait() {
    for (std::thread& thread : m_threads) {
        if (thread.joinable()) thread.join();
    }
    if (!m_waited) {
        m_waited = true;
        m_observer.ProgramEnded();
    }
    RunReport report;
    report.halted = Halting();
    for (const auto& session : m_sessions) {
        if (session->Uncaught()) report.failed.push_back(session);
    }
    return report;
}

bool Interpreter::WaitForEnd(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_endMutex);
    // The count is tested before any sleep, so sessions that have already ended cost no wait.
    // Before Start it compares 0 with 0 and the answer is true.
    return m_sessionEnded.wait_for(lock, limit, [&] { return m_finished == m_sessions.size(); });
}

void Interpreter::Halt() {
    m_halting.store(true, std::memory_order_release);
    {
        // Taken so that a session between its test of Halting and its wait cannot miss the news.
        std::lock_guard<std::mutex> lock(m_unitMutex);
    }
    m_unitChanged.notify_all();
}

void Interpreter::SessionFinished() {
    {
        std::lock_guard<std::mutex> lock(m_endMutex);
        ++m_finished;
    }
    m_sessionEnded.notify_all();
}

std::shared_ptr<Cell> Interpreter::PackageVariable(const Field& field) const {
    auto found = m_packageVariables.find(&field);
    return found == m_packageVariables.end() ? nullptr : found->second;
}

bool Interpreter::IsLoaded(const Unit& unit) const {
    std::lock_guard<std::mutex> lock(m_unitMutex);
    auto found = m_units.find(&unit);
    return found != m_units.end() && found->second.phase != Phase::Unloaded;
}

std::vector<const Unit*> Interpreter::LoadedUnits() const {
    std::vector<const Unit*> loaded;
    std::lock_guard<std::mutex> lock(m_unitMutex);
    for (const Unit* unit : m_program.Units()) {
        if (m_units.at(unit).phase != Phase::Unloaded) loaded.push_back(unit);
    }
    return loaded;
}

Interpreter::Claim Interpreter::ClaimUnit(const Unit& unit, const Session& session) {
    std::unique_lock<std::mutex> lock(m_unitMutex);
    UnitState& state = m_units.at(&unit);
    while (true) {
        // Tested before the phase and again after each wake, so a halt wins even over a unit that
        // is Ready.
        if (Halting()) return Claim::Halted;
        switch (state.phase) {
            case Phase::Ready:
                return Claim::Ready;
            case Phase::Unloaded:
                state.phase = Phase::Loading;
                state.owner = &session;
                return Claim::Load;
            case Phase::Loaded:
                state.phase = Phase::Initialising;
                state.owner = &session;
                return Claim::Initialise;
            case Phase::Loading:
            case Phase::Initialising:
                // A package's initialiser may use the package itself.
                if (state.owner == &session) return Claim::Ready;
                // All units share this condition variable, so a wake may concern another unit; the
                // loop looks at the phase again.
                m_unitChanged.wait(lock);
                break;
        }
    }
}

void Interpreter::FinishLoading(const Unit& unit) {
    {
        std::lock_guard<std::mutex> lock(m_unitMutex);
        UnitState& state = m_units.at(&unit);
        // With an initialiser the unit stops at Loaded, and the next claim, from whichever
        // session, gets Initialise.
        state.phase = unit.Initialiser() ? Phase::Loaded : Phase::Ready;
        state.owner = nullptr;
    }
    m_unitChanged.notify_all();
}

void Interpreter::FinishInitialising(const Unit& unit, bool initialised) {
    {
        std::lock_guard<std::mutex> lock(m_unitMutex);
        UnitState& state = m_units.at(&unit);
        // A failed initialiser is run again by the next session that uses the package.
        state.phase = initialised ? Phase::Ready : Phase::Loaded;
        state.owner = nullptr;
    }
    m_unitChanged.notify_all();
}

void Interpreter::Print(const std::string& line) {
    // The sink runs under this lock, so it must not call Print itself.
    std::lock_guard<std::mutex> lock(m_printMutex);
    if (m_print) m_print(line);
}

}  // namespace zsim
