/*
 * Checks how a tag and a declared kind turn raw ID bytes into a mirrored value. The first test
 * walks the tags that have a class of their own and looks at class, tag, kept kind and ID; the
 * second walks tags that are refused and must hand out nothing. Both go through MirrorProbe on a
 * VM without a debuggee.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/mirror_probe.h"
#include "tests/support/offline_vm.h"
#include "zjdwp/values.h"

namespace zjdwp::test {
namespace {

TEST(CreateObjectValue, EachObjectTagMakesItsClass) {
    // The third width is the object ID's: 4 bytes, while the buffer passed in holds 8.
    OfflineVM vm(8, 8, 4, 8, 8);
    MirrorProbe probe(vm.get());
    struct Case {
        uint8_t tag;
        uint8_t kind;
        uint8_t keptKind;  // the class objects and strings are ordinary references whatever the kind
        bool (*isRightClass)(JValue*);
    };
    const Case cases[] = {
        {JTag::OBJECT, JTypeEnum::REFERENCE, JTypeEnum::REFERENCE,
         [](JValue* v) { return dynamic_cast<JObjectReference*>(v) && !dynamic_cast<JArrayReference*>(v); }},
        {JTag::OBJECT, JTypeEnum::OPAQUETYPE, JTypeEnum::OPAQUETYPE,
         [](JValue* v) { return dynamic_cast<JObjectReference*>(v) != nullptr; }},
        {JTag::ARRAY, JTypeEnum::REFERENCE, JTypeEnum::REFERENCE,
         [](JValue* v) { return dynamic_cast<JArrayReference*>(v) != nullptr; }},
        {JTag::CLASS_OBJECT, JTypeEnum::OPAQUETYPE, JTypeEnum::REFERENCE,
         [](JValue* v) { return dynamic_cast<JClassObjectReference*>(v) != nullptr; }},
        {JTag::STRING, JTypeEnum::REFERENCE, JTypeEnum::REFERENCE,
         [](JValue* v) { return dynamic_cast<JStringReference*>(v) != nullptr; }},
    };
    // No byte is zero, so copying more than the announced width would show up in the comparison
    // below.
    const uint8_t id[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        JValue* value = nullptr;
        ASSERT_EQ(probe.CreateObjectValue(c.tag, c.kind, id, &value), JResult::SUCCESS);
        EXPECT_TRUE(c.isRightClass(value));
        EXPECT_EQ(value->Tag(), c.tag);
        EXPECT_EQ(value->ValueKind(), c.keptKind);
        EXPECT_FALSE(value->IsZemlo());
        // Only the announced 4 bytes of the object ID are kept.
        const uint8_t kept[8] = {1, 2, 3, 4, 0, 0, 0, 0};
        EXPECT_EQ(std::memcmp(value->ObjectID(), kept, 8), 0);
        // The caller releases what it was handed, once per case.
        value->Dispose();
    }
}

TEST(CreateObjectValue, TagsThatAreNoObjectsAreNotMirrored) {
    OfflineVM vm;
    MirrorProbe probe(vm.get());
    const uint8_t id[8] = {};
    // Thread, thread group and class loader are object tags in JDWP too, yet they are refused here
    // just as the primitives are.
    for (uint8_t tag : {JTag::THREAD, JTag::THREAD_GROUP, JTag::CLASS_LOADER, JTag::INT, JTag::BOOLEAN,
                        JTag::TAG_VOID, uint8_t{0}}) {
        SCOPED_TRACE(tag);
        JValue* value = nullptr;
        EXPECT_EQ(probe.CreateObjectValue(tag, JTypeEnum::REFERENCE, id, &value), JDWPError::NOT_IMPLEMENTED);
        EXPECT_EQ(value, nullptr);
    }
}

}  // namespace
}  // namespace zjdwp::test
