/*
 * Turns result codes into sentences and, through Check, into the exception RequestError, so a
 * caller can test a library call in one line.
 */
#include "tools/dap/failure.h"

#include <zjdwp/host/result_text.h>

#include "tools/dap/request_error.h"

namespace zdap {

std::string Failure(const std::string& what, int32_t result) {
    switch (result) {
        case JDWPError::VM_DEAD:
            return what + ": the debuggee is gone";
        case JResult::TRANSPORT_ERROR:
            return what + ": the connection failed (" + zjdwp::host::ResultText(result) + ")";
        case JDWPError::OUT_OF_MEMORY:
            return what + ": out of memory";
        // Codes with no sentence of their own are named by ResultText.
        default:
            return what + ": the debuggee answered " + zjdwp::host::ResultText(result);
    }
}

void Check(int32_t result, const std::string& what) {
    if (result != JResult::SUCCESS) throw RequestError(Failure(what, result));
}

}  // namespace zdap
