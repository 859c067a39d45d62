// ThreadReference and ThreadGroupReference: each session is a thread of one thread group, "sessions".
#include "tools/zsim/wire/command_support.h"
#include "tools/zsim/wire/commands.h"
#include "zjdwp/constants.h"

namespace zsim {
namespace {

// The session a command names first.
#define ZSIM_THREAD(session)                                   \
    int32_t error = JResult::SUCCESS;                          \
    const uint64_t threadId = in.Object();                     \
    const auto session = ThreadOf(debuggee, threadId, &error); \
    if (!in.Ok() || !session) return error

// The same for a command that reads the session's stack or what it holds: it must be suspended.
#define ZSIM_SUSPENDED_THREAD(session)                                  \
    int32_t error = JResult::SUCCESS;                                   \
    const uint64_t threadId = in.Object();                              \
    const auto session = SuspendedThreadOf(debuggee, threadId, &error); \
    if (!in.Ok() || !session) return error

constexpr char kGroupName[] = "sessions";

// There is one group, so its fixed ID is the only one accepted; another known object gets
// INVALID_THREAD_GROUP. A short read passes as SUCCESS, since it breaks the connection whatever
// the answer.
int32_t CheckGroup(Debuggee& debuggee, In& in) {
    const uint64_t group = in.Object();
    if (!in.Ok() || group == ObjectTable::kThreadGroup) return JResult::SUCCESS;
    return debuggee.Objects().Find(group) ? JDWPError::INVALID_THREAD_GROUP : JDWPError::INVALID_OBJECT;
}

}  // namespace

int32_t ThreadName(Debuggee& debuggee, In& in, Out& out) {
    // The macro declares error, threadId and the session and returns early on failure, so the
    // lines after it have a session that was found, though it may have ended.
    ZSIM_THREAD(session);
    out.String(session->Name());
    return JResult::SUCCESS;
}

int32_t ThreadSuspend(Debuggee& debuggee, In& in, Out&) {
    ZSIM_THREAD(session);
    debuggee.SuspendSession(session->Number());
    return JResult::SUCCESS;
}

int32_t ThreadResume(Debuggee& debuggee, In& in, Out&) {
    ZSIM_THREAD(session);
    debuggee.Threads().Resume(session->Number());
    return JResult::SUCCESS;
}

// Answers two separate things. A suspended session is still RUNNING, and its suspension shows only
// in the second number: with a suspend count of 2 the reply is RUNNING and SUSPENDED, the depth of
// the count being left to ThreadSuspendCount.
int32_t ThreadStatus(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_THREAD(session);
    const bool ended = debuggee.Threads().Ended(session->Number());
    out.Int(ended ? JThreadStatus::ZOMBIE : JThreadStatus::RUNNING);
    out.Int(debuggee.Threads().Count(session->Number()) > 0 ? JSuspendStatus::SUSPENDED : 0);
    return JResult::SUCCESS;
}

int32_t ThreadThreadGroup(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_THREAD(session);
    out.Object(ObjectTable::kThreadGroup);
    return JResult::SUCCESS;
}

// Answers a slice of the stack. With 5 frames, start 2 and length -1 give the frames at 2, 3 and
// 4, while start 2 and length 4 give INVALID_LENGTH as only 3 remain.
int32_t ThreadFrames(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_SUSPENDED_THREAD(session);
    const int32_t start = in.Int();
    const int32_t length = in.Int();
    if (!in.Ok()) return JResult::SUCCESS;
    const auto frames = session->Frames();
    const auto count = static_cast<int32_t>(frames.size());
    // A start equal to the count is allowed: it is the empty slice at the end, and with length -1
    // it answers 0 frames.
    if (start < 0 || start > count) return JDWPError::INVALID_INDEX;
    const int32_t taken = length == -1 ? count - start : length;
    // Comparing with what remains avoids the sum of start and length, which could overflow for a
    // huge length. Negative lengths other than -1 are refused here too.
    if (taken < 0 || taken > count - start) return JDWPError::INVALID_LENGTH;
    out.Int(taken);
    for (int32_t i = start; i < start + taken; ++i) {
        const Frame& frame = *frames[static_cast<size_t>(i)];
        // The frame's ID is its serial, not its place in the list; FrameGetValues and the other
        // frame commands look the frame up by it.
        out.Frame(frame.Serial());
        WireLocation location;
        location.type = frame.GetMethod().Owner().Id();
        location.method = frame.GetMethod().Id();
        location.index = frame.CodeIndex();
        out.Location(location);
    }
    return JResult::SUCCESS;
}

int32_t ThreadFrameCount(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_SUSPENDED_THREAD(session);
    // The same number that bounds the slice in ThreadFrames, so a debugger can ask for it first.
    out.Int(static_cast<int32_t>(session->Depth()));
    return JResult::SUCCESS;
}

// Sessions own no monitors, so the list is empty, but the thread must still be suspended to be
// asked.
int32_t ThreadOwnedMonitors(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_SUSPENDED_THREAD(session);
    out.Int(0);
    return JResult::SUCCESS;
}

int32_t ThreadCurrentContendedMonitor(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_SUSPENDED_THREAD(session);
    // A null object says that the session waits for no monitor.
    out.TaggedObject(JTag::OBJECT, 0);
    return JResult::SUCCESS;
}

int32_t ThreadInterrupt(Debuggee& debuggee, In& in, Out&) {
    ZSIM_THREAD(session);
    return JResult::SUCCESS;  // a session never sleeps or waits on a monitor: nothing to interrupt
}

int32_t ThreadSuspendCount(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_THREAD(session);
    // The raw count behind ThreadStatus's flag; 0 means the session is not suspended.
    out.Int(debuggee.Threads().Count(session->Number()));
    return JResult::SUCCESS;
}

int32_t GroupName(Debuggee& debuggee, In& in, Out& out) {
    // A nonzero result is an error and ends the command; the same check opens the other group
    // commands.
    if (int32_t result = CheckGroup(debuggee, in)) return result;
    out.String(kGroupName);
    return JResult::SUCCESS;
}

int32_t GroupParent(Debuggee& debuggee, In& in, Out& out) {
    if (int32_t result = CheckGroup(debuggee, in)) return result;
    // A null parent marks the group as top level.
    out.Object(0);
    return JResult::SUCCESS;
}

// The reply is two lists, child threads and then child groups. Ended sessions are left out of the
// first, and the closing 0 is the length of the second; without it the reply would be cut short.
int32_t GroupChildren(Debuggee& debuggee, In& in, Out& out) {
    if (int32_t result = CheckGroup(debuggee, in)) return result;
    WriteThreads(out, LiveThreads(debuggee));
    out.Int(0);
    return JResult::SUCCESS;
}

}  // namespace zsim
