// Which local file holds which unit: the rule from file names, and the source map beside it.
#include <gtest/gtest.h>

#include "tools/dap/breakpoint_book.h"
#include "tools/dap/command_line.h"
#include "tools/dap/source_rule.h"

namespace zdap {
namespace {

// Checks the decisions that turn text from an editor or a shell into something to act on: which
// unit a file stands for, what a hit condition counts and what the command line selects.
// FileNamesUnit judges by the path alone, while a SourceMap decides for the files it names and
// falls back on that rule for others. Input that is refused shows as an empty result or an error
// text.
struct RuleCase {
    const char* path;
    const char* displayName;
    bool holds;
};

TEST(SourceRule, AFileNamesItsUnitByDisplayNameOrByFolderAndLastPart) {
    // Case and extension do not count, but in a file called APP.CALC_TOTAL the last part must not
    // be taken for an extension. A bare CALC_TOTAL needs the folder APP, while a display name
    // without a dot needs no particular folder.
    const RuleCase cases[] = {
        {"/src/APP.CALC_TOTAL.zem", "APP.CALC_TOTAL", true},
        {"/src/app.calc_total.sql", "APP.CALC_TOTAL", true},
        {"/src/APP.CALC_TOTAL", "APP.CALC_TOTAL", true},
        {"/fixture/Ruvano/Procedure/APP/CALC_TOTAL.java", "APP.CALC_TOTAL", true},
        {"/fixture/app/Calc_Total.java", "APP.CALC_TOTAL", true},
        {"/fixture/HR/CALC_TOTAL.java", "APP.CALC_TOTAL", false},
        {"/src/CALC_TOTAL.zem", "APP.CALC_TOTAL", false},
        {"/src/APP.CALC.zem", "APP.CALC_TOTAL", false},
        {"/src/OUTER/INNER_BLOCK.java", "INNER_BLOCK", true},
        {"/src/APP.SHOP.zem", "APP.SHOP", true},
        {"/src/APP.zem", "APP.SHOP", false},
        {"/src/x.zem", "", false},
    };
    for (const RuleCase& test : cases)
        EXPECT_EQ(FileNamesUnit(test.path, test.displayName), test.holds)
            << test.path << " / " << test.displayName;
}

TEST(SourceRule, TheSourceMapDecidesForTheFilesItNames) {
    // Relative keys are resolved against the second argument, so units/shop.zem is
    // /work/units/shop.zem. A value may be a display name, which covers both package and body, or
    // a full signature.
    const SourceMap map({{"units/shop.zem", "APP.SHOP"}, {"/abs/tax.zem", "L$Ruvano/Function/APP/TAX_ON;"}},
                        "/work");
    EXPECT_TRUE(map.Matches("/work/units/shop.zem", "APP.SHOP", "L$Ruvano/Package/APP/SHOP;"));
    // The path is normalized before the lookup, and the case of the display name is ignored.
    EXPECT_TRUE(map.Matches("/work/units/../units/shop.zem", "app.shop", "L$Ruvano/PackageBody/APP/SHOP;"));
    EXPECT_FALSE(map.Matches("/work/units/shop.zem", "APP.DAY", "L$Ruvano/Block/APP/DAY;"));
    EXPECT_TRUE(map.Matches("/abs/tax.zem", "APP.TAX_ON", "L$Ruvano/Function/APP/TAX_ON;"));
    EXPECT_FALSE(map.Matches("/abs/tax.zem", "APP.TAX", "L$Ruvano/Function/APP/TAX;"));
    // Files the map does not name follow the rule from file names.
    EXPECT_TRUE(map.Matches("/elsewhere/APP.DAY.zem", "APP.DAY", "L$Ruvano/Block/APP/DAY;"));
    EXPECT_EQ(map.PathOf("APP.SHOP", "L$Ruvano/Package/APP/SHOP;"), "/work/units/shop.zem");
    // The way back from unit to file knows just the map's entries, although the file name rule can
    // match this unit.
    EXPECT_FALSE(map.PathOf("APP.DAY", "L$Ruvano/Block/APP/DAY;"));
}

TEST(HitCount, IsAPlainCountOfOneOrMore) {
    EXPECT_EQ(BreakpointBook::ParseHitCount("3"), 3);
    EXPECT_EQ(BreakpointBook::ParseHitCount(" == 12 "), 12);
    EXPECT_EQ(BreakpointBook::ParseHitCount("=1"), 1);
    // The last value is a number, but too large for the four bytes of a Count modifier.
    for (const char* refused : {"0", "-2", ">= 3", "%2", "", "x", "9999999999"})
        EXPECT_FALSE(BreakpointBook::ParseHitCount(refused)) << refused;
}

TEST(CommandLine, ReadsStdioPortAndHelp) {
    EXPECT_EQ(ReadCommandLine({}).options.mode, Options::Mode::Stdio);
    EXPECT_EQ(ReadCommandLine({"--stdio"}).options.mode, Options::Mode::Stdio);
    const CommandLine port = ReadCommandLine({"--port", "4711"});
    EXPECT_EQ(port.options.mode, Options::Mode::Port);
    EXPECT_EQ(port.options.port, 4711);
    EXPECT_EQ(port.options.address, "127.0.0.1");
    // The brackets separate the colons of an IPv6 address from the one before the port. Port 0 is
    // accepted and leaves the choice to the system.
    const CommandLine v6 = ReadCommandLine({"--port=[::1]:0"});
    EXPECT_EQ(v6.options.address, "::1");
    EXPECT_EQ(v6.options.port, 0);
    // Help wins over a valid port given before it.
    EXPECT_EQ(ReadCommandLine({"--port", "1", "--help"}).options.mode, Options::Mode::Help);
    // A missing value, a port above 65535, an empty address, a repeated option, an unknown one,
    // and a value for an option that takes none.
    for (const std::vector<std::string>& wrong :
         std::vector<std::vector<std::string>>{{"--port"},
                                               {"--port", "65536"},
                                               {"--port", ":80"},
                                               {"--port", "1", "--port", "2"},
                                               {"-x"},
                                               {"--stdio=1"}})
        EXPECT_FALSE(ReadCommandLine(wrong).error.empty()) << wrong[0];
}

}  // namespace
}  // namespace zdap
