/*
 * Passes the person's commands on to the host session and adds what that does not keep: the
 * current thread, the selected frame, the displays and whether the connection was given up.
 * Commands and the event thread's reports share these fields, so each access here takes m_mutex.
 * The lock is dropped before a call into the host layer or to another method that locks, since the
 * mutex is not recursive. Methods that need the thread copy its number under the lock and work
 * with the copy.
 */
#include "tools/zdb/session.h"

#include <algorithm>

#include "tools/zdb/places.h"
#include "tools/zdb/reasons.h"
#include "tools/zdb/values.h"

namespace zdb {

namespace host = zjdwp::host;

// How() is copied here because the body moves the debuggee into the host session, after which the
// pointer is null.
Session::Session(std::unique_ptr<host::Debuggee> debuggee, Inbox& inbox, const std::string& model)
    : m_how(debuggee->How()), m_inbox(inbox) {
    host::SessionOptions options;
    // A stop holds the whole debuggee while the person looks at it.
    options.suspendPolicy = JSuspendPolicy::ALL;
    options.model = model;
    options.awaitStart = true;
    // The listener base is private, so this conversion has to be made inside the class.
    m_host = std::make_unique<host::Session>(std::move(debuggee), options,
                                             static_cast<host::SessionListener&>(*this));
}

Session::~Session() {
    // Ended here, while all members still live: m_host is declared first and so destroyed last,
    // and its event thread uses the mutex and the displays.
    m_host->End(false);
}

bool Session::Start(std::string* error) {
    int32_t result = 0;
    if (m_host->Start(&result)) return true;
    *error = "The debuggee refused to report the units it loads: " + Reason(result) + ".";
    return false;
}

Session::State Session::CurrentState() const {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Giving up outranks the host's own state, so a detached or killed session reads as Gone
        // at once.
        if (m_givenUp) return State::Gone;
    }
    switch (m_host->CurrentState()) {
        case host::Session::State::Running:
            return State::Running;
        case host::Session::State::Stopped:
            return State::Stopped;
        default:
            return State::Gone;
    }
}

int32_t Session::ResumeAll() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_givenUp) return JDWPError::VM_DEAD;
        // Reset before the release, so that it cannot overwrite a frame chosen after the next
        // stop.
        m_frame = 0;
    }
    return m_host->ReleaseAll();
}

int32_t Session::SuspendAll() {
    int64_t first = 0;
    if (const int32_t result = m_host->SuspendAll(&first)) return result;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frame = 0;
    }
    // The current thread stays where it stands in a frame.
    std::vector<host::FrameView> frames;
    // A thread without frames, or whose frames cannot be read, gives way to the first one the host
    // found. If that is 0, the selection stays as it was and the call still succeeds.
    if (HasThread() && Frames(&frames) == JResult::SUCCESS && !frames.empty()) return JResult::SUCCESS;
    if (first) SelectThread(first);
    return JResult::SUCCESS;
}

int32_t Session::Step(int32_t depth, bool quiet) {
    int64_t thread = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_hasThread) return JDWPError::INVALID_THREAD;
        thread = m_thread;
    }
    if (const int32_t result = m_host->Step(thread, depth)) return result;
    // Set only once the step is accepted, and before the release, because the stop may reach
    // OnStop as soon as the debuggee runs.
    m_quiet = quiet;
    return ResumeAll();
}

int32_t Session::Detach() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_givenUp) return JResult::SUCCESS;
        // Set before the connection closes, so that OnEnd finds it and posts no notice. A second
        // Detach succeeds without sending anything, while Kill then answers VM_DEAD.
        m_givenUp = true;
    }
    return m_host->Connection().Detach();
}

int32_t Session::Kill(int32_t exitCode) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_givenUp) return JDWPError::VM_DEAD;
        m_givenUp = true;
    }
    return m_host->Connection().Exit(exitCode);
}

bool Session::HasThread() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hasThread;
}

Held<JThreadReference> Session::CurrentThread() const {
    int64_t thread = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_hasThread) return nullptr;
        thread = m_thread;
    }
    return m_host->Thread(thread);
}

int32_t Session::Frames(std::vector<host::FrameView>* frames) {
    int64_t thread = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_hasThread) return JDWPError::INVALID_THREAD;
        thread = m_thread;
    }
    return m_host->Frames(thread, frames);
}

int Session::FrameIndex() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frame;
}

void Session::SelectFrame(int index) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frame = index;
}

void Session::SelectThread(int64_t number) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_thread = number;
    m_hasThread = true;
    m_frame = 0;
}

std::string Session::WhereThreadIs(JThreadReference* thread) {
    JStackFrame* top = nullptr;
    if (thread->TopFrame(&top) != JResult::SUCCESS || !top) return "";
    Held<JStackFrame> frame(top);
    return StopText("", m_host->PlaceOf(frame->LocationRecord()), Units());
}

int Session::LastBreakpoint() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastBreakpoint;
}

void Session::SetLastBreakpoint(int number) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastBreakpoint = number;
}

int Session::AddDisplay(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_displays.push_back(Display{m_nextDisplay, text});
    // Numbers are not reused: after adding 1 and 2 and removing 2, the next display is 3.
    return m_nextDisplay++;
}

bool Session::RemoveDisplay(int number) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = std::find_if(m_displays.begin(), m_displays.end(),
                                    [&](const Display& display) { return display.number == number; });
    if (found == m_displays.end()) return false;
    m_displays.erase(found);
    return true;
}

void Session::RemoveDisplays() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_displays.clear();
}

std::vector<Session::Display> Session::Displays() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_displays;
}

std::string Session::ShowDisplays(int only) {
    const std::vector<Display> displays = Displays();
    if (displays.empty()) return "";
    host::NameLookup lookup;
    std::vector<host::FrameView> frames;
    int index = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        index = m_frame;
    }
    if (Frames(&frames) == JResult::SUCCESS && !frames.empty()) {
        // The index is clamped to the stack: index 5 with three frames gives the last one, 2.
        const host::FrameView& frame =
            frames[std::min<size_t>(static_cast<size_t>(index), frames.size() - 1)];
        lookup.frame = frame.frame;
        lookup.unit = frame.place.unit;
    }
    std::string text;
    for (const Display& display : displays) {
        // Display numbers start at 1, which leaves 0 free to mean all of them.
        if (only && display.number != only) continue;
        std::string shown;
        PrintText(Units(), lookup, display.text, &shown);
        text += (text.empty() ? "" : "\n") + std::to_string(display.number) + ": " + shown;
    }
    return text;
}

std::string Session::StopNotice(const host::Stop& stop) {
    // OnStop selects the stopped thread first, so the displays are worked out in its top frame.
    const std::string displays = ShowDisplays();
    return Describe(stop) + (displays.empty() ? "" : "\n" + displays);
}

}  // namespace zdb
