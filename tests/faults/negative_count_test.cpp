// A list reply whose count is negative is broken, not empty: the lazy fact is not kept, and the next call
// asks the debuggee again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fake_types.h"
#include "tests/support/byte_builder.h"
#include "tests/support/connected_vm.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

// The ids the scripted debuggee hands out for the one type and its one method. They need only be
// used alike in the lookup and the method replies.
constexpr uint64_t kUnit = 0x10;
constexpr uint64_t kMethod = 0x20;
constexpr char kSignature[] = "L$Ruvano/Procedure/APP/CALC_TOTAL;";

// Asks for the type by signature and returns the first mirror found, or null when the lookup
// yields no list or an empty one. Only the list is freed on return; the mirror in it is used by
// the caller afterwards.
JReferenceType* Unit(JVirtualMachine* vm) {
    JReferenceTypeList* found = nullptr;
    EXPECT_EQ(vm->ClassesBySignature(L"L$Ruvano/Procedure/APP/CALC_TOTAL;", &found), JResult::SUCCESS);
    std::unique_ptr<JReferenceTypeList> held(found);
    return found && !found->empty() ? (*found)[0] : nullptr;
}

// A well-formed method list: the count 1, then id, name, signature and modifier bits of a single
// method.
const std::vector<uint8_t> kOneMethod =
    ByteBuilder().I32(1).MethodID(kMethod).String("CALC_TOTAL").String("()V").I32(1).Bytes();

TEST(NegativeCounts, AreBrokenRepliesAndTheFactIsAskedForAgain) {
    // One lazily fetched fact: commandSet and command name the exchange, broken is its first reply
    // and good its second.
    struct Case {
        const char* name;
        uint8_t commandSet;
        uint8_t command;
        std::vector<uint8_t> broken;
        std::vector<uint8_t> good;
        // Asks for the fact: the result and the number of entries.
        std::function<std::pair<int32_t, size_t>(JReferenceType*)> ask;
    };
    // The count does not open every reply. In a line table it follows two 64-bit values, and in a
    // variable table one 32-bit value, so those fields are well formed and only the count is
    // negative.
    const Case cases[] = {
        {"fields", JReferenceType::CmdSet, JReferenceType::Cmd_Fields, ByteBuilder().I32(-1).Bytes(),
         ByteBuilder().I32(1).FieldID(1).String("TOTAL").String("L$Ruvano/Builtin/NUMBER;").I32(8).Bytes(),
         [](JReferenceType* unit) {
             // A null list counts as 0 entries, so a failed call that hands nothing out compares
             // equal to INTERNAL with 0.
             JFieldList* fields = nullptr;
             const int32_t result = unit->Fields(&fields);
             std::unique_ptr<JFieldList> held(fields);
             return std::make_pair(result, fields ? fields->size() : 0);
         }},
        {"methods", JReferenceType::CmdSet, JReferenceType::Cmd_Methods, ByteBuilder().I32(-3).Bytes(),
         kOneMethod,
         [](JReferenceType* unit) {
             JMethodList* methods = nullptr;
             const int32_t result = unit->Methods(&methods);
             std::unique_ptr<JMethodList> held(methods);
             return std::make_pair(result, methods ? methods->size() : 0);
         }},
        {"line table", JMethod::CmdSet, JMethod::Cmd_LineTable, ByteBuilder().I64(0).I64(9).I32(-1).Bytes(),
         ByteBuilder().I64(0).I64(9).I32(2).I64(0).I32(3).I64(5).I32(4).Bytes(),
         [](JReferenceType* unit) {
             // Line tables hang off a method, so the method list has to be fetched first; it
             // succeeds in both rounds, and only the line table request meets the broken reply.
             JMethodList* methods = nullptr;
             EXPECT_EQ(unit->Methods(&methods), JResult::SUCCESS);
             std::unique_ptr<JMethodList> held(methods);
             JLineNumberList* lines = nullptr;
             const int32_t result = (*methods)[0]->AllLineNumbers(&lines);
             std::unique_ptr<JLineNumberList> heldLines(lines);
             return std::make_pair(result, lines ? lines->size() : 0);
         }},
        {"variable table", JMethod::CmdSet, JMethod::Cmd_VariableTable, ByteBuilder().I32(0).I32(-2).Bytes(),
         ByteBuilder()
             .I32(0)
             .I32(1)
             .I64(0)
             .String("TOTAL")
             .String("L$Ruvano/Builtin/NUMBER;")
             .I32(9)
             .I32(0)
             .Bytes(),
         [](JReferenceType* unit) {
             JMethodList* methods = nullptr;
             EXPECT_EQ(unit->Methods(&methods), JResult::SUCCESS);
             std::unique_ptr<JMethodList> held(methods);
             JLocalVariableList* variables = nullptr;
             const int32_t result = (*methods)[0]->Variables(&variables);
             std::unique_ptr<JLocalVariableList> heldVariables(variables);
             return std::make_pair(result, variables ? variables->size() : 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new connection for each case, so no fact kept by an earlier case can answer a later
        // one.
        ConnectedVM connected;
        AnswerTypes(connected.fake, {{kUnit, JTypeTag::CLASS, kSignature}});
        // Must come before the case's own handler: in the "methods" case both are for the same
        // command, and the broken reply has to win.
        connected.fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Methods,
                          FirstThen(kOneMethod, kOneMethod));
        connected.fake.On(c.commandSet, c.command, FirstThen(c.broken, c.good));
        JReferenceType* unit = Unit(connected.vm);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(c.ask(unit), std::make_pair(JDWPError::INTERNAL, size_t{0}));
        EXPECT_EQ(c.ask(unit),
                  std::make_pair(JResult::SUCCESS, size_t{c.command == JMethod::Cmd_LineTable ? 2u : 1u}));
        // Exactly two requests: the failure was not kept as an answer, and neither call asked
        // twice.
        EXPECT_EQ(connected.fake.CountOf(c.commandSet, c.command), 2u);
    }
}

}  // namespace
}  // namespace zjdwp::test
