// Every one of the 26 built-in kinds as the library shows it against zsim: each variable's text, its type
// name with its attributes and its editing as text; the large objects' state (read as the server sends
// it: tagged 'I', one byte for a flag, eight for the length); and an edited value that the program then
// uses.
#include <string>
#include <vector>

#include "tests/e2e/zsim_debuggee.h"
#include "zjdwp/zemlo_values.h"

namespace zjdwp::test {
namespace {

// One variable of each kind. The session stops at the print line (unit line 29), then at the closing
// line (31), after `copy` has been made from two edited values.
const char kKinds[] =
    "file \"DOCS/terms.txt\" = \"Payment is due.\"\n"
    "\n"
    "block APP.KINDS {\n"
    "    var bd: BINARY_DOUBLE = 0.5\n"
    "    var bf: BINARY_FLOAT = 1.5\n"
    "    var ki: KIV_INTEGER(0, 100) = 42\n"
    "    var bo: BOOLEAN = TRUE\n"
    "    var nu: NUMBER(10, 2)! = 12.5\n"
    "    var fl: FLOAT(20) = 3.25\n"
    "    var ch: CHAR(4) = \"ab\"\n"
    "    var nc: NCHAR(3) = \"x\"\n"
    "    var vc: VARCHAR2(30) = \"hello\"\n"
    "    var nv: NVARCHAR2(20) = \"wide\"\n"
    "    var lo: LONG = \"long text\"\n"
    "    var lr: LONGRAW = \"0AFF\"\n"
    "    var ml: MLSLABEL = \"secret\"\n"
    "    var ra: RAW(16) = \"CAFE\"\n"
    "    var ur: UROWID = \"AAAB\"\n"
    "    var ri: ROWID = \"AAAAAA\"\n"
    "    var da: DATE = DATE \"2024-02-29\"\n"
    "    var ts: TIMESTAMP(3) = TIMESTAMP \"2024-02-29 12:30:45.123\"\n"
    "    var tl: TIMESTAMP_WITH_LOCAL_TIMEZONE = TIMESTAMP_WITH_LOCAL_TIMEZONE \"2024-02-29 12:30:45\"\n"
    "    var tz: TIMESTAMP_WITH_TIMEZONE = TIMESTAMP_WITH_TIMEZONE \"2024-02-29 12:30:45.5 +02:00\"\n"
    "    var ds: INTERVAL_DAY_TO_SECOND(2, 6) = INTERVAL_DAY_TO_SECOND \"+02 04:00:00\"\n"
    "    var ym: INTERVAL_YEAR_TO_MONTH(2) = INTERVAL_YEAR_TO_MONTH \"+01-06\"\n"
    "    var fi: BFILE = BFILE \"DOCS/terms.txt\"\n"
    "    var bl: BLOB = new_blob(\"0AFF\")\n"
    "    var cl: CLOB = new_clob(\"clob text\")\n"
    "    var ncl: NCLOB = new_nclob(\"nclob text\")\n"
    "    var empty: VARCHAR2(10)\n"
    "    print \"edited \" & vc & \" \" & nu\n"
    "    var copy: VARCHAR2(60) = vc & \"/\" & nu\n"
    "}\n";

constexpr int32_t kPrintLine = 29;
constexpr int32_t kEndLine = 31;

// Holds one stop of the block at a time: the event set, the thread it stopped and that thread's
// frames. SetUp leaves the program at the print line, where every variable but `copy` has been
// set, so each test starts from the same values.
class ZsimKinds : public ZsimTest {
  protected:
    void SetUp() override {
        ZsimOptions options;
        options.model = kKinds;
        ASSERT_NO_FATAL_FAILURE(StartZsim(options));
        EventSetPtr held;
        // Line locations come from the unit's class, so the unit has to be loaded first. The
        // class-prepare stop gives that class while its session is still held.
        JReferenceType* unit = AwaitUnit(L"$Ruvano.Block.APP.KINDS", &held);
        ASSERT_NE(unit, nullptr);
        // Both breakpoints are enabled before the held set is resumed, so the block cannot run
        // past either line unnoticed.
        for (int32_t line : {kPrintLine, kEndLine}) {
            JLocation* location = nullptr;
            ASSERT_EQ(unit->LocationsOfLine(line, &location), JResult::SUCCESS) << line;
            JBreakpointRequest* breakpoint = nullptr;
            ASSERT_EQ(m_vm->m_eventRequestManager->CreateBreakpointRequest(location, &breakpoint),
                      JResult::SUCCESS);
            ASSERT_EQ(breakpoint->Enable(), JResult::SUCCESS);
        }
        ASSERT_EQ(held->Resume(), JResult::SUCCESS);
        // A fatal assertion in a helper returns only from the helper. The wrapper makes SetUp end
        // as well, so that no later step works on a stop that never came.
        ASSERT_NO_FATAL_FAILURE(StopAt(kPrintLine));
    }

    // The members would otherwise outlive this call, since gtest destroys the fixture after
    // TearDown. They are released here, frames first and event set last, while the virtual machine
    // that the base class disposes of still exists.
    void TearDown() override {
        m_frames.reset();
        m_thread.reset();
        m_stopped.reset();
        ZsimTest::TearDown();
    }

    // Waits for the next breakpoint and makes it the current stop. The caller has to resume the
    // previous set first, or the program cannot reach the line. Frames and thread of the old stop
    // are dropped before the wait, so ValueOf cannot read through them afterwards.
    void StopAt(int32_t line) {
        m_frames.reset();
        m_thread.reset();
        m_stopped = AwaitEventSet(JEventKind::BREAKPOINT);
        ASSERT_NE(m_stopped, nullptr);
        auto* hit = FindEvent<JBreakpointEvent>(*m_stopped);
        ASSERT_NE(hit, nullptr);
        JThreadReference* thread = nullptr;
        ASSERT_EQ(hit->Thread(&thread), JResult::SUCCESS);
        m_thread.reset(thread);
        JStackFrameList* frames = nullptr;
        ASSERT_EQ(m_thread->Frames(&frames), JResult::SUCCESS);
        m_frames.reset(frames);
        ASSERT_FALSE(m_frames->empty());
        // Checked without ending the test: a stop at the wrong line is reported, and the frames
        // remain usable.
        EXPECT_EQ(PlaceOf(*(*m_frames)[0]).line, line);
    }

    // Reads the variable from the top frame of the current stop. The tests pass names in upper
    // case although the model declares them in lower case. A failed lookup or read is recorded as
    // a test failure.
    ValuePtr ValueOf(const wchar_t* name) const {
        JStackFrame& top = *(*m_frames)[0];
        JLocalVariable* variable = nullptr;
        EXPECT_EQ(top.VisibleVariableByName(name, &variable), JResult::SUCCESS) << Text(name);
        if (!variable) return nullptr;
        JValue* value = nullptr;
        EXPECT_EQ(top.GetValue(variable, &value), JResult::SUCCESS) << Text(name);
        return ValuePtr(value);
    }

    // Puts a failure into the text as its result code in angle brackets, so 1003 gives "<1003>".
    // One comparison can then expect either a text or a certain error.
    static std::wstring TextOf(JZemloValue& value) {
        wchar_t* text = nullptr;
        const int32_t result = value.GetValue(&text);
        return result == JResult::SUCCESS ? Take(text) : L"<" + std::to_wstring(result) + L">";
    }

    EventSetPtr m_stopped;
    ThreadPtr m_thread;
    FramesPtr m_frames;
};

// One variable's expectations before and after one edit. `edited` differs from `edit` where the
// kind normalises what was entered.
struct KindRow {
    const wchar_t* name;
    const wchar_t* typeName;
    const wchar_t* text;
    const wchar_t* edit;    // entered as text
    const wchar_t* edited;  // then shown
};

// The expected texts show what each kind adds. CHAR(4) pads "ab" to four characters, NUMBER(10, 2)
// rounds 1.255 to 1.26, and TIMESTAMP(3) fills .5 up to .500. Type names leave out the range of
// `ki` and the `!` of `nu`, but give LONG its length and the time zone kinds a precision of 6.
// Only the character kinds put quotes round their text, both when shown and when entered.
TEST_F(ZsimKinds, EveryKindShowsItsTextAndTypeNameAndIsEditedAsText) {
    const std::vector<KindRow> rows = {
        {L"BD", L"BINARY_DOUBLE", L"0.5", L"2.25", L"2.25"},
        {L"BF", L"BINARY_FLOAT", L"1.5", L"0.25", L"0.25"},
        {L"KI", L"KIV_INTEGER", L"42", L"7", L"7"},
        {L"BO", L"BOOLEAN", L"TRUE", L"FALSE", L"FALSE"},
        {L"NU", L"NUMBER(10, 2)", L"12.5", L"1.255", L"1.26"},
        {L"FL", L"FLOAT(20)", L"3.25", L"1.5", L"1.5"},
        {L"CH", L"CHAR(4)", L"\"ab  \"", L"\"z\"", L"\"z   \""},
        {L"NC", L"NCHAR(3)", L"\"x  \"", L"\"yz\"", L"\"yz \""},
        {L"VC", L"VARCHAR2(30)", L"\"hello\"", L"\"HELLO\"", L"\"HELLO\""},
        {L"NV", L"NVARCHAR2(20)", L"\"wide\"", L"\"wider\"", L"\"wider\""},
        {L"LO", L"LONG(32760)", L"\"long text\"", L"\"longer\"", L"\"longer\""},
        {L"LR", L"LONGRAW", L"0AFF", L"BEEF", L"BEEF"},
        {L"ML", L"MLSLABEL", L"secret", L"public", L"public"},
        {L"RA", L"RAW(16)", L"CAFE", L"00FF", L"00FF"},
        {L"UR", L"UROWID", L"AAAB", L"AAAC", L"AAAC"},
        {L"RI", L"ROWID", L"AAAAAA", L"BBBBBB", L"BBBBBB"},
        {L"DA", L"DATE", L"2024-02-29", L"2025-01-31", L"2025-01-31"},
        {L"TS", L"TIMESTAMP(3)", L"2024-02-29 12:30:45.123", L"2025-01-31 08:00:00.5",
         L"2025-01-31 08:00:00.500"},
        {L"TL", L"TIMESTAMP_WITH_LOCAL_TIMEZONE(6)", L"2024-02-29 12:30:45.000000", L"2025-01-31 08:00:00",
         L"2025-01-31 08:00:00.000000"},
        {L"TZ", L"TIMESTAMP_WITH_TIMEZONE(6)", L"2024-02-29 12:30:45.500000 +02:00",
         L"2025-01-31 08:00:00 -05:00", L"2025-01-31 08:00:00.000000 -05:00"},
        {L"DS", L"INTERVAL_DAY_TO_SECOND(2, 6)", L"+02 04:00:00.000000", L"-1 12:30:00",
         L"-01 12:30:00.000000"},
        {L"YM", L"INTERVAL_YEAR_TO_MONTH(2)", L"+01-06", L"+02-03", L"+02-03"},
        {L"FI", L"BFILE", L"DOCS/terms.txt", L"DOCS/none.txt", L"DOCS/none.txt"},
        {L"BL", L"BLOB", L"0AFF", L"CAFEBABE", L"CAFEBABE"},
        {L"CL", L"CLOB", L"clob text", L"new text", L"new text"},
        {L"NCL", L"NCLOB", L"nclob text", L"new n text", L"new n text"},
    };
    for (const KindRow& row : rows) {
        SCOPED_TRACE(Text(row.name));
        ValuePtr value = ValueOf(row.name);
        // The cast of a null pointer is null too, so a variable that could not be read also stops
        // at the assertion below.
        auto* zemlo = dynamic_cast<JZemloValue*>(value.get());
        ASSERT_NE(zemlo, nullptr);
        EXPECT_EQ(TextOf(*zemlo), row.text);
        wchar_t* typeName = nullptr;
        ASSERT_EQ(zemlo->ValueTypeName(&typeName), JResult::SUCCESS);
        EXPECT_EQ(Take(typeName), row.typeName);
        // The edit is made after the first text and the type name are checked, because it replaces
        // the value in the running program.
        EXPECT_EQ(zemlo->SetValue(row.edit), JResult::SUCCESS);
        EXPECT_EQ(TextOf(*zemlo), row.edited);
    }
}

// The state of the large objects, as the server sends it and the library reads it.
TEST_F(ZsimKinds, TheLargeObjectsShowTheirState) {
    struct LobRow {
        const wchar_t* name;
        bool temporary;
        int64_t length;
        bool exists;  // BFILE only
    };
    // The lengths follow from the model: "Payment is due." has 15 characters, the hex text 0AFF is
    // 2 bytes, "clob text" has 9 characters and "nclob text" 10. The three objects made by the
    // new_ functions are temporary, while the BFILE names a file that the model defines.
    for (const LobRow& row : {LobRow{L"FI", false, 15, true}, LobRow{L"BL", true, 2, false},
                              LobRow{L"CL", true, 9, false}, LobRow{L"NCL", true, 10, false}}) {
        SCOPED_TRACE(Text(row.name));
        ValuePtr value = ValueOf(row.name);
        auto* lob = dynamic_cast<JZemloLob*>(value.get());
        ASSERT_NE(lob, nullptr);
        // Starts as the opposite of the expected answer, as do the flags below, so a call that
        // reports success without writing its result fails the test.
        bool open = true;
        EXPECT_EQ(lob->IsOpen(&open), JResult::SUCCESS);
        EXPECT_FALSE(open);
        int64_t length = -1;
        EXPECT_EQ(lob->Length(&length), JResult::SUCCESS);
        EXPECT_EQ(length, row.length);
        // Compared as a string, because comparing the two pointers would not compare the names.
        const bool isFile = std::wstring(row.name) == L"FI";
        bool temporary = !row.temporary;
        int32_t chunk = 0;
        bool exists = !row.exists;
        // A BFILE has no temporary flag and no chunk size, and the other kinds have no exists
        // flag. Asking for state the kind lacks gives INVALID_FIELDID, so each object is asked for
        // all three.
        EXPECT_EQ(lob->IsTemp(&temporary), isFile ? JDWPError::INVALID_FIELDID : JResult::SUCCESS);
        EXPECT_EQ(lob->ChunkSize(&chunk), isFile ? JDWPError::INVALID_FIELDID : JResult::SUCCESS);
        EXPECT_EQ(lob->Exists(&exists), isFile ? JResult::SUCCESS : JDWPError::INVALID_FIELDID);
        if (isFile) {
            EXPECT_TRUE(exists);
        } else {
            EXPECT_TRUE(temporary);
            EXPECT_EQ(chunk, 8192);
        }
    }
}

// EMPTY is declared without a value and so starts as NULL. It goes from NULL to a text and back,
// which shows that the unquoted word NULL is taken as the null value and not as four characters.
TEST_F(ZsimKinds, ANullIsShownAndEnteredAsNull) {
    ValuePtr empty = ValueOf(L"EMPTY");
    auto* text = dynamic_cast<JZemloVarChar2*>(empty.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(TextOf(*text), L"<1003>");  // VALUE_NOT_INITIALIZED: the variable holds NULL
    EXPECT_EQ(text->SetValue(L"\"set\""), JResult::SUCCESS);
    EXPECT_EQ(TextOf(*text), L"\"set\"");
    EXPECT_EQ(text->SetValue(L"NULL"), JResult::SUCCESS);
    EXPECT_EQ(TextOf(*text), L"<1003>");
    // A not-null NUMBER refuses NULL before anything is sent; a text that is no number is refused by zsim.
    ValuePtr number = ValueOf(L"NU");
    auto* nu = dynamic_cast<JZemloNumber*>(number.get());
    ASSERT_NE(nu, nullptr);
    EXPECT_EQ(nu->SetValue(L"NULL"), JDWPError::INVALID_STRING);
    EXPECT_EQ(nu->SetValue(L"twelve"), JDWPError::ILLEGAL_ARGUMENT);
    // With two digits kept after the point, ten digits leave eight before it, and 123456789 has
    // nine.
    EXPECT_EQ(nu->SetValue(L"123456789.5"), JDWPError::ILLEGAL_ARGUMENT);  // more digits than NUMBER(10, 2)
    // None of the three refused edits has changed the variable.
    EXPECT_EQ(TextOf(*nu), L"12.5");
}

TEST_F(ZsimKinds, AnEditedValueIsWhatTheProgramUsesNext) {
    ValuePtr text = ValueOf(L"VC");
    ValuePtr number = ValueOf(L"NU");
    ASSERT_EQ(dynamic_cast<JZemloValue&>(*text).SetValue(L"\"edited\""), JResult::SUCCESS);
    ASSERT_EQ(dynamic_cast<JZemloValue&>(*number).SetValue(L"99.99"), JResult::SUCCESS);
    // Values read at this stop are released before the program moves on; the next one is read from
    // the new stop's frame.
    text.reset();
    number.reset();
    ASSERT_EQ(m_stopped->Resume(), JResult::SUCCESS);
    ASSERT_NO_FATAL_FAILURE(StopAt(kEndLine));
    ValuePtr copy = ValueOf(L"COPY");
    EXPECT_EQ(TextOf(dynamic_cast<JZemloValue&>(*copy)), L"\"edited/99.99\"");
    copy.reset();
    ASSERT_EQ(m_stopped->Resume(), JResult::SUCCESS);
    EXPECT_NE(AwaitEventSet(JEventKind::VM_DEATH), nullptr);
    EXPECT_EQ(WaitForEnd(), 0);
}

}  // namespace
}  // namespace zjdwp::test
