// A value whose object is the null object: a Zemlo variable or field that holds no pseudo-object, or a null
// reference. Nothing about it can be asked of the debuggee (a JVM's agent dies of ObjectReference commands on
// the null object), so the library answers by itself and sends nothing.
#include <gtest/gtest.h>

#include "tests/values/zemlo_value_debuggee.h"

namespace zjdwp::test {
namespace {

class NullZemloValue : public ZemloValueTest, public ::testing::WithParamInterface<int32_t> {
  protected:
    NullZemloValue() : ZemloValueTest(IdSizes{8, 8, GetParam(), 8, 8}) {}
};

TEST_P(NullZemloValue, AnswersWithoutAskingTheDebuggee) {
    const size_t before = SentCount();
    for (uint8_t kind :
         {JTypeEnum::NUMBER, JTypeEnum::VARCHAR2, JTypeEnum::DATE, JTypeEnum::TIMESTAMP, JTypeEnum::CLOB}) {
        SCOPED_TRACE(int{kind});
        ZemloValuePtr value = Make(kind, 0);
        ASSERT_NE(value, nullptr);
        wchar_t* text = reinterpret_cast<wchar_t*>(1);
        EXPECT_EQ(value->GetValue(&text), JResult::VALUE_NOT_INITIALIZED);
        EXPECT_EQ(text, nullptr);
        JType* type = reinterpret_cast<JType*>(1);
        EXPECT_EQ(value->Type(&type), JDWPError::INVALID_OBJECT);
        EXPECT_EQ(type, nullptr);
        // No pseudo-object to store into or to read attributes of.
        EXPECT_EQ(value->SetValue(L"\"x\""), JDWPError::INVALID_OBJECT);
        bool canBeNull = false;
        EXPECT_EQ(value->CanBeNull(&canBeNull), JDWPError::INVALID_OBJECT);
    }
    for (uint8_t tag : {JTag::OBJECT, JTag::STRING, JTag::ARRAY}) {
        SCOPED_TRACE(int{tag});
        JValue* made = nullptr;
        ASSERT_EQ(probe.CreateObjectValue(tag, JTypeEnum::REFERENCE, Kept(0), &made), JResult::SUCCESS);
        ValuePtr reference(made);
        JType* type = reinterpret_cast<JType*>(1);
        EXPECT_EQ(reference->Type(&type), JDWPError::INVALID_OBJECT);
        EXPECT_EQ(type, nullptr);
    }
    EXPECT_EQ(SentCount(), before);
}

INSTANTIATE_TEST_SUITE_P(ObjectIdSizes, NullZemloValue, ::testing::Values(4, 8));

}  // namespace
}  // namespace zjdwp::test
