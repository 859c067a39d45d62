/*
 * Checks how the methods of a type, their line tables and their variable tables are fetched, kept
 * and released. A test scripts the fake debuggee's replies, reaches the mirrors through the probe,
 * calls them and often counts the commands sent: a good reply is kept, while a failed or truncated
 * one is asked for again. Because replies are kept, a script must be in place before the library
 * first asks. The lists handed out are the caller's to delete, but the methods, variables and
 * table locations in them belong to the library. The scope functions are tested on plain numbers
 * and on a fetched variable list.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "structure/local_variable_scope.h"
#include "tests/support/connected_vm.h"
#include "tests/support/fake_methods.h"
#include "tests/support/fake_types.h"
#include "tests/support/mirror_probe.h"
#include "zjdwp/locations.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"
#include "zjdwp/zemlo_types.h"

namespace zjdwp::test {
namespace {

constexpr uint64_t kUnitID = 0x300;
constexpr uint64_t kNumberID = 0x301;
constexpr uint64_t kCalc = 0x31;
constexpr uint64_t kOther = 0x32;
const std::string kUnit = "L$Ruvano/Package/APP/PKG_A;";
constexpr int64_t kMaxIndex = std::numeric_limits<int64_t>::max();
constexpr int64_t kMinIndex = std::numeric_limits<int64_t>::min();

std::vector<std::wstring> Names(const JLocalVariableList& variables) {
    std::vector<std::wstring> names;
    for (const JLocalVariable* variable : variables) names.push_back(Text(variable->m_name));
    return names;
}

std::vector<int64_t> CodeIndexes(const JLocationList& locations) {
    std::vector<int64_t> indexes;
    for (const JLocation* location : locations) indexes.push_back(location->Record().index);
    return indexes;
}

class MethodTest : public ::testing::Test {
  protected:
    // Scripts the types and the method list; line and variable tables are left to each test.
    // NUMBER is known to the debuggee so that a function's return type can be looked up.
    void SetUp() override {
        ASSERT_NE(connected.vm, nullptr);
        AnswerTypes(fake, {{kUnitID, JTypeTag::CLASS, kUnit},
                           {kNumberID, JTypeTag::CLASS, "L$Ruvano/Builtin/NUMBER;", JClassStatus::PREPARED}});
        fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Methods,
                Always(MethodsReply({{kCalc, "CALC", "(I)V", 0x0009}, {kOther, "OTHER"}})));
    }

    // Looks the unit up by ID on each call. Tests call it repeatedly and still expect one method
    // list request, which holds because the lookup gives the same mirror.
    JReferenceType* Unit() {
        JReferenceType* unit = nullptr;
        EXPECT_EQ(probe.GetRefTypeByID(JTypeTag::CLASS, Id(kUnitID), &unit), JResult::SUCCESS);
        return unit;
    }
    JMethod* MethodOf(uint64_t id) {
        JReferenceType* unit = Unit();
        if (!unit) return nullptr;
        JMethodList* methods = nullptr;
        EXPECT_EQ(unit->Methods(&methods), JResult::SUCCESS);
        // Deletes the list on return. The method found stays valid, as the list does not own its
        // elements.
        std::unique_ptr<JMethodList> owned(methods);
        for (JMethod* method : *methods)
            if (std::memcmp(method->MethodID(), Id(id).bytes, 8) == 0) return method;
        ADD_FAILURE() << "no method " << id;
        return nullptr;
    }
    JMethod* Calc() { return MethodOf(kCalc); }
    // The line of a code index of CALC, as a caller's own location answers it.
    int32_t LineAt(int64_t codeIndex, int32_t* line) {
        // A new location on each call means that a single line table request over many calls
        // proves the table is kept with the method and not with the location.
        JLocation* location =
            new JLocation(connected.vm, JTypeTag::CLASS, Id(kUnitID), Id(kCalc), codeIndex, false);
        const int32_t result = location->LineNumber(line);
        location->Dispose();
        return result;
    }
    size_t Count(uint8_t commandSet, uint8_t command) const { return fake.CountOf(commandSet, command); }

    // Must stay the first member: the two below are initialised from it in declaration order.
    ConnectedVM connected;
    FakeDebuggee& fake = connected.fake;
    MirrorProbe probe{connected.vm};
};

// --- Methods of a type ---

TEST_F(MethodTest, MethodsAreFetchedOnceInReplyOrder) {
    JReferenceType* unit = Unit();
    ASSERT_NE(unit, nullptr);
    // The second round has to be answered from what the first one fetched, with the same contents
    // in the same order.
    for (int round = 0; round < 2; ++round) {
        JMethodList* methods = nullptr;
        ASSERT_EQ(unit->Methods(&methods), JResult::SUCCESS);
        std::unique_ptr<JMethodList> owned(methods);
        // Deleting this list must leave the methods alive, since the next round is handed them
        // again.
        EXPECT_FALSE(methods->OwnsElements());
        ASSERT_EQ(methods->size(), 2u);
        EXPECT_EQ(Text((*methods)[0]->m_name), L"CALC");
        EXPECT_EQ(Text((*methods)[0]->m_signature), L"(I)V");
        EXPECT_EQ(Text((*methods)[1]->m_name), L"OTHER");
        bool isStatic = false;
        EXPECT_EQ((*methods)[0]->IsStatic(&isStatic), JResult::SUCCESS);
        EXPECT_TRUE(isStatic);
        JReferenceType* declaring = nullptr;
        EXPECT_EQ((*methods)[1]->DeclaringType(&declaring), JResult::SUCCESS);
        EXPECT_EQ(declaring, unit);
    }
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Methods), 1u);
    EXPECT_EQ(ByteReader(fake.Commands().back().data).RefTypeID(), kUnitID);
}

// A second host thread asking while the first waits for the list waits with it: it neither asks again nor
// replaces the list the first is handed (that freed the methods under the first thread).
TEST_F(MethodTest, TwoHostThreadsAskingAtOnceShareOneFetch) {
    JReferenceType* unit = Unit();
    ASSERT_NE(unit, nullptr);
    // Leaves the request unanswered, so the first thread stays inside Methods until the reply is
    // sent by hand below.
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Methods,
            [](const RecordedCommand&) { return Answer::None(); });
    // Each thread gets a list object of its own to delete, even when the methods in it are shared.
    auto ask = [unit] {
        JMethodList* methods = nullptr;
        EXPECT_EQ(unit->Methods(&methods), JResult::SUCCESS);
        return std::unique_ptr<JMethodList>(methods);
    };
    auto first = std::async(std::launch::async, ask);
    // The first request must be on its way before the second thread starts; otherwise the two
    // calls might not overlap as the test intends.
    ASSERT_TRUE(fake.WaitForCommand(JReferenceType::CmdSet, JReferenceType::Cmd_Methods));
    auto second = std::async(std::launch::async, ask);
    // Without the shared wait the second request comes at once; the bound only ends the looking.
    EXPECT_FALSE(fake.WaitForCommand(JReferenceType::CmdSet, JReferenceType::Cmd_Methods, 2,
                                     std::chrono::milliseconds(300)));
    // Answers as many requests as were recorded. Should a second one have been sent, its thread
    // gets a reply too, and the test fails on its counts instead of hanging in get().
    for (const RecordedCommand& asked : fake.CommandsOf(JReferenceType::CmdSet, JReferenceType::Cmd_Methods))
        fake.SendReply(asked.id, 0, MethodsReply({{kCalc, "CALC"}, {kOther, "OTHER"}}).Bytes());
    const std::unique_ptr<JMethodList> a = first.get();
    const std::unique_ptr<JMethodList> b = second.get();
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->size(), 2u);
    // Compares pointers, not names: both threads must be handed the very same method objects.
    EXPECT_EQ(std::vector<JMethod*>(a->begin(), a->end()), std::vector<JMethod*>(b->begin(), b->end()));
    EXPECT_EQ(Text((*a)[1]->m_name), L"OTHER");
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Methods), 1u);
}

// A reply cut anywhere leaves no method alive (AddressSanitizer) and is asked for again.
TEST_F(MethodTest, AMethodListCutShortLeavesNothingBehind) {
    const ByteBuilder whole = MethodsReply({{kCalc, "CALC"}, {kOther, "OTHER"}});
    // The fake answers with the first 0 bytes, then 1, 2 and so on up to one byte short, and at
    // last with the whole reply.
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Methods, EveryPrefixThenWhole(whole));
    JReferenceType* unit = Unit();
    for (size_t length = 0; length < whole.Size(); ++length) {
        SCOPED_TRACE(length);
        // Not null at the start, so the check below shows that the failing call cleared it.
        JMethodList* methods = reinterpret_cast<JMethodList*>(1);
        EXPECT_EQ(unit->Methods(&methods), JDWPError::INTERNAL);
        EXPECT_EQ(methods, nullptr);
    }
    JMethodList* methods = nullptr;
    ASSERT_EQ(unit->Methods(&methods), JResult::SUCCESS);
    EXPECT_EQ(methods->size(), 2u);
    delete methods;
    // Size() truncated replies and one whole reply: nothing of a failed parse is kept, so each
    // round sends a new request.
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Methods), whole.Size() + 1);
}

// --- Line table ---

TEST_F(MethodTest, ACodeIndexLiesOnTheLineOfTheEntryBeforeIt) {
    AnswerByMethod(fake, JMethod::Cmd_LineTable,
                   {{kCalc, Always(LineTableReply(0, 20, {{0, 10}, {5, 11}, {9, 12}}))}});
    struct Case {
        int64_t codeIndex;
        int32_t result;
        int32_t line;
    };
    const Case cases[] = {
        {0, JResult::SUCCESS, 10},
        {4, JResult::SUCCESS, 10},
        {5, JResult::SUCCESS, 11},
        {8, JResult::SUCCESS, 11},
        {9, JResult::SUCCESS, 12},
        // After the last entry and up to the method's end: the last entry's line.
        {15, JResult::SUCCESS, 12},
        {20, JResult::SUCCESS, 12},
        {-1, JDWPError::INVALID_LOCATION, -1},
        {21, JDWPError::INVALID_LOCATION, -1},
        {kMinIndex, JDWPError::INVALID_LOCATION, -1},
        {kMaxIndex, JDWPError::INVALID_LOCATION, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codeIndex);
        int32_t line = 0;
        EXPECT_EQ(LineAt(c.codeIndex, &line), c.result);
        EXPECT_EQ(line, c.line);
    }
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Methods), 1u);
    // The pairs are the unit and method IDs the requests carried, so this checks both that there
    // was one request and that it named CALC.
    EXPECT_EQ(MethodCommands(fake, JMethod::Cmd_LineTable),
              (std::vector<std::pair<uint64_t, uint64_t>>{{kUnitID, kCalc}}));
}

TEST_F(MethodTest, ALineOfSeveralEntriesIsFoundAtItsFirst) {
    AnswerByMethod(fake, JMethod::Cmd_LineTable,
                   {{kCalc, Always(LineTableReply(0, 20, {{0, 10}, {5, 11}, {9, 11}, {12, 13}}))}});
    JMethod* calc = Calc();
    ASSERT_NE(calc, nullptr);

    JLineNumberList* lines = nullptr;
    ASSERT_EQ(calc->AllLineNumbers(&lines), JResult::SUCCESS);
    // One number for each table entry, in table order; the repeated 11 is not merged.
    EXPECT_EQ(std::vector<int32_t>(lines->begin(), lines->end()), (std::vector<int32_t>{10, 11, 11, 13}));
    delete lines;

    JLocationList* locations = nullptr;
    ASSERT_EQ(calc->AllLineLocations(&locations), JResult::SUCCESS);
    std::unique_ptr<JLocationList> ownedLocations(locations);
    EXPECT_FALSE(locations->OwnsElements());
    EXPECT_EQ(CodeIndexes(*locations), (std::vector<int64_t>{0, 5, 9, 12}));

    JLocation* first = nullptr;
    ASSERT_EQ(Unit()->LocationsOfLine(11, &first), JResult::SUCCESS);
    // The answer is the table's own object for the entry at 5, the same one that AllLineLocations
    // lists second.
    EXPECT_EQ(first, (*locations)[1]);
    EXPECT_TRUE(first->IsOwnedByTable());
    // The table keeps its locations whatever the host disposes of.
    first->Dispose();
    JLocationList* again = nullptr;
    ASSERT_EQ(calc->AllLineLocations(&again), JResult::SUCCESS);
    // The same pointer in a new list, and a readable index from it, show that Dispose neither
    // destroyed nor replaced the location.
    EXPECT_EQ((*again)[1], first);
    int64_t codeIndex = 0;
    EXPECT_EQ(first->CodeIndex(&codeIndex), JResult::SUCCESS);
    EXPECT_EQ(codeIndex, 5);
    delete again;

    int32_t line = 0;
    EXPECT_EQ(LineAt(10, &line), JResult::SUCCESS);
    EXPECT_EQ(line, 11);
    JLocation* none = reinterpret_cast<JLocation*>(1);
    EXPECT_EQ(Unit()->LocationsOfLine(14, &none), JDWPError::INVALID_LOCATION);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(Count(JMethod::CmdSet, JMethod::Cmd_LineTable),
              2u);  // one per method: OTHER was asked for line 14 too
}

TEST_F(MethodTest, AMethodWithoutLinesStillHasALocation) {
    // The method spans 3 to 7 but has no line entries, which is a good reply and not an error.
    AnswerByMethod(fake, JMethod::Cmd_LineTable, {{kCalc, Always(LineTableReply(3, 7, {}))}});
    JMethod* calc = Calc();
    bool hasLines = true;
    // An empty table is told by the answer false; the call itself succeeds.
    ASSERT_EQ(calc->ContainLineInfo(&hasLines), JResult::SUCCESS);
    EXPECT_FALSE(hasLines);
    int32_t line = 0;
    // Index 3 lies within the method, but there is no entry at or before it, so there is no line
    // to give.
    EXPECT_EQ(LineAt(3, &line), JDWPError::INVALID_LOCATION);
    EXPECT_EQ(line, -1);
    JLocationList* locations = nullptr;
    ASSERT_EQ(calc->AllLineLocations(&locations), JResult::SUCCESS);
    EXPECT_TRUE(locations->empty());
    delete locations;

    JLocation* start = nullptr;
    ASSERT_EQ(calc->Location(&start), JResult::SUCCESS);
    ASSERT_NE(start, nullptr);
    // No table entry exists to hand out, so the location is built for this call from the unit's
    // ID, the method's ID and the start index 3.
    EXPECT_FALSE(start->IsOwnedByTable());
    EXPECT_EQ(start->Record().typeTag, JTypeTag::CLASS);
    EXPECT_EQ(start->Record().index, 3);
    EXPECT_EQ(std::memcmp(start->Record().classID, Id(kUnitID).bytes, 8), 0);
    EXPECT_EQ(std::memcmp(start->Record().methodID, Id(kCalc).bytes, 8), 0);
    // The caller's own location: Dispose destroys it (AddressSanitizer would see it leak otherwise).
    start->Dispose();
    // The empty table is kept like a full one: all the questions above came down to one request.
    EXPECT_EQ(Count(JMethod::CmdSet, JMethod::Cmd_LineTable), 1u);
}

TEST_F(MethodTest, ALineTableErrorIsPassedOnAndAskedAgain) {
    AnswerByMethod(
        fake, JMethod::Cmd_LineTable,
        {{kCalc, FailingFirst(1, JDWPError::ABSENT_INFORMATION, LineTableReply(0, 9, {{0, 4}}).Bytes())}});
    JMethod* calc = Calc();
    JLineNumberList* lines = reinterpret_cast<JLineNumberList*>(1);
    EXPECT_EQ(calc->AllLineNumbers(&lines), JDWPError::ABSENT_INFORMATION);
    EXPECT_EQ(lines, nullptr);
    JLocation* start = reinterpret_cast<JLocation*>(1);
    // Location makes the second request, which succeeds. The earlier error was passed on but not
    // kept.
    EXPECT_EQ(calc->Location(&start), JResult::SUCCESS);
    ASSERT_NE(start, nullptr);
    // Dispose is right whoever owns the location: one that belongs to a table survives it, the
    // caller's own is destroyed.
    start->Dispose();
    ASSERT_EQ(calc->AllLineNumbers(&lines), JResult::SUCCESS);
    EXPECT_EQ(lines->size(), 1u);
    delete lines;
    bool hasLines = false;
    EXPECT_EQ(calc->ContainLineInfo(&hasLines), JResult::SUCCESS);
    EXPECT_TRUE(hasLines);
    // The failed request and the one made by Location; the calls after that use the kept table.
    EXPECT_EQ(Count(JMethod::CmdSet, JMethod::Cmd_LineTable), 2u);
}

// --- Variable table ---

TEST_F(MethodTest, AFunctionIsToldByItsReturnEntryWhichIsNeverListed) {
    // CALC has an argument count of 2 with X in slot 0, the return entry in slot 1 and Y in slot
    // 2. The return entry's slot lies below the count, yet it must not appear among the arguments.
    AnswerByMethod(
        fake, JMethod::Cmd_VariableTable,
        {{kCalc,
          Always(VariableTableReply(
              2, {{0, "X", 20, 0}, {0, "_RETURN", 20, 1}, {2, "Y", 10, 2, "L$Ruvano/Builtin/VARCHAR2;"}}))},
         {kOther, Always(VariableTableReply(1, {{0, "A", 9, 0}, {1, "B", 8, 1}}))}});
    JMethod* calc = Calc();
    JLocalVariableList* variables = nullptr;
    ASSERT_EQ(calc->Variables(&variables), JResult::SUCCESS);
    std::unique_ptr<JLocalVariableList> ownedVariables(variables);
    EXPECT_FALSE(variables->OwnsElements());
    // The return entry is left out, which moves Y to position 1 in the list while its slot stays
    // 2.
    EXPECT_EQ(Names(*variables), (std::vector<std::wstring>{L"X", L"Y"}));
    const JLocalVariable& y = *(*variables)[1];
    // Slot 2 is not below the count of 2, so Y is a local variable. The values that follow come
    // from its entry: code index 2, length 10, slot 2.
    EXPECT_FALSE(y.m_isArgument);
    EXPECT_EQ(y.m_slot, 2);
    EXPECT_EQ(y.m_length, 10);
    EXPECT_EQ(y.m_codeIndex, 2);
    EXPECT_EQ(Text(y.m_signature), L"L$Ruvano/Builtin/VARCHAR2;");
    EXPECT_EQ(y.Method(), calc);
    EXPECT_TRUE((*variables)[0]->m_isArgument);

    JLocalVariableList* arguments = nullptr;
    ASSERT_EQ(calc->Arguments(&arguments), JResult::SUCCESS);
    EXPECT_EQ(Names(*arguments), (std::vector<std::wstring>{L"X"}));
    delete arguments;
    JLocalVariableList* named = nullptr;
    // The return entry cannot be reached by its name either; a search without a match succeeds
    // with an empty list.
    ASSERT_EQ(calc->VariablesByName(L"_RETURN", &named), JResult::SUCCESS);
    EXPECT_TRUE(named->empty());
    delete named;
    // VariablesByName compares letter case, so y does not find Y. The lookup by scope further down
    // falls back to any case.
    ASSERT_EQ(calc->VariablesByName(L"y", &named), JResult::SUCCESS);
    EXPECT_TRUE(named->empty());
    delete named;

    bool isFunction = false;
    ASSERT_EQ(calc->IsFunction(&isFunction), JResult::SUCCESS);
    // The return entry is recognised in capitals here and in small letters in the next test.
    EXPECT_TRUE(isFunction);
    wchar_t* typeName = nullptr;
    ASSERT_EQ(calc->ReturnTypeName(&typeName), JResult::SUCCESS);
    // Taken from the signature of the return entry, although that entry is hidden from the lists.
    EXPECT_EQ(Text(typeName), L"NUMBER");
    std::free(typeName);
    EXPECT_EQ(Count(JMethod::CmdSet, JMethod::Cmd_VariableTable), 1u);

    JMethod* other = MethodOf(kOther);
    ASSERT_EQ(other->IsFunction(&isFunction), JResult::SUCCESS);
    EXPECT_FALSE(isFunction);
    JType* type = reinterpret_cast<JType*>(1);
    // A method without a return entry is a procedure. Asking for its return type is no error: the
    // call succeeds and overwrites the output with null, as does ReturnTypeName below.
    EXPECT_EQ(other->ReturnType(&type), JResult::SUCCESS);
    EXPECT_EQ(type, nullptr);
    typeName = reinterpret_cast<wchar_t*>(1);
    EXPECT_EQ(other->ReturnTypeName(&typeName), JResult::SUCCESS);
    EXPECT_EQ(typeName, nullptr);
    ASSERT_EQ(other->Arguments(&arguments), JResult::SUCCESS);
    EXPECT_EQ(Names(*arguments), (std::vector<std::wstring>{L"A"}));
    delete arguments;
    // One request for each method, in the order in which they were first asked about.
    EXPECT_EQ(MethodCommands(fake, JMethod::Cmd_VariableTable),
              (std::vector<std::pair<uint64_t, uint64_t>>{{kUnitID, kCalc}, {kUnitID, kOther}}));
}

TEST_F(MethodTest, AFunctionsReturnTypeIsTheMirrorOfItsKind) {
    AnswerByMethod(fake, JMethod::Cmd_VariableTable,
                   {{kCalc, Always(VariableTableReply(1, {{0, "_return", 20, 0}}))}});
    // The NUMBER pseudo-class.
    ByteBuilder fields;
    // The reply starts with the number of fields; each field then gives its ID, name, signature
    // and one more 32-bit value.
    fields.I32(4);
    uint64_t fieldID = 0;
    for (const char* name : {"_value", "_canBeNull", "_precision", "_scale"})
        fields.FieldID(++fieldID).String(name).String("I").I32(0);
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Fields, Always(fields));
    JType* type = nullptr;
    ASSERT_EQ(Calc()->ReturnType(&type), JResult::SUCCESS);
    // The return type must be the special mirror class for numbers and not a general reference
    // type, which the cast would turn into null.
    auto* number = dynamic_cast<JZemloNumberType*>(type);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->ZemloKind(), JTypeEnum::NUMBER);
    // The last command sent names the NUMBER class, so the return type was resolved from the
    // signature to that class and not to the unit.
    EXPECT_EQ(ByteReader(fake.Commands().back().data).RefTypeID(), kNumberID);
}

// A table cut anywhere leaves no variable or location alive (AddressSanitizer) and the method as it was.
TEST_F(MethodTest, TablesCutShortLeaveNothingBehind) {
    const ByteBuilder lineTable = LineTableReply(0, 20, {{0, 10}, {5, 11}});
    const ByteBuilder variableTable =
        VariableTableReply(1, {{0, "X", 20, 0}, {0, "_return", 20, 1}, {4, "Y", 3, 2}});
    AnswerByMethod(fake, JMethod::Cmd_LineTable, {{kCalc, EveryPrefixThenWhole(lineTable)}});
    AnswerByMethod(fake, JMethod::Cmd_VariableTable, {{kCalc, EveryPrefixThenWhole(variableTable)}});
    // One method object lives through all the failures below, so anything a broken table left in
    // it would show in the later answers.
    JMethod* calc = Calc();
    for (size_t length = 0; length < lineTable.Size(); ++length) {
        SCOPED_TRACE(length);
        JLineNumberList* lines = reinterpret_cast<JLineNumberList*>(1);
        EXPECT_EQ(calc->AllLineNumbers(&lines), JDWPError::INTERNAL);
        EXPECT_EQ(lines, nullptr);
    }
    for (size_t length = 0; length < variableTable.Size(); ++length) {
        SCOPED_TRACE(length);
        bool isFunction = false;
        EXPECT_EQ(calc->IsFunction(&isFunction), JDWPError::INTERNAL);
        // Some of the cuts fall inside Y's entry, after the return entry has been read in full.
        // Even then IsFunction must fail and not answer from the half-read table.
        EXPECT_FALSE(isFunction);
    }
    JLineNumberList* lines = nullptr;
    ASSERT_EQ(calc->AllLineNumbers(&lines), JResult::SUCCESS);
    // The whole tables are read as if nothing had failed before: two lines here, and below X and Y
    // once each, without duplicates from earlier attempts.
    EXPECT_EQ(lines->size(), 2u);
    delete lines;
    JLocalVariableList* variables = nullptr;
    ASSERT_EQ(calc->Variables(&variables), JResult::SUCCESS);
    EXPECT_EQ(Names(*variables), (std::vector<std::wstring>{L"X", L"Y"}));
    delete variables;
    // As with the method list, one request for each truncated length and one for the whole table.
    EXPECT_EQ(Count(JMethod::CmdSet, JMethod::Cmd_LineTable), lineTable.Size() + 1);
    EXPECT_EQ(Count(JMethod::CmdSet, JMethod::Cmd_VariableTable), variableTable.Size() + 1);
}

// A debuggee need not list the arguments first, and the count is one of slots: an entry is an argument when
// its slot lies below it.
TEST_F(MethodTest, TheArgumentsAreTheSlotsBelowTheCount) {
    // The first entry in the reply is a local variable in slot 3, so taking the first two entries
    // as the arguments would be wrong. With a count of 2, slots 0 and 1 are the arguments, and the
    // return entry in slot 2 is not one.
    AnswerByMethod(
        fake, JMethod::Cmd_VariableTable,
        {{kCalc,
          Always(VariableTableReply(
              2,
              {{4, "LOCAL", 9, 3}, {0, "ITERATION", 20, 0}, {0, "LIMIT", 20, 1}, {6, "_return", 9, 2}}))}});
    JLocalVariableList* arguments = nullptr;
    ASSERT_EQ(Calc()->Arguments(&arguments), JResult::SUCCESS);
    // The arguments keep the order of the reply; LOCAL is skipped.
    EXPECT_EQ(Names(*arguments), (std::vector<std::wstring>{L"ITERATION", L"LIMIT"}));
    delete arguments;
    JLocalVariable* returned = nullptr;
    // ReturnVariable is the way to the entry that Variables and Arguments leave out.
    ASSERT_EQ(Calc()->ReturnVariable(&returned), JResult::SUCCESS);
    ASSERT_NE(returned, nullptr);
    EXPECT_EQ(Text(returned->m_name), L"_return");
    EXPECT_FALSE(returned->m_isArgument);
    EXPECT_EQ(returned->m_slot, 2);
    // The method is looked up before the script changes, which does no harm: only the variable
    // table reply is replaced, and OTHER's has not been asked for yet.
    JMethod* other = MethodOf(kOther);
    AnswerByMethod(fake, JMethod::Cmd_VariableTable, {{kOther, Always(VariableTableReply(0, {{0, "A", 9, 0}}))}});
    returned = reinterpret_cast<JLocalVariable*>(1);
    ASSERT_EQ(other->ReturnVariable(&returned), JResult::SUCCESS);
    // Without a return entry the call succeeds and clears the output.
    EXPECT_EQ(returned, nullptr);
}

TEST_F(MethodTest, AnEmptyVariableTableIsKept) {
    // Two zeros: no arguments and no entries.
    AnswerByMethod(fake, JMethod::Cmd_VariableTable, {{kCalc, Always(ByteBuilder().I32(0).I32(0))}});
    JMethod* calc = Calc();
    for (int round = 0; round < 2; ++round) {
        JLocalVariableList* variables = nullptr;
        ASSERT_EQ(calc->Variables(&variables), JResult::SUCCESS);
        EXPECT_TRUE(variables->empty());
        delete variables;
    }
    // The second round must not ask again, so an empty table that was fetched has to be told apart
    // from one not fetched yet.
    EXPECT_EQ(Count(JMethod::CmdSet, JMethod::Cmd_VariableTable), 1u);
}

// --- Scopes: what a frame at a code index sees ---

// The first code index counts, the one its length points at does not: there the variable's block has ended.
TEST(LocalVariableScope, TheStartCountsAndTheEndDoesNot) {
    struct Case {
        int64_t start;
        int32_t length;
        int64_t index;
        bool in;
    };
    // A start of 4 and a length of 3 cover 4, 5 and 6. A length of zero or less covers nothing,
    // not even the start. In the first of the extreme cases the end lies past the 64-bit range,
    // but the index is just 1 past the start and so inside the length of 10; in the second, the
    // distance from start to index is itself too large for int64_t.
    const Case cases[] = {
        {4, 3, 3, false},
        {4, 3, 4, true},
        {4, 3, 6, true},
        {4, 3, 7, false},
        {4, 3, 8, false},
        {4, 0, 4, false},
        {4, -1, 4, false},
        // Sums past the 64-bit range neither wrap nor overflow.
        {kMaxIndex - 1, 10, kMaxIndex, true},
        {kMinIndex, 1, kMaxIndex, false},
        {0, std::numeric_limits<int32_t>::max(), kMinIndex, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.length << " at " << c.index);
        EXPECT_EQ(InScope(c.start, c.length, c.index), c.in);
    }
}

TEST_F(MethodTest, AFrameFindsTheVariableOfThatNameInScope) {
    AnswerByMethod(fake, JMethod::Cmd_VariableTable,
                   {{kCalc, Always(VariableTableReply(0, {{4, "V", 3, 0},
                                                          {0, "I", 5, 1},
                                                          {10, "I", 5, 2},
                                                          {0, "TOTAL", 30, 3},
                                                          {0, "Sum", 30, 4},
                                                          {0, "SUM", 30, 5}}))}});
    JLocalVariableList* variables = nullptr;
    ASSERT_EQ(Calc()->Variables(&variables), JResult::SUCCESS);
    std::unique_ptr<JLocalVariableList> owned(variables);
    const JLocalVariableList& all = *variables;

    struct Lookup {
        const wchar_t* name;
        int64_t index;
        int32_t slot;  // -1: none in scope
    };
    const Lookup lookups[] = {
        {L"V", 4, 0},
        {L"V", 6, 0},
        {L"V", 7, -1},
        {L"V", 3, -1},
        // Two variables named I, one per loop: the one in scope is found.
        {L"I", 3, 1},
        {L"I", 12, 2},
        {L"I", 7, -1},
        {L"I", 16, -1},
        // The exact name first, then any letter case.
        {L"total", 9, 3},
        {L"SUM", 9, 5},
        {L"Sum", 9, 4},
        {L"sum", 9, 4},
        {L"NONE", 9, -1},
    };
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(testing::Message() << Text(lookup.name) << " at " << lookup.index);
        const JLocalVariable* found = FindVariableInScope(all, lookup.name, lookup.index);
        // A null result is mapped to -1 to match the table above.
        EXPECT_EQ(found ? found->m_slot : -1, lookup.slot);
    }

    JLocalVariableList visible;
    CollectVariablesInScope(all, 12, &visible);
    std::vector<int32_t> slots;
    for (const JLocalVariable* variable : visible) slots.push_back(variable->m_slot);
    EXPECT_EQ(slots, (std::vector<int32_t>{2, 3, 4, 5}));
}

// --- Line locations of a unit ---

TEST_F(MethodTest, AUnitsLineLocationsPassOverMethodsWithoutATable) {
    // CALC's table is good from the start; OTHER's fails once and then arrives.
    AnswerByMethod(fake, JMethod::Cmd_LineTable,
                   {{kCalc, Always(LineTableReply(0, 20, {{0, 10}, {5, 11}}))},
                    {kOther, FailingFirst(1, JDWPError::ABSENT_INFORMATION,
                                          LineTableReply(0, 9, {{0, 30}, {4, 11}}).Bytes())}});
    JReferenceType* unit = Unit();
    JLocationList* locations = nullptr;
    // The missing table of OTHER does not fail the whole call: the locations of CALC are returned
    // with success.
    ASSERT_EQ(unit->AllLineLocations(&locations), JResult::SUCCESS);
    EXPECT_EQ(CodeIndexes(*locations), (std::vector<int64_t>{0, 5}));
    delete locations;
    // The table that failed is asked for again; the one that was had is not.
    ASSERT_EQ(unit->AllLineLocations(&locations), JResult::SUCCESS);
    // Grouped by method in the order of the method list and not sorted by index: 0 and 5 are
    // CALC's, the second 0 and 4 are OTHER's. Code indexes count from the start of each method's
    // own code.
    EXPECT_EQ(CodeIndexes(*locations), (std::vector<int64_t>{0, 5, 0, 4}));
    EXPECT_FALSE(locations->OwnsElements());
    delete locations;
    // Both tables are kept by now, so this third call sends nothing; the requests listed below
    // stay at three.
    ASSERT_EQ(unit->AllLineLocations(&locations), JResult::SUCCESS);
    EXPECT_EQ(locations->size(), 4u);
    delete locations;
    EXPECT_EQ(
        MethodCommands(fake, JMethod::Cmd_LineTable),
        (std::vector<std::pair<uint64_t, uint64_t>>{{kUnitID, kCalc}, {kUnitID, kOther}, {kUnitID, kOther}}));

    // Line 11 is in both methods: the first method's location answers.
    JLocation* location = nullptr;
    ASSERT_EQ(unit->LocationsOfLine(11, &location), JResult::SUCCESS);
    EXPECT_EQ(std::memcmp(location->Record().methodID, Id(kCalc).bytes, 8), 0);
    ASSERT_EQ(unit->LocationsOfLine(30, &location), JResult::SUCCESS);
    EXPECT_EQ(std::memcmp(location->Record().methodID, Id(kOther).bytes, 8), 0);
}

TEST_F(MethodTest, LocationsOfLinePassesOverAMethodWhoseTableFails) {
    AnswerByMethod(fake, JMethod::Cmd_LineTable,
                   {{kCalc, AlwaysError(JDWPError::ABSENT_INFORMATION)},
                    {kOther, Always(LineTableReply(0, 9, {{2, 11}}))}});
    JLocation* location = nullptr;
    ASSERT_EQ(Unit()->LocationsOfLine(11, &location), JResult::SUCCESS);
    EXPECT_EQ(location->Record().index, 2);
    // When no readable table has the line, the answer is that the location is invalid; the error
    // from CALC's table is not what the caller gets.
    EXPECT_EQ(Unit()->LocationsOfLine(12, &location), JDWPError::INVALID_LOCATION);
    EXPECT_EQ(location, nullptr);
}

TEST_F(MethodTest, LocationsOfLineAnswersWhenTheMethodsCannotBeHad) {
    // Without the method list there is nothing to search, so this error reaches the caller, unlike
    // that of a single line table.
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Methods, AlwaysError(JDWPError::INVALID_CLASS));
    JLocation* location = reinterpret_cast<JLocation*>(1);
    EXPECT_EQ(Unit()->LocationsOfLine(11, &location), JDWPError::INVALID_CLASS);
    EXPECT_EQ(location, nullptr);
    JLocationList* locations = reinterpret_cast<JLocationList*>(1);
    EXPECT_EQ(Unit()->AllLineLocations(&locations), JDWPError::INVALID_CLASS);
    EXPECT_EQ(locations, nullptr);
    // Two calls, two requests: a failed method list is not kept, so a later call can still
    // succeed.
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Methods), 2u);
}

}  // namespace
}  // namespace zjdwp::test
