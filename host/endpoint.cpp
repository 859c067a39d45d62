/*
 * Turns endpoint text into an address and a port under the caller's rule, and writes an endpoint
 * back as text. Parsing first splits the text, at a closing bracket or at the last colon, then
 * reads the port. The caller's endpoint is filled only after both steps pass, so a failed parse
 * leaves it as it was.
 */
#include <zjdwp/host/endpoint.h>

#include <zjdwp/host/text.h>

namespace zjdwp::host {
namespace {

bool ReadPort(const std::string& text, bool zeroAllowed, uint16_t* port) {
    // These checks come before stol so that it can neither throw nor overflow; 99999 passes them
    // and falls to the range check.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long value = std::stol(text);
    if (value > 65535 || (value == 0 && !zeroAllowed)) return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

bool ParseEndpoint(const std::string& text, const EndpointRule& rule, Endpoint* endpoint) {
    std::string address;
    std::string port = text;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos || close == 1 || close + 1 >= text.size() || text[close + 1] != ':')
            return false;
        // For [::1]:80 the bracket closes at index 4, giving the address ::1 and the port text 80.
        address = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        address = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (address.empty()) return false;
    } else if (rule.addressRequired) {
        return false;
    }
    uint16_t number = 0;
    if (!ReadPort(port, rule.portZeroAllowed, &number)) return false;
    // The library takes numeric addresses only; this one name everybody types.
    if (EqualsFolded(address, "localhost")) address = "127.0.0.1";
    endpoint->address = address;
    endpoint->port = number;
    return true;
}

std::string EndpointText(const Endpoint& endpoint, const std::string& fallback) {
    const std::string address = endpoint.address.empty() ? fallback : endpoint.address;
    // An address with a colon gets brackets, so that ParseEndpoint can split the text again.
    return (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" +
           std::to_string(endpoint.port);
}

}  // namespace zjdwp::host
