// What a debugger sees of a running program. The interpreter calls an Observer on each session's own
// thread at every point where a JDWP debuggee reports an event; the default does nothing, which is how
// `zsim --run` runs.
//
// Blocking: a callback may block for as long as it likes; the session stays where it is (a suspended
// thread stays put). The interpreter holds no lock while it calls, so meanwhile any other thread may read
// the session's frames (Session::Frames), read and write their cells by slot (Frame::Slot), read and write
// package variables (Interpreter::PackageVariable) and ask for values as pseudo-objects (Cell::Describe).
// Other sessions run on, except where they wait for a unit this session is loading or initialising.
//
// `frame` is the session's innermost frame at that point; it stays valid after the callback returns.
// Callbacks must not throw.
#pragma once

#include <memory>
#include <optional>

#include "tools/zsim/cell.h"
#include "tools/zsim/exception_decl.h"
#include "tools/zsim/program.h"
#include "tools/zsim/session.h"

namespace zsim {

// Where a raised exception will be handled: the "catch" line and the frame it is in.
struct CatchSite {
    Location location;
    uint64_t frameSerial = 0;
};

class Observer {
  public:
    virtual ~Observer() = default;

    // On the new session's thread, before it runs anything (a thread start).
    virtual void SessionStarted(Session& /*session*/) {}
    // Last on the session's thread, its frames gone; `uncaught` is what ended it, or null (a thread death).
    virtual void SessionEnded(Session& /*session*/, const RaisedPtr& /*uncaught*/) {}
    // The first time any session needs a unit: before it runs anything of it, before a package's
    // initialiser, on the thread of the session that needs it (a class prepare). Other sessions that need
    // the unit wait until this returns.
    virtual void UnitLoaded(Session& /*session*/, const Unit& /*unit*/) {}
    // A method was entered; `frame` is its new frame at code index 0, its arguments set.
    virtual void MethodEntered(Session& /*session*/, const Frame& /*frame*/) {}
    // Before the line at frame.CodeIndex() runs.
    virtual void LineReached(Session& /*session*/, const Frame& /*frame*/) {}
    // A method ends, its frame still on the stack at the last code index it ran. `result` is the cell of a
    // function's "_return" when it returned normally; `exception` is set when the method ends by one.
    virtual void MethodExited(Session& /*session*/, const Frame& /*frame*/,
                              const std::shared_ptr<Cell>& /*result*/, const RaisedPtr& /*exception*/) {}
    // An exception was raised at `frame`'s code index; `catchSite` is where a handler takes it, nothing
    // when none will and it ends the session.
    virtual void ExceptionRaised(Session& /*session*/, const Frame& /*frame*/, const RaisedPtr& /*exception*/,
                                 const std::optional<CatchSite>& /*catchSite*/) {}
    // A package variable is about to be read; `value` is what it holds now. The program reads it after
    // the callback returns, so a change made meanwhile is what it gets.
    virtual void PackageVariableRead(Session& /*session*/, const Frame& /*frame*/, const Field& /*field*/,
                                     const Value& /*value*/) {}
    // A package variable is about to be written: `next` (fitted to its type) replaces `old` after the
    // callback returns.
    virtual void PackageVariableWritten(Session& /*session*/, const Frame& /*frame*/, const Field& /*field*/,
                                        const Value& /*old*/, const Value& /*next*/) {}
    // Session::RequestSuspend was called: before the next line, just ahead of its LineReached.
    virtual void SuspendRequested(Session& /*session*/, const Frame& /*frame*/) {}
    // Every session has ended; on the thread that waits for the program.
    virtual void ProgramEnded() {}
};

}  // namespace zsim
