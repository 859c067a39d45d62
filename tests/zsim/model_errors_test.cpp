// Faults of model files: each answered as one sentence with the file, line and column where it stands.
#include <gtest/gtest.h>

#include "tests/zsim/zsim_test_support.h"

namespace zsim::test {
namespace {

// One row of the table below: a model, and the complete answer expected for it. The test looks at
// nothing else, so a new fault is covered by adding a row, without a new test body.
struct ErrorCase {
    const char* name;
    std::string source;
    // File, line and column, then the sentence. Lines and columns count from 1, and the four
    // spaces of indentation count too: in "    print @" the word print starts at column 5 and the
    // '@' stands at 11, hence 2:11. A fault at the end of a line is placed one past its last
    // character, as in "    print 1 +", which has 13 characters and is answered at 2:14.
    const char* error;
};

const std::string kPackage =
    "package APP.P {\n    var shown: NUMBER\n}\npackage body APP.P {\n    var hidden: NUMBER\n    procedure "
    "RUN() {\n    }\n}\n";

// Grouped by what finds the fault: the tokens, the form, the kinds, the names, then the model as a
// whole. A model is answered with one fault, so a row should hold nothing else that could be
// reported in its place. Having no block is the exception: ReturnKind and UnitDeclaredTwice, among
// others, have none and still expect their own fault, so the missing block may be reported only
// when nothing else is wrong. Names are answered in capitals however they were typed: "var x" is
// reported as X.
const ErrorCase kErrorCases[] = {
    // the tokens
    {"TextNotClosed", InBlock("    print \"abc"), "model.zem:2:11: the text is not closed on its line"},
    {"UnknownEscape", InBlock("    print \"a\\qb\""),
     "model.zem:2:13: unknown escape \\q in a text (use \\\" \\\\ \\n or \\t)"},
    {"NumberIntoName", InBlock("    print 12abc"), "model.zem:2:11: a number runs into a name: 12a"},
    {"UnexpectedCharacter", InBlock("    print @"), "model.zem:2:11: unexpected character '@'"},
    {"ControlCharacter", InBlock("    print \x01"), "model.zem:2:11: unexpected control character 1"},
    {"NotUtf8", InBlock("    print \"\xff\""), "model.zem:2:12: the file is not UTF-8 here"},
    {"NonAsciiName", InBlock("    print \xc3\xa9"),
     "model.zem:2:11: names and symbols are ASCII; other characters belong in texts and comments"},
    {"NameTooLong", InBlock("    print " + std::string(129, 'A')),
     "model.zem:2:11: a name is longer than 128 characters"},
    // the form
    {"NoUnit", "print 1\n",
     "model.zem:1:1: expected a unit (procedure, function, package, package body, trigger or block), found "
     "the word PRINT"},
    {"UnitNameUnqualified", "procedure X() {\n}\n",
     "model.zem:1:1: a procedure's name is SCHEMA.NAME, like APP.CALC_TOTAL"},
    {"OpeningNotLast", "block APP.B { print 1\n}\n",
     "model.zem:1:15: '{' ends its line: put the word PRINT on the next line"},
    {"TwoStatementsALine", InBlock("    print 1 print 2"),
     "model.zem:2:13: expected the end of the line, found the word PRINT (one statement a line)"},
    {"NotAnAssignment", InBlock("    x := 1"), "model.zem:2:7: expected '=' or '(' after X, found ':'"},
    {"BlockNotClosed", "block APP.B {\n    print 1\n",
     "model.zem:1:13: the block opened on line 1 is not closed with '}'"},
    {"ValueMissing", InBlock("    print 1 +"), "model.zem:2:14: expected a value, found the end of the line"},
    {"ElseOnItsOwnLine", InBlock("    if TRUE {\n    }\n    else {\n    }"),
     "model.zem:4:5: 'else' follows the '}' of its block on the same line"},
    {"TryWithoutCatch", InBlock("    try {\n    }"),
     "model.zem:3:6: a try needs a catch after its '}', found the end of the line"},
    {"ChainedComparison", InBlock("    print 1 < 2 < 3"),
     "model.zem:2:17: comparisons do not chain: join them with 'and'"},
    {"AssignInExpression", InBlock("    print 1 = 2"), "model.zem:2:13: '=' assigns; compare with '=='"},
    {"ReservedName", InBlock("    var if: NUMBER"),
     "model.zem:2:9: IF is a reserved word and cannot be the variable's name"},
    {"KindNameAsValue", InBlock("    print DATE"),
     "model.zem:2:11: a literal of DATE is the kind's name and a text, like DATE \"...\""},
    {"ProcedureReturnsValue", "procedure APP.P() -> NUMBER {\n}\n",
     "model.zem:1:19: a procedure returns nothing: declare a function to return a value"},
    {"PackageHoldsStatements", "package APP.P {\n    print 1\n}\n",
     "model.zem:2:5: a package holds var and exception lines (its routines go in its body), found the word "
     "PRINT"},
    {"LocalUnitInBodyRoutine",
     "package body APP.P {\n    procedure R() {\n        procedure L() {\n        }\n    }\n}\n",
     "model.zem:3:9: a package body's routine holds no local units: make it another routine of the body"},
    {"LocalUnitDeep", InBlock("    if TRUE {\n        procedure L() {\n        }\n    }"),
     "model.zem:3:9: a local unit is declared at the top level of its unit's body"},
    {"ExpressionTooDeep", InBlock("    print " + std::string(41, '(') + "1" + std::string(41, ')')),
     "model.zem:2:51: the expression is nested more than 40 deep"},
    {"BlocksTooDeep",
     [] {
         std::string lines;
         for (int i = 0; i < 20; ++i) lines += "if TRUE {\n";
         // As many closing braces as ifs, so that the depth is the model's only fault and no
         // unclosed block can be reported instead.
         for (int i = 0; i < 20; ++i) lines += "}\n";
         return InBlock(lines);
     }(),
     "model.zem:21:9: blocks are nested more than 20 deep"},
    // the kinds
    {"UnknownKind", InBlock("    var x: NUMBR"), "model.zem:2:12: unknown kind NUMBR"},
    {"AttributeOutOfRange", InBlock("    var x: NUMBER(40)"),
     "model.zem:2:12: NUMBER precision must be from 1 to 38"},
    {"TooManyAttributes", InBlock("    var x: DATE(3)"), "model.zem:2:12: DATE takes no attributes"},
    {"AttributeNotWhole", InBlock("    var x: VARCHAR2(2.5)"),
     "model.zem:2:21: expected a whole number as the kind's attribute, found the number 2.5"},
    {"RangeUpsideDown", InBlock("    var x: KIV_INTEGER(9, 0)"),
     "model.zem:2:12: KIV_INTEGER minValue must not exceed maxValue"},
    {"NotNullWithoutValue", InBlock("    var x: NUMBER!"),
     "model.zem:2:5: the not-null variable X needs an initial value"},
    {"NullForNotNull", InBlock("    var x: NUMBER! = NULL"),
     "model.zem:2:22: X is not null and cannot take NULL"},
    {"KindsDoNotMeet", InBlock("    var d: DATE = 1"), "model.zem:2:19: cannot give a NUMBER to D, a DATE"},
    {"BadTypedLiteral", InBlock("    print DATE \"2024-13-01\""),
     "model.zem:2:11: \"2024-13-01\" is not a DATE"},
    {"NumberOutOfRange", InBlock("    print 1e400"),
     "model.zem:2:11: the number 1e400 is beyond the range of NUMBER and of BINARY_DOUBLE"},
    {"ConditionNotBoolean", InBlock("    if 1 {\n    }"),
     "model.zem:2:8: the condition of an if is a BOOLEAN, not a NUMBER"},
    {"LoopCountsNumbers", InBlock("    for i in \"a\" to 3 {\n    }"),
     "model.zem:2:14: a for loop counts with numbers, not with a VARCHAR2"},
    {"CannotCompare", InBlock("    print DATE \"2024-01-01\" < 3"),
     "model.zem:2:29: cannot compare a DATE with a NUMBER by '<'"},
    {"CannotAdd", InBlock("    print TRUE + 1"),
     "model.zem:2:16: cannot apply '+' to a BOOLEAN and a NUMBER"},
    {"CannotNegate", InBlock("    print -\"a\""), "model.zem:2:11: cannot apply '-' to a VARCHAR2"},
    // the names
    {"UnknownVariable", InBlock("    print total"), "model.zem:2:11: unknown variable TOTAL"},
    {"DeclaredTwice", InBlock("    var x: NUMBER\n    var x: NUMBER"),
     "model.zem:3:5: X is declared already on line 2"},
    {"ShadowsAParameter", "procedure APP.P(x: NUMBER) {\n    var x: NUMBER\n}\n" + InBlock(""),
     "model.zem:2:5: X is declared already as a parameter"},
    {"LoopVariableAssigned", InBlock("    for i in 1 to 3 {\n        i = 2\n    }"),
     "model.zem:3:9: I counts its loop and cannot be assigned"},
    {"UnitDeclaredTwice", "procedure APP.P() {\n}\nfunction APP.P() -> NUMBER {\n    return 1\n}\n",
     "model.zem:3:1: APP.P is declared already, as the procedure on line 1"},
    {"LocalUnitTwice", "procedure APP.P() {\n    procedure L() {\n    }\n    procedure L() {\n    }\n}\n",
     "model.zem:4:5: the local unit L is declared twice in APP.P"},
    {"RoutineTwice", "package body APP.P {\n    procedure R() {\n    }\n    procedure R() {\n    }\n}\n",
     "model.zem:4:5: the routine R is declared twice in APP.P"},
    {"ParameterTwice", "procedure APP.P(a: NUMBER, a: NUMBER) {\n}\n",
     "model.zem:1:28: the parameter A is declared twice"},
    {"PackageVariableTwice",
     "package APP.P {\n    var a: NUMBER\n}\npackage body APP.P {\n    var a: NUMBER\n}\n",
     "model.zem:5:5: the package variable A is declared already in APP.P"},
    {"UnknownPackage", InBlock("    print APP.NONE.X"),
     "model.zem:2:11: unknown package APP.NONE in APP.NONE.X"},
    {"UnknownPackageVariable", kPackage + InBlock("    print APP.P.NONE"),
     "model.zem:10:11: APP.P has no package variable NONE"},
    {"PrivateBodyVariable", kPackage + InBlock("    print APP.P.HIDDEN"),
     "model.zem:10:11: APP.P.HIDDEN is a variable of the package body, private to it"},
    {"TwoPartVariable", InBlock("    print APP.X"),
     "model.zem:2:11: unknown variable APP.X (a package variable is SCHEMA.PACKAGE.NAME)"},
    {"LaterPackageVariable", "package APP.P {\n    var a: NUMBER = b\n    var b: NUMBER\n}\n",
     "model.zem:2:21: B is declared further down the package; an initial value uses only the variables above "
     "it"},
    {"UnknownProcedure", InBlock("    APP.NOPE(1)"), "model.zem:2:5: unknown procedure or function APP.NOPE"},
    {"CallAPackage", kPackage + InBlock("    APP.P()"),
     "model.zem:10:5: APP.P is a package: call a routine of its body, APP.P.NAME"},
    {"PackageWithoutBody", "package APP.Q {\n    var a: NUMBER\n}\n" + InBlock("    APP.Q.RUN()"),
     "model.zem:5:5: the package APP.Q has no body with routines"},
    {"UnknownRoutine", kPackage + InBlock("    APP.P.NONE()"), "model.zem:10:5: APP.P has no routine NONE"},
    {"CallATrigger", kPackage + "trigger APP.T on APP.P.shown {\n}\n" + InBlock("    APP.T()"),
     "model.zem:12:5: APP.T is a trigger: it runs when its package variable is written"},
    {"CallABlock", "block APP.X {\n}\n" + InBlock("    APP.X()"),
     "model.zem:4:5: APP.X is a block: blocks run as a session's program"},
    {"FunctionValueUnused", "function APP.F() -> NUMBER {\n    return 1\n}\n" + InBlock("    APP.F()"),
     "model.zem:5:5: the value of the function APP.F is not used: assign or print it"},
    {"ProcedureAsValue", "procedure APP.P() {\n}\n" + InBlock("    print APP.P()"),
     "model.zem:4:11: APP.P is a procedure and gives no value"},
    {"ArgumentCount",
     "function APP.F(a: NUMBER) -> NUMBER {\n    return a\n}\n" + InBlock("    print APP.F(1, 2)"),
     "model.zem:5:11: APP.F takes 1 argument, not 2"},
    {"ArgumentKind", "procedure APP.P(a: DATE) {\n}\n" + InBlock("    APP.P(TRUE)"),
     "model.zem:4:11: cannot give a BOOLEAN to the parameter A of APP.P, a DATE"},
    {"OutArgumentNotAVariable", "procedure APP.P(out a: NUMBER) {\n}\n" + InBlock("    APP.P(1)"),
     "model.zem:4:11: the parameter A of APP.P is out: pass a variable"},
    {"OutArgumentKind", "procedure APP.P(out a: NUMBER) {\n}\n" + InBlock("    var d: BOOLEAN\n    APP.P(d)"),
     "model.zem:5:11: cannot pass a BOOLEAN as the parameter A of APP.P, a NUMBER"},
    {"BuiltinArguments", InBlock("    print length()"), "model.zem:2:11: LENGTH takes 1 argument, not 0"},
    {"BuiltinKind", InBlock("    print is_open(1)"),
     "model.zem:2:19: IS_OPEN takes a large object, not a NUMBER"},
    {"BuiltinProcedureAsValue", InBlock("    var c: CLOB\n    print open(c)"),
     "model.zem:3:11: OPEN is a procedure and gives no value"},
    {"OpenNeedsAVariable", InBlock("    open(new_clob(\"a\"))"),
     "model.zem:2:10: OPEN changes a large object: pass its variable"},
    {"UnknownException", InBlock("    raise NOPE"), "model.zem:2:5: unknown exception NOPE"},
    {"RaiseAgainOutsideCatch", InBlock("    raise"),
     "model.zem:2:5: raise without a name raises the handled exception again: it belongs in a catch block"},
    {"ExceptionTwice", "package APP.P {\n    exception E\n}\npackage body APP.P {\n    exception E\n}\n",
     "model.zem:5:5: the exception APP.P.E is declared twice"},
    {"ReturnValueInProcedure", "procedure APP.P() {\n    return 1\n}\n",
     "model.zem:2:5: a procedure returns no value"},
    {"ReturnWithoutValue", "function APP.F() -> NUMBER {\n    return\n}\n",
     "model.zem:2:5: the function F returns a value"},
    {"ReturnKind", "function APP.F() -> NUMBER {\n    return TRUE\n}\n",
     "model.zem:2:12: cannot give a BOOLEAN to the result of F, a NUMBER"},
    {"TriggerOnNothing", "trigger APP.T on APP.NONE.X {\n}\n",
     "model.zem:1:18: a trigger watches a package variable, SCHEMA.PACKAGE.NAME; APP.NONE.X is none"},
    {"FileBadPath", "file \"terms.txt\" = \"x\"\n",
     "model.zem:1:1: a file's path is DIRECTORY/name, like \"DOCS/terms.txt\""},
    {"FileTwice", "file \"D/a\" = \"x\"\nfile \"d/a\" = \"y\"\n",
     "model.zem:2:1: the file D/a is declared twice"},
    // the model as a whole
    {"NoBlock", "procedure APP.P() {\n}\n",
     "model.zem: the model has no block: a session runs the model's blocks, so write at least one"},
    {"Empty", "",
     "model.zem: the model has no block: a session runs the model's blocks, so write at least one"},
};

class ModelErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ModelErrors, AreOneSentenceWithFileLineAndColumn) {
    // The comparison is of the full text, not of a part: a changed word, column or line in a
    // message fails its row. It also fails if the model loads, since ErrorOf then gives an empty
    // text, and no row expects one. The models here are not run; what they would print does not
    // matter.
    EXPECT_EQ(ErrorOf(GetParam().source), GetParam().error);
}

// The last argument names each test after its row, so a failure reads as ModelErrors with
// TextNotClosed rather than with a number. GoogleTest accepts only letters, digits and underscores
// in such a name and stops the program when two rows share one, so a new row needs a name of its
// own in that form.
INSTANTIATE_TEST_SUITE_P(Models, ModelErrors, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// Kept out of the table: there the text of 16 MiB would be built at start-up and held for the
// whole run, while here it lives only as long as this test.
TEST(ModelErrorsAtLarge, AModelOverSixteenMebibytesIsRefusedUnread) {
    // One character over the bound, the smallest size that must be refused: 16 * 1024 * 1024 + 1 =
    // 16777217. The text has no block either, so a loader that read it first would answer with
    // another fault; the exact message shows that the size is looked at before the contents. Like
    // the rows for a model without a block, the answer names the file alone, as there is no one
    // line or column to point at.
    EXPECT_EQ(ErrorOf(std::string(kLargestModel + 1, '#')), "model.zem: the model is larger than 16 MiB");
}

}  // namespace
}  // namespace zsim::test
