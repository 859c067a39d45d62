/*
 * Keeps the run state, the current thread and frame, and the count of suspensions to give back,
 * for two threads at once. m_mutex guards these and m_stepMutex guards the step request. Neither
 * is recursive, so a method drops its lock before it calls another that takes the same one. Start
 * lists the units and launches the event thread; after that, suspensions kept by SuspendAll or by
 * a stop add to m_holds, and ResumeAll gives them back.
 */
#include "tools/zdb/session.h"

#include <chrono>
#include <cstring>

#include "tools/zdb/reasons.h"
#include "tools/zdb/text.h"

namespace zdb {
namespace {

// The debuggee's program units: a JVM debuggee's own classes are no business of the person's.
constexpr const wchar_t* kZemloClasses = L"$Ruvano.*";
// How long Start waits for the start event that tells whether the debuggee waits for zdb.
constexpr auto kStartEventBound = std::chrono::seconds(10);

// Reads eight bytes, so the buffer behind id must hold at least that many. The copy stays valid
// after the event or mirror that owned them is disposed.
ThreadID IdOf(const uint8_t* id) {
    ThreadID copy{};
    std::memcpy(copy.data(), id, copy.size());
    return copy;
}

}  // namespace

Session::Session(JVirtualMachine* vm, std::string how, Inbox& inbox)
    : m_vm(vm),
      m_how(std::move(how)),
      m_inbox(inbox),
      m_breakpoints(std::make_unique<Breakpoints>(vm, m_units)),
      m_source(std::make_unique<SourceText>(!SourceText::IsJavaVm(vm))) {}

// The order matters: the event thread uses the breakpoints and the virtual machine, so it is
// joined before either is released, and the virtual machine goes last.
Session::~Session() {
    if (!IsGone()) Detach();
    m_vm->Invalidate();
    if (m_eventThread.joinable()) m_eventThread.join();
    m_breakpoints.reset();
    m_vm->Dispose();
}

bool Session::Start(std::string* error) {
    JClassPrepareRequest* prepare = nullptr;
    int32_t result = m_vm->m_eventRequestManager->CreateClassPrepareRequest(&prepare);
    if (!result) result = prepare->AddClassFilter(kZemloClasses);
    // The unit's session waits while zdb sets the breakpoints that wait for the unit.
    if (!result) result = prepare->SetSuspendPolicy(JSuspendPolicy::EVENT_THREAD);
    // Enabled before AllClasses is asked, so that a unit loading between the two calls is still
    // reported by an event. Each step above runs only while result is still zero.
    if (!result) result = prepare->Enable();
    if (result) {
        *error = "The debuggee refused to report the units it loads: " + Reason(result) + ".";
        return false;
    }
    JReferenceTypeList* listed = nullptr;
    if ((result = m_vm->AllClasses(&listed))) {
        *error = "The debuggee's units cannot be listed: " + Reason(result) + ".";
        return false;
    }
    BorrowedList<JReferenceType> loaded(listed);
    for (JReferenceType* type : *loaded) m_units.Add(type);
    m_eventThread = std::thread([this] { EventLoop(); });
    std::unique_lock<std::mutex> lock(m_mutex);
    // Ends at the start event, at a lost connection or when the time is up, and Start returns true
    // in all three cases. The caller learns from CurrentState whether the debuggee is held.
    m_started.wait_for(lock, kStartEventBound, [this] { return m_startSeen || m_state == State::Gone; });
    return true;
}

Session::State Session::CurrentState() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

int32_t Session::ResumeAll() {
    int holds = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state == State::Gone) return JDWPError::VM_DEAD;
        holds = m_holds;
        m_holds = 0;
        // Set before the resumes are sent: HandleSet keeps a stop only in the Running state, so a
        // breakpoint hit right after the resume would otherwise be told as a mere "Meanwhile"
        // notice.
        m_state = State::Running;
        m_frame = 0;
    }
    int32_t failure = JResult::SUCCESS;
    // One Resume for each hold: after a stop and one SuspendAll, m_holds is 2 and two are sent. A
    // failure does not end the loop, and the last one is returned.
    for (int i = 0; i < holds; ++i)
        if (const int32_t result = m_vm->Resume()) failure = result;
    return failure;
}

int32_t Session::SuspendAll() {
    if (IsGone()) return JDWPError::VM_DEAD;
    if (const int32_t result = m_vm->Suspend()) return result;
    bool pick = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_holds;
        m_state = State::Stopped;
        m_frame = 0;
        pick = !m_hasThread;
    }
    if (!pick) {
        Held<JThreadReference> current = CurrentThread();
        JStackFrame* top = nullptr;
        // The current thread is kept only if it has a top frame. Without a current thread, the
        // test ends before the null pointer is used.
        pick = !current || current->TopFrame(&top) != JResult::SUCCESS || !top;
        if (top) top->Dispose();
    }
    if (!pick) return JResult::SUCCESS;
    JThreadReferenceList* listed = nullptr;
    // The debuggee is suspended by now, so a failed listing only leaves the choice of thread
    // undone and still counts as success.
    if (m_vm->AllThreads(&listed) != JResult::SUCCESS || !listed) return JResult::SUCCESS;
    HeldList<JThreadReference> threads(listed);
    for (JThreadReference* thread : *threads) {
        JStackFrame* top = nullptr;
        if (thread->TopFrame(&top) != JResult::SUCCESS || !top) continue;
        Held<JStackFrame> frame(top);
        if (!PlaceOf(m_vm, frame->LocationRecord()).type) continue;
        SelectThread(IdOf(thread->ThreadID()));
        break;
    }
    return JResult::SUCCESS;
}

void Session::ClearStep() {
    std::lock_guard<std::mutex> lock(m_stepMutex);
    if (m_step) m_vm->m_eventRequestManager->DeleteEventRequest(m_step);
    m_step = nullptr;
}

int32_t Session::Step(int32_t depth) {
    Held<JThreadReference> thread = CurrentThread();
    if (!thread) return JDWPError::INVALID_THREAD;
    // Must run before m_stepMutex is taken below, because ClearStep locks it too. It also removes
    // an earlier step request that has not been cleared yet.
    ClearStep();
    {
        std::lock_guard<std::mutex> lock(m_stepMutex);
        JEventRequestManager* manager = m_vm->m_eventRequestManager;
        JStepRequest* step = nullptr;
        int32_t result = manager->CreateStepRequest(thread.get(), JStepSize::LINE, depth, &step);
        if (result) return result;
        if (!result) result = step->AddClassFilter(kZemloClasses);
        // The request reports a single step and then expires, so one Step command cannot stop the
        // debuggee twice.
        if (!result) result = step->AddCountFilter(1);
        if (!result) result = step->SetSuspendPolicy(JSuspendPolicy::ALL);
        if (!result) result = step->Enable();
        if (result) {
            manager->DeleteEventRequest(step);
            return result;
        }
        // Stored before ResumeAll lets the debuggee run, so that the ClearStep in HandleSet finds
        // the request whichever event comes first.
        m_step = step;
    }
    return ResumeAll();
}

int32_t Session::Detach() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state == State::Gone) return JResult::SUCCESS;
        // Marked before the connection is given up, so that the event loop ends once it has
        // handled its current set. A second Detach finds Gone and does nothing.
        m_state = State::Gone;
    }
    return m_vm->JDispose();
}

int32_t Session::Kill(int32_t exitCode) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state == State::Gone) return JDWPError::VM_DEAD;
        m_state = State::Gone;
    }
    return m_vm->Exit(exitCode);
}

bool Session::HasThread() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hasThread;
}

Held<JThreadReference> Session::CurrentThread() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_hasThread) return nullptr;
    return Held<JThreadReference>(new JThreadReference(m_vm, m_thread.data()));
}

int Session::FrameIndex() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frame;
}

void Session::SelectFrame(int index) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frame = index;
}

void Session::SelectThread(const ThreadID& id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_thread = id;
    m_hasThread = true;
    // A frame index means something only within one thread's stack, so a new choice starts at the
    // top frame.
    m_frame = 0;
    if (!m_threadNumbers.count(id)) {
        // Entries are never erased, so the size plus one is always a free number: with threads 1
        // and 2 known, the next gets 3.
        const int next = static_cast<int>(m_threadNumbers.size()) + 1;
        m_threadNumbers.emplace(id, next);
    }
}

int Session::ThreadNumber(const uint8_t* id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const ThreadID key = IdOf(id);
    const auto found = m_threadNumbers.find(key);
    if (found != m_threadNumbers.end()) return found->second;
    const int next = static_cast<int>(m_threadNumbers.size()) + 1;
    m_threadNumbers.emplace(key, next);
    return next;
}

bool Session::ThreadByNumber(int number, ThreadID* id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [key, value] : m_threadNumbers) {
        if (value != number) continue;
        *id = key;
        return true;
    }
    return false;
}

std::string Session::WhereThreadIs(JThreadReference* thread) {
    JStackFrame* top = nullptr;
    if (thread->TopFrame(&top) != JResult::SUCCESS || !top) return "";
    Held<JStackFrame> frame(top);
    return StopText("", PlaceOf(m_vm, frame->LocationRecord()), *m_source);
}

// Called when the debuggee closes the connection. It wakes a Start that is still waiting and posts
// the end to the person, whereas Detach and Kill change the state without a notice.
void Session::Gone(const std::string& why) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = State::Gone;
        m_startSeen = true;
    }
    m_started.notify_all();
    m_inbox.Post(Notice::Kind::Ended, why);
}

}  // namespace zdb
