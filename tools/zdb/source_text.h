// The units' source text, from the debuggee's own command set where it has one, line by line. A JVM's
// agent dies of that command: against a JVM zdb never sends it and shows the unit's source file name.
#pragma once

#include <zjdwp/zjdwp.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zdb {

class SourceText {
  public:
    // Whether the debuggee is a JVM, told by its description: the JDK's agent names itself there.
    static bool IsJavaVm(const JVirtualMachine* vm);

    explicit SourceText(bool debuggeeHasText) : m_debuggeeHasText(debuggeeHasText) {}

    // The unit's lines (line 1 first); false, with *why a sentence's end, when there are none.
    bool LinesOf(JReferenceType* type, std::vector<std::string>* lines, std::string* why);
    // Line `line` of the unit, cut of its indentation; empty when there is none.
    std::string Line(JReferenceType* type, int32_t line);
    // The unit's source file name as the debuggee reports it; empty when it reports none.
    static std::string SourceName(JReferenceType* type);
    bool DebuggeeHasText() const { return m_debuggeeHasText; }

  private:
    const bool m_debuggeeHasText;
    std::mutex m_mutex;
    std::map<JReferenceType*, std::vector<std::string>> m_lines;
};

}  // namespace zdb
