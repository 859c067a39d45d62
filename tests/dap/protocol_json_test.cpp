// The protocol's structs to and from JSON, and what a body that is no request is answered with.
#include <gtest/gtest.h>

#include <string>

#include "tools/dap/protocol_json.h"
#include "tools/dap/request_error.h"
#include "tools/dap/request_table.h"

namespace zdap {
namespace {

// Turns JSON bodies into requests and typed arguments, writes responses and events back as JSON,
// and runs a small table of handlers, all without a connection. ParseMessage sorts a body by kind
// and keeps its seq; the from_json functions fill argument structs or throw; the table hands such
// a struct to a handler and makes a Response of the body it returns or the exception it throws. A
// request's seq comes back as request_seq in its answer, so reading and writing both have to keep
// it exact.
struct ParseCase {
    const char* name;
    std::string body;
    IncomingMessage::Kind kind;
    // Checked for refused bodies too: the body's own number where it could be read, as 7 for the
    // body without a type, and 0 where there was none to read.
    int64_t seq;
    const char* problem;  // empty for a request
};

TEST(ParseMessage, TellsRequestsFromWhatIsNone) {
    // Eighty nested arrays are well-formed JSON, so it is the depth limit of 64 that has to refuse
    // them, not the grammar.
    std::string deep = std::string(80, '[') + std::string(80, ']');
    const ParseCase cases[] = {
        {"request", R"({"seq":4,"type":"request","command":"threads"})", IncomingMessage::Kind::Request, 4,
         ""},
        {"response", R"({"seq":5,"type":"response","request_seq":1})", IncomingMessage::Kind::Ignored, 5,
         "is no request"},
        {"event", R"({"seq":6,"type":"event","event":"x"})", IncomingMessage::Kind::Ignored, 6,
         "is no request"},
        {"no json", R"({"seq":)", IncomingMessage::Kind::Malformed, 0, "no JSON"},
        {"array", "[1]", IncomingMessage::Kind::Malformed, 0, "no JSON object"},
        {"no type", R"({"seq":7})", IncomingMessage::Kind::Malformed, 7, "has no type"},
        {"odd type", R"({"seq":8,"type":"shout"})", IncomingMessage::Kind::Malformed, 8, "is no request"},
        {"no command", R"({"seq":9,"type":"request"})", IncomingMessage::Kind::Malformed, 9,
         "names no command"},
        {"no seq", R"({"type":"request","command":"threads"})", IncomingMessage::Kind::Malformed, 0,
         "has no seq"},
        {"text seq", R"({"seq":"1","type":"request","command":"x"})", IncomingMessage::Kind::Malformed, 0,
         "has no seq"},
        {"too deep", deep, IncomingMessage::Kind::Malformed, 0, "nests deeper than 64 levels"},
        {"bad utf-8", "{\"seq\":1,\"type\":\"request\",\"command\":\"\xff\"}",
         IncomingMessage::Kind::Malformed, 0, "no JSON"},
    };
    for (const ParseCase& test : cases) {
        const IncomingMessage message = ParseMessage(test.body);
        EXPECT_EQ(message.kind, test.kind) << test.name;
        EXPECT_EQ(message.request.seq, test.seq) << test.name;
        // The expected text is searched for as a part of the problem, so the sentence around it
        // may change. The request row skips this check.
        if (*test.problem) {
            EXPECT_NE(message.problem.find(test.problem), std::string::npos)
                << test.name << ": " << message.problem;
        }
    }
    const IncomingMessage request =
        ParseMessage(R"({"seq":1,"type":"request","command":"next","arguments":{"threadId":3}})");
    EXPECT_EQ(request.request.command, "next");
    // A brace list of pairs that each start with a string becomes a JSON object, here
    // {"threadId":3}.
    EXPECT_EQ(request.request.arguments, Json({{"threadId", 3}}));
}

TEST(ProtocolJson, ReadsArgumentsWithTheirDefaultsAndRefusesWrongTypes) {
    SetBreakpointsArguments breakpoints;
    from_json(
        Json::parse(
            R"({"source":{"path":"/a/APP.X.zem"},"breakpoints":[{"line":3,"hitCondition":"2"},{"line":9}]})"),
        breakpoints);
    EXPECT_EQ(breakpoints.source.path, "/a/APP.X.zem");
    ASSERT_EQ(breakpoints.breakpoints.size(), 2u);
    EXPECT_EQ(breakpoints.breakpoints[0].hitCondition, "2");
    // The second breakpoint gave no hitCondition, which has to stay distinct from an empty one:
    // the optional remains unset.
    EXPECT_FALSE(breakpoints.breakpoints[1].hitCondition);

    SetBreakpointsArguments old;
    from_json(Json::parse(R"({"source":{"sourceReference":4},"lines":[5,6]})"), old);
    ASSERT_EQ(old.breakpoints.size(), 2u);
    EXPECT_EQ(old.breakpoints[1].line, 6);
    EXPECT_EQ(old.source.sourceReference, 4);

    LaunchArguments launch;
    // sourceMap and sourceText stand at the top level of the JSON but land in the nested settings.
    // sessions and timeout are left out and must keep their defaults, 1 and 30000.
    from_json(Json::parse(R"({"model":"shop.zem","sourceMap":{"a.zem":"APP.A"},"sourceText":false})"),
              launch);
    EXPECT_EQ(launch.model, "shop.zem");
    EXPECT_EQ(launch.sessions, 1);
    EXPECT_EQ(launch.timeout, 30000);
    EXPECT_EQ(launch.settings.sourceMap.at("a.zem"), "APP.A");
    EXPECT_FALSE(launch.settings.sourceText);

    StackTraceArguments none;
    // A request may come without arguments; null is then read like an empty object, leaving the
    // defaults, and does not throw.
    from_json(Json(nullptr), none);
    EXPECT_EQ(none.levels, 0);

    // Text in place of a number, an array in place of the object and text in place of a boolean:
    // each must throw rather than leave a default standing.
    for (const char* wrong : {R"({"threadId":"one"})", R"([1])", R"({"singleThread":"yes"})"}) {
        ThreadArguments arguments;
        EXPECT_THROW(from_json(Json::parse(wrong), arguments), Json::exception) << wrong;
    }
}

// A number is judged by its value and not by its spelling: 7.0 is taken as 7, while a fraction, or
// a value outside the range of int64_t, is refused instead of being rounded or wrapped.
TEST(ProtocolJson, TakesAWholeNumberOnlyWhereItFitsAndIsWhole) {
    const struct {
        const char* arguments;
        bool taken;
        // Compared in the rows that are taken; in the others the 0 is a filler.
        int64_t threadId;
    } cases[] = {
        {R"({"threadId":7})", true, 7},
        {R"({"threadId":7.0})", true, 7},  // a client of floating-point numbers only
        {R"({"threadId":-9223372036854775808})", true, INT64_MIN},
        {R"({"threadId":7.5})", false, 0},
        {R"({"threadId":1e300})", false, 0},
        {R"({"threadId":-1e19})", false, 0},
        {R"({"threadId":9223372036854775807.0})", false, 0},  // 2^63 once it is a double
        {R"({"threadId":18446744073709551615})", false, 0},
    };
    for (const auto& row : cases) {
        ThreadArguments read;
        if (!row.taken) {
            // The parse runs inside the check as well, but a syntax error has another exception
            // type, so a row passes only if the JSON was well-formed and its value was refused.
            EXPECT_THROW(from_json(Json::parse(row.arguments), read), Json::type_error) << row.arguments;
            continue;
        }
        from_json(Json::parse(row.arguments), read);
        EXPECT_EQ(read.threadId, row.threadId) << row.arguments;
    }
    // The same rule holds for each element of lines, and a lone number in place of the array is
    // refused too.
    for (const char* lines : {R"({"lines":[1.5]})", R"({"lines":[1e300]})", R"({"lines":3})"}) {
        SetBreakpointsArguments read;
        EXPECT_THROW(from_json(Json::parse(lines), read), Json::type_error) << lines;
    }
}

TEST(ProtocolJson, AnswersAnyWholeSeqAsItCame) {
    // The first value is the largest uint64_t and the second the smallest int64_t, so no single
    // 64-bit integer type could carry both back unchanged.
    for (const char* seq : {"18446744073709551615", "-9223372036854775808", "0", "7"}) {
        // The seq is spliced in as text so that the parser meets exactly these digits.
        const IncomingMessage message =
            ParseMessage(std::string(R"({"seq":)") + seq + R"(,"type":"request","command":"threads"})");
        ASSERT_EQ(message.kind, IncomingMessage::Kind::Request) << seq;
        Response answer;
        answer.requestSeq = message.request.seq;
        answer.command = "threads";
        const std::string written = SerializeResponse(3, answer);
        // Searched for in the written text, since parsing it again could hide a change of form.
        // The closing comma ends the number, so 7 is not found in 70; it also requires that
        // another member follows request_seq.
        EXPECT_NE(written.find(std::string("\"request_seq\":") + seq + ","), std::string::npos) << written;
    }
    for (const char* seq : {"7.5", "\"7\"", "null", "1e30"}) {
        const IncomingMessage message =
            ParseMessage(std::string(R"({"seq":)") + seq + R"(,"type":"request","command":"threads"})");
        EXPECT_EQ(message.kind, IncomingMessage::Kind::Malformed) << seq;
        EXPECT_NE(message.problem.find("has no seq"), std::string::npos) << message.problem;
    }
}

TEST(ProtocolJson, LeavesAbsentMembersOut) {
    Source unit;
    unit.name = "APP.CALC";
    unit.sourceReference = 3;
    // Whole objects are compared, so an unset member written as null would fail here.
    EXPECT_EQ(Json(unit), Json({{"name", "APP.CALC"}, {"sourceReference", 3}}));
    Breakpoint pending;
    pending.id = 2;
    pending.message = "pending";
    // verified was never set, yet false is written: it is no optional member.
    EXPECT_EQ(Json(pending), Json({{"verified", false}, {"id", 2}, {"message", "pending"}}));
    DataBreakpointInfoBody nothing;
    nothing.description = "only package variables can be watched";
    // dataId is the exception to leaving members out: it has to be there as null, and at() throws
    // if it is missing.
    EXPECT_TRUE(Json(nothing).at("dataId").is_null());
}

TEST(ProtocolJson, WritesResponsesAndEventsWithTheirSeq) {
    Response done;
    done.requestSeq = 4;
    done.command = "threads";
    done.body = {{"threads", Json::array()}};
    // Both sides are parsed, so neither the order of members nor the spacing counts. done never
    // sets success, which is written as true.
    EXPECT_EQ(Json::parse(SerializeResponse(9, done)),
              Json::parse(R"({"seq":9,"type":"response","request_seq":4,"command":"threads","success":true,
                              "body":{"threads":[]}})"));
    // The one sentence given to Refuse has to show up twice, as the message and as the format of
    // the error in the body.
    const Response refused = RequestTable::Refuse(5, "next", "thread 2 is running");
    const Json written = Json::parse(SerializeResponse(10, refused));
    EXPECT_EQ(written.at("success"), false);
    EXPECT_EQ(written.at("message"), "thread 2 is running");
    EXPECT_EQ(written.at("body").at("error").at("format"), "thread 2 is running");
    Event stopped;
    stopped.event = "stopped";
    // The members are given by position, so a change of their order in the struct changes what
    // this means; the last one, {7}, must come out as hitBreakpointIds.
    stopped.body = StoppedEventBody{"breakpoint", std::nullopt, 3, std::nullopt, false, {7}};
    EXPECT_EQ(Json::parse(SerializeEvent(11, stopped)).at("body").at("hitBreakpointIds"), Json({7}));
    // Text the debuggee sent that is no UTF-8 still goes out as JSON.
    Event output;
    output.event = "output";
    // C3 opens a two-byte UTF-8 character, which the space after it cannot complete; the JSON
    // library's strict writing would throw on it.
    output.body = {{"output", "bad \xC3 byte"}};
    EXPECT_NO_THROW(Json::parse(SerializeEvent(12, output)));
}

// Handlers for the three outcomes the table has to tell apart: a RequestError, any other
// exception, and a returned body.
struct Target {
    NoBody Fails(const NoArguments&) { throw RequestError("thread 4 is running"); }
    NoBody Throws(const NoArguments&) { throw std::runtime_error("no such luck"); }
    // Passes the flag through, so the body of the answer shows that the arguments reached the
    // handler.
    ContinueBody Answers(const ThreadArguments& arguments) { return ContinueBody{arguments.singleThread}; }
};

TEST(RequestTable, AnswersEveryRequestWithItsBodyOrASentence) {
    Target target;
    RequestTable table;
    table.Add("fails", &target, &Target::Fails);
    table.Add("throws", &target, &Target::Throws);
    table.Add("answers", &target, &Target::Answers);
    // Each call is a request with seq 7, and null arguments unless some are given.
    const auto answer = [&](const char* command, Json arguments = nullptr) {
        return table.Answer(Request{7, command, std::move(arguments)});
    };
    const Response answered = answer("answers", {{"threadId", 1}, {"singleThread", true}});
    EXPECT_TRUE(answered.success);
    EXPECT_EQ(answered.body, Json({{"allThreadsContinued", true}}));
    EXPECT_EQ(answered.requestSeq, 7);
    // The text of a RequestError is the answer as it stands; another exception gets the command's
    // name in front, as in "throws failed: no such luck".
    EXPECT_EQ(answer("fails").message, "thread 4 is running");
    EXPECT_EQ(answer("throws").message, "throws failed: no such luck");
    // The text in place of threadId fails while the arguments are read, which is told as a fault
    // of the arguments and not as a failure of the handler.
    EXPECT_NE(answer("answers", {{"threadId", "x"}})
                  .message.find("the arguments of answers are not as the protocol"),
              std::string::npos);
    EXPECT_EQ(answer("rewind").message, "zjdwp-dap does not know the request \"rewind\"");
    for (const char* command : {"fails", "throws", "rewind"})
        EXPECT_FALSE(answer(command).success) << command;
}

}  // namespace
}  // namespace zdap
