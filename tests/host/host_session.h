// What the host layer's tests share: a listener that records what a session reports, in one order with the
// launched program's output, and a session over a launched debuggee (zsim with a model, or the JVM
// fixture). Every wait is bounded and fails the test rather than hanging it.
#pragma once

#include <gtest/gtest.h>
#include <zjdwp/host/scopes.h>
#include <zjdwp/host/session.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zjdwp::test {

constexpr std::chrono::seconds kHostBound{60};

// One thing a session reported, as text: "stop breakpoint APP.TAX_ON 2", "output invoice for Ada, ...",
// "unit APP.LATE", "breakpoint 3 set 14", "breakpoint 4 refused APP.EARLY has no code at line 40",
// "program end", "end 0".
class RecordingListener : public host::SessionListener {
  public:
    void OnStart(int64_t thread, bool held) override;
    void OnUnit(const host::Unit& unit) override;
    void OnBreakpoints(const std::vector<host::Breakpoint>& changed) override;
    void OnStop(const host::Stop& stop) override;
    void OnLog(const host::LogLine& line) override;
    void OnProgramEnd() override;
    void OnEnd(std::optional<int> exitCode) override;
    // What the launched program wrote, by whole lines.
    void OnOutput(host::ChildProcess::Stream stream, const std::string& text);

    std::vector<std::string> Log() const;
    // Waits until a reported line starts with the text; the stop it was, for a stop.
    ::testing::AssertionResult Await(const std::string& start);
    // Waits for the first line after the *seen-th that starts with one of the texts: *seen then counts it,
    // *line holds it.
    ::testing::AssertionResult AwaitNext(size_t* seen, const std::vector<std::string>& starts,
                                         std::string* line);
    // The last stop reported.
    host::Stop LastStop() const;
    // How many lines start with the text.
    size_t Count(const std::string& start) const;

  private:
    void Add(const std::string& line);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_log;
    std::string m_pendingOutput;
    host::Stop m_lastStop;
};

// A session over a debuggee launched by the host layer itself.
class HostSessionTest : public ::testing::Test {
  protected:
    void TearDown() override;

    // Launches zsim with the model file (empty: its demo), the session suspending what the policy says.
    void LaunchZsim(const std::string& model, int32_t policy = JSuspendPolicy::EVENT_THREAD);
    // Launches the JVM fixture's main class, waiting at its start.
    void LaunchJvm(const std::string& mainClass, const std::map<std::string, std::string>& sourceMap = {});

    host::Breakpoint AddLine(const host::LinePlace& place);
    static host::LinePlace InFile(const std::string& path, int64_t line);
    static host::LinePlace InUnit(const std::string& unit, int64_t line);
    // The top frame of the stopped thread.
    host::FrameView Top(int64_t thread);
    // The demo shop launched and stopped booking Ada's order (last_total = net + APP.TAX_ON(net)): the names
    // of that stop's top frame.
    void StopBookingAda(host::NameLookup* names);

    RecordingListener listener;
    std::unique_ptr<host::Session> session;

  private:
    void Launch(const std::vector<std::string>& argv, host::SessionOptions options);
};

// A model file of the test's own, removed at the end.
class ModelFile {
  public:
    explicit ModelFile(const std::string& text);
    ~ModelFile();
    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};

std::string ReadAll(const std::string& path);

}  // namespace zjdwp::test
