// A breakpoint's hits through the host layer's breakpoint book, as zdb and the adapter set them: at a line in
// a loop of zsim's steps model (APP.STEPS) or of the JVM fixture's order loop (APP.SOAK_ORDER), either
// unconditional (each hit a stop, resumed as soon as it is told), with a condition that never holds (the
// session evaluates it at each hit and the thread goes on) or as a log point (the session fills its message
// at each hit and the thread goes on). Each timed operation is one hit, from the end of the handling of the
// hit before to the end of its own.
//   zjdwp_bench_host PORT TARGET-KIND WARMUP COUNT LINE OUT
// TARGET is zsim or jvm, KIND break, condition or log; the debuggee listens at PORT. OUT.display holds the
// last log line (a log point) or the unit and line of the last stop.
#include <zjdwp/host/breakpoint_book.h>
#include <zjdwp/host/debuggee.h>
#include <zjdwp/host/endpoint.h>
#include <zjdwp/host/session.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/macro/measure.h"

namespace {

namespace host = zjdwp::host;

// A generous bound for the debuggee to reach the next hit; a run that needs it has failed.
constexpr auto kBound = std::chrono::seconds(60);

// Where each debuggee's loop stands, and what the condition and the log point read there.
struct Target {
    const char* unit;
    const char* condition;  // never holds in the loop
    const char* log;
};

constexpr Target kZsim = {"APP.STEPS", "turns < 0", "turn {turns}"};
constexpr Target kJvm = {"APP.SOAK_ORDER", "seq < 0", "order {seq}"};

// Times the event sets that are hits: every set whose handling told nothing but a stop or a log line. An
// unconditional breakpoint's stop is let go as soon as it is told, on the event thread, as the library's
// event cycle resumes it.
class HitClock : public host::SessionListener {
  public:
    void Attach(host::Session* session) { m_session = session; }

    void Serialize(const std::function<void()>& work) override {
        m_other = false;
        work();
        if (m_other) return;
        const int64_t now = bench::NowNs();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_times.push_back(now);
        m_arrived.notify_all();
    }
    void OnStart(int64_t, bool) override { m_other = true; }
    void OnUnit(const host::Unit&) override { m_other = true; }
    void OnBreakpoints(const std::vector<host::Breakpoint>&) override { m_other = true; }
    void OnThread(int64_t, bool) override { m_other = true; }
    void OnProgramEnd() override { m_other = true; }
    void OnStop(const host::Stop& stop) override {
        const bool released = m_session->Release(stop.thread) == JResult::SUCCESS;
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_stops;
        m_lastStop = stop.place.typeName + " line " + std::to_string(stop.place.line);
        m_failure = stop.conditionFailure;
        m_failed = m_failed || !released;
    }
    void OnLog(const host::LogLine& line) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastLog = line.text;
    }

    // Waits for the hits to number `count`: false when the bound passed first or a resume failed.
    bool AwaitHits(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, kBound, [&] { return m_times.size() >= count; }) && !m_failed;
    }
    std::vector<int64_t> Times() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_times;
    }
    // The stops told, where the last one stood, and why a condition could not be evaluated there.
    int64_t Stops(std::string* place, std::string* failure) {
        std::lock_guard<std::mutex> lock(m_mutex);
        *place = m_lastStop;
        *failure = m_failure;
        return m_stops;
    }
    std::string LastLog() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastLog;
    }

  private:
    host::Session* m_session = nullptr;
    bool m_other = false;  // only the event thread sets and reads it
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    bool m_failed = false;
    std::vector<int64_t> m_times;
    int64_t m_stops = 0;
    std::string m_lastStop, m_failure, m_lastLog;
};

bool Hits(const bench::ClientArgs& args, bench::Results* results) {
    const size_t dash = args.workload.find('-');
    const std::string target = args.workload.substr(0, dash);
    const std::string kind = dash == std::string::npos ? "" : args.workload.substr(dash + 1);
    if ((target != "zsim" && target != "jvm") || (kind != "break" && kind != "condition" && kind != "log")) {
        std::fprintf(stderr, "unknown workload %s\n", args.workload.c_str());
        return false;
    }
    const Target& where = target == "zsim" ? kZsim : kJvm;
    host::ReachError error;
    std::unique_ptr<host::Debuggee> debuggee =
        host::Debuggee::Attach({"127.0.0.1", args.port}, std::chrono::seconds(20), &error);
    if (!debuggee) {
        std::fprintf(stderr, "cannot attach: %s\n", error.Sentence().c_str());
        return false;
    }
    host::SessionOptions options;
    options.unitText = !debuggee->IsJvm();
    options.awaitStart = true;
    HitClock clock;
    host::Session session(std::move(debuggee), options, clock);
    clock.Attach(&session);
    int32_t result = 0;
    if (!session.Start(&result)) {
        std::fprintf(stderr, "the session did not start: %d\n", result);
        return false;
    }
    host::BreakpointWish wish;
    wish.place.unit = where.unit;
    wish.place.line = args.line;
    if (kind == "condition") wish.condition = where.condition;
    if (kind == "log") wish.logMessage = where.log;
    const host::Breakpoint set = session.Breakpoints().Add(wish);
    if (set.status == host::Breakpoint::Status::Refused) {
        std::fprintf(stderr, "the breakpoint was refused: %s\n", set.reason.c_str());
        return false;
    }
    if (session.ReleaseStart() != JResult::SUCCESS) return false;
    // The first hit starts the clock: the warm-up's hits, then the timed ones.
    const size_t first = static_cast<size_t>(args.warmup);
    const size_t last = first + static_cast<size_t>(args.count);
    if (!clock.AwaitHits(first + 1)) return false;
    results->cpu.Start();
    const bool hit = clock.AwaitHits(last + 1);
    results->cpu.Stop();
    // What the timed hits did, before the hits that come while the breakpoint goes and the session ends.
    std::string place, failure;
    const int64_t stops = clock.Stops(&place, &failure);
    session.Breakpoints().Remove(set.number);
    session.End(false);
    if (!hit) {
        std::fprintf(stderr, "the debuggee stopped hitting the breakpoint\n");
        return false;
    }
    const std::vector<int64_t> times = clock.Times();
    for (size_t i = first + 1; i <= last; ++i) results->windows.push_back({times[i - 1], times[i]});
    // A condition that never holds stops nothing; a stop there tells why it could not be evaluated.
    if (kind != "break" && stops > 0) {
        std::fprintf(stderr, "the %s stopped at %s: %s\n", kind.c_str(), place.c_str(), failure.c_str());
        return false;
    }
    results->display.push_back(kind == "log" ? clock.LastLog() : place);
    results->report.Set("stops", stops);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    return bench::ClientMain(argc, argv, "the host layer's client", Hits);
}
