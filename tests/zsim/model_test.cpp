// The program model a debugger reads: units, methods, line and variable tables, fields and IDs.
#include <gtest/gtest.h>

#include <set>

#include "tests/zsim/zsim_test_support.h"

namespace zsim::test {
namespace {

const char kSource[] = R"(# A model with a unit of every kind.
package APP.PKG_A {
    var g_total: NUMBER(10, 2)
    var g_label: VARCHAR2(30)! = "none"
    exception REFUSED
}

package body APP.PKG_A {
    var g_calls: KIV_INTEGER = 0
    procedure BOOK(customer: VARCHAR2(30)) {
        var amount: NUMBER(10, 2) = 150.25
        g_calls = g_calls + 1
    }
    function REPORT(ticks: NUMBER) -> NUMBER {
        return ticks + g_calls
    }
}

procedure APP.CALC_TOTAL(count: KIV_INTEGER, out total: NUMBER) {
    function INNER(x: NUMBER) -> NUMBER(12, 2)! {
        return x * 2
    }
    total = 0
    for i in 1 to count {
        var part: NUMBER = INNER(i)
        total = total + part
    }
    if total > 10 {
        var big: BOOLEAN = TRUE
        print big
    } else {
        print "small"
    }
}

trigger APP.TRG_AUDIT on APP.PKG_A.g_total {
    print old
}

block {
    var t: NUMBER
    APP.CALC_TOTAL(3, t)
}
)";

// googletest builds a new fixture for each test, so every test gets its own program and none
// depends on what another did.
class ModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_program = Load(kSource);
        // A fatal failure in SetUp makes googletest skip the test's body, so the tests use
        // m_program without checking it again.
        ASSERT_TRUE(m_program);
    }
    // A signature is "L$Ruvano/", the unit's kind, its path in capitals and a semicolon. A local
    // unit's path runs through its owner, so INNER is found under APP/CALC_TOTAL/INNER. The result
    // is a reference and not a copy, because tests below compare units by address.
    const Unit& UnitNamed(const std::string& signature) {
        const Unit* unit = m_program->FindUnitBySignature(signature);
        EXPECT_TRUE(unit) << signature;
        return *unit;
    }
    std::unique_ptr<Program> m_program;
};

std::string Lines(const Method& method) {
    std::string out;
    for (const LineEntry& entry : method.Lines()) {
        out += (out.empty() ? "" : " ") + std::to_string(entry.codeIndex) + ":" + std::to_string(entry.line);
    }
    return out;
}

// "NAME slot start+length", arguments marked, in table order.
std::string Variables(const Method& method) {
    // The start is the first code index at which the variable is in scope, and the length counts
    // indexes from there: "I 2 1+3" is slot 2, visible at indexes 1, 2 and 3.
    std::string out;
    for (const VariableEntry& v : method.Variables()) {
        out += (out.empty() ? "" : ", ") + v.name + " " + std::to_string(v.slot) + " " +
               std::to_string(v.codeIndex) + "+" + std::to_string(v.length) + (v.argument ? " arg" : "");
    }
    return out;
}

TEST_F(ModelTest, UnitsHaveTheirKindsSignaturesAndDisplayNames) {
    struct Expected {
        UnitKind kind;
        const char* signature;
        const char* display;
    };
    const Expected expected[] = {
        {UnitKind::Package, "L$Ruvano/Package/APP/PKG_A;", "APP.PKG_A"},
        {UnitKind::PackageBody, "L$Ruvano/PackageBody/APP/PKG_A;", "APP.PKG_A"},
        {UnitKind::Procedure, "L$Ruvano/Procedure/APP/CALC_TOTAL;", "APP.CALC_TOTAL"},
        {UnitKind::Function, "L$Ruvano/Function/APP/CALC_TOTAL/INNER;", "INNER"},
        {UnitKind::Trigger, "L$Ruvano/Trigger/APP/TRG_AUDIT;", "APP.TRG_AUDIT"},
        {UnitKind::Block, "L$Ruvano/Block/ANONYMOUS/BLOCK_1;", "ANONYMOUS.BLOCK_1"},
    };
    // Fatal on a mismatch, because the loop below indexes both lists by the same position. The
    // order is that of the source, with the local unit INNER straight after its owner.
    ASSERT_EQ(m_program->Units().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Unit& unit = *m_program->Units()[i];
        EXPECT_EQ(unit.Kind(), expected[i].kind);
        EXPECT_EQ(unit.Signature(), expected[i].signature);
        EXPECT_EQ(unit.DisplayName(), expected[i].display);
        EXPECT_EQ(unit.Modifiers(), kPublic | kFinal);
    }
    const Unit& inner = UnitNamed("L$Ruvano/Function/APP/CALC_TOTAL/INNER;");
    EXPECT_EQ(inner.Schema(), "APP");
    EXPECT_EQ(inner.Name(), "INNER");
    EXPECT_EQ(inner.Path(), (std::vector<std::string>{"APP", "CALC_TOTAL", "INNER"}));
    // The entry list holds the blocks. This model has just one and it comes last, hence the last
    // unit.
    EXPECT_EQ(m_program->Entry(), std::vector<const Unit*>{m_program->Units().back()});
}

TEST_F(ModelTest, UnitsKnowTheirCompanionsOwnersAndTriggers) {
    const Unit& pkg = UnitNamed("L$Ruvano/Package/APP/PKG_A;");
    const Unit& body = UnitNamed("L$Ruvano/PackageBody/APP/PKG_A;");
    const Unit& calc = UnitNamed("L$Ruvano/Procedure/APP/CALC_TOTAL;");
    const Unit& inner = UnitNamed("L$Ruvano/Function/APP/CALC_TOTAL/INNER;");
    const Unit& trigger = UnitNamed("L$Ruvano/Trigger/APP/TRG_AUDIT;");
    // Links are checked by address and in both directions: package and body point at each other,
    // as do owner and local unit, and trigger and watched field.
    EXPECT_EQ(pkg.PackageBody(), &body);
    EXPECT_EQ(body.Package(), &pkg);
    EXPECT_EQ(inner.Owner(), &calc);
    EXPECT_EQ(calc.Nested(), std::vector<const Unit*>{&inner});
    EXPECT_EQ(trigger.WatchedField(), pkg.Fields()[0].get());
    EXPECT_EQ(m_program->TriggersOf(*pkg.Fields()[0]), std::vector<const Unit*>{&trigger});
    // G_LABEL is watched by no trigger, and the answer for it is an empty list.
    EXPECT_TRUE(m_program->TriggersOf(*pkg.Fields()[1]).empty());
}

TEST_F(ModelTest, SourceTextIsTheUnitsTextInTheFileExactly) {
    const std::string source = kSource;
    const Unit& calc = UnitNamed("L$Ruvano/Procedure/APP/CALC_TOTAL;");
    const size_t begin = source.find("procedure APP.CALC_TOTAL");
    // Finds the first '}' standing alone at the start of a line. INNER's brace is indented and
    // does not match, so this is the end of CALC_TOTAL. Adding 2 steps over the newline and the
    // brace, leaving the final newline out.
    const size_t end = source.find("\n}\n", begin) + 2;
    EXPECT_EQ(calc.SourceText(), source.substr(begin, end - begin));
    EXPECT_EQ(calc.FirstFileLine(), 19);
    // A local unit's text begins at the start of its header line, indentation and all.
    const Unit& inner = UnitNamed("L$Ruvano/Function/APP/CALC_TOTAL/INNER;");
    EXPECT_EQ(inner.SourceText(),
              "    function INNER(x: NUMBER) -> NUMBER(12, 2)! {\n        return x * 2\n    }");
    EXPECT_EQ(inner.FirstFileLine(), 20);
    // rfind with position 0 tests for a prefix: the first unit's text begins at its header,
    // without the comment line above it.
    EXPECT_EQ(m_program->Units().front()->SourceText().rfind("package APP.PKG_A {", 0), 0u);
}

TEST_F(ModelTest, SourceTextKeepsCarriageReturnsWithinButNotTheLastLineEnd) {
    const auto program = Load("block APP.B {\r\n    print 1\r\n}\r\n");
    ASSERT_TRUE(program);
    EXPECT_EQ(program->Units().front()->SourceText(), "block APP.B {\r\n    print 1\r\n}");
}

TEST_F(ModelTest, AProcedureHasOneMethodWithLinesOfTheUnitsText) {
    const Unit& calc = UnitNamed("L$Ruvano/Procedure/APP/CALC_TOTAL;");
    ASSERT_EQ(calc.Methods().size(), 1u);
    const Method& method = *calc.MainMethod();
    EXPECT_EQ(method.Name(), "CALC_TOTAL");
    EXPECT_EQ(method.Signature(), "(L$Ruvano/Builtin/KIV_INTEGER;L$Ruvano/Builtin/NUMBER;)V");
    EXPECT_EQ(method.Modifiers(), kPublic | kStatic);
    EXPECT_FALSE(method.IsFunction());
    EXPECT_EQ(method.ArgumentCount(), 2);
    // One code index per executable line, the "else" line left out and the closing '}' counted.
    EXPECT_EQ(Lines(method), "0:5 1:6 2:7 3:8 4:10 5:11 6:12 7:14 8:16");
    EXPECT_EQ(method.StartIndex(), 0);
    EXPECT_EQ(method.EndIndex(), 8);
    EXPECT_EQ(method.LineOf(4), 10);
    // The last index is 8, so 9 lies outside the method and gives -1.
    EXPECT_EQ(method.LineOf(9), -1);
    EXPECT_EQ(method.CodeIndexOf(14), 7);
    EXPECT_EQ(method.CodeIndexOf(13), -1);
    // Arguments take the first slots; each local a slot of its own, in scope to the end of its block.
    EXPECT_EQ(Variables(method), "COUNT 0 0+9 arg, TOTAL 1 0+9 arg, I 2 1+3, PART 3 2+2, BIG 4 5+2");
    EXPECT_EQ(method.Variables()[1].mode, ParameterMode::Out);
    // The loop variable has no declared kind in the source; it is a KIV_INTEGER that cannot be
    // null.
    EXPECT_EQ(method.Variables()[2].type.Name(), "KIV_INTEGER");
    EXPECT_FALSE(method.Variables()[2].type.canBeNull);
    EXPECT_EQ(method.Variables()[4].signature, "L$Ruvano/Builtin/BOOLEAN;");
    // Slots 0 to 4. PART and BIG are never in scope together, yet they do not share a slot.
    EXPECT_EQ(method.SlotCount(), 5);
}

TEST_F(ModelTest, AFunctionHasAReturnEntryAfterItsArguments) {
    const Method& inner = *UnitNamed("L$Ruvano/Function/APP/CALC_TOTAL/INNER;").MainMethod();
    EXPECT_TRUE(inner.IsFunction());
    // Signatures keep only the kind: the precision, scale and not-null mark of NUMBER(12, 2)! are
    // dropped here and kept in the type.
    EXPECT_EQ(inner.Signature(), "(L$Ruvano/Builtin/NUMBER;)L$Ruvano/Builtin/NUMBER;");
    EXPECT_EQ(Lines(inner), "0:2 1:3");
    EXPECT_EQ(Variables(inner), "X 0 0+2 arg, _return 1 0+2");
    ASSERT_TRUE(inner.Result());
    EXPECT_EQ(inner.Result()->name, "_return");
    EXPECT_EQ(inner.Result()->type.Name(), "NUMBER(12, 2)");
    EXPECT_TRUE(inner.Result()->type.canBeNull);  // NULL until the function returns
    ASSERT_TRUE(inner.ReturnType());
    // The declared type stays not null, unlike the _return variable, which holds NULL before the
    // return.
    EXPECT_FALSE(inner.ReturnType()->canBeNull);
    EXPECT_EQ(inner.ArgumentCount(), 1);
}

TEST_F(ModelTest, PackagesHoldTheirVariablesAsStaticFieldsAndAnInitialiser) {
    const Unit& pkg = UnitNamed("L$Ruvano/Package/APP/PKG_A;");
    ASSERT_EQ(pkg.Fields().size(), 2u);
    const Field& total = *pkg.Fields()[0];
    EXPECT_EQ(total.Name(), "G_TOTAL");
    EXPECT_EQ(total.QualifiedName(), "APP.PKG_A.G_TOTAL");
    EXPECT_EQ(total.Signature(), "L$Ruvano/Builtin/NUMBER;");
    EXPECT_EQ(total.Type().Name(), "NUMBER(10, 2)");
    EXPECT_EQ(total.Modifiers(), kPublic | kStatic);
    EXPECT_FALSE(pkg.Fields()[1]->Type().canBeNull);
    ASSERT_EQ(pkg.Methods().size(), 1u);
    const Method& initialiser = *pkg.Initialiser();
    EXPECT_TRUE(initialiser.IsInitialiser());
    EXPECT_EQ(initialiser.Name(), "<clinit>");
    EXPECT_EQ(initialiser.Signature(), "()V");
    EXPECT_EQ(initialiser.Modifiers(), kStatic);
    // Both variables have a code index, even G_TOTAL, which has no initial value. The exception
    // line and the closing '}' have none, unlike the '}' of a procedure.
    EXPECT_EQ(Lines(initialiser), "0:2 1:3");
    EXPECT_EQ(pkg.MainMethod(), nullptr);

    const Unit& body = UnitNamed("L$Ruvano/PackageBody/APP/PKG_A;");
    ASSERT_EQ(body.Fields().size(), 1u);
    // A variable of the body is private, while those of the package are public.
    EXPECT_EQ(body.Fields()[0]->Modifiers(), kPrivate | kStatic);
    ASSERT_EQ(body.Methods().size(), 3u);
    // The initialiser comes first, ahead of BOOK and REPORT, which makes three methods.
    EXPECT_EQ(body.Methods()[0].get(), body.Initialiser());
    const Method* book = body.FindMethod("BOOK");
    ASSERT_TRUE(book);
    EXPECT_EQ(Lines(*book), "0:4 1:5 2:6");  // lines of the package body's text
    EXPECT_EQ(Variables(*book), "CUSTOMER 0 0+3 arg, AMOUNT 1 0+3");
    EXPECT_EQ(body.FindMethod("REPORT")->Signature(), "(L$Ruvano/Builtin/NUMBER;)L$Ruvano/Builtin/NUMBER;");
}

TEST_F(ModelTest, ATriggerTakesTheOldAndNewValueOfItsVariable) {
    const Method& method = *UnitNamed("L$Ruvano/Trigger/APP/TRG_AUDIT;").MainMethod();
    EXPECT_EQ(method.Name(), "TRG_AUDIT");
    EXPECT_EQ(method.Signature(), "(L$Ruvano/Builtin/NUMBER;L$Ruvano/Builtin/NUMBER;)V");
    // The trigger declares no parameters in the source. OLD and NEW are supplied as arguments in
    // slots 0 and 1, with the full type of the watched variable.
    EXPECT_EQ(Variables(method), "OLD 0 0+2 arg, NEW 1 0+2 arg");
    EXPECT_EQ(method.Variables()[0].type.Name(), "NUMBER(10, 2)");
}

TEST_F(ModelTest, IdsAreUniqueSmallAndFoundAgain) {
    // One set for all sorts of ID, so a method may not share a number with a field, unit,
    // exception or pseudo class either.
    std::set<uint64_t> ids;
    const auto take = [&](uint64_t id) {
        EXPECT_TRUE(ids.insert(id).second) << "ID " << id << " twice";
        EXPECT_GT(id, 0u);
        EXPECT_LT(id, uint64_t{1} << 31);  // fits IDs of 4 bytes
    };
    for (const PseudoClass& pseudo : m_program->PseudoClasses()) {
        take(pseudo.id);
        // A pseudo class uses the number of its kind as its ID. As take also demands an ID above
        // 0, no kind may be numbered 0.
        EXPECT_EQ(pseudo.id, static_cast<uint64_t>(pseudo.kind));
        for (const auto& field : pseudo.fields) take(field.id);
    }
    for (const ExceptionDecl* exception : m_program->Exceptions()) take(exception->id);
    for (const Unit* unit : m_program->Units()) {
        take(unit->Id());
        EXPECT_EQ(m_program->FindUnit(unit->Id()), unit);
        EXPECT_EQ(m_program->FindUnitBySignature(unit->Signature()), unit);
        for (const auto& method : unit->Methods()) {
            take(method->Id());
            EXPECT_EQ(m_program->FindMethod(method->Id()), method.get());
            EXPECT_EQ(&method->Owner(), unit);
        }
        for (const auto& field : unit->Fields()) {
            take(field->Id());
            EXPECT_EQ(m_program->FindField(field->Id()), field.get());
            EXPECT_EQ(&field->Owner(), unit);
        }
    }
    // No ID is 0, so looking it up finds nothing, and an unknown signature likewise gives null.
    EXPECT_EQ(m_program->FindUnit(0), nullptr);
    EXPECT_EQ(m_program->FindUnitBySignature("L$Ruvano/Procedure/APP/NONE;"), nullptr);
    // The same model gives the same IDs.
    const auto again = Load(kSource);
    // The first program is still alive during the second load, so IDs taken from addresses or from
    // a counter running on between loads would differ here.
    for (size_t i = 0; i < m_program->Units().size(); ++i) {
        EXPECT_EQ(again->Units()[i]->Id(), m_program->Units()[i]->Id());
    }
}

TEST_F(ModelTest, PseudoClassesAndExceptionsAreListed) {
    ASSERT_EQ(m_program->PseudoClasses().size(), static_cast<size_t>(kKindCount));
    const PseudoClass& number = m_program->PseudoClassOf(Kind::Number);
    EXPECT_EQ(number.signature, "L$Ruvano/Builtin/NUMBER;");
    ASSERT_EQ(number.fields.size(), 4u);
    EXPECT_STREQ(number.fields[2].info.name, "_precision");
    // A predefined exception belongs to no package, so its qualified name is the bare name, unlike
    // APP.PKG_A.REFUSED below.
    EXPECT_EQ(m_program->PredefinedException(Predefined::TooLarge).qualifiedName, "TOO_LARGE");
    const Unit& pkg = UnitNamed("L$Ruvano/Package/APP/PKG_A;");
    ASSERT_EQ(pkg.Exceptions().size(), 1u);
    EXPECT_EQ(pkg.Exceptions()[0]->qualifiedName, "APP.PKG_A.REFUSED");
    EXPECT_EQ(pkg.Exceptions()[0]->owner, &pkg);
    EXPECT_EQ(pkg.Exceptions()[0]->line, 4);
}

TEST(Model, UnnamedBlocksAreNumberedAndLocalUnitsNestDeeper) {
    const auto program = Load(R"(procedure APP.OUTER() {
    procedure MID() {
        procedure INNER() {
        }
        INNER()
    }
    MID()
}
block {
    APP.OUTER()
}
block APP.NAMED {
}
block {
}
)");
    ASSERT_TRUE(program);
    std::vector<std::string> signatures;
    for (const Unit* unit : program->Units())
        signatures.push_back(unit->Signature() + " " + unit->DisplayName());
    // Only unnamed blocks use up numbers: APP.NAMED stands between two of them, and the second is
    // still BLOCK_2. A local unit's signature carries the whole chain of owners, while its display
    // name is its own name alone.
    EXPECT_EQ(signatures, (std::vector<std::string>{
                              "L$Ruvano/Procedure/APP/OUTER; APP.OUTER",
                              "L$Ruvano/Procedure/APP/OUTER/MID; MID",
                              "L$Ruvano/Procedure/APP/OUTER/MID/INNER; INNER",
                              "L$Ruvano/Block/ANONYMOUS/BLOCK_1; ANONYMOUS.BLOCK_1",
                              "L$Ruvano/Block/APP/NAMED; APP.NAMED",
                              "L$Ruvano/Block/ANONYMOUS/BLOCK_2; ANONYMOUS.BLOCK_2",
                          }));
    // All three blocks are entries, named or not; the procedures are not.
    EXPECT_EQ(program->Entry().size(), 3u);
}

TEST(Model, ABlocksOnlyLineMayBeItsEnd) {
    const auto program = Load("block APP.B {\n}\n");
    ASSERT_TRUE(program);
    const Method& method = *program->Entry().front()->MainMethod();
    EXPECT_EQ(Lines(method), "0:2");
    EXPECT_EQ(method.Signature(), "()V");
}

}  // namespace
}  // namespace zsim::test
