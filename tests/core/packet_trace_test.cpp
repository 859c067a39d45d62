// The trace file of connections: every packet that crossed, both ways, one line each, as a person reads it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/byte_builder.h"
#include "tests/support/connected_vm.h"
#include "tests/support/event_waits.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

// A file that cannot be opened gives an empty list, because the first getline fails at once;
// callers must check for that themselves.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Widens char by char without decoding, so the text has to be ASCII: a multi-byte character would
// become several wrong ones.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// Each line's time and connection, then the rest; the times never go back.
std::vector<std::string> WithoutTimes(const std::vector<std::string>& lines) {
    // For "12.000345 #1 -> command" the groups are "12", "000345" and "#1 -> command"; the third
    // is what the tests compare.
    static const std::regex kPrefix(R"(^(\d+)\.(\d{6}) (#\d+ .*)$)");
    std::vector<std::string> rest;
    double last = 0;
    for (const std::string& line : lines) {
        std::smatch parts;
        // A line that does not match fails the test but is left out of the result, so the
        // remaining lines are still checked.
        if (!std::regex_match(line, parts, kPrefix)) {
            ADD_FAILURE() << "a line without its time: " << line;
            continue;
        }
        const double time = std::stod(parts[1].str() + "." + parts[2].str());
        // Equal times pass, since two packets may fall within the same last digit of the clock.
        EXPECT_GE(time, last) << line;
        last = time;
        rest.push_back(parts[3]);
    }
    return rest;
}

// Compares whole lines, so a wanted text that is only part of a line does not count.
bool Holds(const std::vector<std::string>& lines, const std::string& wanted) {
    for (const std::string& line : lines)
        if (line == wanted) return true;
    return false;
}

// A failed ASSERT returns from the test early; the destructor still ends the trace then, so it
// does not run on into later tests.
struct TraceOff {
    ~TraceOff() { JPacketTrace::Stop(); }
};

TEST(PacketTrace, WritesEveryPacketOfAConnectionBothWays) {
    const std::string path = testing::TempDir() + "zjdwp_trace_both_ways.txt";
    TraceOff off;
    ASSERT_EQ(JPacketTrace::Start(Wide(path).c_str()), JResult::SUCCESS);
    {
        ConnectedVM connected(IdSizes{8, 8, 8, 8, 8});
        ASSERT_NE(connected.vm, nullptr);
        // These fields take 1 + 4 + 1 + 4 + 8 = 18 bytes; with the 11-byte packet header that is
        // the length=29 expected below.
        connected.fake.SendEvent(
            ByteBuilder().U8(JSuspendPolicy::NONE).I32(1).U8(JEventKind::THREAD_START).I32(0).ObjectID(0x51));
        WaitForSetOf(connected.vm, JEventKind::THREAD_START);
        JThreadReferenceList* threads = nullptr;
        connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllThreads,
                          [](const RecordedCommand&) { return Answer::Error(JDWPError::VM_DEAD); });
        EXPECT_EQ(connected.vm->AllThreads(&threads), JDWPError::VM_DEAD);
    }
    // The connection is gone but the trace is still on, so the lines have to reach the file
    // without a call to Stop.
    const std::vector<std::string> lines = WithoutTimes(Lines(path));
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(
        std::regex_match(lines[0], std::regex(R"(#1 connection made \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC)")))
        << lines[0];
    // The library's ids count for the whole process: only their pairing is fixed.
    const std::regex idSizes(R"(#1 -> command id=(\d+) VirtualMachine\.IDSizes \(1\.7\) length=11)");
    std::string id;
    for (const std::string& line : lines) {
        std::smatch parts;
        // Keeps the command's id so that the reply can be looked for under the same one.
        if (std::regex_match(line, parts, idSizes)) id = parts[1];
    }
    ASSERT_FALSE(id.empty()) << "no IDSizes command in the trace";
    // The length is the 11-byte header and five 4-byte sizes: 11 + 20 = 31.
    EXPECT_TRUE(
        Holds(lines, "#1 <- reply id=" + id +
                         " VirtualMachine.IDSizes (1.7) error=NONE length=31: fieldIDSize=8 methodIDSize=8 "
                         "objectIDSize=8 referenceTypeIDSize=8 frameIDSize=8"));
    EXPECT_TRUE(Holds(lines,
                      "#1 <- command id=2147483647 Event.Composite (64.100) length=29: suspendPolicy=NONE "
                      "events=[THREAD_START {requestID=0 thread=0x0000000000000051}]"));
    // The id of this command is not known here, so a pattern is tried on each line; an error reply
    // carries no data, hence length=11.
    bool refused = false;
    for (const std::string& line : lines)
        refused =
            refused ||
            std::regex_match(
                line,
                std::regex(
                    R"(#1 <- reply id=\d+ VirtualMachine\.AllThreads \(1\.4\) error=VM_DEAD \(112\) length=11)"));
    EXPECT_TRUE(refused);
}

// Connections share the file, each under its own number; one made after Stop is not traced, and a file that
// cannot be written is refused and changes nothing.
TEST(PacketTrace, NumbersItsConnectionsAndEndsWithStop) {
    const std::string path = testing::TempDir() + "zjdwp_trace_connections.txt";
    TraceOff off;
    ASSERT_EQ(JPacketTrace::Start(Wide(path).c_str()), JResult::SUCCESS);
    // These refused calls come while the first trace runs; the connections below must still land
    // in the first file.
    EXPECT_EQ(JPacketTrace::Start(Wide(testing::TempDir() + "no such folder/trace.txt").c_str()),
              JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(JPacketTrace::Start(L""), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(JPacketTrace::Start(nullptr), JDWPError::ILLEGAL_ARGUMENT);
    {
        ConnectedVM first;
        ConnectedVM second;
        // Both connections are still open when the trace stops, and the destructor of off calls
        // Stop a second time at the end.
        ASSERT_EQ(JPacketTrace::Stop(), JResult::SUCCESS);
        ConnectedVM untraced;
    }
    const std::vector<std::string> lines = WithoutTimes(Lines(path));
    int made = 0;
    for (const std::string& line : lines) {
        // rfind with position 0 tests only the start of the line; the space after the number keeps
        // "#10 " from passing as "#1 ".
        ASSERT_TRUE(line.rfind("#1 ", 0) == 0 || line.rfind("#2 ", 0) == 0) << line;
        // The comparison adds 1 for a line that announces a connection and 0 for the others.
        made += line.find(" connection made ") != std::string::npos;
    }
    EXPECT_EQ(made, 2);
}

}  // namespace
}  // namespace zjdwp::test
