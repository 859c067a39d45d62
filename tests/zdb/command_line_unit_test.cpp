// zdb's command line and the text rules its commands read with.
#include <gtest/gtest.h>

#include "tools/zdb/commands.h"
#include "tools/zdb/options.h"
#include "tools/zdb/text.h"

namespace zdb {
namespace {

// Calls zdb's argument reader, glob matcher, text conversions and command table directly and
// compares what they return, with no debuggee involved. The endpoint test runs over rows of this
// struct: text and portOnly go in, read is the return value expected, and address and port are
// compared only where read is true. The tests share no state, so their order does not matter.
struct EndpointCase {
    const char* text;
    bool portOnly;
    bool read;
    const char* address;
    uint16_t port;
};

TEST(ZdbEndpoint, ReadsNumericAddressesAndPorts) {
    const EndpointCase cases[] = {
        {"127.0.0.1:8000", false, true, "127.0.0.1", 8000},
        {"[::1]:9000", false, true, "::1", 9000},
        {"localhost:8000", false, true, "127.0.0.1", 8000},
        {"8000", true, true, "", 8000},
        {"0", true, true, "", 0},
        {"127.0.0.1:0", true, true, "127.0.0.1", 0},
        {"8000", false, false, "", 0},         // attach needs the host
        {"127.0.0.1:0", false, false, "", 0},  // and a port to reach
        {"127.0.0.1:65536", false, false, "", 0},
        {"127.0.0.1:-1", false, false, "", 0},
        {":8000", false, false, "", 0},
        {"[::1]8000", false, false, "", 0},
        {"127.0.0.1:80x", false, false, "", 0},
        {"", true, false, "", 0},
    };
    for (const EndpointCase& row : cases) {
        Endpoint endpoint;
        EXPECT_EQ(ReadEndpoint(row.text, row.portOnly, &endpoint), row.read) << row.text;
        if (!row.read) continue;
        EXPECT_EQ(endpoint.address, row.address) << row.text;
        EXPECT_EQ(endpoint.port, row.port) << row.text;
    }
}

TEST(ZdbCommandLine, ReadsEachWayOfStarting) {
    // Options come before the mode word here and after it in the listen case below, so both orders
    // have to be read.
    CommandLine read = ReadCommandLine({"--keep-going", "-x", "s.zdb", "attach", "127.0.0.1:8000"});
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.options.mode, Options::Mode::Attach);
    EXPECT_EQ(read.options.batchFile, "s.zdb");
    EXPECT_TRUE(read.options.keepGoing);
    EXPECT_EQ(read.options.endpoint.port, 8000);

    read = ReadCommandLine({"listen", "0", "--history", "h"});
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.options.mode, Options::Mode::Listen);
    EXPECT_EQ(read.options.historyFile, "h");

    read = ReadCommandLine({"--demo", "--zsim", "/bin/zsim"});
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.options.mode, Options::Mode::Demo);
    EXPECT_EQ(read.options.zsim, "/bin/zsim");

    // Help wins over a mode that was already read: listen with a port would otherwise give
    // Mode::Listen.
    EXPECT_EQ(ReadCommandLine({"listen", "0", "--help"}).options.mode, Options::Mode::Help);
}

TEST(ZdbCommandLine, RefusesWhatMakesNoSenseWithASentence) {
    const std::vector<std::vector<std::string>> refused = {
        {},
        {"--frob"},
        {"attach"},
        {"attach", "somehost:8000x"},
        {"listen", "70000"},
        {"listen", "0", "attach", "127.0.0.1:1"},
        {"--batch"},
        {"--demo", "--demo"},
    };
    for (const std::vector<std::string>& arguments : refused) {
        const CommandLine read = ReadCommandLine(arguments);
        EXPECT_FALSE(read.error.empty()) << ::testing::PrintToString(arguments);
        EXPECT_EQ(read.error.find("  "), std::string::npos) << read.error;
    }
}

TEST(ZdbText, GlobsIgnoreLetterCase) {
    EXPECT_TRUE(GlobMatches("APP.*", "app.shop"));
    EXPECT_TRUE(GlobMatches("*SHOP", "APP.SHOP"));
    EXPECT_TRUE(GlobMatches("APP.S?OP", "APP.SHOP"));
    EXPECT_TRUE(GlobMatches("*", ""));
    // A star stays a wildcard over a text that holds one.
    EXPECT_TRUE(GlobMatches("*", "*X"));
    EXPECT_TRUE(GlobMatches("A*", "A*B"));
    EXPECT_FALSE(GlobMatches("APP.*", "OTHER.SHOP"));
    EXPECT_FALSE(GlobMatches("APP", "APP.SHOP"));
}

TEST(ZdbText, Utf8AndWideTextRoundTrip) {
    // The characters after Ann take two, three and four bytes in UTF-8. Where wchar_t has 16 bits,
    // the last one becomes a surrogate pair that has to be joined again on the way back.
    const std::string text = "Ann \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80";
    EXPECT_EQ(Utf8(Wide(text).c_str()), text);
    // Broken input becomes U+FFFD, never a read past the end.
    EXPECT_EQ(Wide("a\xc3"), std::wstring(L"a\uFFFD"));
    EXPECT_EQ(Wide("\xff"), std::wstring(L"\uFFFD"));
    EXPECT_EQ(Utf8(nullptr), "");
}

TEST(ZdbText, FindsWhereTextStopsBeingUtf8) {
    const struct {
        const char* text;
        size_t bad;
    } cases[] = {
        {"set v = \"Zo\xc3\xab \xe2\x82\xac \xf0\x9f\x98\x80\"", std::string::npos},
        {"", std::string::npos},
        {"ab\xff", 2},
        {"\x80", 0},                              // a continuation byte with no lead
        {"a\xc3", 1},                             // a character begun, never finished
        {"a\xc3(", 1},                            // ... or broken off
        {"\xc0\x80", 0},                          // an overlong form of NUL
        {"\xe0\x80\xaf", 0},                      // an overlong '/'
        {"x\xed\xa0\x80", 1},                     // a UTF-16 surrogate
        {"\xf4\x8f\xbf\xbf", std::string::npos},  // the last character of Unicode
        {"\xf4\x90\x80\x80", 0},                  // beyond it
        {"\xf8\x88\x80\x80\x80", 0},              // five bytes
    };
    for (const auto& row : cases)
        EXPECT_EQ(NotUtf8At(row.text), row.bad) << ::testing::PrintToString(row.text);
    uint32_t code = 0;
    EXPECT_EQ(Utf8CharacterAt("\xe2\x82", 0, &code), -1);  // may still become one
    EXPECT_EQ(Utf8CharacterAt("\xe2\x82\xac", 0, &code), 3);
    EXPECT_EQ(code, 0x20ACu);
}

TEST(ZdbCommands, EveryCommandAndShortFormIsFoundAndHasHelp) {
    const std::string overview = HelpOverview();
    for (const Command& command : Commands()) {
        // Comparing addresses instead of names means that a name or short form claimed by two
        // commands fails for one of them.
        EXPECT_EQ(FindCommand(command.name), &command);
        for (const char* shortForm : command.shortForms)
            EXPECT_EQ(FindCommand(shortForm), &command) << shortForm;
        EXPECT_NE(overview.find(command.usage), std::string::npos) << command.name;
        EXPECT_NE(HelpFor(command).find(command.summary), std::string::npos) << command.name;
    }
    // The loop above walks only what the table holds, so it cannot notice a short form that was
    // dropped. These are therefore named outright.
    for (const char* shortForm : {"b", "c", "s", "n", "bt", "p", "q"})
        EXPECT_NE(FindCommand(shortForm), nullptr);
    EXPECT_EQ(FindCommand("frob"), nullptr);
}

}  // namespace
}  // namespace zdb
