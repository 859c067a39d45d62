// zsim's command: its options, the demo it runs by default, and one clear sentence for each failure.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/socket.h"
#include "tools/zsim/cli.h"
#include "tools/zsim/command_line.h"

namespace zsim::test {
namespace {

// The code starts at -1, a value none of the tests expects, so it cannot pass for a result of
// RunZsim.
struct Ran {
    int code = -1;
    std::string out;
    std::string err;
};

// Calls the command inside the test process with string streams in place of the console, so both
// outputs can be compared exactly and separately.
Ran Zsim(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    Ran ran;
    ran.code = RunZsim(arguments, out, err);
    ran.out = out.str();
    ran.err = err.str();
    return ran;
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A model file in the test's temporary folder.
std::string ModelFile(const std::string& name, const std::string& content) {
    // The name is joined straight to the folder, so two tests using the same name would overwrite
    // each other's file. The stream is a temporary that closes at the end of its statement, which
    // puts the whole model on disk before zsim reads it.
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

TEST(Command, RunsTheDemoProgramByDefault) {
    const Ran ran = Zsim({"--run"});
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.err, "");
    // The comparison is byte for byte, so a change to what the demo prints needs the same change
    // in the expected file.
    EXPECT_EQ(ran.out, Contents(ZSIM_DEMO_OUTPUT));
}

TEST(Command, RunsTheDemoInSeveralSessionsSharingItsStock) {
    const Ran ran = Zsim({"--run", "--sessions", "3"});
    EXPECT_EQ(ran.code, 0) << ran.err;
    size_t invoices = 0, pos = 0;
    while ((pos = ran.out.find("invoice for", pos)) != std::string::npos) {
        ++invoices;
        // Moving one past the start of the match keeps find from returning the same place forever.
        ++pos;
    }
    // Three sessions give six invoices in all. Only the total is checked, as the lines of sessions
    // running together may come in different orders.
    EXPECT_EQ(invoices, 6u);
}

TEST(Command, RunsAModelFile) {
    const std::string path = ModelFile("hello.zem", "block APP.HELLO {\n    print \"hello\"\n}\n");
    // The value is joined with = here and given as a separate argument in the next test, where
    // --model also comes before --run; both forms and both orders have to work.
    const Ran ran = Zsim({"--run", "--model=" + path});
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.out, "hello\n");
}

TEST(Command, ReportsABadModelInOneSentence) {
    const std::string path = ModelFile("bad.zem", "block APP.B {\n    print total\n}\n");
    const Ran ran = Zsim({"--model", path, "--run"});
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "zsim: " + path + ":2:11: unknown variable TOTAL\n");
}

TEST(Command, ReportsAModelFileItCannotRead) {
    // The space in the name shows that the path is reported whole, and no test here creates such a
    // file.
    const Ran ran = Zsim({"--run", "--model", ::testing::TempDir() + "no such file.zem"});
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(ran.err, "zsim: cannot read the model file " + ::testing::TempDir() + "no such file.zem\n");
}

TEST(Command, ReportsAnUncaughtExceptionWithWhereItWasRaised) {
    const std::string path = ModelFile("raise.zem",
                                       "package APP.P {\n    exception E\n}\npackage body APP.P {\n    "
                                       "procedure GO() {\n        raise E(\"gone\")\n    }\n}\n"
                                       "block APP.B {\n    print \"start\"\n    APP.P.GO()\n}\n");
    const Ran ran = Zsim({"--run", "--model", path, "--sessions", "2"});
    EXPECT_EQ(ran.code, 1);
    // Both sessions print before they fail, so one session's exception does not keep the other
    // from running. The two lines are equal, so their order cannot upset the comparison.
    EXPECT_EQ(ran.out, "start\nstart\n");
    const std::string sentence =
        "ended by the uncaught exception APP.P.E at " + path + ":6 in APP.P.GO: gone\n";
    // The failures are expected in session order, whichever session ended first.
    EXPECT_EQ(ran.err, "zsim: session 1 " + sentence + "zsim: session 2 " + sentence);
}

TEST(Command, HelpDescribesEveryOption) {
    const Ran ran = Zsim({"--help"});
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.out, HelpText());
    // The comparison with HelpText() would still hold if an option were left out of the help, so
    // each one is also looked for by its spelling.
    for (const char* option : {"--run", "--connect ADDRESS:PORT", "--listen [ADDRESS:]PORT", "--model FILE",
                               "--sessions N", "--id-size 4|8", "--suspend y|n", "--help"}) {
        EXPECT_NE(ran.out.find(option), std::string::npos) << option;
    }
    // Help wins over --run: the output is the help alone, with nothing from the demo.
    EXPECT_EQ(Zsim({"--run", "-h"}).out, HelpText());
}

// A connection that cannot be made ends zsim at once with one sentence and exit code 3.
TEST(Command, ADebuggerThatCannotBeReachedIsOneSentence) {
    // 300 is too large for a part of an IPv4 address, so the address is refused as text and the
    // test needs no network.
    const Ran connect = Zsim({"--connect", "300.1.2.3:8000"});
    EXPECT_EQ(connect.code, 3);
    EXPECT_EQ(connect.err,
              "zsim: cannot connect to 300.1.2.3:8000: the address is not a numeric IPv4 or IPv6 address\n");

    // A port another socket holds.
    zjdwp::platform::SocketAddress address;
    // Port 0 lets the system pick a free port, which BoundName then reads back; a fixed number
    // could already be taken on the machine.
    ASSERT_TRUE(zjdwp::platform::ResolveNumeric("127.0.0.1", 0, &address));
    const zjdwp::platform::SocketHandle holder = zjdwp::platform::OpenStreamSocket(address.family);
    ASSERT_TRUE(zjdwp::platform::Bind(holder, address) && zjdwp::platform::Listen(holder, 1));
    std::string host;
    uint16_t port = 0;
    ASSERT_TRUE(zjdwp::platform::BoundName(holder, &host, &port));
    const Ran listen = Zsim({"--listen", std::to_string(port)});
    // The holder stays open until zsim has tried the port, for closing it earlier would free the
    // port and let zsim listen. It is closed before the checks, so a failed one does not leave it
    // open.
    zjdwp::platform::Close(holder);
    EXPECT_EQ(listen.code, 3);
    EXPECT_EQ(listen.err, "zsim: cannot listen on 127.0.0.1:" + std::to_string(port) +
                              ": the address is in use or not this machine's\n");
}

// The error is the sentence without the leading "zsim: " and the line end, which the test adds.
struct BadLine {
    std::vector<std::string> arguments;
    const char* error;
};

class BadCommandLines : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadCommandLines, AreRefusedWithOneSentence) {
    const Ran ran = Zsim(GetParam().arguments);
    // Code 2 marks a refused command line, apart from 1 for a model or program that fails and 3
    // for a connection that cannot be made.
    EXPECT_EQ(ran.code, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, std::string("zsim: ") + GetParam().error + "\n");
}

// Limits are tried just outside their range: 0 and 65 for sessions of 1 to 64, and 65536 for a
// port. Port 0 is refused for --connect, while --listen accepts it. "[::1]8000" fails for want of
// the colon after the bracket. The file x.zem need not exist, because the missing choice of what
// to do is reported before a model is read.
INSTANTIATE_TEST_SUITE_P(
    Options, BadCommandLines,
    ::testing::Values(
        BadLine{{},
                "say what to do: --run, --connect ADDRESS:PORT or --listen [ADDRESS:]PORT (zsim --help tells "
                "more)"},
        BadLine{{"--model", "x.zem"},
                "say what to do: --run, --connect ADDRESS:PORT or --listen [ADDRESS:]PORT (zsim --help tells "
                "more)"},
        BadLine{{"--fly"}, "unknown option --fly (zsim --help lists them)"},
        BadLine{{"run"}, "unknown option run (zsim --help lists them)"},
        BadLine{{"--run", "--run"}, "--run is given twice"},
        BadLine{{"--run", "--listen", "8000"}, "choose one of --run, --connect and --listen"},
        BadLine{{"--run", "--sessions"}, "--sessions needs a value (zsim --help says which)"},
        BadLine{{"--run", "--sessions", "0"}, "--sessions takes a number from 1 to 64, not 0"},
        BadLine{{"--run", "--sessions", "65"}, "--sessions takes a number from 1 to 64, not 65"},
        BadLine{{"--run", "--sessions", "two"}, "--sessions takes a number from 1 to 64, not two"},
        BadLine{{"--run=yes"}, "--run takes no value"},
        BadLine{{"--run", "--model="}, "--model needs a file name"},
        BadLine{{"--run", "--id-size", "8"},
                "--id-size is for --connect and --listen: --run serves no debugger"},
        BadLine{{"--run", "--suspend", "y"},
                "--suspend is for --connect and --listen: --run serves no debugger"},
        BadLine{{"--connect", "8000"}, "--connect takes ADDRESS:PORT with a port from 1 to 65535, not 8000"},
        BadLine{{"--connect", "host:0"},
                "--connect takes ADDRESS:PORT with a port from 1 to 65535, not host:0"},
        BadLine{{"--connect", ":8000"},
                "--connect takes ADDRESS:PORT with a port from 1 to 65535, not :8000"},
        BadLine{{"--listen", "65536"},
                "--listen takes [ADDRESS:]PORT with a port from 0 to 65535, not 65536"},
        BadLine{{"--listen", "[::1]8000"},
                "--listen takes [ADDRESS:]PORT with a port from 0 to 65535, not [::1]8000"},
        BadLine{{"--listen", "8000", "--id-size", "2"}, "--id-size takes 4 or 8, not 2"},
        BadLine{{"--listen", "8000", "--suspend", "yes"}, "--suspend takes y or n, not yes"}));

TEST(CommandLineOptions, AreReadForThePhaseThatServesADebugger) {
    // The values differ from the defaults checked further down, 8 for the id size and true for
    // suspend, so an option that was read but dropped would show. Joined and separate values are
    // mixed in one line.
    CommandLine line =
        ReadCommandLine({"--connect", "10.0.0.7:8000", "--id-size=4", "--suspend", "n", "--sessions", "3"});
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.options.mode, Options::Mode::Connect);
    EXPECT_EQ(line.options.address, "10.0.0.7");
    EXPECT_EQ(line.options.port, 8000);
    EXPECT_EQ(line.options.idSize, 4);
    EXPECT_FALSE(line.options.suspend);
    EXPECT_EQ(line.options.sessions, 3);
    EXPECT_EQ(line.options.model, "");

    line = ReadCommandLine({"--listen", "[::1]:0"});
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.options.mode, Options::Mode::Listen);
    // The brackets only keep the colons of the IPv6 address apart from the one before the port;
    // they are not part of the address.
    EXPECT_EQ(line.options.address, "::1");
    EXPECT_EQ(line.options.port, 0);
    EXPECT_EQ(line.options.idSize, 8);
    EXPECT_TRUE(line.options.suspend);

    line = ReadCommandLine({"--listen", "8001"});
    // A bare port leaves the address empty at this stage. The loopback address seen in the "cannot
    // listen on" sentence above is filled in later than the reading of the options.
    EXPECT_EQ(line.options.address, "");
    EXPECT_EQ(line.options.port, 8001);
}

}  // namespace
}  // namespace zsim::test
