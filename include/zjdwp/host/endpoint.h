// "[ADDRESS:]PORT", as a person or an editor writes where to listen or attach: a numeric IPv4 address, an
// IPv6 address in brackets, or localhost (read as 127.0.0.1), then a port.
#pragma once

#include <cstdint>
#include <string>

namespace zjdwp::host {

struct Endpoint {
    std::string address;  // numeric; empty when the text named none
    uint16_t port = 0;
};

struct EndpointRule {
    bool addressRequired = false;  // HOST:PORT rather than [ADDRESS:]PORT
    bool portZeroAllowed = true;   // port 0: the system chooses one (listening only)
};

// False for text that is no endpoint by the rule.
bool ParseEndpoint(const std::string& text, const EndpointRule& rule, Endpoint* endpoint);
// "127.0.0.1:8000", "[::1]:8000"; `fallback` stands for an empty address.
std::string EndpointText(const Endpoint& endpoint, const std::string& fallback = "127.0.0.1");

}  // namespace zjdwp::host
