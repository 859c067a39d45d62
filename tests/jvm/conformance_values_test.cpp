// A host shows the built-in values of a stopped unit as the person debugging reads them, as text with their
// type names, edits two of them as text, and sees the unit go on with what was typed in.
#include <memory>
#include <string>
#include <vector>

#include "tests/jvm/conformance_support.h"
#include "zjdwp/zemlo_values.h"

namespace zjdwp::test::conformance {
namespace {

class ConformanceValues : public ConformanceTest {
  protected:
    // Stops the package body at the line, the set held; the frames are the stopped thread's.
    void StopAt(int32_t line) {
        JEvent* event = nullptr;
        m_stopped = ExpectSetOf(JEventKind::BREAKPOINT, &event);
        ASSERT_NE(m_stopped, nullptr);
        auto* hit = As<JBreakpointEvent>(event);
        ASSERT_NE(hit, nullptr);
        ASSERT_EQ(PlaceOf(*hit), (Place{kPackageBody, line}));
        ThreadPtr thread;  // let go at the end: only the frames are kept
        ASSERT_NO_FATAL_FAILURE(ReadStack(*hit, &thread, &m_frames));
        ASSERT_FALSE(m_frames->empty());
    }

    void Resume() {
        m_frames.reset();
        ASSERT_EQ(m_stopped->Resume(), JResult::SUCCESS);
        m_stopped.reset();
    }

    ValuePtr Local(const wchar_t* name) {
        JStackFrame& top = *(*m_frames)[0];
        JLocalVariable* variable = nullptr;
        EXPECT_EQ(top.VisibleVariableByName(name, &variable), JResult::SUCCESS) << Text(name);
        JValue* value = nullptr;
        if (variable) {
            EXPECT_EQ(top.GetValue(variable, &value), JResult::SUCCESS) << Text(name);
        }
        return ValuePtr(value);
    }

    void TearDown() override {
        m_frames.reset();
        m_stopped.reset();
        ConformanceTest::TearDown();
    }

    EventSetPtr m_stopped;
    FramesPtr m_frames;
};

// How a built-in value shows: its text and its type's name.
struct Shown {
    std::wstring text;
    std::wstring typeName;
    bool operator==(const Shown& other) const { return text == other.text && typeName == other.typeName; }
};
void PrintTo(const Shown& shown, std::ostream* out) {
    *out << testing::PrintToString(shown.text) << " " << testing::PrintToString(shown.typeName);
}

Shown Show(JValue* value) {
    auto* zemlo = dynamic_cast<JZemloValue*>(value);
    if (!zemlo) return {L"<not a built-in value>", L""};
    Shown shown;
    wchar_t* text = nullptr;
    shown.text = zemlo->GetValue(&text) == JResult::SUCCESS ? Take(text) : L"<unreadable>";
    shown.typeName = zemlo->ValueTypeName(&text) == JResult::SUCCESS ? Take(text) : L"<no type name>";
    return shown;
}

TEST_F(ConformanceValues, BuiltInValuesReadAndEditedAsText) {
    JReferenceType* body = nullptr;
    EventSetPtr prepared = ResumeUntilPrepared(kPackageBody, &body);
    ASSERT_NE(prepared, nullptr);
    ASSERT_NE(BreakAt(body, lines::kBookLocalsSet), nullptr);
    ASSERT_NE(BreakAt(body, lines::kBookReturns), nullptr);
    ASSERT_EQ(prepared->Resume(), JResult::SUCCESS);
    prepared.reset();

    ASSERT_NO_FATAL_FAILURE(StopAt(lines::kBookLocalsSet));
    struct Case {
        const wchar_t* local;
        Shown shown;
    };
    const std::vector<Case> cases = {
        {L"amount", {L"150.25", L"NUMBER(10, 2)"}},
        {L"name", {L"\"Ann \u00e9\"", L"VARCHAR2(30)"}},
        {L"day", {L"2024-02-29", L"DATE"}},
        {L"items", {L"3", L"KIV_INTEGER"}},
        {L"booked", {L"2024-02-29 12:30:45.123456", L"TIMESTAMP(6)"}},
        {L"delay", {L"+02 04:00:00.000000", L"INTERVAL_DAY_TO_SECOND(2, 6)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Show(Local(c.local).get()), c.shown) << Text(c.local);

    // Typed in as the person debugging types them: a number bare, a text in double quotes.
    ValuePtr amount = Local(L"amount");
    ValuePtr name = Local(L"name");
    auto* number = dynamic_cast<JZemloNumber*>(amount.get());
    auto* text = dynamic_cast<JZemloVarChar2*>(name.get());
    ASSERT_NE(number, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->SetValue(L"Bob"), JDWPError::INVALID_STRING);
    ASSERT_EQ(number->SetValue(L"200"), JResult::SUCCESS);
    ASSERT_EQ(text->SetValue(L"\"Bob \u00fc\""), JResult::SUCCESS);
    EXPECT_EQ(Show(Local(L"name").get()), (Shown{L"\"Bob \u00fc\"", L"VARCHAR2(30)"}));
    amount.reset();
    name.reset();
    ASSERT_NO_FATAL_FAILURE(Resume());

    // The unit computed with the new amount (20 per cent tax) and showed the new name.
    ASSERT_NO_FATAL_FAILURE(StopAt(lines::kBookReturns));
    EXPECT_EQ(TextOf(Local(L"shown").get()), L"net 40.00 Bob \u00fc");
    // The package variable that holds the tax is a built-in value too.
    JField* total = nullptr;
    ASSERT_EQ(body->FieldByName(L"g_total", &total), JResult::SUCCESS);
    JValue* value = nullptr;
    ASSERT_EQ(body->GetValue(total, &value), JResult::SUCCESS);
    EXPECT_EQ(Show(ValuePtr(value).get()), (Shown{L"40.00", L"NUMBER(10, 2)"}));

    // Detached while it stands here (detaching resumes it), the server runs to its end.
    m_frames.reset();
    m_stopped.reset();
    DetachAndExpectCleanEnd();
}

}  // namespace
}  // namespace zjdwp::test::conformance
