// A host watches the package variables of APP.PKG_A, a value of a built-in kind, a string and an int, as
// the package body reads and writes them: what each held before (ValueCurrent) and is set to (ValueToBe).
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/jvm/conformance_support.h"

namespace zjdwp::test::conformance {
namespace {

using ConformanceWatch = ConformanceTest;

// A value as the scenario compares it: a primitive's text, a string's text, null, an object of a kind, or the
// error.
std::wstring Describe(int32_t result, const JValue* value) {
    if (result != JResult::SUCCESS) return L"error " + std::to_wstring(result);
    if (const auto* primitive = dynamic_cast<const JPrimitiveValue*>(value)) {
        wchar_t* text = nullptr;
        if (primitive->Text(&text) != JResult::SUCCESS) return L"no text";
        const std::wstring shown = text;
        std::free(text);
        return shown;
    }
    if (IsNullObject(*value)) return L"null";
    if (value->Tag() == JTag::STRING) return L"'" + TextOf(value) + L"'";
    return L"object of kind " + std::to_wstring(value->ValueKind());
}

std::wstring Current(const JFieldEvent& event) {
    JValue* value = nullptr;
    const int32_t result = event.ValueCurrent(&value);
    ValuePtr held(value);
    return Describe(result, value);
}

std::wstring ToBe(const JFieldModificationEvent& event) {
    JValue* value = nullptr;
    const int32_t result = event.ValueToBe(&value);
    ValuePtr held(value);
    return Describe(result, value);
}

TEST_F(ConformanceWatch, AccessAndModificationShowTheValueBeforeAndTheValueToBe) {
    JReferenceType* body = nullptr;
    EventSetPtr prepared = ResumeUntilPrepared(kPackageBody, &body);
    ASSERT_NE(prepared, nullptr);
    for (const wchar_t* name : {L"g_total", L"g_label", L"g_calls"}) {
        JField* field = nullptr;
        ASSERT_EQ(body->FieldByName(name, &field), JResult::SUCCESS);
        JFieldAccessRequest* access = nullptr;
        ASSERT_EQ(m_requests->CreateFieldAccessRequest(field, &access), JResult::SUCCESS);
        ASSERT_EQ(access->Enable(), JResult::SUCCESS);
        JFieldModificationRequest* modification = nullptr;
        ASSERT_EQ(m_requests->CreateFieldModificationRequest(field, &modification), JResult::SUCCESS);
        ASSERT_EQ(modification->Enable(), JResult::SUCCESS);
    }
    ASSERT_NE(BreakAt(body, lines::kBookReturns), nullptr);
    ASSERT_EQ(prepared->Resume(), JResult::SUCCESS);
    prepared.reset();

    std::vector<std::wstring> seen;
    for (;;) {
        EventSetPtr set = WaitForSet();
        ASSERT_NE(set, nullptr);
        if (FirstOfKind(*set, JEventKind::BREAKPOINT)) break;
        for (JEvent* event : EventsOf(*set)) {
            auto* watched = dynamic_cast<JFieldEvent*>(event);
            ASSERT_NE(watched, nullptr) << int{event->EventKind()};
            JField* field = nullptr;
            ASSERT_EQ(watched->Field(&field), JResult::SUCCESS);
            // Package variables are static: there is no object.
            JObjectReference* object = nullptr;
            EXPECT_EQ(watched->Object(&object), JDWPError::NULL_POINTER);
            std::wstring line = Text(field->m_name) + L" line " + std::to_wstring(PlaceOf(*watched).line);
            if (auto* modified = dynamic_cast<JFieldModificationEvent*>(event))
                line += L" set from " + Current(*modified) + L" to " + ToBe(*modified);
            else
                line += L" read as " + Current(*watched);
            seen.push_back(line);
        }
        ASSERT_EQ(set->Resume(), JResult::SUCCESS);
    }

    const std::wstring number = L"object of kind " + std::to_wstring(JTypeEnum::NUMBER);
    EXPECT_EQ(seen, (std::vector<std::wstring>{
                        L"g_total line 29 set from null to " + number,
                        L"g_label line 30 set from null to 'net'",
                        // An int package variable: read and set as the int it is.
                        L"g_calls line 31 read as 0",
                        L"g_calls line 31 set from 0 to 1",
                        L"g_label line 32 read as 'net'",
                        L"g_total line 32 read as " + number,
                    }));

    DetachAndExpectCleanEnd();
}

}  // namespace
}  // namespace zjdwp::test::conformance
