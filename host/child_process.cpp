#include <zjdwp/host/child_process.h>

#include "host/program_process.h"

namespace zjdwp::host {
namespace {

constexpr size_t kTailBytes = 2048;
// How long the readers of an ended group have to reach the end of its output: a process that left the
// group may still hold a pipe, and nobody waits for it.
constexpr std::chrono::milliseconds kReadersEndBound{2000};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const Options& options, OutputHandler output,
                                                  std::string* error) {
    std::unique_ptr<system::ProgramProcess> process =
        system::ProgramProcess::Start(options.argv, options.folder, options.mergeErrors, error);
    if (!process) return nullptr;
    return std::unique_ptr<ChildProcess>(
        new ChildProcess(std::move(process), options.argv[0], std::move(output)));
}

ChildProcess::ChildProcess(std::unique_ptr<system::ProgramProcess> process, std::string program,
                           OutputHandler output)
    : m_process(std::move(process)), m_program(std::move(program)), m_output(std::move(output)) {
    const auto add = [this](system::OutputPipe* pipe, Stream stream) {
        auto reader = std::make_unique<Reader>();
        reader->pipe = pipe;
        reader->stream = stream;
        m_readers.push_back(std::move(reader));
    };
    add(&m_process->Output(), Stream::Output);
    if (system::OutputPipe* errors = m_process->Errors()) add(errors, Stream::Errors);
    for (auto& reader : m_readers) reader->thread = std::thread([this, &reader = *reader] { Pump(reader); });
    m_reaper = std::thread([this] { AwaitEnd(); });
}

ChildProcess::~ChildProcess() {
    EndGroup();
    m_reaper.join();
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        if (!m_changed.wait_for(hold, kReadersEndBound, [this] { return ReadersEnded(); }))
            for (auto& reader : m_readers) reader->pipe->Wake();
    }
    for (auto& reader : m_readers) reader->thread.join();
}

void ChildProcess::Pump(Reader& reader) {
    char buffer[4096];
    // Each read and the handing on of what it brought happen under the lock, so that CatchUp can tell
    // bytes still in the pipe from bytes passed on.
    std::unique_lock<std::mutex> hold(m_mutex, std::defer_lock);
    for (;;) {
        if (!reader.pipe->AwaitBytes()) break;
        hold.lock();
        const long read = reader.pipe->Read(buffer, sizeof buffer);
        if (read <= 0) break;
        const std::string text(buffer, static_cast<size_t>(read));
        if (reader.stream == Stream::Errors || !m_process->Errors()) {
            m_errorTail += text;
            if (m_errorTail.size() > kTailBytes) m_errorTail.erase(0, m_errorTail.size() - kTailBytes);
        }
        if (m_output) m_output(reader.stream, text);
        hold.unlock();
        m_changed.notify_all();
    }
    if (!hold.owns_lock()) hold.lock();
    if (m_output) m_output(reader.stream, "");
    reader.ended = true;
    hold.unlock();
    m_changed.notify_all();
}

void ChildProcess::AwaitEnd() {
    m_process->AwaitEnd();
    std::lock_guard<std::mutex> hold(m_mutex);
    m_exitCode = m_process->Reap();
    m_changed.notify_all();
}

bool ChildProcess::ReadersEnded() const {
    for (const auto& reader : m_readers)
        if (!reader->ended) return false;
    return true;
}

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(m_mutex);
    m_changed.wait_for(hold, limit, [this] { return m_exitCode.has_value(); });
    return m_exitCode;
}

std::optional<int> ChildProcess::ExitCode() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_exitCode;
}

void ChildProcess::EndGroup() {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_process->EndGroup();
}

std::string ChildProcess::ErrorTail(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(m_mutex);
    const Reader& errors = *m_readers.back();
    m_changed.wait_for(hold, limit, [&] { return errors.ended; });
    return m_errorTail;
}

void ChildProcess::CatchUp(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock<std::mutex> hold(m_mutex);
    for (;;) {
        bool waiting = false;
        for (const auto& reader : m_readers)
            if (!reader->ended && reader->pipe->HasBytes()) waiting = true;
        if (!waiting) return;
        if (m_changed.wait_until(hold, deadline) == std::cv_status::timeout) return;
    }
}

}  // namespace zjdwp::host
