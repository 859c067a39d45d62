// Frames and threads: where, up, down, frame, threads, thread.
#include <algorithm>
#include <cstdio>
#include <functional>

#include "tools/zdb/commands.h"
#include "tools/zdb/debugger.h"
#include "tools/zdb/places.h"
#include "tools/zdb/reasons.h"
#include "tools/zdb/text.h"

namespace zdb {
namespace {

// Turns a JDWP thread status into the words the threads list shows. The default also covers the -1
// that RunThreads starts from, so a status that was not filled in reads "in an unknown state".
std::string StatusName(int32_t status) {
    switch (status) {
        case JThreadStatus::ZOMBIE:
            return "ended";
        case JThreadStatus::RUNNING:
            return "running";
        case JThreadStatus::SLEEPING:
            return "sleeping";
        case JThreadStatus::MONITOR:
            return "waiting for a monitor";
        case JThreadStatus::WAIT:
            return "waiting";
        default:
            return "in an unknown state";
    }
}

std::string FrameLine(const zjdwp::host::CodePlace& place, int index, bool selected) {
    char head[16];
    std::snprintf(head, sizeof head, "%s#%-2d ", selected ? "=> " : "   ", index);
    return head + PlaceText(place);
}

// Selects the frame and shows it with its source line.
bool ShowFrame(Debugger& zdb, int index) {
    Stack stack;
    if (!zdb.CurrentStack(&stack)) return false;
    // The number is checked before the session hears of it, so a refused one leaves the selected
    // frame as it was. RunUp and RunDown clamp theirs first; RunFrame relies on this check for
    // what the user typed.
    if (index < 0 || index >= static_cast<int>(stack.frames.size())) {
        return zdb.Fail("There is no frame " + std::to_string(index) + ": the frames are 0 to " +
                        std::to_string(stack.frames.size() - 1) + ".");
    }
    Session* session = zdb.Connected();
    session->SelectFrame(index);
    zdb.Out().Print("#" + std::to_string(index) + "  " +
                    StopText("", stack.frames[static_cast<size_t>(index)].place, session->Units()));
    return true;
}

// Reads the optional count of up and down: no word means 1, and a second word is refused. The
// caller's steps is written only on success, and name serves only the error text.
bool ReadSteps(Debugger& zdb, const Arguments& arguments, const std::string& name, int* steps) {
    long value = 1;
    if (arguments.words.size() > 1 ||
        (arguments.words.size() == 1 && !ReadCount(arguments.words[0], 100000, &value)))
        return zdb.Fail(name + " takes a number of frames: " + name + " [N].");
    *steps = static_cast<int>(value);
    return true;
}

// A thread of the debuggee as the thread lists show it.
struct ThreadRow {
    // Borrowed from the list that ForEachThread holds: use it inside show and do not keep it
    // afterwards.
    JThreadReference* thread;
    // The session's own number for the thread, the one RunThread takes, not its position in the
    // list.
    int64_t number;
    std::string name;
    bool current;
};

// Runs `show` for each of the debuggee's threads; false with the error printed when they cannot be listed.
bool ForEachThread(Debugger& zdb, Session* session, const std::function<void(const ThreadRow&)>& show) {
    JThreadReferenceList* listed = nullptr;
    if (const int32_t result = session->Vm()->AllThreads(&listed))
        return zdb.Fail("The debuggee's threads cannot be listed: " + Reason(result) + ".");
    // The holder takes charge of the list here, so the rows may use its threads until this
    // function returns.
    HeldList<JThreadReference> threads(listed);
    Held<JThreadReference> current = session->CurrentThread();
    for (JThreadReference* thread : *threads) {
        wchar_t* name = nullptr;
        // A thread whose name cannot be read is listed as "?" instead of ending the whole list.
        const std::string shown = thread->Name(&name) == JResult::SUCCESS ? TakeText(name) : "?";
        // Threads are matched by the eight bytes of their IDs, not by pointer, since two reference
        // objects can stand for the same thread. Without a current thread no row is marked.
        const bool isCurrent =
            current && std::equal(thread->ThreadID(), thread->ThreadID() + 8, current->ThreadID());
        show(ThreadRow{thread, session->ThreadNumber(thread->ThreadID()), shown, isCurrent});
    }
    return true;
}

// Every thread's frames.
bool WhereAll(Debugger& zdb) {
    Session* session = zdb.Stopped();
    if (!session) return false;
    bool first = true;
    return ForEachThread(zdb, session, [&](const ThreadRow& row) {
        zdb.Out().Print(std::string(first ? "" : "\n") + "Thread " + std::to_string(row.number) + " (" +
                        row.name + ")" + (row.current ? ", the current one:" : ":"));
        first = false;
        std::vector<zjdwp::host::FrameView> frames;
        // A failure here concerns one thread only: it is printed under that thread's heading, the
        // return leaves just the lambda, and the remaining threads still follow.
        if (const int32_t result = session->Host().Frames(row.number, &frames)) {
            zdb.Out().Print("   its frames cannot be had: " + Reason(result));
            return;
        }
        if (frames.empty()) zdb.Out().Print("   no frames");
        // No frame has the index -1, so only the current thread's list carries the "=>" marker.
        const int selected = row.current ? session->FrameIndex() : -1;
        for (size_t i = 0; i < frames.size(); ++i)
            zdb.Out().Print(FrameLine(frames[i].place, static_cast<int>(i), static_cast<int>(i) == selected));
    });
}

}  // namespace

bool RunWhere(Debugger& zdb, const Arguments& arguments) {
    if (arguments.words.size() == 1 && EqualsFolded(arguments.words[0], "all")) return WhereAll(zdb);
    if (!arguments.words.empty()) return zdb.Fail("where takes nothing, or all: where [all].");
    Stack stack;
    if (!zdb.CurrentStack(&stack)) return false;
    for (size_t i = 0; i < stack.frames.size(); ++i)
        zdb.Out().Print(
            FrameLine(stack.frames[i].place, static_cast<int>(i), static_cast<int>(i) == stack.index));
    return true;
}

bool RunUp(Debugger& zdb, const Arguments& arguments) {
    int steps = 1;
    Stack stack;
    // The count is read first, so a malformed one is reported before the stack is asked for.
    if (!ReadSteps(zdb, arguments, "up", &steps) || !zdb.CurrentStack(&stack)) return false;
    const int last = static_cast<int>(stack.frames.size()) - 1;
    if (stack.index == last) return zdb.Fail("Frame " + std::to_string(last) + " is the outermost frame.");
    // A count that is too large stops at the outermost frame: with five frames and frame 2
    // selected, up 10 gives min(4, 12) = 4. Only a start from the outermost frame itself is an
    // error.
    return ShowFrame(zdb, std::min(last, stack.index + steps));
}

bool RunDown(Debugger& zdb, const Arguments& arguments) {
    int steps = 1;
    Stack stack;
    if (!ReadSteps(zdb, arguments, "down", &steps) || !zdb.CurrentStack(&stack)) return false;
    if (stack.index == 0) return zdb.Fail("Frame 0 is the innermost frame.");
    // The mirror of RunUp: from frame 2, down 5 gives max(0, -3) = 0.
    return ShowFrame(zdb, std::max(0, stack.index - steps));
}

bool RunFrame(Debugger& zdb, const Arguments& arguments) {
    long index = 0;
    // Without a number the selected frame is shown again; ShowFrame then selects the index that is
    // already selected.
    if (arguments.words.empty()) {
        Session* session = zdb.Stopped();
        return session && ShowFrame(zdb, session->FrameIndex());
    }
    if (arguments.words.size() != 1 || !ReadCount(arguments.words[0], 100000, &index))
        return zdb.Fail("frame takes a frame's number from where's list: frame N.");
    return ShowFrame(zdb, static_cast<int>(index));
}

bool RunThreads(Debugger& zdb, const Arguments& /*arguments*/) {
    Session* session = zdb.Connected();
    if (!session) return false;
    return ForEachThread(zdb, session, [&](const ThreadRow& row) {
        // These starting values stand if a call below fills in nothing: an unknown state and no
        // suspension.
        int32_t status = -1, suspended = 0;
        row.thread->Status(&status);
        row.thread->SuspendCount(&suspended);
        std::string state = StatusName(status);
        // A suspension outweighs the status, and only then is the top frame asked for. A suspended
        // thread without one reads just "suspended".
        if (suspended > 0) {
            state = "suspended";
            JStackFrame* top = nullptr;
            if (row.thread->TopFrame(&top) == JResult::SUCCESS && top) {
                Held<JStackFrame> frame(top);
                state += " at " + PlaceText(session->Host().PlaceOf(frame->LocationRecord()));
            }
        }
        char head[64];
        std::snprintf(head, sizeof head, "%c %-3lld ", row.current ? '*' : ' ',
                      static_cast<long long>(row.number));
        zdb.Out().Print(head + Padded(row.name, 25) + state);
    });
}

bool RunThread(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    if (!session) return false;
    long number = 0;
    if (arguments.words.size() != 1 || !ReadCount(arguments.words[0], 100000, &number))
        return zdb.Fail("thread takes a thread's number from the threads list: thread N.");
    // Asked before SelectThread, so an unknown number leaves the current thread as it was.
    if (!session->HasThreadNumber(number))
        return zdb.Fail("There is no thread " + std::to_string(number) + " (threads lists them).");
    session->SelectThread(number);
    // Must follow SelectThread: CurrentThread then gives the thread just chosen, whose place is
    // printed.
    Held<JThreadReference> thread = session->CurrentThread();
    const std::string where = session->WhereThreadIs(thread.get());
    zdb.Out().Print("Thread " + std::to_string(number) +
                    (where.empty() ? " stands in no unit's frame." : ": " + where));
    return true;
}

}  // namespace zdb
