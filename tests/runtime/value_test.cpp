/*
 * Checks how object, string, array and class-object values talk to the debuggee, against a fake
 * one that replies as scripted. A test sets the reply to a command with Answer or Refuse, calls
 * the value's method, and then checks the result code, what was handed out, and through LastSent
 * and Count what crossed the wire. The fixture holds the connection, one object value and a list
 * of four fields fetched on first use. That first use sends commands of its own, so a test that
 * compares command totals has to fetch its fields before it takes the first total.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/connected_vm.h"
#include "tests/support/fake_types.h"
#include "tests/support/host_objects.h"
#include "tests/support/kept_id.h"
#include "tests/support/mirror_probe.h"
#include "zjdwp/constants.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"
#include "zjdwp/values.h"
#include "zjdwp/virtual_machine.h"

namespace zjdwp::test {
namespace {

// Field IDs of 4 bytes and object IDs of 2, so that every width is the announced one and not 8.
const test::IdSizes kSizes{4, 8, 2, 8, 8};
// Fills both of the two bytes that an object ID has on this connection.
constexpr uint64_t kObjectID = 0x4242;
// The four type IDs that SetUp makes known to the fake. The tests use IDs outside this set, 0x666
// and 0x999, for types the debuggee does not know.
constexpr uint64_t kUnitID = 0x100;
constexpr uint64_t kStringTypeID = 0x101;
constexpr uint64_t kArrayTypeID = 0x102;
constexpr uint64_t kRecordTypeID = 0x103;
const std::string kUnit = "L$Ruvano/Package/APP/PKG;";
const std::string kString = "Ljava/lang/String;";
const std::string kArray = "[Ljava/lang/String;";
const std::string kRecord = "L$Ruvano/Type/APP/ADDRESS_T;";

// Reads the ID at the announced two bytes, so a value that kept it at another width would show up
// as a different number.
uint64_t ObjectIDOf(const JValue* value) {
    return IdNumber(value->ObjectID(), kSizes.object);
}

// Each test gets its own connection, so command counts start afresh and replies set in one test do
// not reach another.
class ValueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests use connected.vm
        // without checking it.
        ASSERT_NE(connected.vm, nullptr);
        AnswerTypes(fake, {{kUnitID, JTypeTag::CLASS, kUnit},
                           {kStringTypeID, JTypeTag::CLASS, kString},
                           {kArrayTypeID, JTypeTag::ARRAY, kArray},
                           {kRecordTypeID, JTypeTag::CLASS, kRecord}});
        object = Make(JTag::OBJECT, kObjectID);
    }
    // Runs before the members are destroyed, so the field list goes while the connection still
    // exists. When Fields was not called the pointer is null and the delete does nothing.
    void TearDown() override { delete fields; }

    // Makes a reference value directly, without a reply that carries it. An id of 0 makes the null
    // reference. EXPECT_EQ does not stop the test, so after a failed creation the result may be
    // empty.
    ValuePtr Make(uint8_t tag, uint64_t id) {
        JValue* value = nullptr;
        EXPECT_EQ(probe.CreateObjectValue(tag, JTypeEnum::REFERENCE, Id(id, kSizes.object), &value),
                  JResult::SUCCESS);
        return ValuePtr(value);
    }
    // The cast relies on SetUp having made the value with the tag OBJECT.
    JObjectReference& Object() const { return *static_cast<JObjectReference*>(object.get()); }
    // The unit's fields NAME, NAMES, ADDRESS and DONE, whose types the debuggee knows but for DONE.
    const JFieldList& Fields() {
        // The list is fetched once and kept until TearDown, so JField pointers taken from it stay
        // good for the whole test and later calls send nothing.
        if (fields) return *fields;
        // The count of 4 must match the entries after it, each an ID, a name, a signature and an
        // int. The IDs 0x61 to 0x64 are what the tests later look for in the commands sent.
        fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Fields, [](const RecordedCommand&) {
            return Answer::Ok(ByteBuilder(kSizes)
                                  .I32(4)
                                  .FieldID(0x61)
                                  .String("NAME")
                                  .String(kString)
                                  .I32(1)
                                  .FieldID(0x62)
                                  .String("NAMES")
                                  .String(kArray)
                                  .I32(1)
                                  .FieldID(0x63)
                                  .String("ADDRESS")
                                  .String(kRecord)
                                  .I32(1)
                                  .FieldID(0x64)
                                  .String("DONE")
                                  .String("Z")
                                  .I32(1));
        });
        JReferenceType* unit = nullptr;
        EXPECT_EQ(probe.GetRefTypeByID(JTypeTag::CLASS, Id(kUnitID), &unit), JResult::SUCCESS);
        EXPECT_EQ(unit->Fields(&fields), JResult::SUCCESS);
        return *fields;
    }
    // Compares by text and returns null when no field has the name; tests that dereference or
    // capture the result can assert on it first.
    JField* FieldNamed(const std::wstring& name) {
        for (JField* field : Fields())
            if (name == field->m_name) return field;
        return nullptr;
    }
    // The first three fields, whose types resolve.
    JFieldList* ThreeFields() {
        // The fields belong to the list that Fields keeps, so this one is made with false. The
        // caller deletes just the list.
        auto* three = new JFieldList(false);
        for (size_t i = 0; i < 3; ++i) three->push_back(Fields()[i]);
        return three;
    }

    // The lambda keeps its own copy of the bytes, so the builder may be a temporary. Setting a
    // reply again for the same command replaces the earlier one, which the loops over cases rely
    // on. Inside the lambda Answer::Ok still means the type, because a lookup before :: passes
    // over functions such as this one.
    void Answer(uint8_t commandSet, uint8_t command, const ByteBuilder& reply) {
        fake.On(commandSet, command,
                [body = reply.Bytes()](const RecordedCommand&) { return Answer::Ok(body); });
    }
    // The debuggee replies with an error code and no data; the tests expect that code back from
    // the method unchanged.
    void Refuse(uint8_t commandSet, uint8_t command, int16_t error) {
        fake.On(commandSet, command, [error](const RecordedCommand&) { return Answer::Error(error); });
    }
    // Starts an empty reply whose IDs are written at the widths of this connection, not at a fixed
    // 8 bytes.
    ByteBuilder Reply() const { return ByteBuilder(kSizes); }
    // The data of the last command of that kind.
    ByteReader LastSent(uint8_t commandSet, uint8_t command) const {
        // Reading starts at the first byte of the data, so a test reads the parts in the order
        // they were sent and ends with AtEnd to show that nothing followed them.
        return ByteReader(fake.LastDataOf(commandSet, command), kSizes);
    }
    // Counts from the start of the connection, not since the last call, so a loop has to compare
    // with a running total.
    size_t Count(uint8_t commandSet, uint8_t command) const { return fake.CountOf(commandSet, command); }

    // The order of these members matters: fake refers into connected and probe is made from
    // connected.vm, so connected must come first. Destruction runs the other way round, which
    // releases object before the connection it belongs to.
    ConnectedVM connected{kSizes};
    FakeDebuggee& fake = connected.fake;
    MirrorProbe probe{connected.vm};
    ValuePtr object;
    JFieldList* fields = nullptr;
};

// --- The type of a value ---

TEST_F(ValueTest, TheTypeIsFetchedOnceAndIsTheRegistrysMirror) {
    // The reply names the type by its ID alone; its signature comes from what AnswerTypes set up
    // for kRecordTypeID.
    Answer(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType,
           Reply().U8(JTypeTag::CLASS).RefTypeID(kRecordTypeID));
    JType* type = nullptr;
    ASSERT_EQ(object->Type(&type), JResult::SUCCESS);
    JReferenceType* registered = nullptr;
    ASSERT_EQ(probe.GetRefTypeByID(JTypeTag::CLASS, Id(kRecordTypeID), &registered), JResult::SUCCESS);
    // Compares pointers: the value must hand out the one mirror the registry holds, not an equal
    // one of its own.
    EXPECT_EQ(type, registered);
    EXPECT_EQ(Text(type->m_signature), L"L$Ruvano/Type/APP/ADDRESS_T;");
    JReferenceType* referenceType = nullptr;
    ASSERT_EQ(Object().ReferenceType(&referenceType), JResult::SUCCESS);
    EXPECT_EQ(referenceType, registered);
    // Type and ReferenceType share the answer that was kept, so two calls make one command.
    EXPECT_EQ(Count(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType), 1u);
    ByteReader sent = LastSent(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType);
    EXPECT_EQ(sent.ObjectID(), kObjectID);
    EXPECT_TRUE(sent.AtEnd());
}

// A failed fetch must leave nothing behind that would stop the next call from asking again, and
// must set the caller's pointer to null.
TEST_F(ValueTest, ATypeThatCouldNotBeHadIsAskedAgain) {
    struct Case {
        const char* name;
        bool refuse;
        ByteBuilder reply;
        int32_t result;
    };
    // The second reply holds three of the eight bytes of a reference type ID. The unknown class
    // has to stay last: its reply is complete, so after it the object no longer asks, and a case
    // that followed would break the count.
    const Case cases[] = {
        {"refused", true, Reply(), JDWPError::INVALID_OBJECT},
        {"no type ID", false, Reply().U8(JTypeTag::CLASS).Raw({0, 0, 1}), JDWPError::INTERNAL},
        {"unknown class", false, Reply().U8(JTypeTag::CLASS).RefTypeID(0x666), JDWPError::INVALID_CLASS},
    };
    size_t asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refuse)
            Refuse(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType, JDWPError::INVALID_OBJECT);
        else
            Answer(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType, c.reply);
        // A pointer that is not null and is not dereferenced, so the null found afterwards must
        // have been written by the call.
        JType* type = reinterpret_cast<JType*>(1);
        EXPECT_EQ(object->Type(&type), c.result);
        EXPECT_EQ(type, nullptr);
        // Each case must add exactly one command, which brings the total to 1, 2 and then 3.
        EXPECT_EQ(Count(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType), ++asked);
    }
    // The unknown class was read whole: the object's type is known, only its mirror could not be made.
    Answer(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType,
           Reply().U8(JTypeTag::CLASS).RefTypeID(kUnitID));
    JType* type = nullptr;
    // The reply now names a known type, yet the result is still INVALID_CLASS: the object goes by
    // the 0x666 it read before, and the total stays at 3.
    EXPECT_EQ(object->Type(&type), JDWPError::INVALID_CLASS);
    EXPECT_EQ(Count(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType), asked);
}

TEST_F(ValueTest, OnlyAnObjectWithIDZeroIsNullAndNothingIsAsked) {
    struct Case {
        const char* name;
        ValuePtr value;
        bool null;
    };
    JPrimitiveValue* zero = nullptr;
    ASSERT_EQ(JPrimitiveValue::CreateInt(connected.vm, 0, &zero), JResult::SUCCESS);
    JValue* number = nullptr;
    // A value of another kind than REFERENCE, made with ID 0 to show that it counts as null too.
    ASSERT_EQ(probe.CreateObjectValue(JTag::OBJECT, JTypeEnum::NUMBER, Id(0, kSizes.object), &number),
              JResult::SUCCESS);
    // The table takes over zero and number, so they are released along with the values that Make
    // created. The int shows that a primitive holding 0 is a value and not a null.
    Case cases[] = {
        {"an object", Make(JTag::OBJECT, kObjectID), false}, {"the null object", Make(JTag::OBJECT, 0), true},
        {"a null string", Make(JTag::STRING, 0), true},      {"a null array", Make(JTag::ARRAY, 0), true},
        {"a null Zemlo value", ValuePtr(number), true},      {"an int of 0", ValuePtr(zero), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value->IsNull(), c.null) << c.name;
    // IsNull must answer from the ID it already holds, without a command.
    EXPECT_EQ(Count(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType), 0u);
    EXPECT_EQ(Count(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues), 0u);
}

// --- Field values ---

TEST_F(ValueTest, GetValuesSendsTheFieldsInOrderAndMakesOneValueEach) {
    // One tagged value for each of the three fields, in the order they are asked for. The last has
    // ID 0, which is how a null field arrives.
    Answer(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues,
           Reply()
               .I32(3)
               .U8(JTag::STRING)
               .ObjectID(0x1001)
               .U8(JTag::ARRAY)
               .ObjectID(0x1002)
               .U8(JTag::OBJECT)
               .ObjectID(0));
    std::unique_ptr<JFieldList> three(ThreeFields());
    JValueList* values = nullptr;
    ASSERT_EQ(Object().GetValues(three.get(), &values), JResult::SUCCESS);
    ASSERT_NE(values, nullptr);
    // The list does not own its values, so deleting it alone would leave them behind; DisposeAll
    // below releases them with it.
    EXPECT_FALSE(values->OwnsElements());
    ASSERT_EQ(values->size(), 3u);
    EXPECT_NE(dynamic_cast<JStringReference*>((*values)[0]), nullptr);
    EXPECT_NE(dynamic_cast<JArrayReference*>((*values)[1]), nullptr);
    // A null field is an object whose ID is 0.
    EXPECT_EQ((*values)[2]->Tag(), JTag::OBJECT);
    const uint64_t ids[] = {0x1001, 0x1002, 0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ObjectIDOf((*values)[i]), ids[i]);
        EXPECT_EQ((*values)[i]->ValueKind(), JTypeEnum::REFERENCE);
        EXPECT_FALSE((*values)[i]->IsZemlo());
    }
    DisposeAll(values);

    // The command holds the object's ID, the count and the field IDs, which at these widths is 2 +
    // 4 + 3 * 4 = 18 bytes.
    ByteReader sent = LastSent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues);
    EXPECT_EQ(sent.ObjectID(), kObjectID);
    EXPECT_EQ(sent.I32(), 3);
    EXPECT_EQ(sent.FieldID(), 0x61u);
    EXPECT_EQ(sent.FieldID(), 0x62u);
    EXPECT_EQ(sent.FieldID(), 0x63u);
    EXPECT_TRUE(sent.AtEnd());
    // The kinds come from the declared signatures: no type is looked up in the debuggee.
    EXPECT_EQ(Count(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature), 0u);
}

// Every failure releases the values already made (AddressSanitizer sees any left behind).
TEST_F(ValueTest, GetValuesRepliesThatEndTheWalk) {
    struct Case {
        const char* name;
        ByteBuilder reply;
        int32_t result;
        size_t count;
    };
    // Three fields are asked for in each case. The length of the list follows the smaller number:
    // a count of 1 gives one value, and a count of 4 gives three with the fourth ignored. A count
    // that promises more than the data holds is an error, as is a negative one, and then there is
    // no list at all, not a shorter one.
    const Case cases[] = {
        {"no values", Reply().I32(0), JResult::SUCCESS, 0},
        {"negative count", Reply().I32(-2), JDWPError::INTERNAL, 0},
        {"fewer values than fields", Reply().I32(1).U8('s').ObjectID(1), JResult::SUCCESS, 1},
        {"more values than fields",
         Reply().I32(4).U8('s').ObjectID(1).U8('[').ObjectID(2).U8('L').ObjectID(3).U8('L').ObjectID(4),
         JResult::SUCCESS, 3},
        {"no count", Reply().Raw({0, 0}), JDWPError::INTERNAL, 0},
        {"fewer values than counted", Reply().I32(3).U8('s').ObjectID(1).U8('[').ObjectID(2),
         JDWPError::INTERNAL, 0},
        {"cut in the third ID", Reply().I32(3).U8('s').ObjectID(1).U8('[').ObjectID(2).U8('L').Raw({0}),
         JDWPError::INTERNAL, 0},
        {"a thread among objects", Reply().I32(3).U8('s').ObjectID(1).U8('[').ObjectID(2).U8('t').ObjectID(3),
         JDWPError::NOT_IMPLEMENTED, 0},
    };
    std::unique_ptr<JFieldList> three(ThreeFields());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues, c.reply);
        JValueList* values = reinterpret_cast<JValueList*>(1);
        EXPECT_EQ(Object().GetValues(three.get(), &values), c.result);
        // After a failure the caller has nothing to release, so the pointer must be null and the
        // case ends here.
        if (c.result != JResult::SUCCESS) {
            EXPECT_EQ(values, nullptr);
            continue;
        }
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->size(), c.count);
        DisposeAll(values);
    }
}

// A declared type the debuggee does not know costs no other value.
TEST_F(ValueTest, AFieldWhoseTypeIsUnknownIsReadAllTheSame) {
    // DONE, the fourth field, names a type the debuggee does not know.
    Answer(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues,
           Reply().I32(4).U8('s').ObjectID(1).U8('[').ObjectID(2).U8('L').ObjectID(3).U8('L').ObjectID(4));
    JValueList* values = nullptr;
    // Passes all four fields, DONE included, where the other tests stop at the three whose types
    // resolve.
    ASSERT_EQ(Object().GetValues(&Fields(), &values), JResult::SUCCESS);
    ASSERT_EQ(values->size(), 4u);
    EXPECT_EQ(ObjectIDOf((*values)[3]), 4u);
    DisposeAll(values);
    // Counts no lookup by signature, which is why an unknown declared type cannot make the call
    // fail.
    EXPECT_EQ(Count(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature), 0u);
}

// Asks for a single field through the same command as GetValues. The value belongs to the caller,
// who disposes of it.
TEST_F(ValueTest, GetValueHandsOutTheOneValue) {
    Answer(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues,
           Reply().I32(1).U8(JTag::OBJECT).ObjectID(0x77));
    JValue* value = nullptr;
    ASSERT_EQ(Object().GetValue(FieldNamed(L"ADDRESS"), &value), JResult::SUCCESS);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(ObjectIDOf(value), 0x77u);
    value->Dispose();
    ByteReader sent = LastSent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues);
    EXPECT_EQ(sent.ObjectID(), kObjectID);
    EXPECT_EQ(sent.I32(), 1);
    EXPECT_EQ(sent.FieldID(), 0x63u);
    EXPECT_TRUE(sent.AtEnd());

    // A reply without the value is broken, not a value.
    for (int32_t count : {0, -1}) {
        SCOPED_TRACE(count);
        // GetValues takes a count of 0 as an empty list, but here the caller was promised a value,
        // so both 0 and -1 are reported as INTERNAL.
        Answer(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues, Reply().I32(count));
        value = reinterpret_cast<JValue*>(1);
        EXPECT_EQ(Object().GetValue(FieldNamed(L"ADDRESS"), &value), JDWPError::INTERNAL);
        EXPECT_EQ(value, nullptr);
    }
    Refuse(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues, JDWPError::INVALID_OBJECT);
    EXPECT_EQ(Object().GetValue(FieldNamed(L"ADDRESS"), &value), JDWPError::INVALID_OBJECT);
    EXPECT_EQ(value, nullptr);
}

// Arguments are checked before anything is written, so a null costs no command and leaves the out
// pointers null.
TEST_F(ValueTest, NullFieldsAreRefusedWithoutSending) {
    JFieldList withNull(false);
    withNull.push_back(FieldNamed(L"NAME"));
    withNull.push_back(nullptr);
    // Taken after the first FieldNamed, which sends the commands that fetch the fields. The later
    // FieldNamed uses the kept list and does not change the total.
    const size_t before = fake.Commands().size();
    JValueList* values = reinterpret_cast<JValueList*>(1);
    EXPECT_EQ(Object().GetValues(nullptr, &values), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(values, nullptr);
    values = reinterpret_cast<JValueList*>(1);
    // The first entry is a good field, yet the whole list is refused because of the second.
    EXPECT_EQ(Object().GetValues(&withNull, &values), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(values, nullptr);
    JValue* value = reinterpret_cast<JValue*>(1);
    EXPECT_EQ(Object().GetValue(nullptr, &value), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(value, nullptr);
    bool answer = true;
    EXPECT_EQ(Object().GetBooleanValue(nullptr, &answer), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(Object().SetValue(nullptr, object.get()), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(Object().SetValue(FieldNamed(L"NAME"), nullptr), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(fake.Commands().size(), before);
}

// The value's ID goes out without a tag in front of it: 2 bytes of object ID, 4 of count, 4 of
// field ID and 2 of value make 12. A tag would shift the last read and leave a byte over.
TEST_F(ValueTest, SetValueSendsTheFieldAndTheUntaggedObjectID) {
    fake.On(JObjectReference::CmdSet, JObjectReference::Cmd_SetValues,
            [](const RecordedCommand&) { return Answer::Ok(); });
    ValuePtr text = Make(JTag::STRING, 0xABC);
    EXPECT_EQ(Object().SetValue(FieldNamed(L"NAME"), text.get()), JResult::SUCCESS);
    ByteReader sent = LastSent(JObjectReference::CmdSet, JObjectReference::Cmd_SetValues);
    EXPECT_EQ(sent.ObjectID(), kObjectID);
    EXPECT_EQ(sent.I32(), 1);
    EXPECT_EQ(sent.FieldID(), 0x61u);
    EXPECT_EQ(sent.ObjectID(), 0xABCu);
    EXPECT_TRUE(sent.AtEnd());
    // A refusal by the debuggee must come back as its own error code, not as a general failure.
    Refuse(JObjectReference::CmdSet, JObjectReference::Cmd_SetValues, JDWPError::TYPE_MISMATCH);
    EXPECT_EQ(Object().SetValue(FieldNamed(L"NAME"), text.get()), JDWPError::TYPE_MISMATCH);
}

// A value a host made of its own class, as the interface lets it derive from JValue: its tag says what it
// likes, and it holds no bits.
class HostValue : public JValue {
  public:
    // The tag is passed on unchecked, so the value can claim to be an int or a double without
    // being a JPrimitiveValue.
    HostValue(JVirtualMachine* vm, uint8_t tag) : JValue(vm, tag, Id(0)) {}
    // Deletes itself, so an instance must come from new.
    void Dispose() override { delete this; }
};

// Only a primitive value has bits to send: a host's value whose tag says primitive is refused before anything
// is written, whatever the command that would carry it.
TEST_F(ValueTest, AHostsValueThatIsNoPrimitiveIsRefusedWithoutSending) {
    // The field, the unit's mirror and the array are made ready first, so that the setters below
    // have valid targets and only the value is at fault.
    JField* name = FieldNamed(L"NAME");
    ASSERT_NE(name, nullptr);
    JReferenceType* unit = nullptr;
    ASSERT_EQ(probe.GetRefTypeByID(JTypeTag::CLASS, Id(kUnitID), &unit), JResult::SUCCESS);
    auto* unitClass = static_cast<JClassType*>(unit);  // the registry's mirror of a CLASS is a JClassType
    ValuePtr array = Make(JTag::ARRAY, 0x4343);
    auto& elements = *static_cast<JArrayReference*>(array.get());
    // Pairs each way of storing a value with the command it would send, so the loop can check that
    // this very command stayed at zero.
    struct Setter {
        const char* what;
        uint8_t commandSet;
        uint8_t command;
        std::function<int32_t(JValue*)> set;
    };
    const Setter setters[] = {
        {"ObjectReference.SetValues", JObjectReference::CmdSet, JObjectReference::Cmd_SetValues,
         [&](JValue* value) { return Object().SetValue(name, value); }},
        {"ArrayReference.SetValues", JArrayReference::CmdSet, JArrayReference::Cmd_SetValues,
         [&](JValue* value) { return elements.SetValue(0, value); }},
        {"ClassType.SetValues", JClassType::CmdSet, JClassType::Cmd_SetValues,
         [&](JValue* value) { return unitClass->SetValue(name, value); }},
    };
    // Four tags that carry no object ID, and 0. The 0 is written as uint8_t{0} because the
    // elements of a braced list in a range for must share one type.
    for (const uint8_t tag : {JTag::INT, JTag::DOUBLE, JTag::BOOLEAN, JTag::TAG_VOID, uint8_t{0}}) {
        // On the heap, where reading bits it does not have would be seen.
        ValuePtr value(new HostValue(connected.vm, tag));
        for (const Setter& setter : setters) {
            SCOPED_TRACE(std::string(setter.what) + " of tag " + std::to_string(tag));
            // The tag alone must not decide: INVALID_TAG is expected although some of these tags
            // are those of real primitives.
            EXPECT_EQ(setter.set(value.get()), JDWPError::INVALID_TAG);
            EXPECT_EQ(Count(setter.commandSet, setter.command), 0u);
        }
    }
}

// The reply must hold one value tagged BOOLEAN with its byte; a value with another tag is
// INVALID_TAG, and missing data is INTERNAL.
TEST_F(ValueTest, GetBooleanValueReadsOnlyABoolean) {
    struct Case {
        const char* name;
        ByteBuilder reply;
        int32_t result;
        bool value;  // when read
    };
    // An int of 1 is not taken for true, while the byte 0x80 is: the tag must match exactly, but
    // the byte only has to differ from 0.
    const Case cases[] = {
        {"true", Reply().I32(1).U8(JTag::BOOLEAN).U8(1), JResult::SUCCESS, true},
        {"false", Reply().I32(1).U8(JTag::BOOLEAN).U8(0), JResult::SUCCESS, false},
        {"any non-zero byte", Reply().I32(1).U8(JTag::BOOLEAN).U8(0x80), JResult::SUCCESS, true},
        {"an object", Reply().I32(1).U8(JTag::OBJECT).ObjectID(5), JDWPError::INVALID_TAG, false},
        {"an int", Reply().I32(1).U8(JTag::INT).I32(1), JDWPError::INVALID_TAG, false},
        {"no value", Reply().I32(0), JDWPError::INTERNAL, false},
        {"negative count", Reply().I32(-1), JDWPError::INTERNAL, false},
        {"no tag", Reply().I32(1), JDWPError::INTERNAL, false},
        {"no byte", Reply().I32(1).U8(JTag::BOOLEAN), JDWPError::INTERNAL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues, c.reply);
        // Starts as the opposite of what is expected, so a call that reports success without
        // writing the answer is caught.
        bool value = !c.value;
        EXPECT_EQ(Object().GetBooleanValue(FieldNamed(L"DONE"), &value), c.result);
        // After a failure the test makes no demand on what the flag holds.
        if (c.result == JResult::SUCCESS) {
            EXPECT_EQ(value, c.value);
        }
    }
    // Each case sends the same request, so looking at the last one is enough.
    ByteReader sent = LastSent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues);
    EXPECT_EQ(sent.ObjectID(), kObjectID);
    EXPECT_EQ(sent.I32(), 1);
    EXPECT_EQ(sent.FieldID(), 0x64u);
    EXPECT_TRUE(sent.AtEnd());
    // The boolean's type is never resolved: it is read as it comes.
    EXPECT_EQ(Count(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature), 0u);
}

// --- Strings and class objects ---

TEST_F(ValueTest, AStringsTextIsANewWideText) {
    ValuePtr string = Make(JTag::STRING, 0x0102);
    const JStringReference& reference = *static_cast<JStringReference*>(string.get());
    // The reply is UTF-8: ten bytes, with two characters of two bytes and one of three, which must
    // become six wide characters.
    Answer(JStringReference::CmdSet, JStringReference::Cmd_Value,
           Reply().String("Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC"));
    wchar_t* text = nullptr;
    ASSERT_EQ(reference.Value(&text), JResult::SUCCESS);
    EXPECT_EQ(Text(text), L"Gr\u00fc\u00df \u20ac");
    // The text is the caller's and is released with std::free, not with delete.
    std::free(text);
    ByteReader sent = LastSent(JStringReference::CmdSet, JStringReference::Cmd_Value);
    EXPECT_EQ(sent.ObjectID(), 0x0102u);
    EXPECT_TRUE(sent.AtEnd());

    Answer(JStringReference::CmdSet, JStringReference::Cmd_Value, Reply().String(""));
    ASSERT_EQ(reference.Value(&text), JResult::SUCCESS);
    EXPECT_EQ(Text(text), L"");
    std::free(text);

    text = reinterpret_cast<wchar_t*>(1);
    Refuse(JStringReference::CmdSet, JStringReference::Cmd_Value, JDWPError::INVALID_OBJECT);
    EXPECT_EQ(reference.Value(&text), JDWPError::INVALID_OBJECT);
    EXPECT_EQ(text, nullptr);
    text = reinterpret_cast<wchar_t*>(1);
    // Announces five bytes but brings two, so the text is cut short and must be refused, not
    // handed out in part.
    Answer(JStringReference::CmdSet, JStringReference::Cmd_Value, Reply().I32(5).Raw({'a', 'b'}));
    EXPECT_EQ(reference.Value(&text), JDWPError::INTERNAL);
    EXPECT_EQ(text, nullptr);
}

TEST_F(ValueTest, AClassObjectReflectsTheRegistrysMirror) {
    ValuePtr classObject = Make(JTag::CLASS_OBJECT, 0x0C0C);
    const JClassObjectReference& reference = *static_cast<JClassObjectReference*>(classObject.get());
    // The type tag ARRAY in the reply decides the class of the mirror, which the dynamic_cast
    // below confirms.
    Answer(JClassObjectReference::CmdSet, JClassObjectReference::Cmd_ReflectedType,
           Reply().U8(JTypeTag::ARRAY).RefTypeID(kArrayTypeID));
    JReferenceType* type = nullptr;
    ASSERT_EQ(reference.ReflectedType(&type), JResult::SUCCESS);
    EXPECT_NE(dynamic_cast<JArrayType*>(type), nullptr);
    EXPECT_EQ(Text(type->m_signature), L"[Ljava/lang/String;");
    JReferenceType* again = nullptr;
    ASSERT_EQ(reference.ReflectedType(&again), JResult::SUCCESS);
    EXPECT_EQ(again, type);
    // Asked each time; the mirror is the registry's.
    EXPECT_EQ(Count(JClassObjectReference::CmdSet, JClassObjectReference::Cmd_ReflectedType), 2u);
    // The mirror is made on the first call and found again on the second, so its signature is
    // fetched once although the reflected type is asked for twice.
    EXPECT_EQ(Count(JReferenceType::CmdSet, JReferenceType::Cmd_Signature), 1u);
    ByteReader sent = LastSent(JClassObjectReference::CmdSet, JClassObjectReference::Cmd_ReflectedType);
    EXPECT_EQ(sent.ObjectID(), 0x0C0Cu);
    EXPECT_TRUE(sent.AtEnd());

    struct Case {
        const char* name;
        ByteBuilder reply;
        int32_t result;
    };
    // The cut ID has two of its eight bytes. The last two cases use the same unknown ID 0x999:
    // with a valid type tag the class is at fault, with 7 the tag is refused.
    const Case cases[] = {
        {"no tag", Reply(), JDWPError::INTERNAL},
        {"ID cut", Reply().U8(JTypeTag::CLASS).Raw({0, 1}), JDWPError::INTERNAL},
        {"an interface the debuggee does not know", Reply().U8(JTypeTag::INTERFACE).RefTypeID(0x999),
         JDWPError::INVALID_CLASS},
        {"no type tag", Reply().U8(7).RefTypeID(0x999), JDWPError::INVALID_TAG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(JClassObjectReference::CmdSet, JClassObjectReference::Cmd_ReflectedType, c.reply);
        type = reinterpret_cast<JReferenceType*>(1);
        EXPECT_EQ(reference.ReflectedType(&type), c.result);
        EXPECT_EQ(type, nullptr);
    }
    Refuse(JClassObjectReference::CmdSet, JClassObjectReference::Cmd_ReflectedType,
           JDWPError::INVALID_OBJECT);
    EXPECT_EQ(reference.ReflectedType(&type), JDWPError::INVALID_OBJECT);
}

// A null reference (ID 0, as the debuggee sends null whatever the declared type) is never the subject of a
// command: a JVM's agent dies of ObjectReference, StringReference and ArrayReference commands about it.
TEST_F(ValueTest, TheNullObjectIsNeverAskedAbout) {
    // Fetched ahead of the count below, since the first use of the fields sends commands.
    JField* name = FieldNamed(L"NAME");
    JField* done = FieldNamed(L"DONE");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(done, nullptr);
    ValuePtr nullObject = Make(JTag::OBJECT, 0);
    ValuePtr nullString = Make(JTag::STRING, 0);
    ValuePtr nullArray = Make(JTag::ARRAY, 0);
    ValuePtr nullClass = Make(JTag::CLASS_OBJECT, 0);
    // The references below are made by dereferencing these pointers, so the test must stop here if
    // one is empty.
    ASSERT_TRUE(nullObject && nullString && nullArray && nullClass);
    // Hides the fixture's object for the rest of this test, while Object() still returns the
    // fixture's, which is not null.
    auto& object = *static_cast<JObjectReference*>(nullObject.get());
    auto& string = *static_cast<JStringReference*>(nullString.get());
    auto& array = *static_cast<JArrayReference*>(nullArray.get());
    auto& classObject = *static_cast<JClassObjectReference*>(nullClass.get());
    JFieldList one(false);
    one.push_back(name);
    const size_t before = fake.Commands().size();

    JType* type = nullptr;
    JReferenceType* referenceType = nullptr;
    JArrayType* arrayType = nullptr;
    JValueList* values = nullptr;
    JValue* value = nullptr;
    wchar_t* text = nullptr;
    int32_t length = 0;
    bool flag = false;
    // Each call is wrapped so that it runs inside the loop, under the trace that names it.
    struct Case {
        const char* what;
        std::function<int32_t()> call;
    };
    // The calls share their out variables, because only the result code is checked. Where a value
    // has to be passed it is the null object again, which shows that the subject of the command is
    // what gets refused.
    const Case cases[] = {
        {"Type", [&] { return object.Type(&type); }},
        {"ReferenceType", [&] { return object.ReferenceType(&referenceType); }},
        {"GetValues", [&] { return object.GetValues(&one, &values); }},
        {"GetValue", [&] { return object.GetValue(name, &value); }},
        {"GetBooleanValue", [&] { return object.GetBooleanValue(done, &flag); }},
        {"SetValue", [&] { return object.SetValue(name, &object); }},
        {"StringReference.Value", [&] { return string.Value(&text); }},
        {"ArrayReference.Length", [&] { return array.Length(&length); }},
        {"ArrayReference.GetValues", [&] { return array.GetValues(0, 1, &values); }},
        {"every element", [&] { return array.GetValues(&values); }},
        {"ArrayReference.GetValue", [&] { return array.GetValue(0, &value); }},
        {"ArrayReference.SetValue", [&] { return array.SetValue(0, &object); }},
        {"ArrayReference.Type", [&] { return array.Type(&arrayType); }},
        {"ReflectedType", [&] { return classObject.ReflectedType(&referenceType); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), JDWPError::INVALID_OBJECT);
    }
    // Compares the total over every command, so a call that sent some other command than its own
    // would be noticed too.
    EXPECT_EQ(fake.Commands().size(), before);
    // A null value is still a value to send: as the value stored, it crosses the wire.
    Answer(JObjectReference::CmdSet, JObjectReference::Cmd_SetValues, Reply());
    // The roles are reversed here: the fixture's object is the subject and the null string is what
    // gets stored.
    ASSERT_EQ(Object().SetValue(name, nullString.get()), JResult::SUCCESS);
    ByteReader sent = LastSent(JObjectReference::CmdSet, JObjectReference::Cmd_SetValues);
    EXPECT_EQ(sent.ObjectID(), kObjectID);
    EXPECT_EQ(sent.I32(), 1);
    // Read just to step over the field ID, so that the next read lands on the value.
    sent.FieldID();
    EXPECT_EQ(sent.ObjectID(), 0u);
}

}  // namespace
}  // namespace zjdwp::test
