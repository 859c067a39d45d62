/*
 * Runs one debugging session: asks the debuggee for events, records which threads stand and why,
 * lets them go again, and reads their frames and places. Start enables the requests, catalogs the
 * units already loaded and then starts the event thread, which fills m_holds as event sets arrive;
 * the release methods take holds out and resume what they suspended. m_mutex guards the holds,
 * frames, steps and thread numbers shared by the event thread and the callers, and it is let go
 * before a suspend, resume or frame request goes out. End closes the connection and joins the
 * event thread, and the destructor falls back on it.
 */
#include <zjdwp/host/session.h>

#include <zjdwp/host/signatures.h>
#include <zjdwp/host/text.h>

#include <cstring>

namespace zjdwp::host {
namespace {

// The debuggee's program units; a JVM debuggee's own classes are no business of the person's.
constexpr const wchar_t* kUnitClasses = L"$Ruvano.*";
// Lies inside kUnitClasses: a class $Ruvano.Builtin.X matches both patterns, so a request that
// filters on the first must add this one as an exclusion.
constexpr const wchar_t* kBuiltInClasses = L"$Ruvano.Builtin.*";
// How long Start waits for the start event that tells whether the debuggee waits for the debugger.
constexpr auto kStartEventBound = std::chrono::seconds(10);
// How long a launched program has to end once the connection is given up.
constexpr auto kProgramEndBound = std::chrono::milliseconds(5000);

// Copies key.size() bytes, so id must point to at least that many. The key is a copy and outlives
// the event or mirror the id came from.
ThreadKey KeyOf(const uint8_t* id) {
    ThreadKey key{};
    std::memcpy(key.data(), id, key.size());
    return key;
}

// A JVM debuggee overrides the options: with unitText set, textAvailable still comes out false. An
// empty folder option means the current folder for the source map.
CatalogSettings CatalogOf(const SessionOptions& options, const Debuggee& debuggee) {
    CatalogSettings settings;
    const bool jvm = debuggee.IsJvm();
    settings.textAvailable = options.unitText && !jvm;
    settings.linesFromHeader = !jvm;
    const std::string folder = options.folder.empty() ? CurrentFolder() : options.folder;
    settings.sourceMap = SourceMap(options.sourceMap, folder);
    settings.model = options.model;
    return settings;
}

}  // namespace

// Members are initialized in the order the class declares them, not in the order of this list. The
// catalog reads m_options and m_debuggee, and the book refers to *m_units, so the declarations
// must keep that order. The options parameter is moved from, hence the reads of m_options.
Session::Session(std::unique_ptr<Debuggee> debuggee, SessionOptions options, SessionListener& listener)
    : m_debuggee(std::move(debuggee)),
      m_options(std::move(options)),
      m_listener(listener),
      m_units(std::make_unique<UnitCatalog>(CatalogOf(m_options, *m_debuggee))),
      m_breakpoints(std::make_unique<BreakpointBook>(m_debuggee->Vm(), *m_units, m_options.suspendPolicy)) {}

// Detaches and leaves the program running. After an earlier End this does nothing, as m_ending is
// already set.
Session::~Session() {
    End(false);
}

JVirtualMachine* Session::Vm() const {
    return m_debuggee->Vm();
}

// The prepare request is enabled before the loaded classes are listed, so a unit that loads in
// between is not missed; if it turns up both ways, OnPrepared ignores the one not newly added. On
// false, *result holds the first failure and no event thread is running.
bool Session::Start(int32_t* result) {
    JVirtualMachine* vm = Vm();
    JEventRequestManager* manager = vm->m_eventRequestManager;
    JClassPrepareRequest* prepare = nullptr;
    // The session thread that prepared a unit waits while the breakpoints waiting for it are set.
    *result = manager->CreateClassPrepareRequest(&prepare);
    if (*result == JResult::SUCCESS) *result = prepare->AddClassFilter(kUnitClasses);
    if (*result == JResult::SUCCESS) *result = prepare->AddClassExclusionFilter(kBuiltInClasses);
    if (*result == JResult::SUCCESS) *result = prepare->SetSuspendPolicy(JSuspendPolicy::EVENT_THREAD);
    if (*result == JResult::SUCCESS) *result = prepare->Enable();
    if (*result != JResult::SUCCESS) return false;
    if (m_options.threadEvents) {
        for (bool starts : {true, false}) {
            JEventRequest* request = nullptr;
            int32_t made = JResult::SUCCESS;
            if (starts) {
                JThreadStartRequest* start = nullptr;
                made = manager->CreateThreadStartRequest(&start);
                request = start;
            } else {
                JThreadDeathRequest* death = nullptr;
                made = manager->CreateThreadDeathRequest(&death);
                request = death;
            }
            // Threads are listed on demand all the same: a refusal loses nothing but the news.
            if (made == JResult::SUCCESS &&
                request->SetSuspendPolicy(JSuspendPolicy::NONE) == JResult::SUCCESS)
                request->Enable();
        }
    }
    // Units loaded before the request (a debuggee attached to while it runs).
    JReferenceTypeList* loaded = nullptr;
    if ((*result = vm->AllClasses(&loaded)) != JResult::SUCCESS) return false;
    if (loaded) {
        BorrowedList<JReferenceType> held(loaded);
        for (JReferenceType* type : *loaded) m_units->Add(type);
    }
    // Started only after the loop above, so Start and OnPrepared do not add units at the same
    // time.
    m_eventThread = std::thread([this] { EventLoop(); });
    if (m_options.awaitStart) {
        std::unique_lock<std::mutex> hold(m_mutex);
        // HandleSet sets m_startSeen after telling OnStart, and Ended sets m_gone. The predicate
        // also covers a start seen before this wait began. Running out of time is no failure:
        // Start still returns true.
        m_started.wait_for(hold, kStartEventBound, [this] { return m_startSeen || m_gone; });
    }
    return true;
}

// Only the first call does the work; later ones get nullopt. The flags are set before the
// connection closes, so that the event thread, on its way out, finds m_ending set and does not
// report an end of its own through OnEnd.
std::optional<int> Session::End(bool terminate) {
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (m_ending) return std::nullopt;
        m_ending = true;
        m_gone = true;
    }
    if (terminate)
        m_debuggee->Exit(0);
    else
        m_debuggee->Detach();
    // The queue's waits end with the connection given up.
    Vm()->Invalidate();
    // Joined before the clearing below, since until then the event thread can still store a hold
    // or an ended step. A thread cannot join itself, so End must not be called from the event
    // thread. No thread exists if Start failed or was not called.
    if (m_eventThread.joinable()) m_eventThread.join();
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_holds.clear();
        m_frames.clear();
        // The steps are only forgotten: the connection is given up, so no delete request is sent
        // for them.
        m_steps.clear();
        m_endedSteps.clear();
    }
    return m_debuggee->AwaitProgramEnd(kProgramEndBound);
}

Session::State Session::CurrentState() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_gone) return State::Gone;
    // One held thread is enough for Stopped, even while others run.
    return m_holds.empty() && m_suspensions == 0 ? State::Running : State::Stopped;
}

// --- Threads ---

int64_t Session::ThreadNumber(const uint8_t* id) {
    const ThreadKey key = KeyOf(id);
    std::lock_guard<std::mutex> hold(m_mutex);
    const auto found = m_numbers.find(key);
    if (found != m_numbers.end()) return found->second;
    // Entries are only added, so size plus one is unused: with two threads known, the next becomes
    // 3. Numbers begin at 1, which leaves 0 free to mean no thread.
    const int64_t number = static_cast<int64_t>(m_numbers.size()) + 1;
    m_numbers[key] = number;
    m_keys[number] = key;
    return number;
}

std::optional<ThreadKey> Session::ThreadId(int64_t number) const {
    std::lock_guard<std::mutex> hold(m_mutex);
    const auto found = m_keys.find(number);
    if (found == m_keys.end()) return std::nullopt;
    return found->second;
}

Owned<JThreadReference> Session::Thread(int64_t number) const {
    const std::optional<ThreadKey> key = ThreadId(number);
    if (!key) return nullptr;
    return Owned<JThreadReference>(new JThreadReference(Vm(), key->data()));
}

// Lists threads with a hold of their own. A suspension made by SuspendAll adds none here, though
// IsHeld then answers true for any number.
std::vector<int64_t> Session::Held() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    std::vector<int64_t> held;
    for (const auto& entry : m_holds) held.push_back(entry.first);
    return held;
}

bool Session::IsHeld(int64_t thread) const {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_holds.count(thread) != 0 || m_suspensions > 0;
}

std::optional<Stop> Session::StopOf(int64_t thread) const {
    std::lock_guard<std::mutex> hold(m_mutex);
    const auto found = m_holds.find(thread);
    if (found == m_holds.end()) return std::nullopt;
    // Empty for the start's hold too, which Keep stores without a stop.
    return found->second.stop;
}

// --- Running ---

void Session::ForgetFrames(int64_t thread, bool all) {
    // The caller holds m_mutex; locking it again here would deadlock.
    if (all)
        m_frames.clear();
    else
        m_frames.erase(thread);
}

// A hold can carry both an event set and a pause, because Keep leaves paused as it was. Each is a
// suspension of its own and needs its own resume; both are tried and the first failure is
// returned. Call it without m_mutex, which Thread locks.
int32_t Session::ReleaseHold(Hold& hold, int64_t thread) {
    int32_t result = JResult::SUCCESS;
    if (hold.set) result = hold.set->Resume();
    if (hold.paused) {
        Owned<JThreadReference> mirror = Thread(thread);
        const int32_t resumed = mirror ? mirror->Resume() : JDWPError::INVALID_THREAD;
        if (result == JResult::SUCCESS) result = resumed;
    }
    // A debuggee that ended as it resumed (its VM_DEATH before the reply) has nothing left to resume.
    return result == JDWPError::VM_DEAD ? JResult::SUCCESS : result;
}

// The hold is taken out before the resume. Once the thread runs it may stop again and have a new
// hold stored under the same number, which erasing afterwards would lose.
int32_t Session::Release(int64_t thread) {
    Hold hold;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_holds.find(thread);
        if (found == m_holds.end()) return JResult::SUCCESS;
        hold = std::move(found->second);
        m_holds.erase(found);
        // Resuming a set that suspended the whole debuggee sets other threads running too, so
        // their cached frames go stale as well.
        ForgetFrames(thread, hold.set && hold.set->SuspendPolicy() == JSuspendPolicy::ALL);
    }
    return ReleaseHold(hold, thread);
}

int32_t Session::ReleaseAll() {
    std::map<int64_t, Hold> holds;
    int suspensions = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_gone) return JDWPError::VM_DEAD;
        holds.swap(m_holds);
        suspensions = m_suspensions;
        m_suspensions = 0;
        m_frames.clear();
    }
    // A failure does not end the loops: the remaining holds are still let go, and the last failure
    // is returned.
    int32_t failure = JResult::SUCCESS;
    for (auto& [thread, hold] : holds)
        if (const int32_t result = ReleaseHold(hold, thread)) failure = result;
    // Suspensions add up: after two SuspendAll calls the debuggee needs two resumes to run.
    for (int i = 0; i < suspensions; ++i)
        if (const int32_t result = Vm()->Resume(); result && result != JDWPError::VM_DEAD) failure = result;
    return failure;
}

int32_t Session::ReleaseStart() {
    int64_t thread = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [number, hold] : m_holds)
            if (hold.start) thread = number;
    }
    return thread ? Release(thread) : JResult::SUCCESS;
}

int32_t Session::Pause(int64_t thread) {
    Owned<JThreadReference> mirror = Thread(thread);
    if (!mirror) return JDWPError::INVALID_THREAD;
    // A thread that already stands keeps the stop it has and is not suspended a second time.
    if (IsHeld(thread)) return JResult::SUCCESS;
    if (const int32_t result = mirror->Suspend()) return result;
    Stop stop;
    stop.reason = Stop::Reason::Pause;
    stop.thread = thread;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Indexing keeps a set the event thread may have stored since the check above, so ReleaseHold
    // later undoes both suspensions.
    Hold& hold = m_holds[thread];
    hold.paused = true;
    hold.stop = stop;
    return JResult::SUCCESS;
}

// Sets *thread to the first listed thread whose top frame lies in a unit, or 0 if there is none.
// Once the suspension is counted the call succeeds, even if the threads cannot be listed.
int32_t Session::SuspendAll(int64_t* thread) {
    *thread = 0;
    if (IsGone()) return JDWPError::VM_DEAD;
    if (const int32_t result = Vm()->Suspend()) return result;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_suspensions;
        m_frames.clear();
    }
    JThreadReferenceList* listed = nullptr;
    if (Vm()->AllThreads(&listed) != JResult::SUCCESS || !listed) return JResult::SUCCESS;
    OwnedList<JThreadReference> threads(listed);
    for (JThreadReference* each : *threads) {
        JStackFrame* top = nullptr;
        if (each->TopFrame(&top) != JResult::SUCCESS || !top) continue;
        Owned<JStackFrame> frame(top);
        if (!PlaceOf(frame->LocationRecord()).unit) continue;
        *thread = ThreadNumber(each->ThreadID());
        break;
    }
    return JResult::SUCCESS;
}

void Session::ClearSteps() {
    AwaitEndedSteps();
    DeleteSteps(TakeSteps(0, true));
}

// Only moves the requests to m_endedSteps and sends nothing, so a stop can be told without waiting
// for the debuggee. DeleteEndedSteps does the sending.
void Session::EndSteps(int64_t thread, bool all) {
    const std::vector<JStepRequest*> taken = TakeSteps(thread, all);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_endedSteps.insert(m_endedSteps.end(), taken.begin(), taken.end());
}

void Session::DeleteEndedSteps() {
    std::vector<JStepRequest*> ended;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_endedSteps.empty()) return;
        ended.swap(m_endedSteps);
        // Raised under the same lock as the swap; otherwise AwaitEndedSteps could find the list
        // empty and the count at 0 while the deletes are still on their way.
        ++m_deletingSteps;
    }
    DeleteSteps(ended);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_deletingSteps;
    }
    m_stepsDeleted.notify_all();
}

void Session::AwaitEndedSteps() {
    // The debuggee takes one step request a thread: an ended one must be gone before the next is made.
    DeleteEndedSteps();
    std::unique_lock<std::mutex> lock(m_mutex);
    // The call above returns at once on an empty list, though the event thread may have taken the
    // batch and still be deleting it: the count is then 1, and this waits for 0.
    m_stepsDeleted.wait(lock, [&] { return m_deletingSteps == 0; });
}

std::vector<JStepRequest*> Session::TakeSteps(int64_t thread, bool all) {
    std::vector<JStepRequest*> taken;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_steps.begin(); it != m_steps.end();) {
        if (!all && it->first != thread) {
            ++it;
            continue;
        }
        taken.push_back(it->second);
        it = m_steps.erase(it);
    }
    return taken;
}

void Session::DeleteSteps(const std::vector<JStepRequest*>& steps) {
    for (JStepRequest* request : steps) Vm()->m_eventRequestManager->DeleteEventRequest(request);
}

// Only places the request; the thread moves when its hold is released. Older steps are deleted
// first.
int32_t Session::Step(int64_t thread, int32_t depth) {
    Owned<JThreadReference> mirror = Thread(thread);
    if (!mirror) return JDWPError::INVALID_THREAD;
    JEventRequestManager* manager = Vm()->m_eventRequestManager;
    // One step a thread; where a stop stands for the whole debuggee, one step in all.
    AwaitEndedSteps();
    DeleteSteps(TakeSteps(thread, m_options.suspendPolicy == JSuspendPolicy::ALL));
    JStepRequest* request = nullptr;
    int32_t result = manager->CreateStepRequest(mirror.get(), JStepSize::LINE, depth, &request);
    if (result != JResult::SUCCESS) return result;
    // Steps go from line to line of the units, never into a built-in kind's pseudo-class.
    result = request->AddClassFilter(kUnitClasses);
    if (result == JResult::SUCCESS) result = request->AddClassExclusionFilter(kBuiltInClasses);
    // With a count of 1 the step reports the first line it reaches and then expires.
    if (result == JResult::SUCCESS) result = request->AddCountFilter(1);
    if (result == JResult::SUCCESS) result = request->SetSuspendPolicy(m_options.suspendPolicy);
    if (result == JResult::SUCCESS) result = request->Enable();
    if (result != JResult::SUCCESS) {
        // Not yet in m_steps, so nothing else would delete this half-made request, and it would
        // stand in the way of the thread's next step.
        manager->DeleteEventRequest(request);
        return result;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_steps[thread] = request;
    return JResult::SUCCESS;
}

// --- Frames ---

int32_t Session::Frames(int64_t thread, std::vector<FrameView>* frames) {
    // Frames are read once and cached until the thread's entry is dropped. The FrameView pointers
    // belong to that cache and must not be used after a release, a SuspendAll or a new stop of the
    // thread.
    frames->clear();
    std::unique_lock<std::mutex> lock(m_mutex);
    auto found = m_frames.find(thread);
    if (found == m_frames.end()) {
        lock.unlock();
        Owned<JThreadReference> mirror = Thread(thread);
        if (!mirror) return JDWPError::INVALID_THREAD;
        JStackFrameList* listed = nullptr;
        const int32_t result = mirror->Frames(&listed);
        // The list owns nothing: its frames go to the session, the list itself here.
        std::unique_ptr<JStackFrameList> list(listed);
        // Filled before the result is checked, so that frames delivered along with a failure are
        // freed too.
        std::vector<Owned<JStackFrame>> owned;
        if (list)
            for (JStackFrame* frame : *list) owned.emplace_back(frame);
        if (result != JResult::SUCCESS) return result;
        if (!list) return JDWPError::INTERNAL;
        lock.lock();
        // If another call cached this thread's frames meanwhile, emplace keeps those and the ones
        // read here are dropped.
        found = m_frames.emplace(thread, std::move(owned)).first;
    }
    std::vector<JStackFrame*> raw;
    for (const Owned<JStackFrame>& frame : found->second) raw.push_back(frame.get());
    lock.unlock();
    for (JStackFrame* frame : raw) frames->push_back({frame, PlaceOf(frame->LocationRecord())});
    return JResult::SUCCESS;
}

// Fills in what can be read and leaves the rest at its defaults, so callers test the parts they
// need, as SuspendAll does with unit.
CodePlace Session::PlaceOf(const JDWPLocation& record) {
    CodePlace place;
    Owned<JLocation> location(new JLocation(Vm(), record, false));
    JReferenceType* type = nullptr;
    if (location->DeclaringType(&type) != JResult::SUCCESS || !type) return place;
    place.type = type;
    place.unit = m_units->ByType(type);
    // A type not cataloged yet is added on the way; if Add yields no unit, the name comes from the
    // type itself.
    if (!place.unit) place.unit = m_units->Add(type);
    if (place.unit) {
        place.typeName = place.unit->displayName;
    } else {
        wchar_t* name = nullptr;
        place.typeName = IsZemloSignature(type->m_signature) && type->TypeName(&name) == JResult::SUCCESS
                             ? TakeText(name)
                             : QualifiedTypeName(type->m_signature);
    }
    JMethod* method = nullptr;
    if (location->Method(&method) == JResult::SUCCESS && method) place.method = Utf8(method->m_name);
    int32_t line = -1;
    if (location->LineNumber(&line) == JResult::SUCCESS) place.line = line;
    return place;
}

}  // namespace zjdwp::host
