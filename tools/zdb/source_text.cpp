/*
 * Fetches a unit's source text, splits it into lines and keeps them by type, so that later stops
 * in the unit need no new request. LinesOf does the fetching, and Line picks one line out of its
 * result. Failures are not kept, so the next call asks again.
 */
#include "tools/zdb/source_text.h"

#include <cwchar>

#include "tools/zdb/reasons.h"
#include "tools/zdb/text.h"

namespace zdb {

bool SourceText::IsJavaVm(const JVirtualMachine* vm) {
    static const wchar_t kJdkAgent[] = L"Java Debug Wire Protocol";
    // Compares only the beginning, so whatever follows the agent's name does not matter. A missing
    // description counts as no JVM.
    return vm->m_description && std::wcsncmp(vm->m_description, kJdkAgent, std::wcslen(kJdkAgent)) == 0;
}

bool SourceText::LinesOf(JReferenceType* type, std::vector<std::string>* lines, std::string* why) {
    if (!m_debuggeeHasText) {
        const std::string file = SourceName(type);
        *why = "the debuggee (a JVM) sends no source text" +
               (file.empty() ? std::string() : "; its source file is " + file);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_lines.find(type);
        if (found != m_lines.end()) {
            *lines = found->second;
            return true;
        }
    }
    wchar_t* text = nullptr;
    if (const int32_t result = JKivExtension::SourceCode(type, &text)) {
        *why = "its source text cannot be had: " + Reason(result);
        return false;
    }
    std::vector<std::string> read = Lines(TakeText(text));
    // The lock was free during the request, so both threads may have fetched the same unit.
    // emplace then keeps the first entry, and both return the same lines.
    std::lock_guard<std::mutex> lock(m_mutex);
    *lines = m_lines.emplace(type, std::move(read)).first->second;
    return true;
}

std::string SourceText::Line(JReferenceType* type, int32_t line) {
    std::vector<std::string> lines;
    std::string why;
    // The tests run in this order so that line - 1 below stays in range: for 20 lines, 1 to 20
    // pass.
    if (line < 1 || !LinesOf(type, &lines, &why) || static_cast<size_t>(line) > lines.size()) return "";
    return Trim(lines[static_cast<size_t>(line) - 1]);
}

std::string SourceText::SourceName(JReferenceType* type) {
    wchar_t* name = nullptr;
    if (type->SourceName(&name) != JResult::SUCCESS) return "";
    return TakeText(name);
}

}  // namespace zdb
