/*
 * Words a result code as the end of a sentence that the caller has begun, with fixed wording for
 * four codes and the code's name for the others.
 */
#include "tools/zdb/reasons.h"

#include <zjdwp/zjdwp.h>

#include "tools/zdb/text.h"

namespace zdb {

std::string Reason(int32_t code) {
    const wchar_t* name = JProtocol::ResultName(code);
    // A code without a name, say 9999, ends as "the debuggee answered an unknown error (9999)".
    const std::string named = name ? Utf8(name) : "an unknown error (" + std::to_string(code) + ")";
    switch (code) {
        case JDWPError::VM_DEAD:
            return "the debuggee is gone (VM_DEAD)";
        case JResult::TRANSPORT_ERROR:
            return "the connection failed (TRANSPORT_ERROR)";
        case JDWPError::OUT_OF_MEMORY:
            return "zdb ran out of memory (OUT_OF_MEMORY)";
        case JDWPError::INTERNAL:
            return "the debuggee's reply made no sense (INTERNAL)";
        default:
            return "the debuggee answered " + named;
    }
}

}  // namespace zdb
