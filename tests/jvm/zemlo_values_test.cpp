// Zemlo values against a real JVM: the fixture's APP.PRICE_LABEL stopped at a breakpoint, its NUMBER and
// VARCHAR2 locals shown as text with their type names, changed by the debugger and then read by the Java
// code. Every unit's preparation is reported too (without suspending), so that the pseudo-classes pass
// through the event decoder before their values are read.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "tests/jvm/breakpoint_stop.h"
#include "tests/support/host_objects.h"
#include "zjdwp/zemlo_values.h"

namespace zjdwp::test {
namespace {

const wchar_t kUnitSignature[] = L"L$Ruvano/Procedure/APP/PRICE_LABEL;";
// The lines of PRICE_LABEL.java where execute stops: the values are made but not yet read, then read.
constexpr int32_t kChangeLine = 17;
constexpr int32_t kReadLine = 19;

class JvmZemloValues : public BreakpointStopTest {
  protected:
    JvmZemloValues() : BreakpointStopTest({kUnitSignature, {kChangeLine, kReadLine}, true}) {}

    // The local's value as the built-in kind's value class it must be.
    template <class T>
    T* As(const ValuePtr& value) const {
        auto* kind = dynamic_cast<T*>(value.get());
        EXPECT_NE(kind, nullptr);
        return kind;
    }
    std::wstring TextOf(const wchar_t* name) const { return test::TextOf(ValueOf(name).get()); }
};

TEST_F(JvmZemloValues, ANumberAndAVarchar2ShowTheirTextAndTypeNames) {
    ASSERT_NO_FATAL_FAILURE(StopAtBreakpoint(kChangeLine));
    wchar_t* text = nullptr;

    ValuePtr priceValue = ValueOf(L"price");
    auto* price = As<JZemloNumber>(priceValue);
    ASSERT_NE(price, nullptr);
    ASSERT_EQ(price->GetValue(&text), JResult::SUCCESS);
    EXPECT_EQ(Take(text), L"1234.5");
    ASSERT_EQ(price->ValueTypeName(&text), JResult::SUCCESS);
    EXPECT_EQ(Take(text), L"NUMBER(10, 2)");
    int32_t precision = 0;
    int32_t scale = 0;
    EXPECT_EQ(price->Precision(&precision), JResult::SUCCESS);
    EXPECT_EQ(price->Scale(&scale), JResult::SUCCESS);
    EXPECT_EQ(precision, 10);
    EXPECT_EQ(scale, 2);
    bool canBeNull = true;
    EXPECT_EQ(price->CanBeNull(&canBeNull), JResult::SUCCESS);
    EXPECT_FALSE(canBeNull);
    JType* type = nullptr;
    ASSERT_EQ(price->Type(&type), JResult::SUCCESS);
    EXPECT_TRUE(type->IsZemlo());
    EXPECT_EQ(Text(type->m_signature), JZemloNumberType::ZemloSignature);

    ValuePtr labelValue = ValueOf(L"label");
    auto* label = As<JZemloVarChar2>(labelValue);
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->GetValue(&text), JResult::SUCCESS);
    EXPECT_EQ(Take(text), L"\"Widget\"");
    ASSERT_EQ(label->ValueTypeName(&text), JResult::SUCCESS);
    EXPECT_EQ(Take(text), L"VARCHAR2(30)");
    int32_t maxLength = 0;
    EXPECT_EQ(label->MaxLength(&maxLength), JResult::SUCCESS);
    EXPECT_EQ(maxLength, 30);

    ValuePtr noteValue = ValueOf(L"note");
    auto* note = As<JZemloVarChar2>(noteValue);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->CanBeNull(&canBeNull), JResult::SUCCESS);
    EXPECT_TRUE(canBeNull);
    ASSERT_EQ(note->ValueTypeName(&text), JResult::SUCCESS);
    EXPECT_EQ(Take(text), L"VARCHAR2(200)");

    DetachAndExpectCleanEnd();
}

TEST_F(JvmZemloValues, ValuesSetByTheDebuggerAreWhatTheCodeReads) {
    ASSERT_NO_FATAL_FAILURE(StopAtBreakpoint(kChangeLine));
    wchar_t* text = nullptr;

    ValuePtr labelValue = ValueOf(L"label");
    auto* label = As<JZemloVarChar2>(labelValue);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->SetValue(L"Gadget"), JDWPError::INVALID_STRING);
    EXPECT_EQ(label->SetValue(L"NULL"), JDWPError::INVALID_STRING);
    ASSERT_EQ(label->SetValue(L"\"Gadget \u00e9\""), JResult::SUCCESS);
    ASSERT_EQ(label->GetValue(&text), JResult::SUCCESS);
    EXPECT_EQ(Take(text), L"\"Gadget \u00e9\"");

    ValuePtr noteValue = ValueOf(L"note");
    auto* note = As<JZemloVarChar2>(noteValue);
    ASSERT_NE(note, nullptr);
    ASSERT_EQ(note->SetValue(L"null"), JResult::SUCCESS);
    text = reinterpret_cast<wchar_t*>(1);
    EXPECT_EQ(note->GetValue(&text), JResult::VALUE_NOT_INITIALIZED);
    EXPECT_EQ(text, nullptr);

    ValuePtr priceValue = ValueOf(L"price");
    auto* price = As<JZemloNumber>(priceValue);
    ASSERT_NE(price, nullptr);
    ASSERT_EQ(price->SetValue(L"99.95"), JResult::SUCCESS);
    ASSERT_NO_FATAL_FAILURE(Resume());

    ASSERT_NO_FATAL_FAILURE(StopAtBreakpoint(kReadLine));
    EXPECT_EQ(TextOf(L"shown"), L"Gadget \u00e9");
    EXPECT_EQ(TextOf(L"noted"), L"no note");
    // A value made anew reads the pseudo-object anew.
    ValuePtr again = ValueOf(L"price");
    ASSERT_NE(As<JZemloNumber>(again), nullptr);
    ASSERT_EQ(As<JZemloNumber>(again)->GetValue(&text), JResult::SUCCESS);
    EXPECT_EQ(Take(text), L"99.95");

    DetachAndExpectCleanEnd();
}

}  // namespace
}  // namespace zjdwp::test
