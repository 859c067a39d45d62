/*
 * Puts a library result code into words, by name alone or with its number behind, and as "error"
 * and the number when it has no name.
 */
#include <zjdwp/host/result_text.h>

#include <zjdwp/host/text.h>
#include <zjdwp/zjdwp.h>

namespace zjdwp::host {

std::string ResultName(int32_t result) {
    const wchar_t* name = JProtocol::ResultName(result);
    return name ? Utf8(name) : "error " + std::to_string(result);
}

std::string ResultText(int32_t result) {
    const wchar_t* name = JProtocol::ResultName(result);
    if (!name) return "error " + std::to_string(result);
    return Utf8(name) + " (" + std::to_string(result) + ")";
}

}  // namespace zjdwp::host
