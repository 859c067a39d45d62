/*
 * Turns the library's result codes into sentences and exceptions, and gives its 8-byte IDs a form
 * that maps can order. Check hands a failing code to Failure, which picks the wording, and throws
 * the sentence as a RequestError.
 */
#include "tools/dap/library_objects.h"

#include <cstring>

#include "tools/dap/request_error.h"
#include "tools/dap/text.h"

namespace zdap {

std::string ResultText(int32_t result) {
    const wchar_t* name = JProtocol::ResultName(result);
    if (!name) return "error " + std::to_string(result);
    return Utf8(name) + " (" + std::to_string(result) + ")";
}

std::string Failure(const std::string& what, int32_t result) {
    // The default case keeps the name and number, so a code with no case of its own can still be
    // looked up.
    switch (result) {
        case JDWPError::VM_DEAD:
            return what + ": the debuggee is gone";
        case JResult::TRANSPORT_ERROR:
            return what + ": the connection failed (" + ResultText(result) + ")";
        case JDWPError::OUT_OF_MEMORY:
            return what + ": out of memory";
        default:
            return what + ": the debuggee answered " + ResultText(result);
    }
}

void Check(int32_t result, const std::string& what) {
    if (result != JResult::SUCCESS) throw RequestError(Failure(what, result));
}

IdKey::IdKey(const uint8_t* id) {
    // The bytes are copied, so a key outlives the object whose ID it was made from.
    std::memcpy(bytes, id, sizeof bytes);
}

bool IdKey::operator<(const IdKey& other) const {
    // memcmp compares unsigned bytes over the full 8, so two keys are equivalent here exactly when
    // operator== calls them equal.
    return std::memcmp(bytes, other.bytes, sizeof bytes) < 0;
}

bool IdKey::operator==(const IdKey& other) const {
    return std::memcmp(bytes, other.bytes, sizeof bytes) == 0;
}

}  // namespace zdap
