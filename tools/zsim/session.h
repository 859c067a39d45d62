// A session thread's state as a debugger reads it: its frames, each a method at a code index with one cell
// per slot, and the request to stop at the next line.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/zsim/cell.h"
#include "tools/zsim/exception_decl.h"
#include "tools/zsim/program.h"

namespace zsim {

// One activation of a method. Its cells are fixed when it is made; its code index moves as the session
// runs and may be read from any thread.
class Frame {
  public:
    Frame(uint64_t serial, const Method& method);
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // Unique among all frames of all sessions while the interpreter lives: fit for a frame ID.
    uint64_t Serial() const { return m_serial; }
    const Method& GetMethod() const { return m_method; }
    int64_t CodeIndex() const { return m_codeIndex.load(std::memory_order_acquire); }
    Location Where() const { return Location{&m_method, CodeIndex()}; }
    int32_t Line() const { return m_method.LineOf(CodeIndex()); }

    // The cell of a slot (the method's variable table names them), null for a slot the method lacks.
    std::shared_ptr<Cell> Slot(int32_t slot) const;
    int32_t SlotCount() const { return static_cast<int32_t>(m_slots.size()); }

    // The session's own thread moves its frames.
    void MoveTo(int64_t codeIndex) { m_codeIndex.store(codeIndex, std::memory_order_release); }

  private:
    const uint64_t m_serial;
    const Method& m_method;
    std::atomic<int64_t> m_codeIndex{0};
    const std::vector<std::shared_ptr<Cell>> m_slots;
};

enum class SessionState { Waiting, Running, Ended };

class Session {
  public:
    explicit Session(int number);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // 1 to the number of sessions.
    int Number() const { return m_number; }
    // "session 1": the thread's name.
    const std::string& Name() const { return m_name; }
    SessionState State() const;
    // The exception that ended the session, once it has ended by one.
    RaisedPtr Uncaught() const;

    // The frames, the innermost first: a snapshot that stays valid however the session runs on.
    std::vector<std::shared_ptr<const Frame>> Frames() const;
    std::shared_ptr<const Frame> FindFrame(uint64_t serial) const;
    size_t Depth() const;

    // Asks the session to call Observer::SuspendRequested before it runs its next line.
    void RequestSuspend() { m_suspendRequested.store(true, std::memory_order_release); }

    // For the interpreter, on the session's own thread:
    void Push(std::shared_ptr<Frame> frame);
    void Pop();
    bool TakeSuspendRequest() { return m_suspendRequested.exchange(false, std::memory_order_acq_rel); }
    void SetState(SessionState state, RaisedPtr uncaught = nullptr);

  private:
    const int m_number;
    const std::string m_name;
    std::atomic<bool> m_suspendRequested{false};
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<const Frame>> m_frames;  // guarded by m_mutex; outermost first
    SessionState m_state = SessionState::Waiting;        // guarded by m_mutex
    RaisedPtr m_uncaught;                                // guarded by m_mutex
};

}  // namespace zsim
