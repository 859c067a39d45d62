// At every marked stop of the fixture's units, a host reads every variable in scope in one
// StackFrame.GetValues: ints beside objects, strings, Zemlo values and a function's _return. At
// APP.ORDER_LINE it sets an int and a Zemlo value, and the unit words its line with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/jvm/jvm_debuggee.h"
#include "tests/support/host_objects.h"
#include "zjdwp/zemlo_values.h"

namespace zjdwp::test {
namespace {

// The lines marked in the fixture's units, by unit, for each server that runs them.
using MarkedStops = std::map<std::wstring, std::vector<int32_t>>;

// The parameter's main class is the key, and at() throws for a name that isn't listed. The table
// is static, so the returned reference stays valid for the whole test.
const MarkedStops& StopsOf(const std::string& server) {
    static const std::map<std::string, MarkedStops> stops = {
        {"ConformanceServer",
         {{L"L$Ruvano/PackageBody/APP/PKG_A;", {27, 28, 29, 33, 38}},
          {L"L$Ruvano/Function/APP/F_TAX;", {12, 15}},
          {L"L$Ruvano/Trigger/APP/TRG_AUDIT;", {10, 18}},
          {L"L$Ruvano/Procedure/APP/OUTER/INNER_BLOCK;", {8}}}},
        {"ZemloServer",
         {{L"L$Ruvano/Procedure/APP/PRICE_LABEL;", {17, 19}},
          {L"L$Ruvano/PackageBody/APP/GREETER;", {18, 19}},
          {L"L$Ruvano/Procedure/APP/ORDER_LINE;", {14, 16}}}},
    };
    return stops.at(server);
}

// Null, a value that isn't a string and a failed read give the same marker text, so a comparison
// with the expected words fails with something readable.
std::wstring TextOf(JValue* value) {
    auto* string = dynamic_cast<JStringReference*>(value);
    wchar_t* text = nullptr;
    if (!string || string->Value(&text) != JResult::SUCCESS) return L"<no string>";
    return Take(text);
}

// What one variable's value is, as the test tells the kinds apart.
std::wstring KindOf(const JValue& value) {
    // The order of the tests decides the kind, and whatever passes none of them is an object.
    // GREETER's parts and counts, which are arrays, therefore count as "object", as does its this.
    if (dynamic_cast<const JPrimitiveValue*>(&value)) return L"primitive";
    if (value.IsZemlo()) return L"zemlo";
    if (value.Tag() == JTag::STRING) return L"string";
    return L"object";
}

// The parameter names the class the JVM runs and also picks the expected stops, so one test body
// serves both servers.
class EveryVariable : public JvmTest, public ::testing::WithParamInterface<const char*> {
  protected:
    // JvmTest::SetUp calls this before it starts the JVM, so the choice of main class has to come
    // from here and not from the test body.
    DebuggeeOptions Options() const override {
        DebuggeeOptions options;
        options.mainClass = GetParam();
        return options;
    }

    // Reads every visible variable of the top frame in one request; the names with the kinds of their values.
    std::vector<std::pair<std::wstring, std::wstring>> ReadAll(JStackFrame& frame) {
        // ASSERT macros need a void function, so failures here are recorded with EXPECT and the
        // list is returned as far as it got.
        std::vector<std::pair<std::wstring, std::wstring>> read;
        JLocalVariableList* visible = nullptr;
        EXPECT_EQ(frame.VisibleVariables(&visible), JResult::SUCCESS);
        std::unique_ptr<JLocalVariableList> heldVisible(visible);
        if (!visible) return read;
        JValueList* values = nullptr;
        EXPECT_EQ(frame.GetValues(visible, &values), JResult::SUCCESS);
        ValuesPtr heldValues(values);
        if (!values) return read;
        // Names and values are paired by position. A size mismatch is reported here, and the loop
        // then stops at the shorter list, so neither is indexed past its end.
        EXPECT_EQ(values->size(), visible->size());
        for (size_t i = 0; i < values->size() && i < visible->size(); ++i)
            read.emplace_back(Text((*visible)[i]->m_name), KindOf(*(*values)[i]));
        return read;
    }

    // At ORDER_LINE's first marked line: quantity becomes 7 and price 9.99; at the second, line shows both.
    void ChangeOrReadTheOrderLine(JStackFrame& frame, int32_t line) {
        JLocalVariable* variable = nullptr;
        if (line == 14) {
            ASSERT_EQ(frame.VisibleVariableByName(L"quantity", &variable), JResult::SUCCESS);
            JPrimitiveValue* seven = nullptr;
            // The new value is built from text under the INT tag, matching the int slot it is
            // written to.
            ASSERT_EQ(JPrimitiveValue::CreateFromText(m_vm, JTag::INT, L"7", &seven), JResult::SUCCESS);
            ValuePtr heldSeven(seven);
            ASSERT_EQ(frame.SetValue(variable, seven), JResult::SUCCESS);
            ASSERT_EQ(frame.VisibleVariableByName(L"price", &variable), JResult::SUCCESS);
            JValue* price = nullptr;
            ASSERT_EQ(frame.GetValue(variable, &price), JResult::SUCCESS);
            ValuePtr heldPrice(price);
            ASSERT_TRUE(price->IsZemlo());
            // The Zemlo value is changed through the value just read, with no frame.SetValue after
            // it, unlike quantity above. The IsZemlo assertion is what makes the static_cast
            // valid.
            ASSERT_EQ(static_cast<JZemloValue*>(price)->SetValue(L"9.99"), JResult::SUCCESS);
            return;
        }
        ASSERT_EQ(frame.VisibleVariableByName(L"line", &variable), JResult::SUCCESS);
        JValue* worded = nullptr;
        ASSERT_EQ(frame.GetValue(variable, &worded), JResult::SUCCESS);
        ValuePtr held(worded);
        EXPECT_EQ(TextOf(worded), L"7 x 9.99 each");
    }
};

TEST_P(EveryVariable, IsReadInOneRequestAtEveryMarkedStop) {
    ASSERT_EQ(m_vm->InitVM(), JResult::SUCCESS);
    ASSERT_TRUE(WaitForVmStart());
    JEventRequestManager* requests = m_vm->m_eventRequestManager;
    JClassPrepareRequest* prepare = nullptr;
    ASSERT_EQ(requests->CreateClassPrepareRequest(&prepare), JResult::SUCCESS);
    ASSERT_EQ(prepare->AddClassFilter(L"$Ruvano.*"), JResult::SUCCESS);
    // The request must be enabled while the JVM is still held at its start; once resumed, a unit
    // could be prepared without being reported.
    ASSERT_EQ(prepare->Enable(), JResult::SUCCESS);
    // WaitForVmStart reports only success or failure and hands over no set, so the JVM is resumed
    // as a whole.
    ASSERT_EQ(m_vm->Resume(), JResult::SUCCESS);

    const MarkedStops& marked = StopsOf(GetParam());
    // hit records that a stop was reached, not how often, so a line hit twice still counts as 1.
    // In seen, a later hit replaces the earlier reading.
    std::set<std::pair<std::wstring, int32_t>> hit;
    std::map<std::pair<std::wstring, int32_t>, std::vector<std::pair<std::wstring, std::wstring>>> seen;
    for (bool ended = false; !ended;) {
        EventSetPtr set = WaitForSet();
        ASSERT_NE(set, nullptr);
        JEventIterator* iterator = nullptr;
        ASSERT_EQ(set->EventIterator(&iterator), JResult::SUCCESS);
        for (JEvent* event = nullptr; iterator->NextEvent(&event) == JResult::SUCCESS;) {
            if (event->EventKind() == JEventKind::VM_DEATH ||
                event->EventKind() == JEventKind::VM_DISCONNECTED)
                ended = true;
            if (auto* prepared = dynamic_cast<JClassPrepareEvent*>(event)) {
                const auto unit = marked.find(Text(prepared->Signature()));
                // The filter lets through every unit under $Ruvano, including those with no marked
                // lines.
                if (unit == marked.end()) continue;
                JReferenceType* type = nullptr;
                ASSERT_EQ(prepared->ReferenceType(&type), JResult::SUCCESS);
                // The breakpoints go in while the prepare event's set is still unresumed, before
                // the unit's code can run past the marked lines.
                for (int32_t line : unit->second) {
                    JLocation* location = nullptr;
                    ASSERT_EQ(type->LocationsOfLine(line, &location), JResult::SUCCESS) << line;
                    JBreakpointRequest* breakpoint = nullptr;
                    ASSERT_EQ(requests->CreateBreakpointRequest(location, &breakpoint), JResult::SUCCESS);
                    ASSERT_EQ(breakpoint->Enable(), JResult::SUCCESS);
                }
            }
            if (auto* breakpoint = dynamic_cast<JBreakpointEvent*>(event)) {
                JThreadReference* rawThread = nullptr;
                ASSERT_EQ(breakpoint->Thread(&rawThread), JResult::SUCCESS);
                ThreadPtr thread(rawThread);
                JStackFrameList* rawFrames = nullptr;
                ASSERT_EQ(thread->Frames(&rawFrames), JResult::SUCCESS);
                FramesPtr frames(rawFrames);
                ASSERT_FALSE(frames->empty());
                JStackFrame& top = *(*frames)[0];
                wchar_t* signature = nullptr;
                ASSERT_EQ(top.GetFrameSignature(&signature), JResult::SUCCESS);
                const std::pair<std::wstring, int32_t> stop{Take(signature), PlaceOf(top).line};
                SCOPED_TRACE(testing::PrintToString(stop));
                hit.insert(stop);
                // The variables are read before ORDER_LINE's are changed, so the reading shows the
                // stop as the code left it.
                seen[stop] = ReadAll(top);
                if (stop.first == L"L$Ruvano/Procedure/APP/ORDER_LINE;") {
                    // A failed ASSERT in the helper returns only from the helper; this wrapper
                    // ends the test as well.
                    ASSERT_NO_FATAL_FAILURE(ChangeOrReadTheOrderLine(top, stop.second));
                }
            }
        }
        iterator->Dispose();
        // After the JVM's death or disconnection there is nothing left to resume.
        if (!ended) {
            ASSERT_EQ(set->Resume(), JResult::SUCCESS);
        }
    }

    for (const auto& [unit, lines] : marked)
        for (int32_t line : lines)
            EXPECT_EQ(hit.count({unit, line}), 1u) << Text(unit.c_str()) << ":" << line;
    // The kinds the stops hold between them: nothing in scope is left out.
    using Seen = std::vector<std::pair<std::wstring, std::wstring>>;
    // A stop that was not reached yields an empty list through operator[], so the comparison fails
    // without a crash.
    const auto at = [&seen](const wchar_t* unit, int32_t line) {
        return seen[std::make_pair(std::wstring(unit), line)];
    };
    if (std::string(GetParam()) == "ConformanceServer") {
        // Vectors compare in order, so these lists fix the order of the variables as well as their
        // names and kinds.
        const Seen tax = {
            {L"amount", L"zemlo"}, {L"rate", L"object"}, {L"tax", L"object"}, {L"_return", L"zemlo"}};
        EXPECT_EQ(at(L"L$Ruvano/Function/APP/F_TAX;", 15), tax);
        const Seen report = {{L"ticks", L"primitive"}};
        EXPECT_EQ(at(L"L$Ruvano/PackageBody/APP/PKG_A;", 38), report);
    } else {
        // The local named line is not in scope yet at 14; it is read by name at 16.
        const Seen order = {{L"quantity", L"primitive"}, {L"price", L"zemlo"}, {L"unit", L"string"}};
        EXPECT_EQ(at(L"L$Ruvano/Procedure/APP/ORDER_LINE;", 14), order);
        const Seen greeting = {{L"this", L"object"},  {L"name", L"string"},   {L"greeting", L"string"},
                               {L"parts", L"object"}, {L"counts", L"object"}, {L"size", L"primitive"},
                               {L"reply", L"string"}, {L"seen", L"string"}};
        EXPECT_EQ(at(L"L$Ruvano/PackageBody/APP/GREETER;", 19), greeting);
    }
    // The loop may end at VM_DEATH, when the process can still be shutting down, so its exit is
    // awaited separately.
    const std::optional<platform::ExitStatus> status = m_debuggee->WaitForExit(kJvmBound);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
}

// Each name here must also be a key in StopsOf.
INSTANTIATE_TEST_SUITE_P(Servers, EveryVariable, ::testing::Values("ConformanceServer", "ZemloServer"));

}  // namespace
}  // namespace zjdwp::test
