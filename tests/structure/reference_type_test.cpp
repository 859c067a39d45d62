/*
 * Checks how the client side of a JDWP debugger mirrors the debuggee's reference types, from
 * creating a mirror to reading its fields, nested types, static values, superclass and array
 * element. A fake debuggee answers the commands and records them, so a test can check what the
 * caller gets, how many commands it cost and which bytes were sent. The base fixture installs
 * answers for a handful of types; a test then replaces single answers with fake.On, fetches a
 * mirror through the probe and questions it. Mirrors and their fetched facts live as long as the
 * connection, so the expected command counts depend on the order of calls within a test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/connected_vm.h"
#include "tests/support/fake_types.h"
#include "tests/support/host_objects.h"
#include "tests/support/mirror_probe.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"
#include "zjdwp/values.h"

namespace zjdwp::test {
namespace {

// The fixture answers for these five IDs. Tests that need other types pick numbers outside this
// range, such as 0x200 upward, and the nested type cases count on 9 and 0x999 having no answer.
constexpr uint64_t kUnitID = 0x100;
constexpr uint64_t kSuperID = 0x101;
constexpr uint64_t kArrayID = 0x102;
constexpr uint64_t kStringID = 0x103;
constexpr uint64_t kObjectTypeID = 0x104;
const std::string kUnit = "L$Ruvano/Package/APP/PKG;";
const std::string kSuper = "L$Ruvano/Package/APP/BASE;";
const std::string kArray = "[Ljava/lang/String;";
const std::string kString = "Ljava/lang/String;";
const std::string kObjectType = "L$Ruvano/Type/APP/ADDRESS_T;";

// Gives every test its own connection and fake debuggee, so the command counts start afresh and no
// mirror is carried over from another test.
class ReferenceTypeTest : public ::testing::Test {
  protected:
    // A failed ASSERT here is fatal, so googletest skips the test body instead of running it on a
    // null VM.
    void SetUp() override {
        ASSERT_NE(connected.vm, nullptr);
        AnswerTypes(fake, {{kUnitID, JTypeTag::CLASS, kUnit},
                           {kSuperID, JTypeTag::CLASS, kSuper},
                           {kArrayID, JTypeTag::ARRAY, kArray},
                           {kStringID, JTypeTag::CLASS, kString},
                           {kObjectTypeID, JTypeTag::CLASS, kObjectType}});
    }

    // A failed lookup is recorded but does not end the test, so the result can be null. Callers
    // that go on to use the mirror depend on the ID having an answer.
    JReferenceType* TypeOf(uint8_t tag, uint64_t id) {
        JReferenceType* type = nullptr;
        EXPECT_EQ(probe.GetRefTypeByID(tag, Id(id), &type), JResult::SUCCESS);
        return type;
    }
    // The first call in a test makes the mirror and costs one Signature and one Status command;
    // later calls return the registered mirror. Tests that count those two commands have to
    // include this cost.
    JClassType* Unit() { return dynamic_cast<JClassType*>(TypeOf(JTypeTag::CLASS, kUnitID)); }
    size_t Count(uint8_t commandSet, uint8_t command) const { return fake.CountOf(commandSet, command); }
    // The data of the last command of that kind.
    std::vector<uint8_t> LastData(uint8_t commandSet, uint8_t command) const {
        return fake.LastDataOf(commandSet, command);
    }
    // Fields of the unit: answers Fields with these entries (ID, name, signature, modifiers).
    JFieldList* FieldsOfUnit(JReferenceType* unit, const ByteBuilder& reply) {
        // The handler stays installed after this function returns, while the reply is often a
        // temporary of the caller, so the lambda holds its own copy of the bytes.
        fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Fields,
                [body = reply.Bytes()](const RecordedCommand&) { return Answer::Ok(body); });
        JFieldList* fields = nullptr;
        // The reply takes effect only if the unit has not fetched its fields yet, because a
        // successful fetch is kept. The list belongs to the caller, who must delete it.
        EXPECT_EQ(unit->Fields(&fields), JResult::SUCCESS);
        return fields;
    }

    // The declaration order matters: members are initialized from top to bottom, and both the
    // reference to the fake and the probe are taken from this connection.
    ConnectedVM connected;
    FakeDebuggee& fake = connected.fake;
    MirrorProbe probe{connected.vm};
};

// --- Creation and registration ---

TEST_F(ReferenceTypeTest, AMirrorIsMadeFromSignatureAndStatusOnce) {
    JClassType* unit = Unit();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(Text(unit->m_signature), L"L$Ruvano/Package/APP/PKG;");
    EXPECT_EQ(unit->ZemloKind(), JTypeEnum::REFERENCE);
    // Making a mirror takes exactly these two commands, and the Signature request carries the ID
    // that was asked for.
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Signature), 1u);
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Status), 1u);
    EXPECT_EQ(ByteReader(LastData(JReferenceType::CmdSet, JReferenceType::Cmd_Signature)).RefTypeID(),
              kUnitID);

    // A second request by ID and a search by signature must both end at the same object. The
    // counts below still stand at one, so neither went back to the debuggee.
    EXPECT_EQ(Unit(), unit);
    JType* found = nullptr;
    EXPECT_TRUE(probe.FindTypeBySignature(L"L$Ruvano/Package/APP/PKG;", &found));
    EXPECT_EQ(found, unit);
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Signature), 1u);
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Status), 1u);
}

TEST_F(ReferenceTypeTest, AFailedCreationRegistersNothingAndIsAskedAgain) {
    // The first Status command fails and the following ones answer 7, so creation breaks off after
    // the type's signature has been requested but before the mirror is complete.
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Status,
            FailingFirst(1, JDWPError::INVALID_CLASS, ByteBuilder().I32(7).Bytes()));
    JReferenceType* type = nullptr;
    EXPECT_EQ(probe.GetRefTypeByID(JTypeTag::CLASS, Id(kUnitID), &type), JDWPError::INVALID_CLASS);
    EXPECT_EQ(type, nullptr);
    JType* found = nullptr;
    // Mirrors can be found by ID and by signature. Both ways are checked, since a half-made type
    // left in either one would be handed out later.
    EXPECT_FALSE(probe.FindTypeByID(Id(kUnitID), &found));
    EXPECT_FALSE(probe.FindTypeBySignature(L"L$Ruvano/Package/APP/PKG;", &found));

    EXPECT_NE(Unit(), nullptr);
    // Two Signature commands show that the signature read during the failed attempt was not kept:
    // the retry starts again from the beginning.
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Signature), 2u);
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Status), 2u);

    // A reply too short for its signature.
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Signature,
            [](const RecordedCommand&) { return Answer::Ok(ByteBuilder().I32(40)); });
    // The reply announces a string of 40 bytes and then ends. The array type is used because it
    // has no mirror yet, so its signature really has to be fetched.
    EXPECT_EQ(probe.GetRefTypeByID(JTypeTag::ARRAY, Id(kArrayID), &type), JDWPError::INTERNAL);
    EXPECT_FALSE(probe.FindTypeByID(Id(kArrayID), &found));
}

TEST_F(ReferenceTypeTest, HostThreadsRacingForOneTypeGetOneMirror) {
    constexpr int kThreads = 8;
    // Sized before the threads start, so each thread writes to its own element and the vector
    // never reallocates under the pointers handed out. That is why no lock is needed here.
    std::vector<JReferenceType*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread works through a probe of its own; what they share is the VM and
            // therefore its registered types.
            MirrorProbe own(connected.vm);
            EXPECT_EQ(own.GetRefTypeByID(JTypeTag::CLASS, Id(kUnitID), &seen[t]), JResult::SUCCESS);
        });
    }
    // Joining comes before any read of the results, both to order the memory accesses and because
    // the threads refer to locals of this test.
    for (std::thread& thread : threads) thread.join();
    // A set collapses equal pointers, so size one means that all eight threads got the same
    // mirror. The null check that follows rules out eight equal nulls.
    EXPECT_EQ(std::set<JReferenceType*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(Unit(), seen[0]);
    // Only a lower bound is certain: several threads may ask for the signature before one of them
    // has registered the mirror. The promise is one mirror, not one command.
    EXPECT_GE(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Signature), 1u);
}

TEST_F(ReferenceTypeTest, TypeBySignatureAsksTheDebuggeeEveryTime) {
    JType* type = nullptr;
    // The signature goes to the debuggee as a ClassesBySignature query, and the ID in its answer
    // is then resolved to a mirror.
    ASSERT_EQ(probe.GetTypeBySignature(L"Ljava/lang/String;", &type), JResult::SUCCESS);
    EXPECT_NE(dynamic_cast<JClassType*>(type), nullptr);
    EXPECT_EQ(ByteReader(LastData(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature)).String(),
              kString);
    JType* again = nullptr;
    ASSERT_EQ(probe.GetTypeBySignature(L"Ljava/lang/String;", &again), JResult::SUCCESS);
    EXPECT_EQ(again, type);
    // Two searches cost two queries, since the debuggee may load or unload classes in between. The
    // mirror itself is reused, so its Signature command was sent once.
    EXPECT_EQ(Count(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature), 2u);
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Signature), 1u);

    // The debuggee knows no such class. The caller gets ILLEGAL_ARGUMENT, and the pointer left
    // over from the search before is reset to null.
    EXPECT_EQ(probe.GetTypeBySignature(L"LNoSuchClass;", &type), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(type, nullptr);
    // An empty signature cannot be sent.
    EXPECT_EQ(probe.GetTypeBySignature(L"", &type), JDWPError::INTERNAL);
    // Three queries in all: two for the string class and one for the unknown class. The empty
    // signature fails before anything is sent.
    EXPECT_EQ(Count(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature), 3u);
}

// --- Lazy facts: one command the first time, none after; a failed fetch is asked again ---

struct LazyFact {
    // Names the row in the failure trace, which is the one way to tell apart rows that use the
    // same command.
    const char* name;
    uint8_t commandSet;
    uint8_t command;
    // The answer from the second command on; the first one is made to fail.
    std::vector<uint8_t> reply;
    // Tag and ID choose the type that is asked. The tag must fit the cast inside the row's
    // function, for instance ARRAY where it casts to JArrayType.
    uint8_t tag;
    uint64_t id;
    // Asks for the fact once and returns the result code. It runs for the failing call as well as
    // the successful ones, so it has to check the output for both and release what it was given.
    std::function<int32_t(JReferenceType*)> ask;
};

TEST(LazyFacts, EveryLazyFactIsFetchedOnce) {
    const LazyFact facts[] = {
        {"Modifiers", JReferenceType::CmdSet, JReferenceType::Cmd_Modifiers, ByteBuilder().I32(0x11).Bytes(),
         JTypeTag::CLASS, kUnitID,
         [](JReferenceType* type) {
             // Starts at -1 so that a call which leaves the output alone is noticed: success must
             // write 0x11 and failure must write 0.
             int32_t modifiers = -1;
             const int32_t result = type->Modifiers(&modifiers);
             EXPECT_EQ(modifiers, result == JResult::SUCCESS ? 0x11 : 0);
             return result;
         }},
        {"SourceName", JReferenceType::CmdSet, JReferenceType::Cmd_SourceFile,
         ByteBuilder().String("pkg.zpl").Bytes(), JTypeTag::CLASS, kUnitID,
         [](JReferenceType* type) {
             wchar_t* name = nullptr;
             const int32_t result = type->SourceName(&name);
             if (result == JResult::SUCCESS) {
                 EXPECT_EQ(Text(name), L"pkg.zpl");
             } else {
                 EXPECT_EQ(name, nullptr);
             }
             // The string is the caller's to free. After a failure the pointer is null, which free
             // accepts.
             std::free(name);
             return result;
         }},
        {"Fields", JReferenceType::CmdSet, JReferenceType::Cmd_Fields,
         ByteBuilder().I32(1).FieldID(5).String("TOTAL").String("Ljava/lang/String;").I32(1).Bytes(),
         JTypeTag::CLASS, kUnitID,
         [](JReferenceType* type) {
             JFieldList* fields = nullptr;
             const int32_t result = type->Fields(&fields);
             if (result == JResult::SUCCESS) {
                 EXPECT_EQ(fields->size(), 1u);
             } else {
                 EXPECT_EQ(fields, nullptr);
             }
             delete fields;
             return result;
         }},
        {"FieldByName", JReferenceType::CmdSet, JReferenceType::Cmd_Fields,
         ByteBuilder().I32(1).FieldID(5).String("TOTAL").String("Ljava/lang/String;").I32(1).Bytes(),
         JTypeTag::CLASS, kUnitID,
         [](JReferenceType* type) {
             // Translating the code back lets this row share the loop's expectation of
             // ABSENT_INFORMATION for the first call. The row also shows that a lookup by name
             // fills the same field cache by itself, without a prior call to Fields.
             JField* field = nullptr;
             const int32_t result = type->FieldByName(L"TOTAL", &field);
             // The fields' failure is answered as no such field.
             return result == JDWPError::INVALID_FIELDID ? int32_t{JDWPError::ABSENT_INFORMATION} : result;
         }},
        {"Fields empty", JReferenceType::CmdSet, JReferenceType::Cmd_Fields, ByteBuilder().I32(0).Bytes(),
         JTypeTag::CLASS, kUnitID,
         [](JReferenceType* type) {
             // A type without fields is a fetched fact too. If an empty list were taken for "not
             // fetched yet", the third call would send another command and the count would be 3
             // instead of 2.
             JFieldList* fields = nullptr;
             const int32_t result = type->Fields(&fields);
             if (result == JResult::SUCCESS) {
                 EXPECT_TRUE(fields->empty());
             }
             delete fields;
             return result;
         }},
        {"SuperClass", JClassType::CmdSet, JClassType::Cmd_SuperClass,
         ByteBuilder().RefTypeID(kSuperID).Bytes(), JTypeTag::CLASS, kUnitID,
         [](JReferenceType* type) {
             // The reply holds just an ID, so the superclass mirror still has to be made. This is
             // why the loop also installs an answer for kSuperID.
             JClassType* superclass = nullptr;
             const int32_t result = dynamic_cast<JClassType*>(type)->SuperClass(&superclass);
             if (result == JResult::SUCCESS) {
                 EXPECT_EQ(Text(superclass->m_signature), L"L$Ruvano/Package/APP/BASE;");
             } else {
                 EXPECT_EQ(superclass, nullptr);
             }
             return result;
         }},
        {"ElementSignature", JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature,
         ByteBuilder().I32(1).U8(JTypeTag::CLASS).RefTypeID(kStringID).I32(7).Bytes(), JTypeTag::ARRAY,
         kArrayID,
         [](JReferenceType* type) {
             // An array finds its element through a ClassesBySignature query, so the command
             // counted here belongs to the virtual machine's command set and not to the array
             // type.
             wchar_t* signature = nullptr;
             const int32_t result = dynamic_cast<JArrayType*>(type)->ElementSignature(&signature);
             if (result == JResult::SUCCESS) {
                 EXPECT_EQ(Text(signature), L"Ljava/lang/String;");
             }
             std::free(signature);
             return result;
         }},
    };
    for (const LazyFact& fact : facts) {
        SCOPED_TRACE(fact.name);
        // Each fact on a fresh connection, so that no cache is warm.
        ConnectedVM fresh;
        ASSERT_NE(fresh.vm, nullptr);
        AnswerTypes(fresh.fake, {{kUnitID, JTypeTag::CLASS, kUnit},
                                 {kSuperID, JTypeTag::CLASS, kSuper},
                                 {kArrayID, JTypeTag::ARRAY, kArray},
                                 {kStringID, JTypeTag::CLASS, kString}});
        // Must come after AnswerTypes, because the ElementSignature row replaces an answer for
        // ClassesBySignature that would otherwise stand.
        fresh.fake.On(fact.commandSet, fact.command,
                      FailingFirst(1, JDWPError::ABSENT_INFORMATION, fact.reply));
        MirrorProbe own(fresh.vm);
        JReferenceType* type = nullptr;
        ASSERT_EQ(own.GetRefTypeByID(fact.tag, Id(fact.id), &type), JResult::SUCCESS);
        // The three calls trace the cache: the first fails and leaves the count at 1, the second
        // fetches again and brings it to 2, the third is answered from the cache and the count
        // stays at 2. A cached failure would show in the second call.
        EXPECT_EQ(fact.ask(type), JDWPError::ABSENT_INFORMATION);
        EXPECT_EQ(fresh.fake.CountOf(fact.commandSet, fact.command), 1u);
        EXPECT_EQ(fact.ask(type), JResult::SUCCESS);
        EXPECT_EQ(fresh.fake.CountOf(fact.commandSet, fact.command), 2u);
        EXPECT_EQ(fact.ask(type), JResult::SUCCESS);
        EXPECT_EQ(fresh.fake.CountOf(fact.commandSet, fact.command), 2u);
    }
}

TEST_F(ReferenceTypeTest, StatusIsAskedEveryTime) {
    JClassType* unit = Unit();
    int32_t status = 0;
    EXPECT_EQ(unit->Status(&status), JResult::SUCCESS);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(unit->Status(&status), JResult::SUCCESS);
    // Three commands: one from making the mirror in Unit() and one for each of the two calls. The
    // status changes while the debuggee runs, so the value read at creation is not reused.
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Status), 3u);
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Status,
            [](const RecordedCommand&) { return Answer::Error(JDWPError::INVALID_CLASS); });
    EXPECT_EQ(unit->Status(&status), JDWPError::INVALID_CLASS);
    // A failed call overwrites the earlier 7 with the error status, so a caller that ignores the
    // result code does not go on with an old status.
    EXPECT_EQ(status, JClassStatus::CLASS_STATUS_ERROR);
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Status,
            [](const RecordedCommand&) { return Answer::Ok(); });
    // The debuggee reports success but sends no data. Missing data counts as an INTERNAL error,
    // unlike the debuggee's own error above, which is passed through.
    EXPECT_EQ(unit->Status(&status), JDWPError::INTERNAL);
    EXPECT_EQ(status, JClassStatus::CLASS_STATUS_ERROR);
}

TEST_F(ReferenceTypeTest, AccessTestsAnswerWhetherTheirBitIsSet) {
    struct Case {
        int32_t bits;
        bool isPublic, isPrivate, isProtected;
    };
    // Each bit is tested on its own: 0x0007 answers yes to all three questions, and 0x0018 to none
    // of them because its bits lie outside the three. The bits are not treated as exclusive.
    const Case cases[] = {
        {0x0000, false, false, false}, {0x0001, true, false, false}, {0x0002, false, true, false},
        {0x0004, false, false, true},  {0x0007, true, true, true},   {0x0018, false, false, false},
    };
    // Modifiers are cached per type, so every case needs a type of its own. IDs run from 0x200,
    // which lets the handler turn an ID back into an index: 0x203 belongs to case 3.
    std::vector<FakeType> types;
    for (size_t i = 0; i < std::size(cases); ++i)
        types.push_back({0x200 + i, JTypeTag::CLASS, "L$Ruvano/Procedure/APP/P" + std::to_string(i) + ";"});
    AnswerTypes(fake, types);
    // The table is captured by copy, so the installed handler does not refer to a local of this
    // test.
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Modifiers, [cases](const RecordedCommand& command) {
        const uint64_t id = ByteReader(command.data).RefTypeID().value_or(0);
        return Answer::Ok(ByteBuilder().I32(cases[id - 0x200].bits));
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].bits);
        JReferenceType* type = TypeOf(JTypeTag::CLASS, 0x200 + i);
        // Each flag starts as the opposite of the expected answer, so a test method that returns
        // SUCCESS without writing its output is caught.
        bool isPublic = !cases[i].isPublic, isPrivate = !cases[i].isPrivate,
             isProtected = !cases[i].isProtected;
        EXPECT_EQ(type->IsPublic(&isPublic), JResult::SUCCESS);
        EXPECT_EQ(type->IsPrivate(&isPrivate), JResult::SUCCESS);
        EXPECT_EQ(type->IsProtected(&isProtected), JResult::SUCCESS);
        EXPECT_EQ(isPublic, cases[i].isPublic);
        EXPECT_EQ(isPrivate, cases[i].isPrivate);
        EXPECT_EQ(isProtected, cases[i].isProtected);
    }
    // Eighteen questions cost six commands: the three access tests of a type share one fetch of
    // its modifiers.
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Modifiers), std::size(cases));
}

TEST_F(ReferenceTypeTest, AFailedAccessTestLeavesItsAnswerAlone) {
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Modifiers,
            [](const RecordedCommand&) { return Answer::Error(JDWPError::INVALID_CLASS); });
    JClassType* unit = Unit();
    // Run once with true and once with false, because a single start value could not tell "left
    // alone" from "set to that value". Modifiers differs here: its output becomes 0 on failure.
    bool answer = true;
    EXPECT_EQ(unit->IsPublic(&answer), JDWPError::INVALID_CLASS);
    EXPECT_TRUE(answer);
    answer = false;
    EXPECT_EQ(unit->IsPrivate(&answer), JDWPError::INVALID_CLASS);
    EXPECT_FALSE(answer);
}

// --- Fields ---

TEST_F(ReferenceTypeTest, FieldsAreReadInOrderAndFoundByNameAndID) {
    JClassType* unit = Unit();
    JFieldList* fields = FieldsOfUnit(unit, ByteBuilder()
                                                .I32(2)
                                                .FieldID(0x51)
                                                .String("Total")
                                                .String("Ljava/lang/String;")
                                                .I32(0x9)
                                                .FieldID(0x52)
                                                .String("COUNT")
                                                .String("L$Ruvano/Builtin/NUMBER;")
                                                .I32(0));
    ASSERT_NE(fields, nullptr);
    ASSERT_EQ(fields->size(), 2u);
    // The list is the caller's but the fields are not. The test deletes the list further down and
    // goes on using the field it took from it.
    EXPECT_FALSE(fields->OwnsElements());
    JField* total = (*fields)[0];
    EXPECT_EQ(Text(total->m_name), L"Total");
    EXPECT_EQ(Text(total->m_signature), L"Ljava/lang/String;");
    EXPECT_EQ(IdNumber(total->FieldID()), 0x51u);
    int32_t modifiers = 0;
    // 0x9 is 0x8 + 0x1, the static and the public bit. The start values are the reverse of what is
    // expected, so each call has to write its answer.
    bool isStatic = false, isPublic = false, isFinal = true;
    EXPECT_EQ(total->Modifiers(&modifiers), JResult::SUCCESS);
    EXPECT_EQ(modifiers, 0x9);
    total->IsStatic(&isStatic);
    total->IsPublic(&isPublic);
    total->IsFinal(&isFinal);
    EXPECT_TRUE(isStatic);
    EXPECT_TRUE(isPublic);
    EXPECT_FALSE(isFinal);
    JReferenceType* declaring = nullptr;
    EXPECT_EQ(total->DeclaringType(&declaring), JResult::SUCCESS);
    EXPECT_EQ(declaring, unit);
    wchar_t* typeName = nullptr;
    EXPECT_EQ((*fields)[1]->TypeName(&typeName), JResult::SUCCESS);
    // The type name is shortened from the declared signature: for L$Ruvano/Builtin/NUMBER; the
    // prefix and the closing semicolon are dropped.
    EXPECT_EQ(Text(typeName), L"NUMBER");
    std::free(typeName);
    delete fields;  // the list only: the fields stay the type's

    JField* field = nullptr;
    // Without the flag the name must match in case, so TOTAL misses the field Total and resets the
    // output to null. Passing false ignores case.
    EXPECT_EQ(unit->FieldByName(L"Total", &field), JResult::SUCCESS);
    EXPECT_EQ(field, total);
    EXPECT_EQ(unit->FieldByName(L"TOTAL", &field), JDWPError::INVALID_FIELDID);
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(unit->FieldByName(L"TOTAL", false, &field), JResult::SUCCESS);
    EXPECT_EQ(field, total);
    // Ignoring case still compares whole names: neither a longer name nor a mere beginning of the
    // field's name matches.
    EXPECT_EQ(unit->FieldByName(L"TOTALS", false, &field), JDWPError::INVALID_FIELDID);
    EXPECT_EQ(unit->FieldByName(L"Tota", false, &field), JDWPError::INVALID_FIELDID);
    // The list, the five lookups by name and the field's own questions were served by a single
    // Fields command.
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Fields), 1u);
}

TEST_F(ReferenceTypeTest, AFieldsReplyCutShortKeepsNothingAndIsAskedAgain) {
    // One complete entry shared by both replies. In the cut reply it comes before the broken one,
    // so the reader has already parsed a field when it fails.
    const ByteBuilder first = ByteBuilder().FieldID(0x51).String("A").String("LA;").I32(0);
    // The second entry announces a signature of 30 bytes and then the data ends.
    ByteBuilder cut = ByteBuilder().I32(2).Raw(first.Bytes()).FieldID(0x52).String("B").I32(30);
    ByteBuilder whole =
        ByteBuilder().I32(2).Raw(first.Bytes()).FieldID(0x52).String("B").String("LB;").I32(0);
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Fields, FirstThen(cut.Bytes(), whole.Bytes()));
    JClassType* unit = Unit();
    JFieldList* fields = nullptr;
    EXPECT_EQ(unit->Fields(&fields), JDWPError::INTERNAL);
    EXPECT_EQ(fields, nullptr);
    JField* field = nullptr;
    // The lookup has to fetch again, since field B with its signature exists only in the whole
    // reply. Had the first entry been kept from the cut reply, B would not be found.
    EXPECT_EQ(unit->FieldByName(L"B", &field), JResult::SUCCESS);
    EXPECT_EQ(Text(field->m_signature), L"LB;");
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Fields), 2u);
}

// --- Nested types, class object ---

TEST_F(ReferenceTypeTest, NestedTypesResolveToRegisteredMirrors) {
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_NestedTypes, [](const RecordedCommand&) {
        return Answer::Ok(ByteBuilder()
                              .I32(2)
                              .U8(JTypeTag::CLASS)
                              .RefTypeID(kSuperID)
                              .U8(JTypeTag::ARRAY)
                              .RefTypeID(kArrayID));
    });
    JClassType* unit = Unit();
    JReferenceTypeList* nested = nullptr;
    ASSERT_EQ(unit->NestedTypes(&nested), JResult::SUCCESS);
    ASSERT_EQ(nested->size(), 2u);
    // The nested type is the very mirror that a lookup by ID returns, not a copy made for the
    // list.
    EXPECT_EQ((*nested)[0], TypeOf(JTypeTag::CLASS, kSuperID));
    EXPECT_NE(dynamic_cast<JArrayType*>((*nested)[1]), nullptr);
    // Deletes the list alone; the mirrors in it stay registered, as the second call shows.
    delete nested;
    // Asked anew, but the mirrors are the registered ones.
    ASSERT_EQ(unit->NestedTypes(&nested), JResult::SUCCESS);
    delete nested;
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_NestedTypes), 2u);
    // Three signatures: the unit, the superclass and the array. Neither the lookup above nor the
    // second NestedTypes call had to ask for one again.
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Signature), 3u);
}

TEST_F(ReferenceTypeTest, NestedTypesFailWhole) {
    struct Case {
        const char* name;
        std::vector<uint8_t> reply;
        int32_t result;
    };
    // One bad entry spoils the whole answer. In the interface case the first entry resolves, yet
    // the caller gets no list. A reply that cannot be read gives INTERNAL, while an ID the
    // debuggee rejects gives INVALID_CLASS.
    const Case cases[] = {
        {"no count", {}, JDWPError::INTERNAL},
        {"cut entry", ByteBuilder().I32(1).U8(JTypeTag::CLASS).Raw({0, 0, 1}).Bytes(), JDWPError::INTERNAL},
        {"an interface the debuggee does not know",
         ByteBuilder()
             .I32(2)
             .U8(JTypeTag::CLASS)
             .RefTypeID(kSuperID)
             .U8(JTypeTag::INTERFACE)
             .RefTypeID(9)
             .Bytes(),
         JDWPError::INVALID_CLASS},
        {"unknown class", ByteBuilder().I32(1).U8(JTypeTag::CLASS).RefTypeID(0x999).Bytes(),
         JDWPError::INVALID_CLASS},
    };
    JClassType* unit = Unit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_NestedTypes,
                [body = c.reply](const RecordedCommand&) { return Answer::Ok(body); });
        // The output starts at a real list, so a method that fails without resetting the pointer
        // is noticed. The list lives on the stack, so the method may overwrite the pointer but
        // must not delete what it finds there.
        JReferenceTypeList stale;
        JReferenceTypeList* nested = &stale;
        EXPECT_EQ(unit->NestedTypes(&nested), c.result);
        EXPECT_EQ(nested, nullptr);
    }
}

TEST_F(ReferenceTypeTest, ClassObjectIsANewReferenceForTheCaller) {
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_ClassObject,
            [](const RecordedCommand&) { return Answer::Ok(ByteBuilder().ObjectID(0xC1A55)); });
    JClassType* unit = Unit();
    JClassObjectReference* object = nullptr;
    ASSERT_EQ(unit->ClassObject(&object), JResult::SUCCESS);
    EXPECT_EQ(object->Tag(), JTag::CLASS_OBJECT);
    EXPECT_EQ(object->ValueKind(), JTypeEnum::REFERENCE);
    EXPECT_EQ(IdNumber(object->ObjectID()), 0xC1A55u);
    EXPECT_EQ(ByteReader(LastData(JReferenceType::CmdSet, JReferenceType::Cmd_ClassObject)).RefTypeID(),
              kUnitID);
    // The reference was made for this caller, who gives it up here, unlike a type mirror, which is
    // never released by these tests.
    object->Dispose();
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_ClassObject,
            [](const RecordedCommand&) { return Answer::Ok(ByteBuilder().I32(1)); });
    // Four bytes are too few for an object ID. The output still holds the disposed reference at
    // this point and must come back as null.
    EXPECT_EQ(unit->ClassObject(&object), JDWPError::INTERNAL);
    EXPECT_EQ(object, nullptr);
}

// --- Static values ---

class StaticValuesTest : public ReferenceTypeTest {
  protected:
    // Sets up the unit with three fields whose declared types are a string, an object and an
    // array, in this order. Tests refer to them by position, so the middle one, ID 0x62, is the
    // object field.
    void SetUp() override {
        // Runs first because making the unit needs the type answers it installs.
        ReferenceTypeTest::SetUp();
        unit = Unit();
        fields = FieldsOfUnit(unit, ByteBuilder()
                                        .I32(3)
                                        .FieldID(0x61)
                                        .String("NAME")
                                        .String(kString)
                                        .I32(8)
                                        .FieldID(0x62)
                                        .String("ADDRESS")
                                        .String(kObjectType)
                                        .I32(8)
                                        .FieldID(0x63)
                                        .String("NAMES")
                                        .String(kArray)
                                        .I32(8));
        ASSERT_NE(fields, nullptr);
    }
    // Frees the list only; its fields belong to the unit. If setup stopped early the pointer is
    // still null, which delete accepts.
    void TearDown() override { delete fields; }

    // Replaces the answer to later GetValues commands. The bytes are copied into the handler,
    // since the reply is usually a temporary.
    void AnswerValues(const ByteBuilder& reply) {
        fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_GetValues,
                [body = reply.Bytes()](const RecordedCommand&) { return Answer::Ok(body); });
    }

    // The mirror belongs to the connection and is not deleted here, whereas the field list below
    // is owned by the fixture.
    JClassType* unit = nullptr;
    JFieldList* fields = nullptr;
};

TEST_F(StaticValuesTest, OneValuePerFieldInFieldOrder) {
    AnswerValues(ByteBuilder()
                     .I32(3)
                     .U8(JTag::STRING)
                     .ObjectID(0x1001)
                     .U8(JTag::OBJECT)
                     .ObjectID(0x1002)
                     .U8(JTag::ARRAY)
                     .ObjectID(0x1003));
    JValueList* values = nullptr;
    ASSERT_EQ(unit->GetValues(fields, &values), JResult::SUCCESS);
    ASSERT_EQ(values->size(), 3u);
    // The list does not own its values, so deleting it alone would not release them. This is why
    // the tests pass it to DisposeAll and not to delete.
    EXPECT_FALSE(values->OwnsElements());
    EXPECT_NE(dynamic_cast<JStringReference*>((*values)[0]), nullptr);
    EXPECT_NE(dynamic_cast<JObjectReference*>((*values)[1]), nullptr);
    EXPECT_NE(dynamic_cast<JArrayReference*>((*values)[2]), nullptr);
    const uint8_t tags[] = {JTag::STRING, JTag::OBJECT, JTag::ARRAY};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*values)[i]->Tag(), tags[i]);
        EXPECT_FALSE((*values)[i]->IsZemlo());
        const uint8_t* id = (*values)[i]->ObjectID();
        // The object IDs in the reply rise by one from 0x1001, so the third value must carry
        // 0x1003. A swapped or skipped value would show.
        EXPECT_EQ(IdNumber(id), 0x1001u + i);
    }
    DisposeAll(values);

    // Reads back the request: the type's ID, the number of fields, then the field IDs in list
    // order with nothing after them. The reply names no fields, so this order is what ties a value
    // to its field.
    ByteReader sent(LastData(JReferenceType::CmdSet, JReferenceType::Cmd_GetValues));
    EXPECT_EQ(sent.RefTypeID(), kUnitID);
    EXPECT_EQ(sent.I32(), 3);
    EXPECT_EQ(sent.FieldID(), 0x61u);
    EXPECT_EQ(sent.FieldID(), 0x62u);
    EXPECT_EQ(sent.FieldID(), 0x63u);
    EXPECT_TRUE(sent.AtEnd());
    // The kinds come from the declared signatures: no type is looked up in the debuggee.
    EXPECT_EQ(Count(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature), 0u);
}

TEST_F(StaticValuesTest, RepliesThatEndTheWalk) {
    struct Case {
        const char* name;
        ByteBuilder reply;
        int32_t result;
        // Compared only when the call succeeds; failing rows carry 0 as a filler.
        size_t count;
    };
    // Reading stops at the shorter of the two: one value for three fields gives 1, four values
    // give 3. A negative count is an error and not an empty list. A value that is cut short or has
    // an unknown tag discards those already read, because without its width the start of the next
    // value cannot be found.
    const Case cases[] = {
        {"no values", ByteBuilder().I32(0), JResult::SUCCESS, 0},
        {"negative count", ByteBuilder().I32(-3), JDWPError::INTERNAL, 0},
        {"fewer values than fields", ByteBuilder().I32(1).U8(JTag::STRING).ObjectID(1), JResult::SUCCESS, 1},
        {"more values than fields",
         ByteBuilder().I32(4).U8('s').ObjectID(1).U8('L').ObjectID(2).U8('[').ObjectID(3).U8('L').ObjectID(4),
         JResult::SUCCESS, 3},
        {"no count", ByteBuilder(), JDWPError::INTERNAL, 0},
        {"cut in the second value", ByteBuilder().I32(3).U8('s').ObjectID(1).U8('L').Raw({0, 0}),
         JDWPError::INTERNAL, 0},
        // Each value in the width its tag names: an int static among object statics.
        {"an int among objects", ByteBuilder().I32(3).U8('s').ObjectID(1).U8('I').I32(7).U8('L').ObjectID(3),
         JResult::SUCCESS, 3},
        {"a tag of no known width", ByteBuilder().I32(3).U8('s').ObjectID(1).U8('x').I32(7),
         JDWPError::INVALID_TAG, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same unit and fields serve every case, which works because static values are
        // requested anew with each call.
        AnswerValues(c.reply);
        JValueList* values = nullptr;
        EXPECT_EQ(unit->GetValues(fields, &values), c.result);
        if (c.result != JResult::SUCCESS) {
            EXPECT_EQ(values, nullptr);
            continue;
        }
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->size(), c.count);
        DisposeAll(values);
    }
}

// A declared type the debuggee has not loaded (or an interface) costs no other value.
TEST_F(StaticValuesTest, AFieldWhoseTypeIsNotLoadedIsReadAllTheSame) {
    fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature,
            [](const RecordedCommand&) { return Answer::Ok(ByteBuilder().I32(0)); });
    // One value for three fields is enough here: the string value must get its kind although the
    // debuggee claims to know no class at all.
    AnswerValues(ByteBuilder().I32(1).U8(JTag::STRING).ObjectID(1));
    JValueList* values = nullptr;
    ASSERT_EQ(unit->GetValues(fields, &values), JResult::SUCCESS);
    ASSERT_EQ(values->size(), 1u);
    EXPECT_NE(dynamic_cast<JStringReference*>((*values)[0]), nullptr);
    DisposeAll(values);
    EXPECT_EQ(Count(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature), 0u);
}

TEST_F(StaticValuesTest, GetValueHandsOutTheOneValue) {
    AnswerValues(ByteBuilder().I32(1).U8(JTag::OBJECT).ObjectID(0x77));
    JValue* value = nullptr;
    // Asks for the second field alone, so the request below must hold a count of 1 and the field
    // ID 0x62.
    ASSERT_EQ(unit->GetValue((*fields)[1], &value), JResult::SUCCESS);
    EXPECT_EQ(value->Tag(), JTag::OBJECT);
    value->Dispose();
    ByteReader sent(LastData(JReferenceType::CmdSet, JReferenceType::Cmd_GetValues));
    EXPECT_EQ(sent.RefTypeID(), kUnitID);
    EXPECT_EQ(sent.I32(), 1);
    EXPECT_EQ(sent.FieldID(), 0x62u);

    // A reply holding no value is a broken reply.
    AnswerValues(ByteBuilder().I32(0));
    // GetValues accepts a count of 0 and returns an empty list, but here one value was asked for,
    // so its absence is an error.
    EXPECT_EQ(unit->GetValue((*fields)[1], &value), JDWPError::INTERNAL);
    EXPECT_EQ(value, nullptr);

    // A missing field or field list is refused before anything is sent, which the unchanged count
    // proves.
    const size_t sentBefore = Count(JReferenceType::CmdSet, JReferenceType::Cmd_GetValues);
    EXPECT_EQ(unit->GetValue(nullptr, &value), JDWPError::ILLEGAL_ARGUMENT);
    JValueList* values = nullptr;
    EXPECT_EQ(unit->GetValues(nullptr, &values), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_GetValues), sentBefore);
}

TEST_F(StaticValuesTest, SetValueSendsTheFieldAndTheUntaggedObjectID) {
    fake.On(JClassType::CmdSet, JClassType::Cmd_SetValues,
            [](const RecordedCommand&) { return Answer::Ok(); });
    JValue* value = nullptr;
    // Builds a value from a bare ID through the probe, so no GetValues reply is needed to have
    // something to assign.
    ASSERT_EQ(probe.CreateObjectValue(JTag::OBJECT, JTypeEnum::REFERENCE, Id(0xABC), &value),
              JResult::SUCCESS);
    EXPECT_EQ(unit->SetValue((*fields)[1], value), JResult::SUCCESS);
    // The object ID follows the field ID directly. A tag byte in between would shift the ID and
    // leave a byte over at the end.
    ByteReader sent(LastData(JClassType::CmdSet, JClassType::Cmd_SetValues));
    EXPECT_EQ(sent.RefTypeID(), kUnitID);
    EXPECT_EQ(sent.I32(), 1);
    EXPECT_EQ(sent.FieldID(), 0x62u);
    EXPECT_EQ(sent.ObjectID(), 0xABCu);
    EXPECT_TRUE(sent.AtEnd());
    fake.On(JClassType::CmdSet, JClassType::Cmd_SetValues,
            [](const RecordedCommand&) { return Answer::Error(JDWPError::TYPE_MISMATCH); });
    // The debuggee's own refusal reaches the caller unchanged.
    EXPECT_EQ(unit->SetValue((*fields)[1], value), JDWPError::TYPE_MISMATCH);
    EXPECT_EQ(unit->SetValue(nullptr, value), JDWPError::ILLEGAL_ARGUMENT);
    // The value stays with the caller, whether SetValue succeeded or failed, and is released once
    // after its last use.
    value->Dispose();
}

// --- Class and array types ---

TEST_F(ReferenceTypeTest, SuperClassIsFetchedOnceAndLookedUpEveryTime) {
    fake.On(JClassType::CmdSet, JClassType::Cmd_SuperClass,
            [](const RecordedCommand&) { return Answer::Ok(ByteBuilder().RefTypeID(kSuperID)); });
    JClassType* unit = Unit();
    JClassType* superclass = nullptr;
    ASSERT_EQ(unit->SuperClass(&superclass), JResult::SUCCESS);
    EXPECT_EQ(superclass, TypeOf(JTypeTag::CLASS, kSuperID));
    JClassType* again = nullptr;
    ASSERT_EQ(unit->SuperClass(&again), JResult::SUCCESS);
    EXPECT_EQ(again, superclass);
    // Two calls, one command: the superclass's ID is kept after the first answer, and the second
    // call finds the mirror from it.
    EXPECT_EQ(Count(JClassType::CmdSet, JClassType::Cmd_SuperClass), 1u);
    EXPECT_EQ(ByteReader(LastData(JClassType::CmdSet, JClassType::Cmd_SuperClass)).RefTypeID(), kUnitID);

    // A superclass ID that names an array type is no superclass.
    JClassType* other = dynamic_cast<JClassType*>(TypeOf(JTypeTag::CLASS, kStringID));
    // Uses another class because the unit's superclass is already cached and would not be asked
    // for again.
    fake.On(JClassType::CmdSet, JClassType::Cmd_SuperClass,
            [](const RecordedCommand&) { return Answer::Ok(ByteBuilder().RefTypeID(kArrayID)); });
    // The SuperClass reply holds an ID without a type tag, so the mirror registered here is what
    // tells that the ID belongs to an array.
    TypeOf(JTypeTag::ARRAY, kArrayID);
    EXPECT_EQ(other->SuperClass(&superclass), JDWPError::INVALID_CLASS);
    EXPECT_EQ(superclass, nullptr);
}

TEST_F(ReferenceTypeTest, ArrayTypesKnowTheirElementType) {
    auto* array = dynamic_cast<JArrayType*>(TypeOf(JTypeTag::ARRAY, kArrayID));
    ASSERT_NE(array, nullptr);
    wchar_t* name = nullptr;
    ASSERT_EQ(array->ElementTypeName(&name), JResult::SUCCESS);
    // Derived from [Ljava/lang/String; by dropping the bracket and the semicolon and turning
    // slashes into dots. The leading L stays.
    EXPECT_EQ(Text(name), L"Ljava.lang.String");
    std::free(name);
    JType* element = nullptr;
    ASSERT_EQ(array->ElementType(&element), JResult::SUCCESS);
    EXPECT_EQ(element, TypeOf(JTypeTag::CLASS, kStringID));
    wchar_t* signature = nullptr;
    ASSERT_EQ(array->ElementSignature(&signature), JResult::SUCCESS);
    EXPECT_EQ(Text(signature), L"Ljava/lang/String;");
    std::free(signature);
    // Name, type and signature of the element together cost one query, and that query names the
    // element's signature without the array bracket.
    EXPECT_EQ(Count(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature), 1u);
    EXPECT_EQ(ByteReader(LastData(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature)).String(),
              kString);

    // A type mirrored as an array whose signature is no array signature.
    JReferenceType* odd = nullptr;
    // This overload is given the signature and status directly, which allows a pairing of tag and
    // signature that the installed answers do not offer.
    ASSERT_EQ(probe.GetRefTypeByID(JTypeTag::ARRAY, Id(0x300), NewText(L"LNotAnArray;"), 7, &odd),
              JResult::SUCCESS);
    // Without a leading bracket there is no element signature to derive, so the call fails before
    // any query; the count stays at 1 and the output, still pointing at freed text, becomes null.
    EXPECT_EQ(dynamic_cast<JArrayType*>(odd)->ElementSignature(&signature), JDWPError::INTERNAL);
    EXPECT_EQ(signature, nullptr);
    EXPECT_EQ(Count(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature), 1u);
}

}  // namespace
}  // namespace zjdwp::test
