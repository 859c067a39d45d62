/*
 * Builds the one virtual machine manager on first request and gives it a listening and an
 * attaching connector. JBootstrap::VirtualMachineManager constructs it, runs Initialize and
 * publishes the pointer only on success, so later calls get the same object and a failed attempt
 * leaves nothing behind to reuse.
 */
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

#include "core/guarded.h"
#include "platform/socket.h"
#include "zjdwp/connection.h"
#include "zjdwp/constants.h"
#include "zjdwp/mirror.h"

using namespace zjdwp;

const wchar_t JVirtualMachineManager::Version[] = L"JPDA 1.3";

JVirtualMachineManager* JBootstrap::s_pVMManager = nullptr;

namespace {
constexpr int32_t kListeningKind = 1;
constexpr int32_t kAttachingKind = 2;
}  // namespace

JVirtualMachineManager::JVirtualMachineManager() {
    // A constructor returns no result, so a failed copy shows only as a null m_version, which
    // Initialize checks first.
    JMirror::AllocWCharStr(&m_version, Version);
}

JVirtualMachineManager::~JVirtualMachineManager() {
    std::free(m_version);
    delete m_attachingConnectors;
    delete m_listeningConnectors;
    delete m_allConnectors;
}

int32_t JVirtualMachineManager::Initialize() {
    // Tested before the socket library starts, so this return has nothing to stop.
    if (!m_version) return JDWPError::OUT_OF_MEMORY;
    if (!platform::StartSocketLibrary()) return JDWPError::TRANSPORT_INIT;
    const int32_t result = zjdwp::Guarded([&] {
        // The list of all owns the connectors; the other two only point at them.
        m_allConnectors = new JList<JConnector>(true);
        m_listeningConnectors = new JList<JListeningConnector>(false);
        m_attachingConnectors = new JList<JAttachingConnector>(false);
        std::unique_ptr<JListeningConnector> listening(new JListeningConnector(kListeningKind));
        // The unique_ptr keeps the connector until the owning list has it: a throwing push_back
        // frees it here, and release() afterwards prevents a second delete.
        m_allConnectors->push_back(listening.get());
        JListeningConnector* listener = listening.release();
        std::unique_ptr<JAttachingConnector> attaching(new JAttachingConnector(kAttachingKind));
        m_allConnectors->push_back(attaching.get());
        JAttachingConnector* attacher = attaching.release();
        m_listeningConnectors->push_back(listener);
        m_attachingConnectors->push_back(attacher);
        return JResult::SUCCESS;
    });
    // The manager that failed is destroyed: the socket library is not its to hold.
    if (result != JResult::SUCCESS) platform::StopSocketLibrary();
    return result;
}

int32_t JBootstrap::VirtualMachineManager(JVirtualMachineManager** manager) {
    *manager = nullptr;
    // Two host threads asking at once still make one manager.
    static std::mutex making;
    std::lock_guard<std::mutex> hold(making);
    if (!s_pVMManager) {
        auto* made = new (std::nothrow) JVirtualMachineManager();
        if (!made) return JDWPError::OUT_OF_MEMORY;
        if (int32_t result = made->Initialize()) {
            // s_pVMManager is still null here, so the next call starts again with a new manager.
            delete made;
            return result;
        }
        s_pVMManager = made;
    }
    *manager = s_pVMManager;
    return JResult::SUCCESS;
}
