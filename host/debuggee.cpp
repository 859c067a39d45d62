#include <zjdwp/host/debuggee.h>

#include <zjdwp/host/result_text.h>
#include <zjdwp/host/system.h>
#include <zjdwp/host/text.h>

#include <algorithm>
#include <condition_variable>
#include <thread>

namespace zjdwp::host {
namespace {

using std::chrono::milliseconds;

// How long a launched program that was told to end has to do so before its group is ended.
constexpr milliseconds kEndGrace{5000};
// How long the wait for a launched program's end, once it failed to connect, lasts before saying so.
constexpr milliseconds kEndedBound{500};
// How long an attach waits after a refused connection before it tries again.
constexpr milliseconds kAttachPause{100};

JVirtualMachineManager* Manager(ReachError* error) {
    JVirtualMachineManager* manager = nullptr;
    if (const int32_t result = JBootstrap::VirtualMachineManager(&manager)) {
        error->what = ReachError::What::NoLibrary;
        error->result = result;
        return nullptr;
    }
    return manager;
}

JListeningConnector* Listener(ReachError* error) {
    JVirtualMachineManager* manager = Manager(error);
    if (!manager) return nullptr;
    if (!manager->m_listeningConnectors || manager->m_listeningConnectors->empty()) {
        error->what = ReachError::What::NoLibrary;
        return nullptr;
    }
    return (*manager->m_listeningConnectors)[0];
}

std::string Spoken(const Endpoint& endpoint) {
    return endpoint.address + " port " + std::to_string(endpoint.port);
}

bool Mentions(const wchar_t* text, const char* word) {
    return text && Upper(Utf8(text)).find(word) != std::string::npos;
}

// Accepts one debuggee on the listener, which listens already, within the time-out (none when not above
// 0); gives the wait up early when the launched process ends first or the front end gives up.
JVirtualMachine* AcceptWithin(JListeningConnector* listener, milliseconds timeout, ChildProcess* process,
                              int32_t* result) {
    std::mutex mutex;
    std::condition_variable done;
    bool accepted = false;
    // Accept has no limit of its own: StopListening from here ends it.
    std::thread watch([&] {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::unique_lock<std::mutex> hold(mutex);
        while (!accepted && (timeout.count() <= 0 || std::chrono::steady_clock::now() < deadline)) {
            if (process && process->ExitCode()) break;
            // The watch looks at the process now and then; the accept itself wakes it at once.
            done.wait_for(hold, milliseconds(50));
        }
        if (!accepted) listener->StopListening();
    });
    JVirtualMachine* vm = nullptr;
    *result = listener->Accept(0, 0, &vm);
    {
        std::lock_guard<std::mutex> hold(mutex);
        accepted = true;
    }
    done.notify_all();
    watch.join();
    // The port closes: this session takes no further debuggee.
    listener->StopListening();
    if (*result != JResult::SUCCESS && vm) {
        vm->Dispose();
        vm = nullptr;
    }
    return vm;
}

}  // namespace

std::string ReachError::Sentence() const {
    switch (what) {
        case What::None:
            return "";
        case What::NoLibrary:
            return "the library could not start" + (result ? " (" + ResultText(result) + ")" : std::string());
        case What::CannotListen:
            return "cannot listen on " + endpoint + ": " +
                   (result == JResult::TRANSPORT_ERROR ? std::string("the address or port cannot be had")
                                                       : "the library answered " + ResultText(result));
        case What::NotConnected:
            return (program.empty() ? std::string("no debuggee") : program) + " did not connect to " +
                   endpoint + " within " + std::to_string(timeout.count()) + " ms";
        case What::GivenUp:
            return "the wait for a debuggee on " + endpoint + " was given up";
        case What::ProgramEnded:
            return program + " ended" + (exitCode ? " (exit code " + std::to_string(*exitCode) + ")" : "") +
                   " before it connected" + (said.empty() ? "" : ": " + said);
        case What::CannotStart:
            return said;
        case What::CannotAttach:
            return "could not attach to " + endpoint + ": " +
                   (result == JResult::TRANSPORT_ERROR
                        ? std::string("nothing listens there, or it did not answer the JDWP handshake")
                        : "the library answered " + ResultText(result));
        case What::StartUpFailed:
            return "the debuggee connected but its start-up exchange failed: " +
                   (result == JDWPError::VM_DEAD ? std::string("the debuggee is gone") : ResultText(result));
    }
    return "";
}

void Reaching::GiveUp() {
    m_givenUp.store(true);
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_listener) m_listener->StopListening();
    m_givenUpNow.notify_all();
}

bool Reaching::Pause(milliseconds pause) {
    std::unique_lock<std::mutex> hold(m_mutex);
    return m_givenUpNow.wait_for(hold, pause, [this] { return m_givenUp.load(); });
}

void Reaching::Begin(JListeningConnector* listener) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_listener = listener;
    if (m_givenUp.load()) listener->StopListening();
}

void Reaching::End() {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_listener = nullptr;
}

std::vector<std::string> ZsimCommand(const ZsimLaunch& launch) {
    std::vector<std::string> command = {launch.zsim.empty() ? FindZsim() : launch.zsim, "--connect",
                                        "127.0.0.1:{port}"};
    if (!launch.model.empty()) {
        command.push_back("--model");
        command.push_back(launch.model);
    }
    command.push_back("--sessions");
    command.push_back(std::to_string(launch.sessions));
    command.push_back("--id-size");
    command.push_back(std::to_string(launch.idSize));
    return command;
}

std::string FindZsim() {
    const std::string folder = system::ProgramFolder();
    if (!folder.empty())
        for (const std::string& candidate :
             {system::ProgramFile(folder, "zsim"), system::ProgramFile(folder + "/../zsim", "zsim")})
            if (system::IsExecutable(candidate)) return candidate;
    return "zsim";
}

std::unique_ptr<Debuggee> Debuggee::StartUp(JVirtualMachine* vm, std::unique_ptr<ChildProcess> process,
                                            std::string how, ReachError* error) {
    if (const int32_t result = vm->InitVM()) {
        vm->Dispose();
        error->what = ReachError::What::StartUpFailed;
        error->result = result;
        return nullptr;
    }
    return std::unique_ptr<Debuggee>(new Debuggee(vm, std::move(process), std::move(how)));
}

std::unique_ptr<Debuggee> Debuggee::Launch(const LaunchSettings& settings, Reaching* reaching,
                                           ReachError* error) {
    *error = ReachError();
    JListeningConnector* listener = Listener(error);
    if (!listener) return nullptr;
    uint16_t port = 0;
    const Endpoint asked{"127.0.0.1", 0};
    if (const int32_t result = listener->StartListening(L"127.0.0.1", 0, &port)) {
        error->what = ReachError::What::CannotListen;
        error->result = result;
        error->endpoint = EndpointText(asked);
        return nullptr;
    }
    const Endpoint bound{"127.0.0.1", port};
    error->endpoint = EndpointText(bound);
    if (settings.listening) settings.listening(port);
    ChildProcess::Options options;
    options.argv = settings.argv;
    const std::string portText = std::to_string(port);
    for (std::string& argument : options.argv)
        for (size_t at = argument.find("{port}"); at != std::string::npos;
             at = argument.find("{port}", at + portText.size()))
            argument.replace(at, 6, portText);
    options.folder = settings.folder;
    options.mergeErrors = settings.mergeErrors;
    error->program = options.argv.empty() ? "" : options.argv[0];
    std::string why;
    std::unique_ptr<ChildProcess> process = ChildProcess::Start(options, settings.output, &why);
    if (!process) {
        listener->StopListening();
        error->what = ReachError::What::CannotStart;
        error->said = why;
        return nullptr;
    }
    if (reaching) reaching->Begin(listener);
    int32_t result = 0;
    JVirtualMachine* vm = AcceptWithin(listener, settings.timeout, process.get(), &result);
    if (reaching) reaching->End();
    if (!vm) {
        if (reaching && reaching->GivenUp()) {
            error->what = ReachError::What::GivenUp;
        } else if (std::optional<int> code = process->WaitFor(kEndedBound)) {
            error->what = ReachError::What::ProgramEnded;
            error->exitCode = code;
            error->said = Trim(process->ErrorTail(milliseconds(1000)));
        } else {
            error->what = ReachError::What::NotConnected;
            error->timeout = settings.timeout;
        }
        return nullptr;  // the process ends with its group here
    }
    return StartUp(vm, std::move(process), "accepted on " + Spoken(bound), error);
}

std::unique_ptr<Debuggee> Debuggee::AwaitServer(const Endpoint& endpoint, milliseconds timeout,
                                                const std::function<void(const Endpoint& bound)>& listening,
                                                Reaching* reaching, ReachError* error) {
    *error = ReachError();
    JListeningConnector* listener = Listener(error);
    if (!listener) return nullptr;
    const Endpoint asked{endpoint.address.empty() ? "127.0.0.1" : endpoint.address, endpoint.port};
    uint16_t port = 0;
    if (const int32_t result = listener->StartListening(Wide(asked.address).c_str(), asked.port, &port)) {
        error->what = ReachError::What::CannotListen;
        error->result = result;
        error->endpoint = EndpointText(asked);
        return nullptr;
    }
    const Endpoint bound{Utf8(listener->m_address), listener->m_port};
    error->endpoint = EndpointText(bound);
    if (listening) listening(bound);
    if (reaching) reaching->Begin(listener);
    int32_t result = 0;
    JVirtualMachine* vm = AcceptWithin(listener, timeout, nullptr, &result);
    if (reaching) reaching->End();
    if (!vm) {
        error->what =
            reaching && reaching->GivenUp() ? ReachError::What::GivenUp : ReachError::What::NotConnected;
        error->result = result;
        error->timeout = timeout;
        return nullptr;
    }
    return StartUp(vm, nullptr, "accepted on " + Spoken(bound), error);
}

std::unique_ptr<Debuggee> Debuggee::Attach(const Endpoint& endpoint, milliseconds timeout, ReachError* error,
                                           Reaching* reaching, const std::function<void()>& refused) {
    *error = ReachError();
    JVirtualMachineManager* manager = Manager(error);
    if (!manager) return nullptr;
    if (!manager->m_attachingConnectors || manager->m_attachingConnectors->empty()) {
        error->what = ReachError::What::NoLibrary;
        return nullptr;
    }
    JAttachingConnector* attacher = (*manager->m_attachingConnectors)[0];
    const Endpoint asked{endpoint.address.empty() ? "127.0.0.1" : endpoint.address, endpoint.port};
    error->endpoint = EndpointText(asked);
    // One try at a time, so that the tries can be given up between them.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (bool told = false;;) {
        JVirtualMachine* vm = nullptr;
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        const int32_t result =
            attacher->Attach(Wide(asked.address).c_str(), asked.port, 0, std::max<int64_t>(left, 1), &vm);
        if (result == JResult::SUCCESS) return StartUp(vm, nullptr, "attached to " + Spoken(asked), error);
        if (vm) vm->Dispose();
        error->result = result;
        if (reaching && reaching->GivenUp()) {
            error->what = ReachError::What::GivenUp;
            return nullptr;
        }
        if (result != JResult::TRANSPORT_ERROR ||
            std::chrono::steady_clock::now() + kAttachPause >= deadline) {
            error->what = ReachError::What::CannotAttach;
            return nullptr;
        }
        if (!told && refused) refused();
        told = true;
        if (reaching ? reaching->Pause(kAttachPause) : (std::this_thread::sleep_for(kAttachPause), false)) {
            error->what = ReachError::What::GivenUp;
            return nullptr;
        }
    }
}

Debuggee::Debuggee(JVirtualMachine* vm, std::unique_ptr<ChildProcess> process, std::string how)
    : m_vm(vm), m_process(std::move(process)), m_how(std::move(how)) {}

Debuggee::~Debuggee() {
    m_vm->Dispose();
    if (m_process && !m_process->WaitFor(kEndGrace)) m_process->EndGroup();
}

bool Debuggee::IsJvm() const {
    for (const wchar_t* text : {m_vm->m_vmName, m_vm->m_vmVersion, m_vm->m_description})
        for (const char* word : {"JAVA", "JVM", "HOTSPOT", "OPENJDK"})
            if (Mentions(text, word)) return true;
    return false;
}

std::string Debuggee::Name() const {
    std::string name = Utf8(m_vm->m_vmName);
    if (m_vm->m_vmVersion && *m_vm->m_vmVersion) name += " " + Utf8(m_vm->m_vmVersion);
    return name;
}

int32_t Debuggee::Detach() {
    if (m_givenUp.exchange(true)) return JDWPError::VM_DEAD;
    return m_vm->JDispose();
}

int32_t Debuggee::Exit(int32_t exitCode) {
    if (m_givenUp.exchange(true)) return JDWPError::VM_DEAD;
    return m_vm->Exit(exitCode);
}

std::optional<int> Debuggee::AwaitProgramEnd(milliseconds limit) {
    if (!m_process) return std::nullopt;
    std::optional<int> code = m_process->WaitFor(limit);
    if (!code) {
        m_process->EndGroup();
        code = m_process->WaitFor(limit);
    }
    return code;
}

}  // namespace zjdwp::host
