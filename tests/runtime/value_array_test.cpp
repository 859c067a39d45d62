/*
 * Checks how an array mirror asks for its length, elements and type, and how it writes an element,
 * against a scripted debuggee. A test scripts the reply, makes the call and compares the result
 * code, the answer and the recorded commands. The type answers are scripted before the mirror is
 * used, because making elements asks for the array's own class. Values handed out belong to the
 * caller, and a list does not own its elements, so both have to be released. Many answers start as
 * a made-up non-null pointer, which is never followed: a null afterwards must have been written by
 * the call.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/connected_vm.h"
#include "tests/support/fake_types.h"
#include "tests/support/host_objects.h"
#include "tests/support/kept_id.h"
#include "tests/support/mirror_probe.h"
#include "zjdwp/constants.h"
#include "zjdwp/types.h"
#include "zjdwp/values.h"

namespace zjdwp::test {
namespace {

// Object IDs of 4 bytes, so that an ID written or read at 8 shows.
const test::IdSizes kSizes{8, 8, 4, 8, 8};
constexpr uint64_t kArrayID = 0x0A0A0A0A;
constexpr uint64_t kArrayTypeID = 0x200;
constexpr uint64_t kClassTypeID = 0x201;
constexpr uint64_t kUnitArrayTypeID = 0x202;

uint64_t ObjectIDOf(const JValue* value) {
    // Reads only the announced four bytes of the stored ID, so the result can be compared with the
    // number a test put into the reply.
    return IdNumber(value->ObjectID(), kSizes.object);
}

class ArrayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(connected.vm, nullptr);
        // Makes three types known by ID. A test then picks the class of an array by answering
        // ReferenceType with one of these IDs.
        AnswerTypes(fake, {{kArrayTypeID, JTypeTag::ARRAY, "[Ljava/lang/Object;"},
                           {kClassTypeID, JTypeTag::CLASS, "Ljava/lang/Object;"},
                           {kUnitArrayTypeID, JTypeTag::ARRAY, "[L$Ruvano/Procedure/APP/CALC;"}});
        // The array's own class: its elements are units, so their classes need not be asked for.
        fake.On(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType, [](const RecordedCommand&) {
            return Answer::Ok(ByteBuilder(kSizes).U8(JTypeTag::ARRAY).RefTypeID(kUnitArrayTypeID));
        });
        JValue* value = nullptr;
        ASSERT_EQ(
            probe.CreateObjectValue(JTag::ARRAY, JTypeEnum::REFERENCE, Id(kArrayID, kSizes.object), &value),
            JResult::SUCCESS);
        // Both pointers name the same object: made releases it, and array is only a typed view
        // that must not be disposed of. The cast relies on the ARRAY tag having produced a
        // JArrayReference.
        made.reset(value);
        array = static_cast<JArrayReference*>(value);
    }

    void Answer(uint8_t command, const ByteBuilder& reply) {
        // The body is copied into the handler, which outlives the temporary builders passed in.
        // Scripting a command again replaces its earlier answer.
        fake.On(JArrayReference::CmdSet, command,
                [body = reply.Bytes()](const RecordedCommand&) { return Answer::Ok(body); });
    }
    void Refuse(uint8_t command, int16_t error) {
        fake.On(JArrayReference::CmdSet, command,
                [error](const RecordedCommand&) { return Answer::Error(error); });
    }
    ByteBuilder Reply() const { return ByteBuilder(kSizes); }
    std::vector<RecordedCommand> Sent(uint8_t command) const {
        return fake.CommandsOf(JArrayReference::CmdSet, command);
    }
    // A region of objects: the tag 'L', then each element tagged.
    ByteBuilder Region(const std::vector<std::pair<uint8_t, uint64_t>>& elements) const {
        // Two elements give the tag, the count 00 00 00 02, and five bytes for each element: 1 + 4
        // + 2 * 5 = 15 bytes. The count comes from the elements and so agrees with them; replies
        // with a wrong count are built by hand.
        ByteBuilder region = Reply().U8(JTag::OBJECT).I32(static_cast<int32_t>(elements.size()));
        for (const auto& [tag, id] : elements) region.U8(tag).ObjectID(id);
        return region;
    }

    // Built in this order and torn down in reverse: fake and probe are taken from connected, and
    // the array is released before the VM it belongs to.
    ConnectedVM connected{kSizes};
    FakeDebuggee& fake = connected.fake;
    MirrorProbe probe{connected.vm};
    ValuePtr made;
    JArrayReference* array = nullptr;
};

TEST_F(ArrayTest, LengthIsAskedEveryTimeAndMinusOneWhenItCannotBeHad) {
    Answer(JArrayReference::Cmd_Length, Reply().I32(12));
    int32_t length = 0;
    ASSERT_EQ(array->Length(&length), JResult::SUCCESS);
    EXPECT_EQ(length, 12);
    ASSERT_EQ(array->Length(&length), JResult::SUCCESS);
    const std::vector<RecordedCommand> sent = Sent(JArrayReference::Cmd_Length);
    ASSERT_EQ(sent.size(), 2u);
    ByteReader data(sent[0].data, kSizes);
    EXPECT_EQ(data.ObjectID(), kArrayID);
    EXPECT_TRUE(data.AtEnd());

    // Set to a value other than -1 before each failure, so that the -1 has to come from the call.
    // A refusal and a short reply both overwrite the old length.
    length = 5;
    Refuse(JArrayReference::Cmd_Length, JDWPError::INVALID_OBJECT);
    EXPECT_EQ(array->Length(&length), JDWPError::INVALID_OBJECT);
    EXPECT_EQ(length, -1);
    length = 5;
    Answer(JArrayReference::Cmd_Length, Reply().Raw({0, 0, 1}));
    EXPECT_EQ(array->Length(&length), JDWPError::INTERNAL);
    EXPECT_EQ(length, -1);
}

TEST_F(ArrayTest, ARangeIsReadInOneCommandElementsInOrder) {
    // The tag of each element, not the 'L' of the region, decides which kind of mirror is made.
    // The last element is the null reference, ID 0: it still becomes a value with a tag, not a
    // null entry in the list.
    Answer(JArrayReference::Cmd_GetValues, Region({{JTag::STRING, 0x11},
                                                   {JTag::OBJECT, 0x12},
                                                   {JTag::ARRAY, 0x13},
                                                   {JTag::CLASS_OBJECT, 0x14},
                                                   {JTag::OBJECT, 0}}));
    JValueList* values = nullptr;
    ASSERT_EQ(array->GetValues(3, 5, &values), JResult::SUCCESS);
    ASSERT_NE(values, nullptr);
    // Deleting the list alone would leave the five values behind, which is why DisposeAll is used.
    EXPECT_FALSE(values->OwnsElements());
    ASSERT_EQ(values->size(), 5u);
    EXPECT_NE(dynamic_cast<JStringReference*>((*values)[0]), nullptr);
    EXPECT_NE(dynamic_cast<JArrayReference*>((*values)[2]), nullptr);
    EXPECT_NE(dynamic_cast<JClassObjectReference*>((*values)[3]), nullptr);
    const uint8_t tags[] = {JTag::STRING, JTag::OBJECT, JTag::ARRAY, JTag::CLASS_OBJECT, JTag::OBJECT};
    const uint64_t ids[] = {0x11, 0x12, 0x13, 0x14, 0};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*values)[i]->Tag(), tags[i]);
        EXPECT_EQ(ObjectIDOf((*values)[i]), ids[i]);
        EXPECT_EQ((*values)[i]->ValueKind(), JTypeEnum::REFERENCE);
    }
    DisposeAll(values);

    const std::vector<RecordedCommand> sent = Sent(JArrayReference::Cmd_GetValues);
    ASSERT_EQ(sent.size(), 1u);
    ByteReader data(sent[0].data, kSizes);
    EXPECT_EQ(data.ObjectID(), kArrayID);
    // The second number is a count and not an end index: 3 and 5 ask for the elements 3 to 7.
    EXPECT_EQ(data.I32(), 3);
    EXPECT_EQ(data.I32(), 5);
    EXPECT_TRUE(data.AtEnd());
    // Elements are made by the array's element type: only the array's own class is asked for.
    EXPECT_EQ(fake.CountOf(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType), 1u);
}

TEST_F(ArrayTest, ARangeOfNoElementsIsRefusedWithoutSending) {
    // Counts the commands of every set, so a question about the array's class would be noticed as
    // well as a GetValues.
    const size_t before = fake.Commands().size();
    for (int32_t length : {0, -1, INT_MIN}) {
        SCOPED_TRACE(length);
        // The length is refused before anything is sent, yet the answer must still be set to null.
        JValueList* values = reinterpret_cast<JValueList*>(1);
        EXPECT_EQ(array->GetValues(0, length, &values), JDWPError::INVALID_LENGTH);
        EXPECT_EQ(values, nullptr);
    }
    EXPECT_EQ(fake.Commands().size(), before);
}

TEST_F(ArrayTest, RegionsOfEveryTagAreRead) {
    struct Case {
        const char* name;
        ByteBuilder reply;
        int32_t result;
        size_t count;
    };
    // An empty region is a success with an empty list. In the region cut short, the first int is
    // whole and the second has two of its four bytes, so the 7 already read is not handed out. A
    // region tag of 0 fails with INVALID_TAG, not with INTERNAL, although bytes follow it.
    const Case cases[] = {
        {"objects", Reply().U8(JTag::OBJECT).I32(1).U8(JTag::OBJECT).ObjectID(1), JResult::SUCCESS, 1},
        // An array of arrays, of strings: tagged values all the same.
        {"arrays", Reply().U8(JTag::ARRAY).I32(2).U8(JTag::ARRAY).ObjectID(1).U8(JTag::OBJECT).ObjectID(0),
         JResult::SUCCESS, 2},
        {"strings", Reply().U8(JTag::STRING).I32(1).U8(JTag::STRING).ObjectID(1), JResult::SUCCESS, 1},
        // A region of a primitive type holds its values untagged, each in the type's width.
        {"ints", Reply().U8(JTag::INT).I32(2).I32(7).I32(8), JResult::SUCCESS, 2},
        {"booleans", Reply().U8(JTag::BOOLEAN).I32(1).U8(1), JResult::SUCCESS, 1},
        {"longs", Reply().U8(JTag::LONG).I32(1).I64(1), JResult::SUCCESS, 1},
        {"bytes of an empty region", Reply().U8(JTag::BYTE).I32(0), JResult::SUCCESS, 0},
        {"ints cut short", Reply().U8(JTag::INT).I32(2).I32(7).Raw({0, 0}), JDWPError::INTERNAL, 0},
        {"no tag at all", Reply().U8(0).I32(1).I32(0), JDWPError::INVALID_TAG, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(JArrayReference::Cmd_GetValues, c.reply);
        JValueList* values = reinterpret_cast<JValueList*>(1);
        // Two elements are asked for in each case, but the size of the list follows the count in
        // the reply, such as 1 for the longs.
        EXPECT_EQ(array->GetValues(0, 2, &values), c.result);
        if (c.result != JResult::SUCCESS) {
            EXPECT_EQ(values, nullptr);
            // The same broken reply must fail in the same way when a single element is asked for.
            JValue* value = reinterpret_cast<JValue*>(1);
            EXPECT_EQ(array->GetValue(0, &value), c.result);
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->size(), c.count);
        DisposeAll(values);
    }
}

// Every failure releases the elements already made (AddressSanitizer sees any left behind).
TEST_F(ArrayTest, BrokenRegionsLeaveNoList) {
    struct Case {
        const char* name;
        ByteBuilder reply;
        int32_t result;
    };
    // The error tells what stopped the reading. Running out of bytes is INTERNAL: in the cut third
    // ID, '[' is followed by one of four bytes. The thread entry is complete, yet 't' gives
    // NOT_IMPLEMENTED, and 'x' gives INVALID_TAG. In the last four cases at least one element has
    // been made before the failure and has to be released.
    const Case cases[] = {
        {"empty reply", Reply(), JDWPError::INTERNAL},
        {"count cut", Reply().U8(JTag::OBJECT).Raw({0, 0}), JDWPError::INTERNAL},
        {"fewer elements than counted",
         Reply().U8(JTag::OBJECT).I32(3).U8('L').ObjectID(1).U8('s').ObjectID(2), JDWPError::INTERNAL},
        {"third ID cut",
         Reply().U8(JTag::OBJECT).I32(3).U8('L').ObjectID(1).U8('s').ObjectID(2).U8('[').Raw({0}),
         JDWPError::INTERNAL},
        {"a thread after two objects",
         Reply().U8(JTag::OBJECT).I32(3).U8('L').ObjectID(1).U8('s').ObjectID(2).U8('t').ObjectID(3),
         JDWPError::NOT_IMPLEMENTED},
        {"a tag of no known width after an object",
         Reply().U8(JTag::OBJECT).I32(2).U8('L').ObjectID(1).U8('x').I32(4), JDWPError::INVALID_TAG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(JArrayReference::Cmd_GetValues, c.reply);
        JValueList* values = reinterpret_cast<JValueList*>(1);
        EXPECT_EQ(array->GetValues(0, 3, &values), c.result);
        EXPECT_EQ(values, nullptr);
    }
    // A refusal sets the list to null too, so the caller need not tell it from a broken reply
    // before looking at the pointer.
    Refuse(JArrayReference::Cmd_GetValues, JDWPError::INVALID_INDEX);
    JValueList* values = reinterpret_cast<JValueList*>(1);
    EXPECT_EQ(array->GetValues(0, 3, &values), JDWPError::INVALID_INDEX);
    EXPECT_EQ(values, nullptr);
}

TEST_F(ArrayTest, TheWholeArrayIsItsLengthThenOneRange) {
    struct Case {
        const char* name;
        ByteBuilder length;
        int32_t result;
        size_t count;     // elements handed out
        bool readsRange;  // whether GetValues is sent
    };
    const Case cases[] = {
        {"two elements", Reply().I32(2), JResult::SUCCESS, 2, true},
        {"empty array", Reply().I32(0), JResult::SUCCESS, 0, false},
        {"negative length", Reply().I32(-4), JDWPError::INVALID_LENGTH, 0, false},
        {"length cut", Reply().Raw({0}), JDWPError::INTERNAL, 0, false},
    };
    // Scripted once for all the cases, though only the one with two elements should get as far as
    // asking for it.
    Answer(JArrayReference::Cmd_GetValues, Region({{JTag::STRING, 0x21}, {JTag::OBJECT, 0x22}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(JArrayReference::Cmd_Length, c.length);
        // Range commands pile up over the cases, so each case is measured against the number
        // before it.
        const size_t ranges = Sent(JArrayReference::Cmd_GetValues).size();
        JValueList* values = reinterpret_cast<JValueList*>(1);
        EXPECT_EQ(array->GetValues(&values), c.result);
        // This must be fatal: back() below needs at least one recorded command.
        ASSERT_EQ(Sent(JArrayReference::Cmd_GetValues).size(), ranges + (c.readsRange ? 1 : 0));
        if (c.readsRange) {
            ByteReader data(Sent(JArrayReference::Cmd_GetValues).back().data, kSizes);
            EXPECT_EQ(data.ObjectID(), kArrayID);
            EXPECT_EQ(data.I32(), 0);
            // The count sent is the length just answered. The fixed 2 is right because only the
            // case of length 2 reads a range.
            EXPECT_EQ(data.I32(), 2);
        }
        if (c.result != JResult::SUCCESS) {
            EXPECT_EQ(values, nullptr);
            continue;
        }
        // An empty array gives an empty list and not null, so a caller can go through the result
        // of any success.
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->size(), c.count);
        DisposeAll(values);
    }
    Refuse(JArrayReference::Cmd_Length, JDWPError::INVALID_OBJECT);
    JValueList* values = reinterpret_cast<JValueList*>(1);
    EXPECT_EQ(array->GetValues(&values), JDWPError::INVALID_OBJECT);
    EXPECT_EQ(values, nullptr);
}

TEST_F(ArrayTest, GetValueIsARangeOfOne) {
    Answer(JArrayReference::Cmd_GetValues, Region({{JTag::STRING, 0x31}}));
    JValue* value = nullptr;
    ASSERT_EQ(array->GetValue(7, &value), JResult::SUCCESS);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Tag(), JTag::STRING);
    EXPECT_EQ(ObjectIDOf(value), 0x31u);
    value->Dispose();
    ByteReader data(Sent(JArrayReference::Cmd_GetValues).back().data, kSizes);
    EXPECT_EQ(data.ObjectID(), kArrayID);
    EXPECT_EQ(data.I32(), 7);
    // One element is asked for as a range of length 1, starting at its index.
    EXPECT_EQ(data.I32(), 1);
    EXPECT_TRUE(data.AtEnd());

    // Elements past the one asked for are released, not handed out.
    Answer(JArrayReference::Cmd_GetValues,
           Region({{JTag::OBJECT, 0x41}, {JTag::STRING, 0x42}, {JTag::ARRAY, 0x43}}));
    ASSERT_EQ(array->GetValue(0, &value), JResult::SUCCESS);
    EXPECT_EQ(ObjectIDOf(value), 0x41u);
    value->Dispose();

    // A count of 0 is a readable region that lacks the element asked for, hence INVALID_INDEX. A
    // count of -1 makes the reply itself broken, hence INTERNAL.
    for (auto [count, result] :
         {std::pair{0, JDWPError::INVALID_INDEX}, std::pair{-1, JDWPError::INTERNAL}}) {
        SCOPED_TRACE(count);
        Answer(JArrayReference::Cmd_GetValues, Reply().U8(JTag::OBJECT).I32(count));
        value = reinterpret_cast<JValue*>(1);
        EXPECT_EQ(array->GetValue(0, &value), result);
        EXPECT_EQ(value, nullptr);
    }
    Refuse(JArrayReference::Cmd_GetValues, JDWPError::INVALID_INDEX);
    EXPECT_EQ(array->GetValue(-1, &value), JDWPError::INVALID_INDEX);
    EXPECT_EQ(value, nullptr);
}

TEST_F(ArrayTest, SetValueSendsTheIndexAndTheUntaggedObjectID) {
    fake.On(JArrayReference::CmdSet, JArrayReference::Cmd_SetValues,
            [](const RecordedCommand&) { return Answer::Ok(); });
    JValue* element = nullptr;
    ASSERT_EQ(
        probe.CreateObjectValue(JTag::STRING, JTypeEnum::REFERENCE, Id(0x5151, kSizes.object), &element),
        JResult::SUCCESS);
    // SetValue does not take the element over: the same one is passed again below, and this
    // pointer releases it at the end.
    ValuePtr owned(element);
    EXPECT_EQ(array->SetValue(4, element), JResult::SUCCESS);
    ByteReader data(Sent(JArrayReference::Cmd_SetValues).back().data, kSizes);
    EXPECT_EQ(data.ObjectID(), kArrayID);
    EXPECT_EQ(data.I32(), 4);
    EXPECT_EQ(data.I32(), 1);
    // The ID follows the count with no tag before it, which makes 4 + 4 + 4 + 4 = 16 bytes. A tag
    // byte would shift the ID and leave one byte over at the end.
    EXPECT_EQ(data.ObjectID(), 0x5151u);
    EXPECT_TRUE(data.AtEnd());

    Refuse(JArrayReference::Cmd_SetValues, JDWPError::INVALID_INDEX);
    EXPECT_EQ(array->SetValue(99, element), JDWPError::INVALID_INDEX);
    // A null element must be stopped before sending, so the number of commands may not change.
    const size_t sent = Sent(JArrayReference::Cmd_SetValues).size();
    EXPECT_EQ(array->SetValue(0, nullptr), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(Sent(JArrayReference::Cmd_SetValues).size(), sent);
}

TEST_F(ArrayTest, TypeIsTheArrayTypeOrNone) {
    // Replaces the fixture's answer before the first call to Type. The mirror keeps the class it
    // has learned, so a change after that call would have no effect on it.
    fake.On(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType, [](const RecordedCommand&) {
        return Answer::Ok(ByteBuilder(kSizes).U8(JTypeTag::ARRAY).RefTypeID(kArrayTypeID));
    });
    JArrayType* type = nullptr;
    // The test does not dispose of the type: the next call hands out the very same pointer.
    ASSERT_EQ(array->Type(&type), JResult::SUCCESS);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(Text(type->m_signature), L"[Ljava/lang/Object;");
    // The base's Type answers the same mirror without asking again.
    JType* base = nullptr;
    ASSERT_EQ(array->Type(&base), JResult::SUCCESS);
    EXPECT_EQ(base, type);
    EXPECT_EQ(fake.CountOf(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType), 1u);
    // The question about the class carries the object ID of the array and nothing else.
    for (const RecordedCommand& recorded : fake.Commands()) {
        if (recorded.commandSet != JObjectReference::CmdSet) continue;
        ByteReader data(recorded.data, kSizes);
        EXPECT_EQ(data.ObjectID(), kArrayID);
        EXPECT_TRUE(data.AtEnd());
    }

    // An object whose class is no array type has no array type.
    JValue* value = nullptr;
    // A new mirror is needed, because the first one already knows its type and would not ask
    // again.
    ASSERT_EQ(probe.CreateObjectValue(JTag::ARRAY, JTypeEnum::REFERENCE, Id(0x77, kSizes.object), &value),
              JResult::SUCCESS);
    ValuePtr other(value);
    fake.On(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType, [](const RecordedCommand&) {
        return Answer::Ok(ByteBuilder(kSizes).U8(JTypeTag::CLASS).RefTypeID(kClassTypeID));
    });
    type = reinterpret_cast<JArrayType*>(1);
    // No array type is still a success. The caller has to look at the pointer as well as at the
    // result.
    EXPECT_EQ(static_cast<JArrayReference*>(value)->Type(&type), JResult::SUCCESS);
    EXPECT_EQ(type, nullptr);

    fake.On(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType,
            [](const RecordedCommand&) { return Answer::Error(JDWPError::INVALID_OBJECT); });
    // Another new mirror, so that the refusal is really met. The variable is used again, while the
    // earlier mirror stays owned by its own pointer.
    ASSERT_EQ(probe.CreateObjectValue(JTag::ARRAY, JTypeEnum::REFERENCE, Id(0x78, kSizes.object), &value),
              JResult::SUCCESS);
    ValuePtr third(value);
    // Here null comes with an error, unlike the case before, where the class was known but was no
    // array type.
    type = reinterpret_cast<JArrayType*>(1);
    EXPECT_EQ(static_cast<JArrayReference*>(value)->Type(&type), JDWPError::INVALID_OBJECT);
    EXPECT_EQ(type, nullptr);
}

}  // namespace
}  // namespace zjdwp::test
