// Stack frames and values against a real JVM: the fixture's APP.GREETER stopped at a breakpoint in greet,
// its frame's names, variables and values, its this, an object array element by element, and a local
// changed by the debugger that the Java code then reads.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/jvm/breakpoint_stop.h"
#include "tests/support/host_objects.h"
#include "tests/support/kept_id.h"

namespace zjdwp::test {
namespace {

const wchar_t kUnitSignature[] = L"L$Ruvano/PackageBody/APP/GREETER;";
// The lines of GREETER.java where greet stops: reply is set but not yet read, then seen is set.
constexpr int32_t kChangeLine = 18;
constexpr int32_t kSeenLine = 19;

// GREETER runs greet from ZemloServer.main: two frames at least at every stop.
class JvmFrames : public BreakpointStopTest {
  protected:
    JvmFrames() : BreakpointStopTest({kUnitSignature, {kChangeLine, kSeenLine}, false, 2}) {}
};

TEST_F(JvmFrames, TheTopFrameNamesItsUnitAndReadsItsObjectLocals) {
    ASSERT_NO_FATAL_FAILURE(StopAtBreakpoint(kChangeLine));
    wchar_t* text = nullptr;
    ASSERT_EQ(Top().GetFrameString(&text), JResult::SUCCESS);
    EXPECT_EQ(Take(text), L"APP.GREETER");
    ASSERT_EQ(Top().GetFrameSignature(&text), JResult::SUCCESS);
    EXPECT_EQ(Take(text), kUnitSignature);
    JThreadReference* own = nullptr;
    ASSERT_EQ(Top().Thread(&own), JResult::SUCCESS);
    uint32_t ownID = 0;
    uint32_t eventID = 1;
    own->ID(&ownID);
    m_thread->ID(&eventID);
    EXPECT_EQ(ownID, eventID);
    own->Dispose();

    // In scope before line 18 runs: everything but seen, this among them.
    JLocalVariableList* visible = nullptr;
    ASSERT_EQ(Top().VisibleVariables(&visible), JResult::SUCCESS);
    std::unique_ptr<JLocalVariableList> visibleOwned(visible);
    std::vector<std::wstring> names;
    JLocalVariableList objects(false);
    for (JLocalVariable* variable : *visible) {
        names.push_back(variable->m_name);
        const wchar_t first = variable->m_signature[0];
        if (first == L'L' || first == L'[') objects.push_back(variable);
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"this", L"name", L"greeting", L"parts", L"counts", L"size",
                                                L"reply"}));
    ASSERT_EQ(objects.size(), 6u);

    // Every object local in one request, in list order.
    JValueList* read = nullptr;
    ASSERT_EQ(Top().GetValues(&objects, &read), JResult::SUCCESS);
    ValuesPtr values(read);
    ASSERT_EQ(values->size(), objects.size());
    const uint8_t tags[] = {JTag::OBJECT, JTag::STRING, JTag::STRING, JTag::ARRAY, JTag::ARRAY, JTag::STRING};
    for (size_t i = 0; i < values->size(); ++i) {
        EXPECT_EQ((*values)[i]->Tag(), tags[i]) << i;
        EXPECT_FALSE(IsNullObject(*(*values)[i])) << i;
    }
    EXPECT_EQ(TextOf((*values)[1]), L"Zemlo");
    EXPECT_EQ(TextOf((*values)[2]), L"Hello, Zemlo");
    EXPECT_EQ(TextOf((*values)[5]), L"unchanged");

    // this is the GREETER whose method runs, the same object as the this local.
    JObjectReference* self = nullptr;
    ASSERT_EQ(Top().ThisObject(&self), JResult::SUCCESS);
    ValuePtr selfOwned(self);
    EXPECT_TRUE(SameId(self->ObjectID(), (*values)[0]->ObjectID()));
    JReferenceType* type = nullptr;
    ASSERT_EQ(self->ReferenceType(&type), JResult::SUCCESS);
    EXPECT_EQ(type, m_unit);
    JField* prefix = nullptr;
    ASSERT_EQ(m_unit->FieldByName(L"prefix", &prefix), JResult::SUCCESS);
    JValue* field = nullptr;
    ASSERT_EQ(self->GetValue(prefix, &field), JResult::SUCCESS);
    ValuePtr fieldOwned(field);
    EXPECT_EQ(TextOf(field), L"Hello");

    DetachAndExpectCleanEnd();
}

TEST_F(JvmFrames, ArraysOfObjectsAndOfPrimitivesAreRead) {
    ASSERT_NO_FATAL_FAILURE(StopAtBreakpoint(kChangeLine));
    ValuePtr value = ValueOf(L"parts");
    auto* parts = dynamic_cast<JArrayReference*>(value.get());
    ASSERT_NE(parts, nullptr);
    int32_t length = 0;
    ASSERT_EQ(parts->Length(&length), JResult::SUCCESS);
    ASSERT_EQ(length, 3);
    JValue* element = nullptr;
    ASSERT_EQ(parts->GetValue(0, &element), JResult::SUCCESS);
    EXPECT_EQ(TextOf(ValuePtr(element).get()), L"Hello");
    ASSERT_EQ(parts->GetValue(1, &element), JResult::SUCCESS);
    EXPECT_EQ(TextOf(ValuePtr(element).get()), L"Zemlo");
    // A null element is an object whose ID is 0.
    ASSERT_EQ(parts->GetValue(2, &element), JResult::SUCCESS);
    ValuePtr third(element);
    EXPECT_EQ(element->Tag(), JTag::OBJECT);
    EXPECT_TRUE(IsNullObject(*element));
    EXPECT_NE(parts->GetValue(3, &element), JResult::SUCCESS);
    EXPECT_EQ(element, nullptr);
    JValueList* all = nullptr;
    ASSERT_EQ(parts->GetValues(&all), JResult::SUCCESS);
    EXPECT_EQ(ValuesPtr(all)->size(), 3u);
    JArrayType* type = nullptr;
    ASSERT_EQ(parts->Type(&type), JResult::SUCCESS);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(Text(type->m_signature), L"[Ljava/lang/Object;");

    // A long[] is an object; its elements are longs.
    ValuePtr countsValue = ValueOf(L"counts");
    auto* counts = dynamic_cast<JArrayReference*>(countsValue.get());
    ASSERT_NE(counts, nullptr);
    ASSERT_EQ(counts->Length(&length), JResult::SUCCESS);
    EXPECT_EQ(length, 2);
    ASSERT_EQ(counts->GetValues(&all), JResult::SUCCESS);
    ValuesPtr longs(all);
    ASSERT_EQ(longs->size(), 2u);
    std::vector<int64_t> read;
    for (JValue* element : *longs) {
        int64_t number = 0;
        ASSERT_EQ(static_cast<JPrimitiveValue*>(element)->LongValue(&number), JResult::SUCCESS);
        read.push_back(number);
    }
    EXPECT_EQ(read, (std::vector<int64_t>{12, 3}));  // "Hello, Zemlo" and the three parts
    // An element set to a long of the host's is what the array holds then.
    JPrimitiveValue* seven = nullptr;
    ASSERT_EQ(JPrimitiveValue::CreateLong(m_vm, 7, &seven), JResult::SUCCESS);
    ValuePtr sevenOwned(seven);
    ASSERT_EQ(counts->SetValue(1, seven), JResult::SUCCESS);
    ASSERT_EQ(counts->GetValue(1, &element), JResult::SUCCESS);
    ValuePtr again(element);
    int64_t number = 0;
    ASSERT_EQ(static_cast<JPrimitiveValue*>(element)->LongValue(&number), JResult::SUCCESS);
    EXPECT_EQ(number, 7);

    DetachAndExpectCleanEnd();
}

// An int slot beside object slots: each is asked with its own tag, all in one request.
TEST_F(JvmFrames, APrimitiveLocalIsReadAndSetBesideObjects) {
    ASSERT_NO_FATAL_FAILURE(StopAtBreakpoint(kChangeLine));
    JLocalVariableList mixed(false);
    mixed.push_back(Variable(L"name"));
    mixed.push_back(Variable(L"size"));
    JValueList* values = nullptr;
    ASSERT_EQ(Top().GetValues(&mixed, &values), JResult::SUCCESS);
    ValuesPtr read(values);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ(TextOf((*read)[0]), L"Zemlo");
    int32_t size = 0;
    ASSERT_EQ(static_cast<JPrimitiveValue*>((*read)[1])->IntValue(&size), JResult::SUCCESS);
    EXPECT_EQ(size, 5);
    JPrimitiveValue* nine = nullptr;
    ASSERT_EQ(JPrimitiveValue::CreateFromText(m_vm, JTag::INT, L"9", &nine), JResult::SUCCESS);
    ValuePtr nineOwned(nine);
    ASSERT_EQ(Top().SetValue(Variable(L"size"), nine), JResult::SUCCESS);
    JValue* now = nullptr;
    ASSERT_EQ(Top().GetValue(Variable(L"size"), &now), JResult::SUCCESS);
    ValuePtr nowOwned(now);
    ASSERT_EQ(static_cast<JPrimitiveValue*>(now)->IntValue(&size), JResult::SUCCESS);
    EXPECT_EQ(size, 9);

    DetachAndExpectCleanEnd();
}

TEST_F(JvmFrames, ALocalChangedByTheDebuggerIsWhatTheCodeReads) {
    ASSERT_NO_FATAL_FAILURE(StopAtBreakpoint(kChangeLine));
    JStringReference* changed = nullptr;
    ASSERT_EQ(m_vm->CreateString(L"changed \u00e9", &changed), JResult::SUCCESS);
    ValuePtr changedOwned(changed);
    ASSERT_EQ(Top().SetValue(Variable(L"reply"), changed), JResult::SUCCESS);
    EXPECT_EQ(TextOf(ValueOf(L"reply").get()), L"changed \u00e9");
    ASSERT_NO_FATAL_FAILURE(Resume());

    ASSERT_NO_FATAL_FAILURE(StopAtBreakpoint(kSeenLine));
    EXPECT_EQ(TextOf(ValueOf(L"seen").get()), L"seen changed \u00e9");

    DetachAndExpectCleanEnd();
}

}  // namespace
}  // namespace zjdwp::test
