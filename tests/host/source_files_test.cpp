// Which local file holds which unit: the rule from file names, and the source map beside it.
#include <gtest/gtest.h>

#include <filesystem>

#include <zjdwp/host/source_files.h>

namespace zjdwp::host {
namespace {

struct RuleCase {
    const char* path;
    const char* displayName;
    bool holds;
};

// A file holds a unit if its name without the extension is the display name, or if its folder and
// name together make it, both without regard to case: app/Calc_Total.java gives APP.CALC_TOTAL,
// while HR/CALC_TOTAL.java does not. A display name of one part needs no matching folder.
TEST(SourceRule, AFileNamesItsUnitByDisplayNameOrByFolderAndLastPart) {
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

// Says has three answers: true or false for a file the map names, and no value for any other.
// EXPECT_FALSE on the optional passes only for no value, since an optional that holds false still
// counts as true.
TEST(SourceRule, TheSourceMapDecidesForTheFilesItNames) {
    // An entry names its unit by display name or by signature, and a relative path is taken from
    // the folder given last.
    const SourceMap map({{"units/shop.zem", "APP.SHOP"}, {"/abs/tax.zem", "L$Ruvano/Function/APP/TAX_ON;"}},
                        "/work");
    EXPECT_EQ(map.Says("/work/units/shop.zem", "APP.SHOP", "L$Ruvano/Package/APP/SHOP;"), true);
    // The path is normalised before it is compared, the display name's case is ignored, and the
    // one entry for APP.SHOP holds for the package body as well as the package.
    EXPECT_EQ(map.Says("/work/units/../units/shop.zem", "app.shop", "L$Ruvano/PackageBody/APP/SHOP;"), true);
    EXPECT_EQ(map.Says("/work/units/shop.zem", "APP.DAY", "L$Ruvano/Block/APP/DAY;"), false);
    EXPECT_EQ(map.Says("/abs/tax.zem", "APP.TAX_ON", "L$Ruvano/Function/APP/TAX_ON;"), true);
    EXPECT_EQ(map.Says("/abs/tax.zem", "APP.TAX", "L$Ruvano/Function/APP/TAX;"), false);
    // Files the map does not name are left to the rule from file names.
    EXPECT_FALSE(map.Says("/elsewhere/APP.DAY.zem", "APP.DAY", "L$Ruvano/Block/APP/DAY;"));
    // In the system's separators.
    EXPECT_EQ(map.PathOf("APP.SHOP", "L$Ruvano/Package/APP/SHOP;"),
              std::filesystem::path("/work/units/shop.zem").make_preferred().string());
    EXPECT_FALSE(map.PathOf("APP.DAY", "L$Ruvano/Block/APP/DAY;"));
}

}  // namespace
}  // namespace zjdwp::host
