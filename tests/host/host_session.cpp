/*
 * Turns the callbacks of a session and the output of the launched program into one ordered log of
 * text lines, which tests wait on and compare. Callbacks append under a mutex and wake the
 * waiters, who match lines by their beginning. The fixture launches a debuggee, builds the session
 * over it with the listener attached and leaves the program held at its start, so that a test can
 * add breakpoints before it calls ReleaseStart. Helpers build places in files or units, fetch the
 * top frame and keep temporary model files.
 */
#include "tests/host/host_session.h"

#include <zjdwp/host/debuggee.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace zjdwp::test {
namespace {

// The word of each reason, in the order of Stop::Reason.
const char* const kReasons[] = {"step", "exception", "watch", "breakpoint", "pause"};

}  // namespace

// Takes m_mutex itself, so a caller must not hold it: std::mutex cannot be locked twice by one
// thread. The lock ends before the notify, so a woken waiter need not block on it again.
void RecordingListener::Add(const std::string& line) {
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_log.push_back(line);
    }
    m_changed.notify_all();
}

void RecordingListener::OnStart(int64_t, bool held) {
    Add(held ? "start held" : "start");
}

void RecordingListener::OnUnit(const host::Unit& unit) {
    Add("unit " + unit.displayName);
}

void RecordingListener::OnBreakpoints(const std::vector<host::Breakpoint>& changed) {
    for (const host::Breakpoint& breakpoint : changed)
        Add("breakpoint " + std::to_string(breakpoint.number) +
            (breakpoint.status == host::Breakpoint::Status::Set ? " set " + std::to_string(breakpoint.line)
                                                                : " refused " + breakpoint.reason));
}

// The stop is stored before its line is logged: a test woken by the "stop " line then finds this
// stop, or a later one, in LastStop.
void RecordingListener::OnStop(const host::Stop& stop) {
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_lastStop = stop;
    }
    Add(std::string("stop ") + kReasons[static_cast<int>(stop.reason)] + " " + stop.place.typeName + " " +
        std::to_string(stop.place.line));
}

void RecordingListener::OnLog(const host::LogLine& line) {
    Add("log " + std::to_string(line.breakpoint) + " " + line.text);
}

void RecordingListener::OnProgramEnd() {
    Add("program end");
}

void RecordingListener::OnEnd(std::optional<int> exitCode) {
    Add("end " + (exitCode ? std::to_string(*exitCode) : std::string("?")));
}

// Text may arrive cut anywhere, so what follows the last newline waits in m_pendingOutput for the
// next call. Given "add 1" and then "8\r\nadd", the second call logs "output add 18" and keeps
// "add".
void RecordingListener::OnOutput(host::ChildProcess::Stream, const std::string& text) {
    // Whole lines, as the program wrote them.
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_pendingOutput += text;
        for (size_t end; (end = m_pendingOutput.find('\n')) != std::string::npos;) {
            // A line that ends as Windows ends lines is the same line.
            const size_t length = end > 0 && m_pendingOutput[end - 1] == '\r' ? end - 1 : end;
            lines.push_back(m_pendingOutput.substr(0, length));
            m_pendingOutput.erase(0, end + 1);
        }
    }
    // Logged only after the lock above is released, because Add locks the same mutex.
    for (const std::string& line : lines) Add("output " + line);
}

std::vector<std::string> RecordingListener::Log() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_log;
}

size_t RecordingListener::Count(const std::string& start) const {
    size_t count = 0;
    // Log returns a copy, so the mutex is free while the lines are counted.
    for (const std::string& line : Log())
        if (line.rfind(start, 0) == 0) ++count;
    return count;
}

::testing::AssertionResult RecordingListener::Await(const std::string& start) {
    std::unique_lock<std::mutex> hold(m_mutex);
    // The search covers the whole log, so a line reported before the call also counts, and a
    // second wait for the same text succeeds at once. To wait for a repeated event, use AwaitNext.
    const bool seen = m_changed.wait_for(hold, kHostBound, [&] {
        for (const std::string& line : m_log)
            if (line.rfind(start, 0) == 0) return true;
        return false;
    });
    if (seen) return ::testing::AssertionSuccess();
    std::string log;
    // The wait returns with the mutex held again, so m_log is read directly; calling Log here
    // would lock it twice.
    for (const std::string& line : m_log) log += "\n  " + line;
    return ::testing::AssertionFailure() << "no \"" << start << "\" came; the session reported:" << log;
}

::testing::AssertionResult RecordingListener::AwaitNext(size_t* seen, const std::vector<std::string>& starts,
                                                        std::string* line) {
    std::unique_lock<std::mutex> hold(m_mutex);
    const bool found = m_changed.wait_for(hold, kHostBound, [&] {
        // Lines that match none of the texts are passed over for good: with *seen at 0 and the
        // first match at index 4, *seen becomes 5. When the time runs out, *seen and *line stay as
        // they were.
        for (size_t i = *seen; i < m_log.size(); ++i)
            for (const std::string& start : starts)
                if (m_log[i].rfind(start, 0) == 0) {
                    *seen = i + 1;
                    *line = m_log[i];
                    return true;
                }
        return false;
    });
    if (found) return ::testing::AssertionSuccess();
    std::string log;
    for (const std::string& each : m_log) log += "\n  " + each;
    return ::testing::AssertionFailure() << "nothing new came; the session reported:" << log;
}

host::Stop RecordingListener::LastStop() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_lastStop;
}

void HostSessionTest::TearDown() {
    session.reset();
}

void HostSessionTest::Launch(const std::vector<std::string>& argv, host::SessionOptions options) {
    host::LaunchSettings settings;
    settings.argv = argv;
    // The callback keeps a pointer to the fixture, which must therefore outlive whatever can still
    // deliver output.
    settings.output = [this](host::ChildProcess::Stream stream, const std::string& text) {
        listener.OnOutput(stream, text);
    };
    host::ReachError error;
    std::unique_ptr<host::Debuggee> debuggee = host::Debuggee::Launch(settings, nullptr, &error);
    // A failed ASSERT leaves only this function, so tests wrap the launch in
    // ASSERT_NO_FATAL_FAILURE or check HasFatalFailure before they use session.
    ASSERT_TRUE(debuggee) << error.Sentence();
    // Set whatever the caller's options say, since tests count on "start held" and on releasing
    // the start themselves.
    options.awaitStart = true;
    session = std::make_unique<host::Session>(std::move(debuggee), options, listener);
    int32_t result = 0;
    ASSERT_TRUE(session->Start(&result)) << result;
}

void HostSessionTest::StopBookingAda(host::NameLookup* names) {
    ASSERT_NO_FATAL_FAILURE(LaunchZsim(SHOP_MODEL));
    ASSERT_TRUE(listener.Await("start held"));
    AddLine(InFile(SHOP_MODEL, 26));
    ASSERT_EQ(session->ReleaseStart(), 0);
    ASSERT_TRUE(listener.Await("stop breakpoint APP.SHOP 13"));
    // Nothing releases the thread here, so it is still stopped when the test uses the names.
    const host::Stop stop = listener.LastStop();
    *names = host::NameLookup{Top(stop.thread).frame, stop.place.unit};
}

void HostSessionTest::LaunchZsim(const std::string& model, int32_t policy) {
    host::SessionOptions options;
    options.suspendPolicy = policy;
    options.model = model;
    Launch(host::ZsimCommand({ZSIM_PROGRAM, model, 1, 8}), options);
}

void HostSessionTest::LaunchJvm(const std::string& mainClass,
                                const std::map<std::string, std::string>& sourceMap) {
    host::SessionOptions options;
    options.sourceMap = sourceMap;
    // With server=n the JVM connects out to the address instead of listening, and suspend=y holds
    // it before the main class runs. The {port} is passed on as written.
    Launch({ZJDWP_JVM_JAVA, "-agentlib:jdwp=transport=dt_socket,server=n,address=127.0.0.1:{port},suspend=y",
            "-XX:ErrorFile=/tmp/zjdwp-host-jvm-crash-%p.log", "-cp", ZJDWP_JVM_CLASSES, mainClass},
           options);
}

host::LinePlace HostSessionTest::InFile(const std::string& path, int64_t line) {
    host::LinePlace place;
    place.by = host::LinePlace::By::File;
    place.path = path;
    place.line = line;
    return place;
}

host::LinePlace HostSessionTest::InUnit(const std::string& unit, int64_t line) {
    host::LinePlace place;
    place.unit = unit;
    place.line = line;
    return place;
}

host::Breakpoint HostSessionTest::AddLine(const host::LinePlace& place) {
    host::BreakpointWish wish;
    wish.place = place;
    return session->Breakpoints().Add(wish);
}

host::FrameView HostSessionTest::Top(int64_t thread) {
    std::vector<host::FrameView> frames;
    // ASSERT needs a function returning void, so a failure is only recorded here and the caller
    // goes on with an empty FrameView.
    EXPECT_EQ(session->Frames(thread, &frames), 0);
    return frames.empty() ? host::FrameView() : frames.front();
}

ModelFile::ModelFile(const std::string& text) {
    // A folder of its own in the system's folder for temporary files: made anew, never one that was there.
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    std::random_device random;
    for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
        const std::filesystem::path folder = temporary / ("zjdwp-host-model-" + std::to_string(random()));
        // create_directory returns true only for a folder it has just made, so a name already
        // taken leads to another random one. After 100 failures m_path stays empty, no file is
        // written and the destructor removes nothing.
        if (std::filesystem::create_directory(folder, error)) m_path = (folder / "model.zem").string();
    }
    if (!m_path.empty()) std::ofstream(m_path) << text;
}

ModelFile::~ModelFile() {
    std::error_code ignored;
    // Removes the folder along with the file; the error code overload keeps a failed removal from
    // throwing a filesystem error out of the destructor.
    if (!m_path.empty()) std::filesystem::remove_all(std::filesystem::path(m_path).parent_path(), ignored);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace zjdwp::test
