/*
 * Gives out references from a counter that starts at 1 and is not reset by Clear, so an old number
 * finds nothing instead of another container.
 */
#include "tools/dap/variable_store.h"

namespace zdap {

int64_t VariableStore::Add(Container container) {
    const int64_t reference = m_next++;
    m_containers.emplace(reference, std::move(container));
    return reference;
}

int64_t VariableStore::PackageVariables(const std::vector<const zjdwp::host::Unit*>& units) {
    const auto found = m_packageVariables.find(units);
    if (found != m_packageVariables.end()) return found->second;
    Container container;
    container.kind = Container::Kind::PackageVariables;
    container.units = units;
    const int64_t reference = Add(std::move(container));
    m_packageVariables[units] = reference;
    return reference;
}

Container* VariableStore::Find(int64_t reference) {
    const auto found = m_containers.find(reference);
    return found == m_containers.end() ? nullptr : &found->second;
}

void VariableStore::ForgetThread(int64_t threadId) {
    for (auto it = m_containers.begin(); it != m_containers.end();) {
        // Containers with thread 0 go when any thread resumes. Package variables stay, since
        // m_packageVariables still hands out their reference.
        const bool kept = it->second.kind == Container::Kind::PackageVariables ||
                          (it->second.threadId != threadId && it->second.threadId != 0);
        it = kept ? std::next(it) : m_containers.erase(it);
    }
}

void VariableStore::Clear() {
    m_containers.clear();
    // Emptied together with the containers, or PackageVariables would return a reference that Find
    // no longer knows.
    m_packageVariables.clear();
}

}  // namespace zdap
