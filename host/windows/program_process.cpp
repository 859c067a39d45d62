// Programs as Windows runs them: CreateProcess from a command line quoted as programs take theirs apart,
// inside a job object that ends the program and every process it starts as a whole (also when the debugger
// itself ends), its output on named pipes waited on with overlapped reads beside an event that wakes the
// reader.
// Only the three handles it is given are inherited, so that no pipe of the debugger's own stays open in it.
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "host/program_process.h"
#include "host/windows/wide_text.h"

namespace zjdwp::host::system {
namespace {

// The exit code of a program that the debugger ended.
constexpr UINT kEndedCode = 1;
constexpr DWORD kPipeBytes = 4096;

// One argument as the C runtime's parser of a command line gives it back.
std::wstring Quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\') {
            ++i;
            ++backslashes;
        }
        if (i == argument.size()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (argument[i] == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted.push_back(argument[i]);
    }
    return quoted + L"\"";
}

void CloseIfOpen(HANDLE& handle) {
    if (handle && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    handle = nullptr;
}

// A pipe whose read end is the debugger's (overlapped, not inherited) and whose write end the program
// inherits. Anonymous pipes cannot be read with overlapped reads, so each is a named pipe of its own.
bool MakePipe(HANDLE* read, HANDLE* write) {
    static std::atomic<unsigned long> s_count{0};
    const std::wstring name = L"\\\\.\\pipe\\zjdwp-host-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++s_count);
    *read = ::CreateNamedPipeW(name.c_str(),
                               PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                               1, kPipeBytes, kPipeBytes, 0, nullptr);
    if (*read == INVALID_HANDLE_VALUE) {
        *read = nullptr;
        return false;
    }
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    *write = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherited, OPEN_EXISTING, 0, nullptr);
    if (*write == INVALID_HANDLE_VALUE) {
        *write = nullptr;
        CloseIfOpen(*read);
        return false;
    }
    return true;
}

}  // namespace

struct OutputPipe::Handles {
    HANDLE read = nullptr;
    HANDLE wake = nullptr;
    OVERLAPPED overlapped{};
    bool pending = false;  // a read of no bytes waits for the pipe to have some
    std::atomic<bool> woken{false};
};

OutputPipe::OutputPipe(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {
    m_handles->wake = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_handles->overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

OutputPipe::~OutputPipe() {
    if (m_handles->pending) {
        DWORD ignored = 0;
        ::CancelIoEx(m_handles->read, &m_handles->overlapped);
        ::GetOverlappedResult(m_handles->read, &m_handles->overlapped, &ignored, TRUE);
    }
    CloseIfOpen(m_handles->read);
    CloseIfOpen(m_handles->wake);
    CloseIfOpen(m_handles->overlapped.hEvent);
}

// The bytes stay in the pipe until Read takes them, so that HasBytes sees every byte not yet passed on: the
// wait is a read of no bytes, which ends once the pipe has some (or has ended) and takes none.
bool OutputPipe::AwaitBytes() {
    Handles& pipe = *m_handles;
    for (;;) {
        if (pipe.woken.load()) return false;
        DWORD available = 0;
        if (!::PeekNamedPipe(pipe.read, nullptr, 0, nullptr, &available, nullptr) || available > 0)
            return true;
        if (!pipe.pending) {
            ::ResetEvent(pipe.overlapped.hEvent);
            if (!::ReadFile(pipe.read, nullptr, 0, nullptr, &pipe.overlapped) &&
                ::GetLastError() != ERROR_IO_PENDING)
                return true;  // ended or failed: Read tells which
            pipe.pending = true;
        }
        const HANDLE waited[2] = {pipe.overlapped.hEvent, pipe.wake};
        if (::WaitForMultipleObjects(2, waited, FALSE, INFINITE) != WAIT_OBJECT_0) return false;
        DWORD got = 0;
        ::GetOverlappedResult(pipe.read, &pipe.overlapped, &got, FALSE);
        pipe.pending = false;
    }
}

long OutputPipe::Read(char* buffer, size_t size) {
    Handles& pipe = *m_handles;
    if (!AwaitBytes()) return -1;
    DWORD available = 0;
    if (!::PeekNamedPipe(pipe.read, nullptr, 0, nullptr, &available, nullptr))
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    // What the pipe holds, so that the read ends at once.
    ::ResetEvent(pipe.overlapped.hEvent);
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, available));
    if (!::ReadFile(pipe.read, buffer, wanted, nullptr, &pipe.overlapped) &&
        ::GetLastError() != ERROR_IO_PENDING)
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    if (!::GetOverlappedResult(pipe.read, &pipe.overlapped, &got, TRUE))
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return static_cast<long>(got);
}

bool OutputPipe::HasBytes() const {
    DWORD available = 0;
    return ::PeekNamedPipe(m_handles->read, nullptr, 0, nullptr, &available, nullptr) && available > 0;
}

void OutputPipe::Wake() {
    m_handles->woken.store(true);
    ::SetEvent(m_handles->wake);
}

struct ProgramProcess::Handles {
    HANDLE process = nullptr;
    HANDLE job = nullptr;
};

ProgramProcess::ProgramProcess(std::unique_ptr<Handles> handles, std::unique_ptr<OutputPipe> output,
                               std::unique_ptr<OutputPipe> errors)
    : m_handles(std::move(handles)), m_output(std::move(output)), m_errors(std::move(errors)) {}

ProgramProcess::~ProgramProcess() {
    // The job ends what still runs in it as it closes.
    CloseIfOpen(m_handles->job);
    CloseIfOpen(m_handles->process);
}

std::unique_ptr<ProgramProcess> ProgramProcess::Start(const std::vector<std::string>& argv,
                                                      const std::string& folder, bool mergeErrors,
                                                      std::string* error) {
    if (argv.empty() || argv[0].empty()) {
        *error = "there is no program to start";
        return nullptr;
    }
    std::wstring commandLine;
    for (const std::string& argument : argv)
        commandLine += (commandLine.empty() ? L"" : L" ") + Quoted(Widened(argument));

    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr, input = nullptr;
    const auto closeAll = [&] {
        for (HANDLE* handle : {&outRead, &outWrite, &errRead, &errWrite, &input}) CloseIfOpen(*handle);
    };
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                          0, nullptr);
    if (input == INVALID_HANDLE_VALUE) input = nullptr;
    if (!input || !MakePipe(&outRead, &outWrite) || (!mergeErrors && !MakePipe(&errRead, &errWrite))) {
        *error = "no pipe could be made: " + SystemMessage(::GetLastError());
        closeAll();
        return nullptr;
    }
    const HANDLE errorEnd = mergeErrors ? outWrite : errWrite;

    // The program inherits these handles and no others.
    HANDLE inheritedHandles[3] = {input, outWrite, errorEnd};
    const DWORD inheritedCount = mergeErrors ? 2 : 3;
    SIZE_T listSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::unique_ptr<char[]> listRoom(new char[listSize]);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listRoom.get());
    const bool listed =
        ::InitializeProcThreadAttributeList(attributes, 1, 0, &listSize) &&
        ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inheritedHandles,
                                    inheritedCount * sizeof(HANDLE), nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = outWrite;
    startup.StartupInfo.hStdError = errorEnd;
    if (listed) startup.lpAttributeList = attributes;

    // A job of its own, so that the program's children end with it; the program starts inside it, held until
    // it is there. No window: its output is the pipes, and Ctrl-C at the debugger's console stays the
    // debugger's.
    auto handles = std::make_unique<Handles>();
    handles->job = ::CreateJobObjectW(nullptr, nullptr);
    if (handles->job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        ::SetInformationJobObject(handles->job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    const std::wstring wideFolder = Widened(folder);
    PROCESS_INFORMATION started{};
    const DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                        (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
    const BOOL made =
        ::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, flags, nullptr,
                         folder.empty() ? nullptr : wideFolder.c_str(), &startup.StartupInfo, &started);
    const DWORD failure = made ? 0 : ::GetLastError();
    if (listed) ::DeleteProcThreadAttributeList(attributes);
    CloseIfOpen(outWrite);
    CloseIfOpen(errWrite);
    CloseIfOpen(input);
    if (!made) {
        closeAll();
        CloseIfOpen(handles->job);
        *error = (folder.empty() ? "cannot start " + argv[0] : "cannot start " + argv[0] + " in " + folder) +
                 ": " + SystemMessage(failure);
        return nullptr;
    }
    if (handles->job && !::AssignProcessToJobObject(handles->job, started.hProcess))
        CloseIfOpen(handles->job);
    ::ResumeThread(started.hThread);
    ::CloseHandle(started.hThread);
    handles->process = started.hProcess;

    auto outputHandles = std::make_unique<OutputPipe::Handles>();
    outputHandles->read = outRead;
    std::unique_ptr<OutputPipe> errors;
    if (errRead) {
        auto errorHandles = std::make_unique<OutputPipe::Handles>();
        errorHandles->read = errRead;
        errors = std::make_unique<OutputPipe>(std::move(errorHandles));
    }
    return std::unique_ptr<ProgramProcess>(new ProgramProcess(
        std::move(handles), std::make_unique<OutputPipe>(std::move(outputHandles)), std::move(errors)));
}

void ProgramProcess::AwaitEnd() {
    ::WaitForSingleObject(m_handles->process, INFINITE);
}

int ProgramProcess::Reap() {
    DWORD code = 0;
    if (!::GetExitCodeProcess(m_handles->process, &code)) return -1;
    return static_cast<int>(code);
}

void ProgramProcess::EndGroup() {
    // Without a job (one the system refused), the program alone.
    if (!m_handles->job || !::TerminateJobObject(m_handles->job, kEndedCode))
        ::TerminateProcess(m_handles->process, kEndedCode);
}

}  // namespace zjdwp::host::system
