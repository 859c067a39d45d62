/*
 * Connects to one debuggee and gives the connection up again. Launch and AwaitServer listen and
 * then share AcceptWithin, while Attach connects outwards; all three end in StartUp, which runs
 * InitVM and puts the virtual machine, together with the child process if there is one, into a
 * Debuggee. A failure on the way is thrown as a RequestError with a sentence for the user. Later,
 * Detach or Exit gives the connection up once, and the destructor disposes of the virtual machine
 * and sees to it that a launched process ends.
 */
#include "tools/dap/debuggee.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "tools/dap/fd_stream.h"
#include "tools/dap/library_objects.h"
#include "tools/dap/request_error.h"
#include "tools/dap/text.h"

namespace zdap {
namespace {

using std::chrono::milliseconds;

// How often the wait for a launched debuggee's connection looks whether the debuggee ended instead.
constexpr milliseconds kWatchSlice{100};
// How long a launched debuggee has to end by itself once told to, before it is killed.
constexpr milliseconds kEndGrace{5000};

JVirtualMachineManager* Manager() {
    JVirtualMachineManager* manager = nullptr;
    Check(JBootstrap::VirtualMachineManager(&manager), "the library could not start");
    return manager;
}

// Uses the first connector of the manager's list. Both a missing and an empty list are refused, as
// indexing either would be undefined. The connector remains the library's; nothing here frees it.
JListeningConnector* Listener() {
    JVirtualMachineManager* manager = Manager();
    if (!manager->m_listeningConnectors || manager->m_listeningConnectors->empty())
        throw RequestError("the library offers no listening connector");
    return (*manager->m_listeningConnectors)[0];
}

JAttachingConnector* Attacher() {
    JVirtualMachineManager* manager = Manager();
    if (!manager->m_attachingConnectors || manager->m_attachingConnectors->empty())
        throw RequestError("the library offers no attaching connector");
    return (*manager->m_attachingConnectors)[0];
}

// An address with a colon is IPv6 and gets brackets, so that its port can be told apart: "::1" and
// 4711 give "[::1]:4711".
std::string Endpoint(const std::string& address, uint16_t port) {
    return (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" +
           std::to_string(port);
}

// The text is put in capitals before the search, so word must be given in capitals to match.
bool Mentions(const wchar_t* text, const char* word) {
    const std::string upper = Upper(Utf8(text));
    return upper.find(word) != std::string::npos;
}

}  // namespace

std::vector<std::string> Debuggee::LaunchCommand(const LaunchArguments& arguments, uint16_t port,
                                                 const std::string& adapterFolder) {
    const std::string portText = std::to_string(port);
    // A command of the configuration's own is used as it stands apart from {port}; the model,
    // session and ID size settings are not added to it.
    if (!arguments.command.empty()) {
        std::vector<std::string> command = arguments.command;
        for (std::string& argument : command) {
            for (size_t at = argument.find("{port}"); at != std::string::npos;
                 at = argument.find("{port}", at + portText.size()))
                argument.replace(at, 6, portText);
        }
        return command;
    }
    std::string zsim = arguments.zsim;
    if (zsim.empty()) {
        // Beside the adapter in an installation, in the build tree's tools/zsim, else on PATH.
        zsim = "zsim";
        for (const std::string& candidate : {adapterFolder + "/zsim", adapterFolder + "/../zsim/zsim"}) {
            // Without a known adapter folder the candidates would start at the root ("/zsim"), so
            // they are passed over and the bare name is left for the PATH lookup.
            if (!adapterFolder.empty() && IsExecutable(candidate)) {
                zsim = candidate;
                break;
            }
        }
    }
    std::vector<std::string> command = {zsim, "--connect", "127.0.0.1:" + portText};
    if (!arguments.model.empty()) {
        command.push_back("--model");
        command.push_back(arguments.model);
    }
    command.push_back("--sessions");
    command.push_back(std::to_string(arguments.sessions));
    command.push_back("--id-size");
    command.push_back(std::to_string(arguments.idSize));
    return command;
}

// Runs the blocking Accept on the calling thread while a second thread watches the clock and the
// process. Returns null on failure, with the library's result in *result; process may be null when
// nothing was launched.
JVirtualMachine* Debuggee::AcceptWithin(JListeningConnector* listener, milliseconds timeout,
                                        ChildProcess* process, int32_t* result) {
    std::mutex mutex;
    std::condition_variable done;
    bool accepted = false;
    // Accept has no limit of its own: StopListening from here ends it.
    std::thread watch([&] {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::unique_lock<std::mutex> hold(mutex);
        // Looks at the start and after each slice, so the limit can be overrun by up to one slice:
        // with 250 ms the looks come at about 0, 100, 200 and 300 ms, and the last one ends the
        // wait. The mutex is free during wait_for, which lets the accepting thread set the flag.
        while (!accepted && std::chrono::steady_clock::now() < deadline) {
            if (process && process->ExitCode()) break;
            done.wait_for(hold, kWatchSlice);
        }
        if (!accepted) listener->StopListening();
    });
    JVirtualMachine* vm = nullptr;
    *result = listener->Accept(0, 0, &vm);
    {
        // Set under the mutex, so the watcher either sees the flag or is already waiting and gets
        // the notification.
        std::lock_guard<std::mutex> hold(mutex);
        accepted = true;
    }
    done.notify_all();
    // The thread uses this function's locals by reference, so it must have ended before they go.
    watch.join();
    // The port closes: this session takes no further debuggee.
    listener->StopListening();
    // A virtual machine handed out along with a failure is disposed of here, so callers need only
    // test for null.
    if (*result != JResult::SUCCESS && vm) {
        vm->Dispose();
        vm = nullptr;
    }
    return vm;
}

// Takes over both the virtual machine and the process. When InitVM fails, the virtual machine is
// disposed of and the process, owned by the parameter, is killed as the exception leaves.
std::unique_ptr<Debuggee> Debuggee::StartUp(JVirtualMachine* vm, std::unique_ptr<ChildProcess> process) {
    if (int32_t result = vm->InitVM()) {
        vm->Dispose();
        throw RequestError(Failure("the debuggee connected but its start-up failed", result));
    }
    return std::unique_ptr<Debuggee>(new Debuggee(vm, std::move(process)));
}

std::unique_ptr<Debuggee> Debuggee::Launch(const LaunchArguments& arguments,
                                           ChildProcess::OutputHandler output) {
    // Checked before a port is opened or a program started, so a bad value leaves nothing to undo.
    // The limits hold even when the configuration brings its own command.
    if (arguments.sessions < 1 || arguments.sessions > 64)
        throw RequestError("sessions goes from 1 to 64, not " + std::to_string(arguments.sessions));
    if (arguments.idSize != 4 && arguments.idSize != 8)
        throw RequestError("idSize is 4 or 8, not " + std::to_string(arguments.idSize));
    JListeningConnector* listener = Listener();
    uint16_t port = 0;
    // Port 0 lets the system choose. Listening has to come first: the command needs the chosen
    // port, and the program may connect as soon as it starts.
    Check(listener->StartListening(L"127.0.0.1", 0, &port), "the adapter could not listen for the debuggee");
    const std::vector<std::string> command = LaunchCommand(arguments, port, ProgramFolder());
    std::string error;
    std::unique_ptr<ChildProcess> process =
        ChildProcess::Start(command, arguments.cwd, std::move(output), &error);
    if (!process) {
        // No one will connect now, so the port is closed before the error goes out.
        listener->StopListening();
        throw RequestError(error);
    }
    int32_t result = 0;
    JVirtualMachine* vm = AcceptWithin(listener, milliseconds(arguments.timeout), process.get(), &result);
    if (!vm) {
        // The wait may have ended because the process did, because time ran out, or because Accept
        // failed. An exit code within this half second selects the message that explains most,
        // with the end of the program's error output when it wrote any.
        if (std::optional<int> code = process->WaitFor(milliseconds(500))) {
            std::string said = Trim(process->ErrorTail(milliseconds(1000)));
            throw RequestError(command[0] + " ended (exit code " + std::to_string(*code) +
                               ") before it connected" + (said.empty() ? "" : ": " + said));
        }
        // The process still runs at this point; leaving by the exception destroys its owner, which
        // kills it.
        throw RequestError(command[0] + " did not connect to 127.0.0.1:" + std::to_string(port) + " within " +
                           std::to_string(arguments.timeout) + " ms");
    }
    return StartUp(vm, std::move(process));
}

std::unique_ptr<Debuggee> Debuggee::AwaitServer(const std::string& address, uint16_t port,
                                                milliseconds timeout,
                                                const std::function<void(const std::string&)>& tell) {
    JListeningConnector* listener = Listener();
    uint16_t bound = 0;
    Check(listener->StartListening(Wide(address).c_str(), port, &bound),
          "the adapter could not listen on " + Endpoint(address, port));
    // Told only once the port is open, and with the bound port, which differs from the one asked
    // for when that was 0. An editor or user can connect as soon as they hear it.
    tell(Endpoint(address, bound));
    int32_t result = 0;
    JVirtualMachine* vm = AcceptWithin(listener, timeout, nullptr, &result);
    if (!vm)
        throw RequestError("no debuggee connected to " + Endpoint(address, bound) + " within " +
                           std::to_string(timeout.count()) + " ms");
    return StartUp(vm, nullptr);
}

std::unique_ptr<Debuggee> Debuggee::Attach(const std::string& address, uint16_t port, milliseconds timeout) {
    JVirtualMachine* vm = nullptr;
    const int32_t result =
        Attacher()->Attach(Wide(address).c_str(), port, timeout.count(), timeout.count(), &vm);
    if (result != JResult::SUCCESS) {
        // A failed attach may still have handed out a virtual machine, which has no Debuggee to
        // dispose of it yet.
        if (vm) vm->Dispose();
        throw RequestError(Failure("could not attach to " + Endpoint(address, port), result));
    }
    return StartUp(vm, nullptr);
}

Debuggee::Debuggee(JVirtualMachine* vm, std::unique_ptr<ChildProcess> process)
    : m_vm(vm), m_process(std::move(process)) {}

// Disposes of the connection first and then gives a launched process kEndGrace, 5 seconds, to end
// before killing it. The wait blocks the caller; with no launched process there is none.
Debuggee::~Debuggee() {
    m_vm->Dispose();
    if (m_process && !m_process->WaitFor(kEndGrace)) m_process->Kill();
}

// Looks for any of the four words in any of the three texts; a text the debuggee didn't supply is
// null and is skipped.
bool Debuggee::IsJvm() const {
    for (const wchar_t* text : {m_vm->m_vmName, m_vm->m_vmVersion, m_vm->m_description}) {
        for (const char* word : {"JAVA", "JVM", "HOTSPOT", "OPENJDK"})
            if (text && Mentions(text, word)) return true;
    }
    return false;
}

std::string Debuggee::Name() const {
    return Utf8(m_vm->m_vmName);
}

// Shares m_givenUp with Exit, so whichever is called first decides: an Exit after a Detach doesn't
// end the debuggee. The virtual machine object stays until the destructor disposes of it.
void Debuggee::Detach() {
    if (m_givenUp) return;
    m_givenUp = true;
    m_vm->JDispose();
}

void Debuggee::Exit(int32_t exitCode) {
    if (m_givenUp) return;
    // Marked before the call, so the connection counts as given up even if the debuggee doesn't
    // carry the exit out.
    m_givenUp = true;
    m_vm->Exit(exitCode);
}

}  // namespace zdap
