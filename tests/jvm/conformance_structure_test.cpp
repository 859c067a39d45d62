// A host connects and reads the program structure of a server that has run its units: the units listed by
// AllClasses, their display names, methods, line tables, variable tables and fields, and the type mirrors
// of the built-in kinds that its locals and package variables are declared with.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/jvm/conformance_support.h"

namespace zjdwp::test::conformance {
namespace {

std::vector<std::wstring> NamesOf(const JLocalVariableList& variables) {
    std::vector<std::wstring> names;
    for (const JLocalVariable* variable : variables) names.push_back(Text(variable->m_name));
    return names;
}

JMethod* MethodNamed(JReferenceType* unit, const wchar_t* name) {
    JMethodList* methods = nullptr;
    if (unit->Methods(&methods) != JResult::SUCCESS) return nullptr;
    std::unique_ptr<JMethodList> held(methods);
    for (JMethod* method : *methods)
        if (Text(method->m_name) == name) return method;
    return nullptr;
}

JReferenceType* Unit(const JReferenceTypeList& units, const wchar_t* signature) {
    for (JReferenceType* unit : units)
        if (Text(unit->m_signature) == signature) return unit;
    return nullptr;
}

// Every scenario reads the structure of a server that has run every unit but the ticker's: it is held at
// the preparation of the late unit, and AllClasses has listed the units.
class ConformanceStructure : public ConformanceTest {
  protected:
    void SetUp() override {
        ConformanceTest::SetUp();
        if (HasFatalFailure()) return;
        m_held = ResumeUntilPrepared(kLateUnit, &m_late);
        ASSERT_NE(m_held, nullptr);
        ASSERT_NE(m_late, nullptr);
        JReferenceTypeList* listed = nullptr;
        ASSERT_EQ(m_vm->AllClasses(&listed), JResult::SUCCESS);
        m_units.reset(listed);
    }
    void TearDown() override {
        m_held.reset();
        ConformanceTest::TearDown();
    }

    // The listed unit of that signature; null, with a failure recorded, when it is not listed.
    JReferenceType* Listed(const wchar_t* signature) const {
        JReferenceType* unit = Unit(*m_units, signature);
        EXPECT_NE(unit, nullptr) << testing::PrintToString(std::wstring(signature)) << " is not listed";
        return unit;
    }
    // The function F_TAX.compute.
    JMethod* Compute() const {
        JReferenceType* tax = Listed(kTaxFunction);
        return tax ? MethodNamed(tax, L"compute") : nullptr;
    }

    // Detaching resumes the server, which then runs to its end.
    void DetachAndExpectCleanEnd() {
        m_held.reset();
        ConformanceTest::DetachAndExpectCleanEnd();
    }

    EventSetPtr m_held;
    JReferenceType* m_late = nullptr;
    std::unique_ptr<JReferenceTypeList> m_units;
};

TEST_F(ConformanceStructure, AllClassesListsTheUnitsByTheirDisplayNames) {
    std::vector<std::wstring> signatures;
    for (const JReferenceType* unit : *m_units) signatures.push_back(Text(unit->m_signature));
    // Only units: neither the JDK's classes, nor the server's own, nor the built-in kinds' pseudo-classes.
    for (const std::wstring& signature : signatures) {
        EXPECT_EQ(signature.rfind(L"L$Ruvano/", 0), 0u) << signature;
        EXPECT_NE(signature.rfind(L"L$Ruvano/Builtin/", 0), 0u) << signature;
    }
    const std::map<std::wstring, std::wstring> shown = {
        {kCalcTotal, L"APP.CALC_TOTAL"}, {kPackageBody, L"APP.PKG_A"}, {kPackageSpec, L"APP.PKG_A"},
        {kTaxFunction, L"APP.F_TAX"},    {kTrigger, L"APP.TRG_AUDIT"}, {kNestedUnit, L"INNER_BLOCK"},
        {kLateUnit, L"APP.LATE_LOAD"},
    };
    for (const auto& [signature, name] : shown) {
        JReferenceType* unit = Unit(*m_units, signature.c_str());
        ASSERT_NE(unit, nullptr) << signature << " not in " << testing::PrintToString(signatures);
        EXPECT_EQ(unit->TypeTag(), JTypeTag::CLASS);
        wchar_t* text = nullptr;
        ASSERT_EQ(unit->TypeName(&text), JResult::SUCCESS);
        EXPECT_EQ(Take(text), name) << signature;
    }
    // The late unit's mirror from the event is the registry's one.
    EXPECT_EQ(Unit(*m_units, kLateUnit), m_late);
    EXPECT_EQ(Unit(*m_units, kTickUnit), nullptr);

    JReferenceType* tax = Listed(kTaxFunction);
    ASSERT_NE(tax, nullptr);
    wchar_t* text = nullptr;
    ASSERT_EQ(tax->SourceName(&text), JResult::SUCCESS);
    EXPECT_EQ(Take(text), L"F_TAX.java");

    DetachAndExpectCleanEnd();
}

TEST_F(ConformanceStructure, AFunctionReturnsAKindAndAProcedureNothing) {
    JReferenceType* tax = Listed(kTaxFunction);
    ASSERT_NE(tax, nullptr);
    JMethodList* methods = nullptr;
    ASSERT_EQ(tax->Methods(&methods), JResult::SUCCESS);
    std::unique_ptr<JMethodList> methodList(methods);
    std::vector<std::wstring> methodNames;
    for (const JMethod* method : *methodList) methodNames.push_back(method->m_name);
    EXPECT_EQ(methodNames, (std::vector<std::wstring>{L"<init>", L"compute"}));
    JMethod* compute = MethodNamed(tax, L"compute");
    ASSERT_NE(compute, nullptr);
    EXPECT_EQ(Text(compute->m_signature), L"(L$Ruvano/Builtin/NUMBER;)L$Ruvano/Builtin/NUMBER;");
    bool isStatic = false;
    ASSERT_EQ(compute->IsStatic(&isStatic), JResult::SUCCESS);
    EXPECT_TRUE(isStatic);
    bool isFunction = false;
    ASSERT_EQ(compute->IsFunction(&isFunction), JResult::SUCCESS);
    EXPECT_TRUE(isFunction);
    wchar_t* text = nullptr;
    ASSERT_EQ(compute->ReturnTypeName(&text), JResult::SUCCESS);
    EXPECT_EQ(Take(text), L"NUMBER");

    // A procedure has no return entry.
    JReferenceType* body = Listed(kPackageBody);
    ASSERT_NE(body, nullptr);
    JMethod* book = MethodNamed(body, L"book");
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(book->IsFunction(&isFunction), JResult::SUCCESS);
    EXPECT_FALSE(isFunction);

    DetachAndExpectCleanEnd();
}

TEST_F(ConformanceStructure, TheLineTableMapsLinesToCodeIndexes) {
    JReferenceType* tax = Listed(kTaxFunction);
    ASSERT_NE(tax, nullptr);
    JMethod* compute = Compute();
    ASSERT_NE(compute, nullptr);
    JLineNumberList* lineList = nullptr;
    ASSERT_EQ(compute->AllLineNumbers(&lineList), JResult::SUCCESS);
    std::unique_ptr<JLineNumberList> numbers(lineList);
    EXPECT_EQ(std::vector<int32_t>(numbers->begin(), numbers->end()),
              (std::vector<int32_t>{lines::kTaxFirst, lines::kTaxSecond, 14, lines::kTaxReturn}));
    // The line's location is the line table's: its code index maps back to the line.
    JLocation* first = nullptr;
    JLocation* second = nullptr;
    ASSERT_EQ(tax->LocationsOfLine(lines::kTaxFirst, &first), JResult::SUCCESS);
    ASSERT_EQ(tax->LocationsOfLine(lines::kTaxSecond, &second), JResult::SUCCESS);
    EXPECT_TRUE(first->IsOwnedByTable());
    int64_t firstIndex = -1;
    int64_t secondIndex = -1;
    first->CodeIndex(&firstIndex);
    second->CodeIndex(&secondIndex);
    EXPECT_EQ(firstIndex, 0);
    EXPECT_GT(secondIndex, firstIndex);
    int32_t line = -1;
    ASSERT_EQ(second->LineNumber(&line), JResult::SUCCESS);
    EXPECT_EQ(line, lines::kTaxSecond);
    EXPECT_EQ(MethodNameOf(*second), L"compute");
    // The declaration line holds no code.
    JLocation* none = nullptr;
    EXPECT_EQ(tax->LocationsOfLine(lines::kTaxFirst - 1, &none), JDWPError::INVALID_LOCATION);

    DetachAndExpectCleanEnd();
}

TEST_F(ConformanceStructure, TheVariableTableListsTheLocalsAndTheArguments) {
    JMethod* compute = Compute();
    ASSERT_NE(compute, nullptr);
    JLocalVariableList* variables = nullptr;
    ASSERT_EQ(compute->Variables(&variables), JResult::SUCCESS);
    std::unique_ptr<JLocalVariableList> allVariables(variables);
    EXPECT_EQ(NamesOf(*allVariables), (std::vector<std::wstring>{L"amount", L"rate", L"tax"}));
    ASSERT_EQ(compute->Arguments(&variables), JResult::SUCCESS);
    std::unique_ptr<JLocalVariableList> arguments(variables);
    ASSERT_EQ(NamesOf(*arguments), std::vector<std::wstring>{L"amount"});
    EXPECT_TRUE((*arguments)[0]->m_isArgument);
    EXPECT_EQ((*arguments)[0]->m_slot, 0);
    EXPECT_EQ((*arguments)[0]->m_codeIndex, 0);
    wchar_t* text = nullptr;
    ASSERT_EQ((*arguments)[0]->TypeName(&text), JResult::SUCCESS);
    EXPECT_EQ(Take(text), L"NUMBER");

    DetachAndExpectCleanEnd();
}

TEST_F(ConformanceStructure, PackageVariablesAreStaticFieldsInSourceOrder) {
    JReferenceType* body = Listed(kPackageBody);
    ASSERT_NE(body, nullptr);
    // Declared fields in source order, static, of a built-in kind, a string and an int.
    JFieldList* fieldList = nullptr;
    ASSERT_EQ(body->Fields(&fieldList), JResult::SUCCESS);
    std::unique_ptr<JFieldList> fields(fieldList);
    std::vector<std::wstring> fieldFacts;
    for (JField* field : *fields) {
        bool fieldStatic = false;
        EXPECT_EQ(field->IsStatic(&fieldStatic), JResult::SUCCESS);
        EXPECT_TRUE(fieldStatic) << Text(field->m_name);
        wchar_t* text = nullptr;
        ASSERT_EQ(field->TypeName(&text), JResult::SUCCESS);
        fieldFacts.push_back(Text(field->m_name) + L" " + Text(field->m_signature) + L" " + Take(text));
    }
    // Only Zemlo signatures are shortened for display: a JDK class keeps its whole signature.
    EXPECT_EQ(fieldFacts,
              (std::vector<std::wstring>{L"g_total L$Ruvano/Builtin/NUMBER; NUMBER",
                                         L"g_label Ljava/lang/String; Ljava.lang.String", L"g_calls I I"}));
    // The string was set by the unit's run.
    JField* label = nullptr;
    ASSERT_EQ(body->FieldByName(L"G_LABEL", false, &label), JResult::SUCCESS);
    JValue* value = nullptr;
    ASSERT_EQ(body->GetValue(label, &value), JResult::SUCCESS);
    EXPECT_EQ(TextOf(ValuePtr(value).get()), L"net");

    DetachAndExpectCleanEnd();
}

// The built-in kinds' type mirrors, reached through the types of the locals of book: the fields of their
// pseudo-classes, found by name.
TEST_F(ConformanceStructure, LocalsOfTheBuiltInKindsHaveTheirKindsTypeMirrors) {
    JReferenceType* body = Listed(kPackageBody);
    ASSERT_NE(body, nullptr);
    JMethod* book = MethodNamed(body, L"book");
    ASSERT_NE(book, nullptr);
    JLocalVariableList* variables = nullptr;
    ASSERT_EQ(book->Variables(&variables), JResult::SUCCESS);
    std::unique_ptr<JLocalVariableList> bookVariables(variables);
    struct Kind {
        const wchar_t* local;
        const wchar_t* name;
        uint8_t kind;
        std::vector<const wchar_t*> attributes;
    };
    const Kind kinds[] = {
        {L"amount", L"NUMBER", JTypeEnum::NUMBER, {L"_precision", L"_scale"}},
        {L"name", L"VARCHAR2", JTypeEnum::VARCHAR2, {L"_maxLength"}},
        {L"day", L"DATE", JTypeEnum::DATE, {}},
        {L"items", L"KIV_INTEGER", JTypeEnum::KIVINTEGER, {L"_minValue", L"_maxValue"}},
        {L"booked", L"TIMESTAMP", JTypeEnum::TIMESTAMP, {L"_secondsPrecision"}},
        {L"delay",
         L"INTERVAL_DAY_TO_SECOND",
         JTypeEnum::INTERVALDS,
         {L"_daysPrecision", L"_secondsPrecision"}},
    };
    for (const Kind& expected : kinds) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(expected.local)));
        JLocalVariable* local = nullptr;
        for (JLocalVariable* variable : *bookVariables)
            if (Text(variable->m_name) == expected.local) local = variable;
        ASSERT_NE(local, nullptr);
        JType* type = nullptr;
        ASSERT_EQ(local->Type(&type), JResult::SUCCESS);
        auto* zemlo = dynamic_cast<JZemloType*>(type);
        ASSERT_NE(zemlo, nullptr);
        EXPECT_TRUE(zemlo->IsZemlo());
        EXPECT_EQ(zemlo->ZemloKind(), expected.kind);
        EXPECT_EQ(Text(zemlo->ZemloTypeName()), expected.name);
        wchar_t* text = nullptr;
        ASSERT_EQ(zemlo->TypeName(&text), JResult::SUCCESS);
        EXPECT_EQ(Take(text), expected.name);
        ASSERT_NE(zemlo->GetValueField(), nullptr);
        EXPECT_EQ(Text(zemlo->GetValueField()->m_signature), L"Ljava/lang/String;");
        ASSERT_NE(zemlo->GetCanBeNullField(), nullptr);
        EXPECT_EQ(Text(zemlo->GetCanBeNullField()->m_signature), L"Z");
        for (const wchar_t* attribute : expected.attributes) {
            JField* field = zemlo->AttributeField(attribute);
            ASSERT_NE(field, nullptr) << Text(attribute);
            EXPECT_EQ(Text(field->m_name), attribute);
        }
        // One mirror per pseudo-class: asked again, the registry hands out the same.
        JType* again = nullptr;
        ASSERT_EQ(local->Type(&again), JResult::SUCCESS);
        EXPECT_EQ(again, type);
    }

    DetachAndExpectCleanEnd();
}

}  // namespace
}  // namespace zjdwp::test::conformance
