// The table of kinds in LANGUAGE.md, read as a person reads it: every value it writes for a kind is taken
// by zsim as that kind's text, as a typed literal, and (a number, TRUE, FALSE) as a literal of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/zsim/zsim_test_support.h"

namespace zsim::test {
namespace {

struct Written {
    std::string kind;
    std::string value;
};

// Each kind of a row of the table under "## Kinds" with each value its third column writes in backticks.
std::vector<Written> KindsTable() {
    std::ifstream guide(ZSIM_LANGUAGE_GUIDE);
    std::string line;
    bool inKinds = false;
    std::vector<Written> out;
    const std::regex code("`([^`]+)`");
    while (std::getline(guide, line)) {
        if (line.rfind("## ", 0) == 0) inKinds = line == "## Kinds";
        if (!inKinds || line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        std::stringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
        if (cells.size() < 3) continue;
        std::vector<std::string> kinds, values;
        for (std::sregex_iterator m(cells[0].begin(), cells[0].end(), code), end; m != end; ++m)
            kinds.push_back((*m)[1]);
        for (std::sregex_iterator m(cells[2].begin(), cells[2].end(), code), end; m != end; ++m)
            values.push_back((*m)[1]);
        for (const std::string& kind : kinds) {
            for (const std::string& value : values) out.push_back({kind, value});
        }
    }
    return out;
}

// A number of a numeric kind, TRUE or FALSE of BOOLEAN, is also written as a literal of its own.
bool IsOwnLiteral(const Written& written) {
    const KindInfo* kind = FindKind(written.kind);
    if (!kind) return false;
    if (kind->family == Family::Boolean) return written.value == "TRUE" || written.value == "FALSE";
    return kind->family == Family::Numeric &&
           std::regex_match(written.value, std::regex("-?[0-9]+(\\.[0-9]+)?([eE][+-]?[0-9]+)?"));
}

TEST(LanguageGuide, EveryValueOfTheKindsTableIsTakenAsItsKind) {
    const std::vector<Written> table = KindsTable();
    ASSERT_GE(table.size(), 20u) << "the table of kinds was not found in " << ZSIM_LANGUAGE_GUIDE;
    for (const Written& written : table) {
        std::string lines = "    var t: " + written.kind + " = \"" + written.value + "\"\n    print t\n" +
                            "    var u: " + written.kind + " = " + written.kind + " \"" + written.value +
                            "\"\n";
        if (IsOwnLiteral(written)) lines += "    var v: " + written.kind + " = " + written.value + "\n";
        const std::string source = InBlock(lines);
        const std::string error = ErrorOf(source);
        EXPECT_EQ(error, "") << written.kind << " written as " << written.value;
        if (!error.empty()) continue;
        const Outcome outcome = RunSource(source);
        EXPECT_EQ(outcome.uncaught, "") << written.kind << " written as " << written.value;
    }
}

}  // namespace
}  // namespace zsim::test
