// [ADDRESS:]PORT as both faces read it, and a long text's cut as they show it.
#include <gtest/gtest.h>
#include <zjdwp/host/endpoint.h>
#include <zjdwp/host/value_view.h>

namespace zjdwp::host {
namespace {

// The address and port are compared only where read is true; in a refused row they are mere
// fillers.
struct EndpointCase {
    const char* text;
    EndpointRule rule;
    bool read;
    const char* address;
    uint16_t port;
};

TEST(Endpoint, ReadsAddressAndPortByTheRule) {
    const EndpointRule listen{}, attach{true, false};
    const EndpointCase cases[] = {
        {"8000", listen, true, "", 8000},
        {"0", listen, true, "", 0},
        {"127.0.0.1:8000", listen, true, "127.0.0.1", 8000},
        {"localhost:8000", attach, true, "127.0.0.1", 8000},
        {"LocalHost:1", attach, true, "127.0.0.1", 1},
        {"[::1]:65535", attach, true, "::1", 65535},
        {"10.0.0.2:0", listen, true, "10.0.0.2", 0},
        {"8000", attach, false, "", 0},
        {"127.0.0.1:0", attach, false, "", 0},
        {"127.0.0.1:65536", listen, false, "", 0},
        {":80", listen, false, "", 0},
        {"[::1]80", listen, false, "", 0},
        {"[]:80", listen, false, "", 0},
        {"127.0.0.1:", listen, false, "", 0},
        {"127.0.0.1:8o", listen, false, "", 0},
        {"", listen, false, "", 0},
    };
    for (const EndpointCase& test : cases) {
        Endpoint endpoint;
        ASSERT_EQ(ParseEndpoint(test.text, test.rule, &endpoint), test.read) << test.text;
        if (!test.read) continue;
        EXPECT_EQ(endpoint.address, test.address) << test.text;
        EXPECT_EQ(endpoint.port, test.port) << test.text;
    }
    EXPECT_EQ(EndpointText({"::1", 80}), "[::1]:80");
    EXPECT_EQ(EndpointText({"", 80}), "127.0.0.1:80");
}

TEST(LongText, ShowsItsCutAndItsLength) {
    // The ellipsis (E2 80 A6 in UTF-8) goes inside the closing quote, and the count is the number
    // passed in, not the length of the text shown.
    EXPECT_EQ(MarkCut("\"abc\"", 1503), "\"abc\xE2\x80\xA6\" (1,503 characters)");
    EXPECT_EQ(MarkCut("\"x\"", 1234567), "\"x\xE2\x80\xA6\" (1,234,567 characters)");
}

}  // namespace
}  // namespace zjdwp::host
