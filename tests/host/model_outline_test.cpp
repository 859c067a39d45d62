// Where a model file's units stand: the demo's shop, each unit from its header's line to its closing
// brace, a local unit inside its owner, a package body's routines inside the body.
#include <gtest/gtest.h>
#include <zjdwp/host/model_outline.h>

#include "tests/host/host_session.h"

namespace zjdwp::host {
namespace {

TEST(ModelOutline, PlacesTheDemoShopsUnitsAtTheirHeaders) {
    const std::optional<ModelOutline> outline = ModelOutline::Read(SHOP_MODEL);
    ASSERT_TRUE(outline);
    struct Expected {
        const char* name;
        const char* kind;
        bool unit;
        int64_t header, end;
    };
    const Expected expected[] = {
        {"APP.SHOP", "package", true, 7, 12},           {"APP.SHOP", "package body", true, 14, 29},
        {"BOOK", "procedure", false, 17, 28},           {"APP.TAX_ON", "function", true, 31, 33},
        {"APP.LEDGER", "trigger", true, 35, 37},        {"APP.INVOICE", "procedure", true, 39, 55},
        {"APP.INVOICE.LINE", "function", true, 40, 42}, {"APP.DAY", "block", true, 57, 61},
    };
    ASSERT_EQ(outline->Entries().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ModelOutline::Entry& entry = outline->Entries()[i];
        EXPECT_EQ(entry.name, expected[i].name);
        EXPECT_EQ(entry.kind, expected[i].kind) << entry.name;
        EXPECT_EQ(entry.unit, expected[i].unit) << entry.name;
        EXPECT_EQ(entry.header, expected[i].header) << entry.name;
        EXPECT_EQ(entry.end, expected[i].end) << entry.name;
    }
    // The innermost unit holds a line; a line between units belongs to none, a routine's to its body.
    EXPECT_EQ(outline->UnitAt(41)->name, "APP.INVOICE.LINE");
    EXPECT_EQ(outline->UnitAt(43)->name, "APP.INVOICE");
    EXPECT_EQ(outline->UnitAt(21)->kind, "package body");
    EXPECT_EQ(outline->UnitAt(32)->name, "APP.TAX_ON");
    for (int64_t between : {1, 5, 13, 30, 56, 62}) EXPECT_FALSE(outline->UnitAt(between)) << between;
}

TEST(ModelOutline, ReadsHeadersAsTheLanguageWritesThem) {
    const ModelOutline outline = ModelOutline::Parse(
        "block {\n"  // 1: unnamed
        "    print \"a { b\"  # not { a header\n"
        "    if 1 < 2 {\n"
        "    } else {\n"
        "    }\n"
        "}\n"
        "Procedure app.lower_case(x: NUMBER) {  # 7\n"
        "    procedure INNER {\n"  // a local unit
        "    }\n"
        "}\n"
        "block {\n"  // 11: the second unnamed block
        "}\n"
        "function APP.OPEN() -> NUMBER {\n");  // 13: never closed
    ASSERT_EQ(outline.Entries().size(), 5u);
    EXPECT_EQ(outline.Entries()[0].name, "ANONYMOUS.BLOCK_1");
    EXPECT_EQ(outline.Entries()[0].end, 6);
    EXPECT_EQ(outline.Entries()[1].name, "APP.LOWER_CASE");
    EXPECT_EQ(outline.Entries()[2].name, "APP.LOWER_CASE.INNER");
    EXPECT_EQ(outline.Entries()[3].name, "ANONYMOUS.BLOCK_2");
    EXPECT_EQ(outline.Entries()[4].header, 13);
    EXPECT_EQ(outline.Entries()[4].end, 13);
    EXPECT_TRUE(outline.FindUnit("app.lower_case", "procedure"));
    EXPECT_FALSE(outline.FindUnit("APP.LOWER_CASE", "function"));
}

}  // namespace
}  // namespace zjdwp::host
