// What the host asks of an event, and what that sends to the debuggee: methods, exceptions, watched fields
// and their values, and the request an event answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/connected_vm.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_methods.h"
#include "tests/support/fake_types.h"
#include "tests/support/host_objects.h"
#include "tests/support/kept_id.h"
#include "tests/support/mirror_probe.h"
#include "zjdwp/event_requests.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

constexpr uint64_t kUnitID = 0x500;
constexpr uint64_t kAddressID = 0x600;
// The methods reply in SetUp lists these two method IDs and no others. A location with any other
// method ID, such as 0x99, is unknown to the host.
constexpr uint64_t kCalc = 0x51;
constexpr uint64_t kOther = 0x52;
constexpr uint64_t kThreadID = 0x7001;
constexpr uint64_t kStaticField = 0x31;
constexpr uint64_t kInstanceField = 0x32;
constexpr uint64_t kObjectID = 0x8001;
const std::string kUnit = "L$Ruvano/Package/APP/PKG_A;";
const std::string kAddress = "L$Ruvano/Type/APP/ADDRESS_T;";
// The static bit of the modifiers in a fields reply. COUNT has it and TOTAL does not, which gives
// one field of each sort.
constexpr int32_t kStatic = 0x0008;

// The class is always the unit and the index always 4; only the method varies. The thread comes
// first, as the event kinds with a location expect.
ByteBuilder Located(uint64_t method) {
    ByteBuilder body;
    body.ObjectID(kThreadID).Location(JTypeTag::CLASS, kUnitID, method, 4);
    return body;
}

// A field event on the unit's field, in the object or (object 0) in the unit.
ByteBuilder FieldPayload(uint64_t field, uint64_t object) {
    // The object's tag is written even when its ID is 0, because the layout is fixed: an event on
    // a static field differs only in that zero ID.
    ByteBuilder body = Located(kCalc);
    body.U8(JTypeTag::CLASS).RefTypeID(kUnitID).FieldID(field).U8(JTag::OBJECT).ObjectID(object);
    return body;
}

// Connects a VM to a scripted debuggee, so a test can check both what the host gets back and which
// commands were sent for it. The replies set up here are shared; a test adds those that only it
// needs.
class EventOperationsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests may use
        // the VM without checking it again.
        ASSERT_NE(connected.vm, nullptr);
        AnswerTypes(fake, {{kUnitID, JTypeTag::CLASS, kUnit}, {kAddressID, JTypeTag::CLASS, kAddress}});
        fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Methods,
                Always(MethodsReply({{kCalc, "CALC"}, {kOther, "OTHER"}})));
        ByteBuilder fields;
        fields.I32(2);
        // Each field is written as ID, name, type signature and modifiers, after the count of 2.
        // Both fields are declared with the address type, whose signature AnswerTypes can resolve.
        fields.FieldID(kStaticField).String("COUNT").String(kAddress).I32(kStatic);
        fields.FieldID(kInstanceField).String("TOTAL").String(kAddress).I32(0);
        fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Fields, Always(fields));
    }

    // Sends one event in a set and hands out the event the host receives; the test keeps its set until its
    // end.
    template <class Event>
    Event* Receive(uint8_t kind, const ByteBuilder& payload, int32_t requestID = 1) {
        ByteBuilder body;
        body.U8(JSuspendPolicy::ALL).I32(1).U8(kind).I32(requestID).Raw(payload.Bytes());
        fake.SendEvent(body);
        // The event travels over the connection and arrives asynchronously, so the test has to
        // wait. A null result means that no set came, and the callers assert on the returned
        // event.
        EventSetPtr set = WaitForSet(connected.vm);
        if (!set) return nullptr;
        const std::vector<JEvent*> events = EventsOf(*set);
        // The event pointers stay valid, as moving the owning pointer does not move the set.
        // Without this the set would be destroyed on return, together with the event being handed
        // out.
        sets.push_back(std::move(set));
        EXPECT_EQ(events.size(), 1u);
        auto* typed = events.empty() ? nullptr : dynamic_cast<Event*>(events[0]);
        EXPECT_NE(typed, nullptr);
        return typed;
    }

    // The data of every command of that kind, in order.
    std::vector<std::vector<uint8_t>> Sent(uint8_t commandSet, uint8_t command) const {
        // Returns copies, so a result does not change with later commands. Tests use its size to
        // show how often something was asked, and an empty result to show that it was not asked at
        // all.
        std::vector<std::vector<uint8_t>> sent;
        for (const RecordedCommand& recorded : fake.CommandsOf(commandSet, command))
            sent.push_back(recorded.data);
        return sent;
    }

    ConnectedVM connected;
    FakeDebuggee& fake = connected.fake;
    // Declared last and so destroyed first: the events go before the VM they refer to.
    std::vector<EventSetPtr> sets;
};

TEST_F(EventOperationsTest, MethodEntryAndExitNameTheMethodAtTheirLocation) {
    // The location names kOther, the second method in the reply, so taking the first of the list
    // would fail.
    auto* entry = Receive<JMethodEntryEvent>(JEventKind::METHOD_ENTRY, Located(kOther));
    ASSERT_NE(entry, nullptr);
    JMethod* method = nullptr;
    ASSERT_EQ(entry->Method(&method), JResult::SUCCESS);
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(IdNumber(method->MethodID()), kOther);
    EXPECT_STREQ(method->m_name, L"OTHER");
    // The unit's methods were asked for by its ID, once.
    const auto methods = Sent(JReferenceType::CmdSet, JReferenceType::Cmd_Methods);
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_EQ(ByteReader(methods[0]).RefTypeID(), kUnitID);

    // The method ID 0x99 is in no reply. The event still arrives; only the lookup fails, and it
    // must overwrite the filler with null.
    auto* exit = Receive<JMethodExitEvent>(JEventKind::METHOD_EXIT, Located(0x99));
    ASSERT_NE(exit, nullptr);
    method = reinterpret_cast<JMethod*>(this);
    EXPECT_EQ(exit->Method(&method), JDWPError::INVALID_METHODID);
    EXPECT_EQ(method, nullptr);
}

TEST_F(EventOperationsTest, TheExceptionIsAValueOfItsTagMadeWithoutAsking) {
    // The three flags say which specialised reference class the value must have; a plain object
    // has none of them. For THREAD and INT the event itself decodes, and it is the Exception call
    // that refuses.
    const struct {
        uint8_t tag;
        int32_t result;
        bool string, array, classObject;
    } cases[] = {
        {JTag::OBJECT, JResult::SUCCESS, false, false, false},
        {JTag::STRING, JResult::SUCCESS, true, false, false},
        {JTag::ARRAY, JResult::SUCCESS, false, true, false},
        {JTag::CLASS_OBJECT, JResult::SUCCESS, false, false, true},
        {JTag::THREAD, JDWPError::NOT_IMPLEMENTED, false, false, false},
        {JTag::INT, JDWPError::NOT_IMPLEMENTED, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << char(c.tag));
        ByteBuilder payload = Located(kCalc);
        payload.U8(c.tag).ObjectID(0x4242).Location(0, 0, 0, 0);
        auto* thrown = Receive<JExceptionEvent>(JEventKind::EXCEPTION, payload);
        ASSERT_NE(thrown, nullptr);
        // Taken after the event has arrived, so commands sent while receiving it do not count. An
        // equal number afterwards shows that the value was built from the event's tag and ID
        // alone.
        const size_t sent = fake.Commands().size();
        JObjectReference* exception = nullptr;
        ASSERT_EQ(thrown->Exception(&exception), c.result);
        EXPECT_EQ(fake.Commands().size(), sent);
        if (c.result != JResult::SUCCESS) {
            EXPECT_EQ(exception, nullptr);
            continue;
        }
        ValuePtr held(exception);
        EXPECT_EQ(exception->Tag(), c.tag);
        EXPECT_EQ(exception->ValueKind(), JTypeEnum::REFERENCE);
        EXPECT_EQ(IdNumber(exception->ObjectID()), 0x4242u);
        EXPECT_EQ(dynamic_cast<JStringReference*>(exception) != nullptr, c.string);
        EXPECT_EQ(dynamic_cast<JArrayReference*>(exception) != nullptr, c.array);
        EXPECT_EQ(dynamic_cast<JClassObjectReference*>(exception) != nullptr, c.classObject);
    }
}

TEST_F(EventOperationsTest, AFieldEventFindsItsFieldInTheDeclaringType) {
    auto* access =
        Receive<JFieldAccessEvent>(JEventKind::FIELD_ACCESS, FieldPayload(kInstanceField, kObjectID));
    ASSERT_NE(access, nullptr);
    JField* field = nullptr;
    ASSERT_EQ(access->Field(&field), JResult::SUCCESS);
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field->m_name, L"TOTAL");
    const auto fields = Sent(JReferenceType::CmdSet, JReferenceType::Cmd_Fields);
    // Only one command, and it asks the declaring type named in the event. The field is then found
    // in that reply by its ID.
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(ByteReader(fields[0]).RefTypeID(), kUnitID);

    // Field ID 0x39 is not among the two in the reply, so the lookup ends in an error and a null
    // pointer although the event is valid.
    auto* unknown = Receive<JFieldAccessEvent>(JEventKind::FIELD_ACCESS, FieldPayload(0x39, kObjectID));
    ASSERT_NE(unknown, nullptr);
    field = reinterpret_cast<JField*>(this);
    EXPECT_EQ(unknown->Field(&field), JDWPError::INVALID_FIELDID);
    EXPECT_EQ(field, nullptr);
}

TEST_F(EventOperationsTest, AStaticFieldHasNoObjectAndIsReadThroughItsType) {
    auto* access = Receive<JFieldAccessEvent>(JEventKind::FIELD_ACCESS, FieldPayload(kStaticField, 0));
    ASSERT_NE(access, nullptr);
    const size_t before = fake.Commands().size();
    JObjectReference* object = reinterpret_cast<JObjectReference*>(this);
    // Object ID 0 means that there is no object. The answer is known from the event, so no command
    // may be sent for it.
    EXPECT_EQ(access->Object(&object), JDWPError::NULL_POINTER);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(fake.Commands().size(), before);

    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_GetValues,
            Always(ByteBuilder().I32(1).U8(JTag::OBJECT).ObjectID(0x7777)));
    JValue* value = nullptr;
    ASSERT_EQ(access->ValueCurrent(&value), JResult::SUCCESS);
    ValuePtr held(value);
    EXPECT_EQ(IdNumber(value->ObjectID()), 0x7777u);
    const auto asked = Sent(JReferenceType::CmdSet, JReferenceType::Cmd_GetValues);
    ASSERT_EQ(asked.size(), 1u);
    // The command must hold the type ID, a count of 1 and the field ID, and nothing after them.
    // AtEnd catches extra fields or IDs written too wide.
    ByteReader in(asked[0]);
    EXPECT_EQ(in.RefTypeID(), kUnitID);
    EXPECT_EQ(in.I32(), 1);
    EXPECT_EQ(in.FieldID(), kStaticField);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues).empty());
}

TEST_F(EventOperationsTest, AnInstanceFieldIsReadThroughItsObject) {
    auto* access =
        Receive<JFieldAccessEvent>(JEventKind::FIELD_ACCESS, FieldPayload(kInstanceField, kObjectID));
    ASSERT_NE(access, nullptr);
    JObjectReference* object = nullptr;
    ASSERT_EQ(access->Object(&object), JResult::SUCCESS);
    ValuePtr heldObject(object);
    EXPECT_EQ(object->Tag(), JTag::OBJECT);
    EXPECT_EQ(IdNumber(object->ObjectID()), kObjectID);
    // The kind of the object's own type, the unit, not of the address the field holds.
    EXPECT_EQ(object->ValueKind(), JTypeEnum::REFERENCE);

    // Another object ID than in the static test, and a reply only for the object's command set.
    // Together with the last check this shows that the value came from the object and not from the
    // type.
    fake.On(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues,
            Always(ByteBuilder().I32(1).U8(JTag::OBJECT).ObjectID(0x6666)));
    JValue* value = nullptr;
    ASSERT_EQ(access->ValueCurrent(&value), JResult::SUCCESS);
    ValuePtr held(value);
    EXPECT_EQ(IdNumber(value->ObjectID()), 0x6666u);
    const auto asked = Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues);
    ASSERT_EQ(asked.size(), 1u);
    ByteReader in(asked[0]);
    EXPECT_EQ(in.ObjectID(), kObjectID);
    EXPECT_EQ(in.I32(), 1);
    EXPECT_EQ(in.FieldID(), kInstanceField);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(Sent(JReferenceType::CmdSet, JReferenceType::Cmd_GetValues).empty());
}

TEST_F(EventOperationsTest, TheValueToBeIsAnObjectOrAPrimitive) {
    ByteBuilder toString = FieldPayload(kInstanceField, kObjectID);
    // The new value is a string although the field is declared with the address type. The value's
    // class follows the tag in the event, while the lookup below uses the field's declared
    // signature.
    toString.U8(JTag::STRING).ObjectID(0x5555);
    auto* modified = Receive<JFieldModificationEvent>(JEventKind::FIELD_MODIFICATION, toString);
    ASSERT_NE(modified, nullptr);
    JValue* value = nullptr;
    ASSERT_EQ(modified->ValueToBe(&value), JResult::SUCCESS);
    ValuePtr held(value);
    EXPECT_NE(dynamic_cast<JStringReference*>(value), nullptr);
    EXPECT_EQ(IdNumber(value->ObjectID()), 0x5555u);
    // The field's type was looked up by its signature.
    const auto looked = Sent(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature);
    ASSERT_FALSE(looked.empty());
    EXPECT_EQ(ByteReader(looked.back()).String(), kAddress);

    // A primitive is the value itself: nothing is asked. A void value is none.
    struct Case {
        uint8_t tag;
        int width;
        int32_t result;
        const wchar_t* text;
    };
    // The value 1 is written at each width and must come back as text: 1 for INT and LONG, true
    // for BOOLEAN. A null text marks the case that gives no value.
    const Case cases[] = {{JTag::INT, 4, JResult::SUCCESS, L"1"},
                          {JTag::BOOLEAN, 1, JResult::SUCCESS, L"true"},
                          {JTag::LONG, 8, JResult::SUCCESS, L"1"},
                          {JTag::TAG_VOID, 0, JDWPError::NOT_IMPLEMENTED, nullptr}};
    for (const Case& c : cases) {
        ByteBuilder payload = FieldPayload(kInstanceField, kObjectID);
        payload.U8(c.tag).Id(1, c.width);
        auto* primitive = Receive<JFieldModificationEvent>(JEventKind::FIELD_MODIFICATION, payload);
        ASSERT_NE(primitive, nullptr);
        const size_t before = fake.Commands().size();
        value = reinterpret_cast<JValue*>(this);
        EXPECT_EQ(primitive->ValueToBe(&value), c.result);
        // The primitive's bytes came with the event, so the count of commands must not grow, not
        // even for a void value.
        EXPECT_EQ(fake.Commands().size(), before);
        if (!c.text) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ValuePtr made(value);
        auto* shown = dynamic_cast<JPrimitiveValue*>(value);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->Tag(), c.tag);
        wchar_t* text = nullptr;
        ASSERT_EQ(shown->Text(&text), JResult::SUCCESS);
        EXPECT_STREQ(text, c.text);
        // The text is the caller's, allocated so that it must be released with free and not with
        // delete.
        std::free(text);
    }
}

TEST_F(EventOperationsTest, AnEventLeadsToTheEnabledRequestOfItsID) {
    // The debuggee chooses the request ID and returns it in its reply to the set command. The host
    // can know 42 only after Enable.
    fake.On(JEventRequest::CmdSet, JEventRequest::Cmd_Set, Always(ByteBuilder().I32(42)));
    JLocation* where = new JLocation(connected.vm, JTypeTag::CLASS, Id(kUnitID), Id(kCalc), 4, false);
    JBreakpointRequest* request = nullptr;
    ASSERT_EQ(connected.vm->m_eventRequestManager->CreateBreakpointRequest(where, &request),
              JResult::SUCCESS);
    where->Dispose();
    // The test has already given up its location, so the request must not depend on the caller's
    // reference when it is enabled.
    ASSERT_EQ(request->Enable(), JResult::SUCCESS);

    auto* hit = Receive<JBreakpointEvent>(JEventKind::BREAKPOINT, Located(kCalc), 42);
    ASSERT_NE(hit, nullptr);
    JEventRequest* found = nullptr;
    ASSERT_EQ(hit->Request(&found), JResult::SUCCESS);
    // The very request object that was created is returned, found by the ID 42 in the event.
    EXPECT_EQ(found, request);

    // An ID under which nothing is registered: unasked events carry 0.
    for (int32_t id : {0, 43}) {
        // The kind and the location match the enabled breakpoint, so only the ID decides. Neither
        // 0 nor 43 may lead to the request, and the missing match is a success with a null
        // pointer, not an error.
        auto* other = Receive<JBreakpointEvent>(JEventKind::BREAKPOINT, Located(kCalc), id);
        ASSERT_NE(other, nullptr);
        found = reinterpret_cast<JEventRequest*>(this);
        EXPECT_EQ(other->Request(&found), JResult::SUCCESS);
        EXPECT_EQ(found, nullptr);
    }
}

}  // namespace
}  // namespace zjdwp::test
