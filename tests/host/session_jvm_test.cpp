// The host layer's session against the JVM fixture: no unit text is ever asked of it (its agent dies of
// the command), its units stand in the fixture's own files by the rule from file names, a line outside
// any method has no code, and its frames and values read as a Zemlo server's do.
#include <gtest/gtest.h>
#include <zjdwp/host/expression.h>
#include <zjdwp/host/scopes.h>

#include "tests/host/host_session.h"

namespace zjdwp::test {
namespace {

const std::string kCalcTotal = std::string(ZJDWP_JVM_FIXTURE) + "/Ruvano/Procedure/APP/CALC_TOTAL.java";

TEST_F(HostSessionTest, AJvmsUnitsStandInTheirFilesAndItsLinesOutsideAMethodHaveNoCode) {
    ASSERT_NO_FATAL_FAILURE(LaunchJvm("ZemloServer"));
    ASSERT_TRUE(listener.Await("start held"));
    EXPECT_FALSE(session->Units().Settings().textAvailable);
    const host::Breakpoint loop = AddLine(InFile(kCalcTotal, 10));
    const host::Breakpoint header = AddLine(InFile(kCalcTotal, 7));
    EXPECT_EQ(loop.status, host::Breakpoint::Status::Pending);
    EXPECT_EQ(loop.reason, "no unit loaded yet is held by CALC_TOTAL.java");
    ASSERT_EQ(session->ReleaseStart(), 0);

    ASSERT_TRUE(listener.Await("stop breakpoint APP.CALC_TOTAL 10"));
    const host::Stop stop = listener.LastStop();
    EXPECT_EQ(stop.place.method, "execute");
    const std::optional<host::Breakpoint> refused = session->Breakpoints().Find(header.number);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, host::Breakpoint::Status::Refused);
    EXPECT_EQ(refused->reason, "APP.CALC_TOTAL has no code at line 7");
    EXPECT_EQ(refused->hint, "the nearest lines with code are 5 and 8");
    EXPECT_EQ(session->Units().FileOf(*stop.place.unit)->path, kCalcTotal);
    EXPECT_EQ(session->Units().Text(*stop.place.unit).asked, false);

    std::vector<host::FrameView> frames;
    ASSERT_EQ(session->Frames(stop.thread, &frames), 0);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].place.typeName, "ZemloServer");
    EXPECT_FALSE(frames[1].place.unit);
    host::FrameScopes scopes;
    ASSERT_EQ(host::ReadFrameVariables(frames[0].frame, &scopes), 0);
    ASSERT_EQ(scopes.arguments.size(), 1u);
    const std::shared_ptr<host::Value> amounts = scopes.arguments[0].named.value;
    EXPECT_EQ(amounts->GetKind(), host::Value::Kind::Array);
    EXPECT_EQ(amounts->Length(), 3);
    const std::vector<host::NamedValue> page = amounts->Children(1, 2);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].name, "[1]");
    EXPECT_EQ(page[0].value->Text(), "45");
    EXPECT_EQ(scopes.arguments[0].declaredType, "long[]");
    // A JVM's primitives take part in expressions by their kinds; an array has none.
    const host::NameLookup lookup{frames[0].frame, stop.place.unit};
    const host::Evaluation total = host::Evaluate(session->Units(), lookup, "(total + 1) * 2");
    EXPECT_EQ(total.text, "2") << total.error;
    const host::Evaluation array = host::Evaluate(session->Units(), lookup, "amounts & \"\"");
    EXPECT_EQ(array.error, "AMOUNTS holds no value of a Zemlo kind");

    session->Breakpoints().RemoveAll();
    ASSERT_EQ(session->Release(stop.thread), 0);
    // Never asked for unit text, the JVM runs its program to its end.
    ASSERT_TRUE(listener.Await("end 0"));
}

TEST_F(HostSessionTest, AJvmsRoutinesConditionsAndLogPointsWorkAsAServersDo) {
    ASSERT_NO_FATAL_FAILURE(LaunchJvm("ZemloServer"));
    ASSERT_TRUE(listener.Await("start held"));
    host::BreakpointWish loop;
    loop.place = InFile(kCalcTotal, 10);  // total += amounts[i]
    loop.condition = "i == 2 and total > 100";
    host::BreakpointWish greet;
    greet.place.by = host::LinePlace::By::Routine;
    greet.place.routine = "APP.GREETER.greet";
    greet.logMessage = "greeting {name} with {length(name)} letters";
    host::BreakpointWish order;
    order.place.by = host::LinePlace::By::Routine;
    order.place.routine = "APP.ORDER_LINE";
    const host::Breakpoint atLoop = session->Breakpoints().Add(loop);
    const host::Breakpoint atGreet = session->Breakpoints().Add(greet);
    const host::Breakpoint atOrder = session->Breakpoints().Add(order);
    ASSERT_EQ(session->ReleaseStart(), 0);

    ASSERT_TRUE(listener.Await("stop breakpoint APP.CALC_TOTAL 10"));
    host::Stop stop = listener.LastStop();
    const host::NameLookup lookup{Top(stop.thread).frame, stop.place.unit};
    EXPECT_EQ(host::Evaluate(session->Units(), lookup, "total").text, "165");
    EXPECT_EQ(stop.hits.at(0).number, atLoop.number);
    ASSERT_EQ(session->Release(stop.thread), 0);

    // A class's own routine, whatever the JVM names it: ORDER_LINE's execute.
    ASSERT_TRUE(listener.Await("stop breakpoint APP.ORDER_LINE 12"));
    stop = listener.LastStop();
    EXPECT_EQ(stop.place.method, "execute");
    EXPECT_EQ(stop.hits.at(0).number, atOrder.number);
    EXPECT_EQ(listener.Count("log " + std::to_string(atGreet.number) + " greeting Zemlo with 5 letters"), 1u);
    EXPECT_EQ(listener.Count("stop "), 2u);
    EXPECT_EQ(session->Breakpoints().Find(atLoop.number)->hits, 1);
    session->Breakpoints().RemoveAll();
    ASSERT_EQ(session->Release(stop.thread), 0);
    ASSERT_TRUE(listener.Await("end 0"));
}

}  // namespace
}  // namespace zjdwp::test
