// The events of a Zemlo server through the library against zsim running the demo: exceptions caught with
// their catch location and uncaught without, method entry and exit filtered by class, package variables
// as static fields that are watched, read and set, and a step out of a function back to its caller.
#include <memory>
#include <string>

#include "tests/e2e/zsim_debuggee.h"
#include "zjdwp/zemlo_values.h"

namespace zjdwp::test {
namespace {

// Lines of the demo's units, counted from 1 at each unit's header.
constexpr int32_t kBookCatchLine = 9;      // APP.SHOP's body: } catch TOO_LARGE {
constexpr int32_t kBookCountLine = 14;     // APP.SHOP's body: orders_booked = orders_booked + 1
constexpr int32_t kInvoiceCatchLine = 14;  // APP.INVOICE: } catch APP.SHOP.OUT_OF_STOCK {
constexpr int32_t kTaxLine = 2;            // APP.TAX_ON: return amount * APP.SHOP.tax_rate / 100

// Gives a marker text on failure, so that the caller's comparison fails with something readable
// and no null is dereferenced.
std::wstring SignatureOf(JObjectReference& object) {
    JReferenceType* type = nullptr;
    if (object.ReferenceType(&type) != JResult::SUCCESS || !type) return L"<no type>";
    return Text(type->m_signature);
}

// The cast yields null both for a null value and for one of another kind, so either gives the
// marker. A failing GetValue gives its result number in angle brackets.
std::wstring TextOf(JValue* value) {
    auto* zemlo = dynamic_cast<JZemloValue*>(value);
    if (!zemlo) return L"<not a Zemlo value>";
    wchar_t* text = nullptr;
    const int32_t result = zemlo->GetValue(&text);
    return result == JResult::SUCCESS ? Take(text) : L"<" + std::to_wstring(result) + L">";
}

// The exception's message as its class's one field gives it: the text, or "<null>" for none.
std::wstring MessageOf(JObjectReference& exception) {
    JReferenceType* type = nullptr;
    JField* message = nullptr;
    if (exception.ReferenceType(&type) != JResult::SUCCESS ||
        type->FieldByName(L"message", &message) != JResult::SUCCESS)
        return L"<no message field>";
    JValue* read = nullptr;
    if (exception.GetValue(message, &read) != JResult::SUCCESS) return L"<unreadable>";
    ValuePtr value(read);
    if (IsNullObject(*value)) return L"<null>";
    auto* text = dynamic_cast<JStringReference*>(value.get());
    wchar_t* chars = nullptr;
    if (!text || text->Value(&chars) != JResult::SUCCESS) return L"<no string>";
    return Take(chars);
}

class ZsimEvents : public ZsimTest {
  protected:
    // A fatal assertion leaves just the function it stands in, so the tests wrap this call in
    // ASSERT_NO_FATAL_FAILURE once more to stop as well.
    void StartDemo() { ASSERT_NO_FATAL_FAILURE(StartZsim(ZsimOptions{})); }
    JEventRequestManager& Requests() const { return *m_vm->m_eventRequestManager; }

    // For a program that runs to its end: the death event comes first, then the exit code is
    // compared, 0 after a normal run and 1 after an uncaught exception.
    void ExpectEnd(int code) {
        EXPECT_NE(AwaitEventSet(JEventKind::VM_DEATH), nullptr);
        EXPECT_EQ(WaitForEnd(), code);
    }

    // Asks for the exceptions caught, uncaught or both, and resumes the debuggee held at its start.
    void ReportExceptions(bool caught, bool uncaught) {
        JExceptionRequest* request = nullptr;
        ASSERT_EQ(Requests().CreateExceptionRequest(nullptr, caught, uncaught, &request), JResult::SUCCESS);
        ASSERT_EQ(request->Enable(), JResult::SUCCESS);
        ASSERT_EQ(m_vm->Resume(), JResult::SUCCESS);
    }
    // The set of the next exception, held; *raised is its event, null with a failure when none comes.
    EventSetPtr NextException(JExceptionEvent** raised) {
        EventSetPtr set = AwaitEventSet(JEventKind::EXCEPTION);
        *raised = set ? FindEvent<JExceptionEvent>(*set) : nullptr;
        EXPECT_NE(*raised, nullptr);
        return set;
    }
};

TEST_F(ZsimEvents, ExceptionsAreReportedWhereTheyAreRaisedAndCaught) {
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    ASSERT_NO_FATAL_FAILURE(ReportExceptions(true, true));

    // Brian's order: the stock refuses (TOO_LARGE, caught in BOOK), and BOOK raises the shop's own
    // exception, caught in APP.INVOICE.
    struct Expected {
        const wchar_t* signature;
        const wchar_t* message;
        const wchar_t* catchUnit;
        int32_t catchLine;
    };
    for (const Expected& expected :
         {Expected{L"Lzemlo/exception/TOO_LARGE;", L"APP.SHOP.STOCK: -1 is outside KIV_INTEGER(0, 100)",
                   L"APP.SHOP", kBookCatchLine},
          Expected{L"Lzemlo/exception/APP/SHOP/OUT_OF_STOCK;", L"only 3 left for Brian", L"APP.INVOICE",
                   kInvoiceCatchLine}}) {
        JExceptionEvent* raised = nullptr;
        EventSetPtr set = NextException(&raised);
        ASSERT_NE(raised, nullptr);
        JObjectReference* exception = nullptr;
        ASSERT_EQ(raised->Exception(&exception), JResult::SUCCESS);
        ValuePtr owned(exception);
        EXPECT_EQ(SignatureOf(*exception), expected.signature);
        EXPECT_EQ(MessageOf(*exception), expected.message);
        JLocation* caught = nullptr;
        ASSERT_EQ(raised->CatchLocation(&caught), JResult::SUCCESS);
        LocationPtr catchLocation(caught);
        wchar_t* unit = nullptr;
        ASSERT_EQ(caught->LocationString(&unit), JResult::SUCCESS);
        EXPECT_EQ(Take(unit), expected.catchUnit);
        int32_t line = 0;
        EXPECT_EQ(caught->LineNumber(&line), JResult::SUCCESS);
        EXPECT_EQ(line, expected.catchLine);
        ASSERT_EQ(set->Resume(), JResult::SUCCESS);
    }
    ExpectEnd(0);
}

TEST_F(ZsimEvents, AnUncaughtExceptionHasNoCatchLocationAndEndsTheSession) {
    ZsimOptions options;
    options.model = "block APP.FAIL {\n    var small: KIV_INTEGER(0, 5) = 9\n}\n";
    ASSERT_NO_FATAL_FAILURE(StartZsim(options));
    ASSERT_NO_FATAL_FAILURE(ReportExceptions(false, true));
    JExceptionEvent* raised = nullptr;
    EventSetPtr set = NextException(&raised);
    ASSERT_NE(raised, nullptr);
    JLocation* caught = nullptr;
    EXPECT_EQ(raised->CatchLocation(&caught), JDWPError::INVALID_LOCATION);
    EXPECT_EQ(caught, nullptr);
    ASSERT_EQ(set->Resume(), JResult::SUCCESS);
    ExpectEnd(1);
}

// Raised with no text, an exception's message is null; its class has that one field, a string.
TEST_F(ZsimEvents, AnExceptionRaisedWithoutATextHasANullMessage) {
    ZsimOptions options;
    options.model =
        "block APP.QUIET {\n"
        "    exception SILENT\n"
        "    try {\n"
        "        raise SILENT\n"
        "    } catch SILENT {\n"
        "    }\n"
        "}\n";
    ASSERT_NO_FATAL_FAILURE(StartZsim(options));
    ASSERT_NO_FATAL_FAILURE(ReportExceptions(true, true));
    JExceptionEvent* raised = nullptr;
    EventSetPtr set = NextException(&raised);
    ASSERT_NE(raised, nullptr);
    JObjectReference* exception = nullptr;
    ASSERT_EQ(raised->Exception(&exception), JResult::SUCCESS);
    ValuePtr owned(exception);
    EXPECT_EQ(MessageOf(*exception), L"<null>");
    JReferenceType* type = nullptr;
    ASSERT_EQ(exception->ReferenceType(&type), JResult::SUCCESS);
    JFieldList* fields = nullptr;
    ASSERT_EQ(type->Fields(&fields), JResult::SUCCESS);
    std::unique_ptr<JFieldList> listed(fields);
    ASSERT_EQ(fields->size(), 1u);
    EXPECT_EQ(Text((*fields)[0]->m_name), L"message");
    EXPECT_EQ(Text((*fields)[0]->m_signature), L"Ljava/lang/String;");
    ASSERT_EQ(set->Resume(), JResult::SUCCESS);
    ExpectEnd(0);
}

TEST_F(ZsimEvents, MethodEntryAndExitAreFilteredByClass) {
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    JMethodEntryRequest* entry = nullptr;
    ASSERT_EQ(Requests().CreateMethodEntryRequest(&entry), JResult::SUCCESS);
    // The filter is added before Enable so that the request goes out with it. The pattern is
    // written with dots, while the signature compared below has slashes.
    ASSERT_EQ(entry->AddClassFilter(L"$Ruvano.Function.*"), JResult::SUCCESS);
    ASSERT_EQ(entry->Enable(), JResult::SUCCESS);
    JMethodExitRequest* exit = nullptr;
    ASSERT_EQ(Requests().CreateMethodExitRequest(&exit), JResult::SUCCESS);
    ASSERT_EQ(exit->AddClassFilter(L"$Ruvano.Function.*"), JResult::SUCCESS);
    ASSERT_EQ(exit->Enable(), JResult::SUCCESS);
    ASSERT_EQ(m_vm->Resume(), JResult::SUCCESS);

    // Only Ada's order reaches APP.TAX_ON, the one function of the demo.
    for (uint8_t kind : {JEventKind::METHOD_ENTRY, JEventKind::METHOD_EXIT}) {
        // Entry is awaited before exit, as one call produces them, and its set must be resumed
        // before the function can reach its exit.
        EventSetPtr set = AwaitEventSet(kind);
        ASSERT_NE(set, nullptr);
        // The common base of both events is enough here, as just the place is checked.
        auto* event = FindEvent<JLocatableEvent>(*set);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(PlaceOf(*event).unit, L"L$Ruvano/Function/APP/TAX_ON;");
        ASSERT_EQ(set->Resume(), JResult::SUCCESS);
    }
    // What the filters let through stops no more.
    ExpectEnd(0);
}

TEST_F(ZsimEvents, PackageVariablesAreWatchedReadAndSetAsStaticFields) {
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    EventSetPtr held;
    // The set in held keeps the program stopped as the package appears, which leaves time to place
    // both watches before its variables are used.
    JReferenceType* shop = AwaitUnit(L"$Ruvano.Package.APP.SHOP", &held);
    ASSERT_NE(shop, nullptr);
    JField* taxRate = nullptr;
    JField* lastTotal = nullptr;
    // Field names are in upper case, though the demo's source writes tax_rate.
    ASSERT_EQ(shop->FieldByName(L"TAX_RATE", &taxRate), JResult::SUCCESS);
    ASSERT_EQ(shop->FieldByName(L"LAST_TOTAL", &lastTotal), JResult::SUCCESS);
    JFieldAccessRequest* access = nullptr;
    // Two kinds of watch: this one reports reads of the tax rate, the one below writes to the last
    // total.
    ASSERT_EQ(Requests().CreateFieldAccessRequest(taxRate, &access), JResult::SUCCESS);
    ASSERT_EQ(access->Enable(), JResult::SUCCESS);
    JFieldModificationRequest* modification = nullptr;
    ASSERT_EQ(Requests().CreateFieldModificationRequest(lastTotal, &modification), JResult::SUCCESS);
    ASSERT_EQ(modification->Enable(), JResult::SUCCESS);
    ASSERT_EQ(held->Resume(), JResult::SUCCESS);
    held.reset();

    // APP.TAX_ON reads the tax rate: it is 20 and becomes 10 before the read.
    EventSetPtr read = AwaitEventSet(JEventKind::FIELD_ACCESS);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(PlaceOf(*FindEvent<JLocatableEvent>(*read)).unit, L"L$Ruvano/Function/APP/TAX_ON;");
    JValue* rate = nullptr;
    ASSERT_EQ(shop->GetValue(taxRate, &rate), JResult::SUCCESS);
    ValuePtr rateValue(rate);
    EXPECT_EQ(TextOf(rate), L"20");
    // Setting the value object writes through to the package variable it was read from. The thread
    // is stopped ahead of its read, so the function calculates with 10.
    ASSERT_EQ(dynamic_cast<JZemloValue&>(*rate).SetValue(L"10"), JResult::SUCCESS);
    rateValue.reset();
    ASSERT_EQ(read->Resume(), JResult::SUCCESS);

    // Ada's 2 at 19.99 with 10 % tax.
    EventSetPtr written = AwaitEventSet(JEventKind::FIELD_MODIFICATION);
    ASSERT_NE(written, nullptr);
    auto* change = FindEvent<JFieldModificationEvent>(*written);
    ASSERT_NE(change, nullptr);
    JValue* next = nullptr;
    ASSERT_EQ(change->ValueToBe(&next), JResult::SUCCESS);
    ValuePtr nextValue(next);
    // 2 * 19.99 is 39.98, and 10 % of that is 3.998, together 43.978, rounded to 43.98. With the
    // old rate of 20 it would be 47.98, so this also proves that the change took effect.
    EXPECT_EQ(TextOf(next), L"43.98");
    JValue* current = nullptr;
    ASSERT_EQ(shop->GetValue(lastTotal, &current), JResult::SUCCESS);
    ValuePtr currentValue(current);
    // The event is reported before the write happens: the field still has its old value, and the
    // new one is known from ValueToBe alone.
    EXPECT_EQ(TextOf(current), L"0");
    // Without these resets the values and the event set would live until the end of the test, past
    // the detach.
    nextValue.reset();
    currentValue.reset();
    written.reset();
    // The test detaches while the thread is stopped at the write and does not resume the set
    // itself; the program must still run to a normal end.
    EXPECT_EQ(DetachAndWait(), 0);
}

TEST_F(ZsimEvents, AStepOutOfAFunctionStopsInItsCallerAtTheNextLine) {
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    EventSetPtr held;
    JReferenceType* tax = AwaitUnit(L"$Ruvano.Function.APP.TAX_ON", &held);
    ASSERT_NE(tax, nullptr);
    JLocation* line = nullptr;
    ASSERT_EQ(tax->LocationsOfLine(kTaxLine, &line), JResult::SUCCESS);
    JBreakpointRequest* breakpoint = nullptr;
    // Set while the unit is held, so the function cannot have run past its line before the
    // breakpoint is in place.
    ASSERT_EQ(Requests().CreateBreakpointRequest(line, &breakpoint), JResult::SUCCESS);
    ASSERT_EQ(breakpoint->Enable(), JResult::SUCCESS);
    ASSERT_EQ(held->Resume(), JResult::SUCCESS);
    held.reset();

    EventSetPtr hit = AwaitEventSet(JEventKind::BREAKPOINT);
    ASSERT_NE(hit, nullptr);
    JThreadReference* thread = nullptr;
    // A step belongs to one thread, so the thread that hit the breakpoint is taken from the event.
    // Its owner session is kept until the step has been reported.
    ASSERT_EQ(FindEvent<JBreakpointEvent>(*hit)->Thread(&thread), JResult::SUCCESS);
    ThreadPtr session(thread);
    JStepRequest* step = nullptr;
    ASSERT_EQ(Requests().CreateStepRequest(thread, JStepSize::LINE, JStepDepth::STEP_OUT, &step),
              JResult::SUCCESS);
    // A count of 1 lets the step be reported once, after which the request has expired and later
    // lines do not stop.
    ASSERT_EQ(step->AddCountFilter(1), JResult::SUCCESS);
    ASSERT_EQ(step->Enable(), JResult::SUCCESS);
    // The step is enabled before the thread is let go; in the other order it could leave the
    // function unnoticed.
    ASSERT_EQ(hit->Resume(), JResult::SUCCESS);
    hit.reset();

    // Past the rest of BOOK's line and the trigger it fires, to BOOK's next line.
    EventSetPtr stepped = AwaitEventSet(JEventKind::SINGLE_STEP);
    ASSERT_NE(stepped, nullptr);
    const Place place = PlaceOf(*FindEvent<JLocatableEvent>(*stepped));
    // The caller's code belongs to the class of the package body, not to the Package class that
    // the variables are read from.
    EXPECT_EQ(place.unit, L"L$Ruvano/PackageBody/APP/SHOP;");
    EXPECT_EQ(place.line, kBookCountLine);
    session.reset();
    stepped.reset();
    EXPECT_EQ(DetachAndWait(), 0);
}

}  // namespace
}  // namespace zjdwp::test
