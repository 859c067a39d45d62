#include <cstdlib>
#include <mutex>
#include <new>

#include "zjdwp/connection.h"
#include "zjdwp/constants.h"
#include "zjdwp/mirror.h"

const wchar_t JVirtualMachineManager::Version[] = L"JPDA 1.3";

JVirtualMachineManager* JBootstrap::s_pVMManager = nullptr;

namespace {
constexpr int32_t kListeningKind = 1;
}

JVirtualMachineManager::JVirtualMachineManager() {
    JMirror::AllocWCharStr(&m_version, Version);
}

JVirtualMachineManager::~JVirtualMachineManager() {
    std::free(m_version);
    delete m_listeningConnectors;
    delete m_allConnectors;
}

int32_t JVirtualMachineManager::Initialize() {
    if (!m_version) return JDWPError::OUT_OF_MEMORY;
    m_allConnectors = new (std::nothrow) JList<JConnector>(true);
    m_listeningConnectors = new (std::nothrow) JList<JListeningConnector>(false);
    auto* listening = new (std::nothrow) JListeningConnector(kListeningKind);
    if (!m_allConnectors || !m_listeningConnectors || !listening) {
        delete listening;
        return JDWPError::OUT_OF_MEMORY;
    }
    try {
        m_allConnectors->push_back(listening);
    } catch (const std::bad_alloc&) {
        delete listening;
        return JDWPError::OUT_OF_MEMORY;
    }
    try {
        m_listeningConnectors->push_back(listening);
    } catch (const std::bad_alloc&) {
        return JDWPError::OUT_OF_MEMORY;
    }
    return JResult::SUCCESS;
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
            delete made;
            return result;
        }
        s_pVMManager = made;
    }
    *manager = s_pVMManager;
    return JResult::SUCCESS;
}
