/*
 * Follows single event requests from creation through filters, Enable and Disable, and compares
 * the bytes sent with bodies built by hand. Settings are collected in the request and go out as
 * one Set when it is enabled; the debuggee's answer supplies the ID under which the request is
 * then registered. Disable sends a Clear and removes that entry. A failure on either way must
 * leave the enabled state and the map as they were. The fake answers with IDs from 100 upward, and
 * the connection announces a different width for each kind of ID.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/connected_vm.h"
#include "tests/support/fake_types.h"
#include "tests/support/mirror_probe.h"
#include "zjdwp/constants.h"
#include "zjdwp/event_requests.h"
#include "zjdwp/locations.h"
#include "zjdwp/threads.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"

namespace zjdwp::test {
namespace {
// The ID of the first successful Enable in a test; each later one gets the next number.
constexpr int32_t kFirstRequestID = 100;

// Every width differs, so that each ID is seen to go out with the writer of its own kind.
const test::IdSizes kSizes{2, 3, 4, 6, 8};
// Each value fills the width of its kind exactly: six bytes here, three for the method, two for
// the field and four for the thread. An ID written at another width changes the length of the body
// or the bytes in it.
constexpr uint64_t kUnitID = 0x0A0B0C0D0E0F;
constexpr uint64_t kMethodID = 0x515253;
constexpr uint64_t kFieldID = 0x7172;
constexpr uint64_t kThreadID = 0x61626364;
// A code index takes eight bytes in a location, whatever ID sizes the debuggee announces.
constexpr int64_t kCodeIndex = 0x0102030405060708;

// Opens the inherited lookup to the tests. It answers from the map of the virtual machine it is
// built with, so a temporary probe is enough.
class MapProbe : public JMirror {
  public:
    explicit MapProbe(JVirtualMachine* vm) : JMirror(vm) {}
    using JMirror::FindFromEvtReqMap;
};

// Sets up a fake that accepts Set and Clear and describes one type with one field. Tests replace
// single handlers to make a command fail.
class RequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(connected.vm, nullptr);
        manager = connected.vm->m_eventRequestManager;
        ASSERT_NE(manager, nullptr);
        // Held by the handler, so the count goes on for as long as the fake may be asked. The
        // first answer is 100.
        auto next = std::make_shared<std::atomic<int32_t>>(kFirstRequestID);
        fake.On(JEventRequest::CmdSet, JEventRequest::Cmd_Set,
                [next](const RecordedCommand&) { return Answer::Ok(ByteBuilder().I32(next->fetch_add(1))); });
        fake.On(JEventRequest::CmdSet, JEventRequest::Cmd_Clear,
                [](const RecordedCommand&) { return Answer::Ok(); });
        // This handler and the next two answer the questions about a type and its fields, on which
        // Unit and Field rely.
        fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Signature, [](const RecordedCommand&) {
            return Answer::Ok(ByteBuilder().String("L$Ruvano/Package/APP/PKG;"));
        });
        fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Status,
                [](const RecordedCommand&) { return Answer::Ok(ByteBuilder().I32(7)); });
        fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Fields, [](const RecordedCommand&) {
            // Built with kSizes because the field ID in the reply has to be two bytes wide, as
            // announced. At another width the name after it would be read from the wrong place.
            return Answer::Ok(ByteBuilder(kSizes)
                                  .I32(1)
                                  .FieldID(kFieldID)
                                  .String("TOTAL")
                                  .String("L$Ruvano/Builtin/NUMBER;")
                                  .I32(1));
        });
        // Id lays the value out at the given width, the same one that SetData's builder uses for
        // the expected bytes.
        location = new JLocation(connected.vm, JTypeTag::CLASS, Id(kUnitID, kSizes.refType),
                                 Id(kMethodID, kSizes.method), kCodeIndex, false);
        thread = new JThreadReference(connected.vm, Id(kThreadID, kSizes.object));
    }
    void TearDown() override {
        // Null if SetUp stopped early, or once a test has disposed of the location itself.
        if (location) location->Dispose();
        if (thread) thread->Dispose();
    }

    // Gets the mirror from the registry, so repeated calls give the same object. The tests do not
    // dispose of it, unlike the location and thread copies that requests hand out.
    JReferenceType* Unit() {
        JReferenceType* type = nullptr;
        EXPECT_EQ(
            MirrorProbe(connected.vm).GetRefTypeByID(JTypeTag::CLASS, Id(kUnitID, kSizes.refType), &type),
            JResult::SUCCESS);
        return type;
    }
    // Finds the field by the name that the Fields handler reports. Null means that the type or the
    // field was not found, and the failure is already recorded.
    JField* Field() {
        JReferenceType* unit = Unit();
        JField* field = nullptr;
        if (unit) {
            EXPECT_EQ(unit->FieldByName(L"TOTAL", &field), JResult::SUCCESS);
        }
        return field;
    }
    // A method entry request has no modifier of its own, so its Set shows exactly what a test has
    // added.
    JMethodEntryRequest* MethodEntry() {
        JMethodEntryRequest* request = nullptr;
        EXPECT_EQ(manager->CreateMethodEntryRequest(&request), JResult::SUCCESS);
        return request;
    }
    // Starts from a junk pointer, so a lookup that finds nothing is seen to write null, and the
    // two answers must agree.
    JEventRequest* Registered(int32_t id) const {
        int notARequest = 0;
        JEventRequest* request = reinterpret_cast<JEventRequest*>(&notARequest);
        const bool found = MapProbe(connected.vm).FindFromEvtReqMap(id, &request);
        EXPECT_EQ(found, request != nullptr);
        return request;
    }
    std::vector<RecordedCommand> Sent(uint8_t command) const {
        return fake.CommandsOf(JEventRequest::CmdSet, command);
    }
    // The data of the only Set sent so far.
    std::vector<uint8_t> OnlySet() const {
        const std::vector<RecordedCommand> sets = Sent(JEventRequest::Cmd_Set);
        EXPECT_EQ(sets.size(), 1u);
        return sets.empty() ? std::vector<uint8_t>() : sets.back().data;
    }
    // Builds the start of an expected Set: kind, policy and modifier count, six bytes. The caller
    // appends the modifiers and must pass the number it appends, since the count is not worked out
    // here.
    static ByteBuilder SetData(uint8_t kind, uint8_t policy, int32_t modifiers) {
        ByteBuilder data(kSizes);
        data.U8(kind).U8(policy).I32(modifiers);
        return data;
    }
    // A Clear names the kind as well as the ID.
    static ByteBuilder ClearData(uint8_t kind, int32_t id) {
        ByteBuilder data(kSizes);
        data.U8(kind).I32(id);
        return data;
    }

    // Announces kSizes to the library, so both sides of a comparison use the same widths.
    ConnectedVM connected{kSizes};
    FakeDebuggee& fake = connected.fake;
    JEventRequestManager* manager = nullptr;
    JLocation* location = nullptr;
    JThreadReference* thread = nullptr;
};

// --- EventRequest.Set of each class ---

TEST_F(RequestTest, EachClassSendsItsKindThePolicyAllAndTheModifierItIsMadeWith) {
    struct Case {
        const char* name;
        // The lambdas return their own request type, which converts to the base pointer here.
        std::function<JEventRequest*()> create;
        ByteBuilder data;
    };
    // For the classes without a modifier of their own, whose Set is the six bytes alone.
    const auto plain = [](uint8_t kind) { return SetData(kind, JSuspendPolicy::ALL, 0); };
    const Case cases[] = {
        {"breakpoint",
         [&] {
             JBreakpointRequest* request = nullptr;
             EXPECT_EQ(manager->CreateBreakpointRequest(location, &request), JResult::SUCCESS);
             return request;
         },
         SetData(JEventKind::BREAKPOINT, JSuspendPolicy::ALL, 1)
             .U8(JModifierKind::LocationOnly)
             .Location(JTypeTag::CLASS, kUnitID, kMethodID, kCodeIndex)},
        {"step",
         [&] {
             JStepRequest* request = nullptr;
             // After the thread go the size and then the depth: LINE is the 1 and STEP_OUT the 2
             // in the expected bytes.
             EXPECT_EQ(manager->CreateStepRequest(thread, JStepSize::LINE, JStepDepth::STEP_OUT, &request),
                       JResult::SUCCESS);
             return request;
         },
         SetData(JEventKind::SINGLE_STEP, JSuspendPolicy::ALL, 1)
             .U8(JModifierKind::Step)
             .ObjectID(kThreadID)
             .I32(1)
             .I32(2)},
        {"exception of a type, caught only",
         [&] {
             JExceptionRequest* request = nullptr;
             // The two flags go out in argument order, caught before uncaught, as 1 and 0.
             EXPECT_EQ(manager->CreateExceptionRequest(Unit(), true, false, &request), JResult::SUCCESS);
             return request;
         },
         SetData(JEventKind::EXCEPTION, JSuspendPolicy::ALL, 1)
             .U8(JModifierKind::ExceptionOnly)
             .RefTypeID(kUnitID)
             .U8(1)
             .U8(0)},
        {"exception of every type, uncaught only",
         [&] {
             JExceptionRequest* request = nullptr;
             // Without a type the modifier is still sent, with six zero bytes in the place of the
             // type's ID, the full width of a reference type.
             EXPECT_EQ(manager->CreateExceptionRequest(nullptr, false, true, &request), JResult::SUCCESS);
             return request;
         },
         SetData(JEventKind::EXCEPTION, JSuspendPolicy::ALL, 1)
             .U8(JModifierKind::ExceptionOnly)
             .Raw(std::vector<uint8_t>(6, 0))
             .U8(0)
             .U8(1)},
        {"field access",
         [&] {
             JFieldAccessRequest* request = nullptr;
             // The field's type goes out in front of the field ID. The modification request below
             // sends the same modifier and differs in its event kind.
             EXPECT_EQ(manager->CreateFieldAccessRequest(Field(), &request), JResult::SUCCESS);
             return request;
         },
         SetData(JEventKind::FIELD_ACCESS, JSuspendPolicy::ALL, 1)
             .U8(JModifierKind::FieldOnly)
             .RefTypeID(kUnitID)
             .FieldID(kFieldID)},
        {"field modification",
         [&] {
             JFieldModificationRequest* request = nullptr;
             EXPECT_EQ(manager->CreateFieldModificationRequest(Field(), &request), JResult::SUCCESS);
             return request;
         },
         SetData(JEventKind::FIELD_MODIFICATION, JSuspendPolicy::ALL, 1)
             .U8(JModifierKind::FieldOnly)
             .RefTypeID(kUnitID)
             .FieldID(kFieldID)},
        {"method entry", [&] { return MethodEntry(); }, plain(JEventKind::METHOD_ENTRY)},
        {"method exit",
         [&] {
             JMethodExitRequest* request = nullptr;
             EXPECT_EQ(manager->CreateMethodExitRequest(&request), JResult::SUCCESS);
             return request;
         },
         plain(JEventKind::METHOD_EXIT)},
        {"class prepare",
         [&] {
             JClassPrepareRequest* request = nullptr;
             EXPECT_EQ(manager->CreateClassPrepareRequest(&request), JResult::SUCCESS);
             return request;
         },
         plain(JEventKind::CLASS_PREPARE)},
        {"class unload",
         [&] {
             JClassUnloadRequest* request = nullptr;
             EXPECT_EQ(manager->CreateClassUnloadRequest(&request), JResult::SUCCESS);
             return request;
         },
         plain(JEventKind::CLASS_UNLOAD)},
        {"thread start",
         [&] {
             JThreadStartRequest* request = nullptr;
             EXPECT_EQ(manager->CreateThreadStartRequest(&request), JResult::SUCCESS);
             return request;
         },
         plain(JEventKind::THREAD_START)},
        {"thread death",
         [&] {
             JThreadDeathRequest* request = nullptr;
             EXPECT_EQ(manager->CreateThreadDeathRequest(&request), JResult::SUCCESS);
             return request;
         },
         plain(JEventKind::THREAD_DEATH)},
    };
    // Goes up by one per case, as each case enables one request.
    int32_t expectedID = kFirstRequestID;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JEventRequest* request = c.create();
        ASSERT_NE(request, nullptr);
        // Counted after creation, so that the one new Set is known to come from Enable.
        const size_t setsBefore = Sent(JEventRequest::Cmd_Set).size();
        ASSERT_EQ(request->Enable(), JResult::SUCCESS);
        const std::vector<RecordedCommand> sets = Sent(JEventRequest::Cmd_Set);
        ASSERT_EQ(sets.size(), setsBefore + 1);
        EXPECT_EQ(sets.back().data, c.data.Bytes());
        // Eleven header bytes plus the body. The breakpoint has 6 bytes at the start, 1 for the
        // modifier kind and 18 for the location (1 + 6 + 3 + 8), 36 in all.
        EXPECT_EQ(sets.back().length, static_cast<int32_t>(11 + c.data.Size()));
        EXPECT_TRUE(request->IsEnabled());
        EXPECT_EQ(request->RequestID(), expectedID);
        // Enabling also registers the request under the new ID, which is how an event finds its
        // request.
        EXPECT_EQ(Registered(expectedID), request);
        ++expectedID;
    }
    // A request without modifiers is the header and the six bytes of kind, policy and count.
    EXPECT_EQ(Sent(JEventRequest::Cmd_Set).back().length, 17);
}

// A debuggee applies modifiers in the order sent. A count in front of a thread filter would count
// the events of other threads too, so the count goes to the end wherever it was added.
TEST_F(RequestTest, FiltersGoOutInTheOrderAddedWithTheCountAlwaysLast) {
    struct Case {
        const char* name;
        std::function<void(JMethodEntryRequest*)> filter;
        ByteBuilder data;
    };
    const Case cases[] = {
        {"count before a thread",
         [&](JMethodEntryRequest* r) {
             // Added first and expected last, behind the thread.
             EXPECT_EQ(r->AddCountFilter(3), JResult::SUCCESS);
             EXPECT_EQ(r->AddThreadFilter(thread), JResult::SUCCESS);
         },
         SetData(JEventKind::METHOD_ENTRY, JSuspendPolicy::ALL, 2)
             .U8(JModifierKind::ThreadOnly)
             .ObjectID(kThreadID)
             .U8(JModifierKind::Count)
             .I32(3)},
        {"a second count replaces the first and is announced once",
         [&](JMethodEntryRequest* r) {
             // A request holds a single count, so 7 takes the place of 2 and the modifier count
             // stays at 1.
             EXPECT_EQ(r->AddCountFilter(2), JResult::SUCCESS);
             EXPECT_EQ(r->AddCountFilter(7), JResult::SUCCESS);
         },
         SetData(JEventKind::METHOD_ENTRY, JSuspendPolicy::ALL, 1).U8(JModifierKind::Count).I32(7)},
        {"patterns, a type and a count in between",
         [&](JMethodEntryRequest* r) {
             EXPECT_EQ(r->AddClassFilter(L"$Ruvano.*"), JResult::SUCCESS);
             // Added second of four. The other three keep their order around the gap, and the
             // count of 5 moves behind them.
             EXPECT_EQ(r->AddCountFilter(5), JResult::SUCCESS);
             EXPECT_EQ(r->AddClassExclusionFilter(L"*.Builtin"), JResult::SUCCESS);
             // The overload for a type sends a ClassOnly modifier with the type's ID, while the
             // text overload sends a pattern.
             EXPECT_EQ(r->AddClassFilter(Unit()), JResult::SUCCESS);
         },
         SetData(JEventKind::METHOD_ENTRY, JSuspendPolicy::ALL, 4)
             .U8(JModifierKind::ClassMatch)
             .String("$Ruvano.*")
             .U8(JModifierKind::ClassExclude)
             .String("*.Builtin")
             .U8(JModifierKind::ClassOnly)
             .RefTypeID(kUnitID)
             .U8(JModifierKind::Count)
             .I32(5)},
        {"the same filter twice is sent twice",
         [&](JMethodEntryRequest* r) {
             // Equal filters are not merged, so the modifier count is 2 and both are written out.
             EXPECT_EQ(r->AddThreadFilter(thread), JResult::SUCCESS);
             EXPECT_EQ(r->AddThreadFilter(thread), JResult::SUCCESS);
         },
         SetData(JEventKind::METHOD_ENTRY, JSuspendPolicy::ALL, 2)
             .U8(JModifierKind::ThreadOnly)
             .ObjectID(kThreadID)
             .U8(JModifierKind::ThreadOnly)
             .ObjectID(kThreadID)},
        {"a pattern beyond ASCII goes out as UTF-8",
         [&](JMethodEntryRequest* r) { EXPECT_EQ(r->AddClassFilter(L"APP.GR\u00DCN*"), JResult::SUCCESS); },
         SetData(JEventKind::METHOD_ENTRY, JSuspendPolicy::ALL, 1)
             .U8(JModifierKind::ClassMatch)
             .String("APP.GR\xC3\x9CN*")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh request for each case, so that no filter carries over from the one before.
        JMethodEntryRequest* request = MethodEntry();
        ASSERT_NE(request, nullptr);
        c.filter(request);
        ASSERT_EQ(request->Enable(), JResult::SUCCESS);
        EXPECT_EQ(Sent(JEventRequest::Cmd_Set).back().data, c.data.Bytes());
        EXPECT_EQ(manager->DeleteEventRequest(request), JResult::SUCCESS);
    }
}

// The modifier a request is made with stays in front, later filters follow in the order added, and
// the count closes the list.
TEST_F(RequestTest, ABreakpointKeepsItsLocationFirstAndAStepItsStepFirst) {
    JBreakpointRequest* breakpoint = nullptr;
    ASSERT_EQ(manager->CreateBreakpointRequest(location, &breakpoint), JResult::SUCCESS);
    EXPECT_EQ(breakpoint->AddCountFilter(1), JResult::SUCCESS);
    EXPECT_EQ(breakpoint->AddThreadFilter(thread), JResult::SUCCESS);
    // Sent nowhere yet: the policy is stored and goes out with the Set, as its second byte.
    EXPECT_EQ(breakpoint->SetSuspendPolicy(JSuspendPolicy::EVENT_THREAD), JResult::SUCCESS);
    ASSERT_EQ(breakpoint->Enable(), JResult::SUCCESS);
    // Three modifiers: the location from creation, then the thread, then the count, although the
    // count was added before the thread.
    EXPECT_EQ(Sent(JEventRequest::Cmd_Set).back().data,
              SetData(JEventKind::BREAKPOINT, JSuspendPolicy::EVENT_THREAD, 3)
                  .U8(JModifierKind::LocationOnly)
                  .Location(JTypeTag::CLASS, kUnitID, kMethodID, kCodeIndex)
                  .U8(JModifierKind::ThreadOnly)
                  .ObjectID(kThreadID)
                  .U8(JModifierKind::Count)
                  .I32(1)
                  .Bytes());

    JStepRequest* step = nullptr;
    // MIN and STEP_INTO are both 0 on the wire, hence the two zero numbers after the thread.
    ASSERT_EQ(manager->CreateStepRequest(thread, JStepSize::MIN, JStepDepth::STEP_INTO, &step),
              JResult::SUCCESS);
    EXPECT_EQ(step->AddClassExclusionFilter(L"$Ruvano.Builtin.*"), JResult::SUCCESS);
    EXPECT_EQ(step->AddCountFilter(1), JResult::SUCCESS);
    ASSERT_EQ(step->Enable(), JResult::SUCCESS);
    EXPECT_EQ(Sent(JEventRequest::Cmd_Set).back().data,
              SetData(JEventKind::SINGLE_STEP, JSuspendPolicy::ALL, 3)
                  .U8(JModifierKind::Step)
                  .ObjectID(kThreadID)
                  .I32(0)
                  .I32(0)
                  .U8(JModifierKind::ClassExclude)
                  .String("$Ruvano.Builtin.*")
                  .U8(JModifierKind::Count)
                  .I32(1)
                  .Bytes());
}

// --- Settings ---

TEST_F(RequestTest, SettingsAreCheckedAndARefusedOneLeavesNothingBehind) {
    struct Case {
        const char* name;
        // Makes one change and returns its result. The Set sent afterwards shows whether a refused
        // change left a trace.
        std::function<int32_t(JMethodEntryRequest*)> change;
        int32_t result;
        ByteBuilder data;
    };
    // The refused cases expect what an untouched request sends: policy ALL and no modifiers. A
    // null thread or type is an ILLEGAL_ARGUMENT, while null text is an INVALID_STRING.
    const Case cases[] = {
        {"policy NONE", [](JMethodEntryRequest* r) { return r->SetSuspendPolicy(JSuspendPolicy::NONE); },
         JResult::SUCCESS, SetData(JEventKind::METHOD_ENTRY, JSuspendPolicy::NONE, 0)},
        {"policy EVENT_THREAD",
         [](JMethodEntryRequest* r) { return r->SetSuspendPolicy(JSuspendPolicy::EVENT_THREAD); },
         JResult::SUCCESS, SetData(JEventKind::METHOD_ENTRY, JSuspendPolicy::EVENT_THREAD, 0)},
        {"policy 3", [](JMethodEntryRequest* r) { return r->SetSuspendPolicy(3); },
         JDWPError::ILLEGAL_ARGUMENT, SetData(JEventKind::METHOD_ENTRY, JSuspendPolicy::ALL, 0)},
        {"policy -1", [](JMethodEntryRequest* r) { return r->SetSuspendPolicy(-1); },
         JDWPError::ILLEGAL_ARGUMENT, SetData(JEventKind::METHOD_ENTRY, JSuspendPolicy::ALL, 0)},
        {"count 0", [](JMethodEntryRequest* r) { return r->AddCountFilter(0); }, JDWPError::ILLEGAL_ARGUMENT,
         SetData(JEventKind::METHOD_ENTRY, JSuspendPolicy::ALL, 0)},
        {"count -5", [](JMethodEntryRequest* r) { return r->AddCountFilter(-5); },
         JDWPError::ILLEGAL_ARGUMENT, SetData(JEventKind::METHOD_ENTRY, JSuspendPolicy::ALL, 0)},
        {"null thread", [](JMethodEntryRequest* r) { return r->AddThreadFilter(nullptr); },
         JDWPError::ILLEGAL_ARGUMENT, SetData(JEventKind::METHOD_ENTRY, JSuspendPolicy::ALL, 0)},
        {"null type",
         [](JMethodEntryRequest* r) {
             // The cast selects the overload, as a bare nullptr would fit both the type and the
             // text version.
             return r->AddClassFilter(static_cast<const JReferenceType*>(nullptr));
         },
         JDWPError::ILLEGAL_ARGUMENT, SetData(JEventKind::METHOD_ENTRY, JSuspendPolicy::ALL, 0)},
        {"null pattern",
         [](JMethodEntryRequest* r) { return r->AddClassFilter(static_cast<const wchar_t*>(nullptr)); },
         JDWPError::INVALID_STRING, SetData(JEventKind::METHOD_ENTRY, JSuspendPolicy::ALL, 0)},
        {"null exclusion", [](JMethodEntryRequest* r) { return r->AddClassExclusionFilter(nullptr); },
         JDWPError::INVALID_STRING, SetData(JEventKind::METHOD_ENTRY, JSuspendPolicy::ALL, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JMethodEntryRequest* request = MethodEntry();
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(c.change(request), c.result);
        // A refused setting must not spoil the request, so Enable still has to succeed.
        ASSERT_EQ(request->Enable(), JResult::SUCCESS);
        EXPECT_EQ(Sent(JEventRequest::Cmd_Set).back().data, c.data.Bytes());
        EXPECT_EQ(manager->DeleteEventRequest(request), JResult::SUCCESS);
    }
}

// The debuggee works from the Set it was sent. Changes to policy and count are refused while that
// Set is active, and class filters are stored for the next one.
TEST_F(RequestTest, WhileEnabledPolicyAndCountAreRefusedAndOtherFiltersWaitForTheNextEnable) {
    JMethodEntryRequest* request = MethodEntry();
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->Enable(), JResult::SUCCESS);
    EXPECT_EQ(request->SetSuspendPolicy(JSuspendPolicy::NONE), JResult::EVENT_ENABLED);
    // 9 is no valid policy, yet the answer is EVENT_ENABLED and not ILLEGAL_ARGUMENT: the state is
    // checked before the value.
    EXPECT_EQ(request->SetSuspendPolicy(9), JResult::EVENT_ENABLED);
    EXPECT_EQ(request->AddCountFilter(4), JResult::EVENT_ENABLED);
    EXPECT_EQ(request->SuspendPolicy(), JSuspendPolicy::ALL);
    // Accepted, but without effect on the events of the active Set.
    EXPECT_EQ(request->AddClassFilter(L"APP.*"), JResult::SUCCESS);
    // Enabling an enabled request succeeds without sending anything, so this call does not deliver
    // the new filter.
    EXPECT_EQ(request->Enable(), JResult::SUCCESS);
    EXPECT_EQ(Sent(JEventRequest::Cmd_Set).size(), 1u);

    // Disabling and enabling again is what brings the stored filter to the debuggee.
    ASSERT_EQ(request->Disable(), JResult::SUCCESS);
    ASSERT_EQ(request->Enable(), JResult::SUCCESS);
    const std::vector<RecordedCommand> sets = Sent(JEventRequest::Cmd_Set);
    ASSERT_EQ(sets.size(), 2u);
    // The first Set went out before the filter was added and has no modifiers; the second has one.
    EXPECT_EQ(sets[0].data, SetData(JEventKind::METHOD_ENTRY, JSuspendPolicy::ALL, 0).Bytes());
    EXPECT_EQ(sets[1].data, SetData(JEventKind::METHOD_ENTRY, JSuspendPolicy::ALL, 1)
                                .U8(JModifierKind::ClassMatch)
                                .String("APP.*")
                                .Bytes());
}

// --- Enable and Disable ---

TEST_F(RequestTest, OnlyAChangeOfStateIsSentAndEachEnableIsRegisteredUnderItsNewID) {
    JClassPrepareRequest* request = nullptr;
    ASSERT_EQ(manager->CreateClassPrepareRequest(&request), JResult::SUCCESS);
    EXPECT_EQ(request->RequestID(), -1);
    // With nothing to undo this is a plain success, and no Clear goes out, as the count of clears
    // below confirms.
    EXPECT_EQ(request->Disable(), JResult::SUCCESS);  // never enabled
    // Gives the Set a modifier, so that the later comparison shows the filter surviving a Disable.
    EXPECT_EQ(request->AddClassFilter(L"$Ruvano.*"), JResult::SUCCESS);
    EXPECT_EQ(request->Enable(), JResult::SUCCESS);
    EXPECT_EQ(request->Enable(), JResult::SUCCESS);
    EXPECT_EQ(Sent(JEventRequest::Cmd_Set).size(), 1u);
    EXPECT_EQ(Registered(kFirstRequestID), request);

    EXPECT_EQ(request->Disable(), JResult::SUCCESS);
    EXPECT_EQ(request->Disable(), JResult::SUCCESS);
    const std::vector<RecordedCommand> clears = Sent(JEventRequest::Cmd_Clear);
    // One Clear for two calls, since the second Disable finds the request already disabled.
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].data, ClearData(JEventKind::CLASS_PREPARE, kFirstRequestID).Bytes());
    EXPECT_FALSE(request->IsEnabled());
    EXPECT_EQ(request->RequestID(), kFirstRequestID);  // kept until the next Enable
    // The map entry goes although the request still reports the ID. A number from RequestID
    // therefore does not prove that the request is active; IsEnabled tells that.
    EXPECT_EQ(Registered(kFirstRequestID), nullptr);

    ASSERT_EQ(request->Enable(), JResult::SUCCESS);
    const std::vector<RecordedCommand> sets = Sent(JEventRequest::Cmd_Set);
    ASSERT_EQ(sets.size(), 2u);
    // The second Set repeats the first byte for byte: policy and filters are kept across Disable.
    EXPECT_EQ(sets[1].data, sets[0].data);
    // The debuggee gives a new ID for each Set, so the request moves from 100 to 101 and the old
    // entry must not come back.
    EXPECT_EQ(request->RequestID(), kFirstRequestID + 1);
    EXPECT_EQ(Registered(kFirstRequestID), nullptr);
    EXPECT_EQ(Registered(kFirstRequestID + 1), request);
    EXPECT_EQ(Sent(JEventRequest::Cmd_Clear).size(), 1u);
}

// An Enable can fail at the debuggee, in reading the reply or before anything is sent. In all
// three cases the request must look as if it had not been tried.
TEST_F(RequestTest, AFailedEnableLeavesTheRequestDisabledAndUnregistered) {
    struct Case {
        const char* name;
        std::function<void(JMethodEntryRequest*)> prepare;
        FakeDebuggee::Handler answer;
        int32_t result;
        // How many Set commands the attempt sends: 1 when the answer is at fault, 0 when the body
        // could not be written.
        size_t setsSent;
    };
    // The short reply has two bytes where the ID needs four. The empty pattern is accepted by
    // AddClassFilter and fails only when the Set is written.
    const Case cases[] = {
        {"the debuggee refuses", [](JMethodEntryRequest*) {},
         [](const RecordedCommand&) { return Answer::Error(JDWPError::INVALID_EVENT_TYPE); },
         JDWPError::INVALID_EVENT_TYPE, 1},
        {"the reply is cut short", [](JMethodEntryRequest*) {},
         [](const RecordedCommand&) { return Answer::Ok(ByteBuilder().I16(7)); }, JDWPError::INTERNAL, 1},
        // The writer takes no empty text: the packet is never sent.
        {"an empty pattern",
         [](JMethodEntryRequest* r) { EXPECT_EQ(r->AddClassFilter(L""), JResult::SUCCESS); },
         [](const RecordedCommand&) { return Answer::Ok(ByteBuilder().I32(5)); }, JDWPError::INTERNAL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JMethodEntryRequest* request = MethodEntry();
        ASSERT_NE(request, nullptr);
        c.prepare(request);
        // Takes the place of the counting handler from SetUp, so no request gets an ID from 100
        // upward in this test.
        fake.On(JEventRequest::CmdSet, JEventRequest::Cmd_Set, c.answer);
        const size_t before = Sent(JEventRequest::Cmd_Set).size();
        EXPECT_EQ(request->Enable(), c.result);
        EXPECT_EQ(Sent(JEventRequest::Cmd_Set).size(), before + c.setsSent);
        EXPECT_FALSE(request->IsEnabled());
        EXPECT_EQ(request->RequestID(), -1);
        // 5 and 7 are the numbers in the faked replies. Finding either one would mean that a
        // request had been registered from an answer that must not count.
        EXPECT_EQ(Registered(5), nullptr);
        EXPECT_EQ(Registered(7), nullptr);
        // Nothing was enabled, so deleting it sends nothing.
        EXPECT_EQ(manager->DeleteEventRequest(request), JResult::SUCCESS);
        EXPECT_EQ(Sent(JEventRequest::Cmd_Clear).size(), 0u);
    }
}

// The state changes after the debuggee has agreed. Until then it may go on sending events under
// this ID, and they must still find their request.
TEST_F(RequestTest, AFailedDisableKeepsTheRequestEnabledAndRegistered) {
    JThreadStartRequest* request = nullptr;
    ASSERT_EQ(manager->CreateThreadStartRequest(&request), JResult::SUCCESS);
    ASSERT_EQ(request->Enable(), JResult::SUCCESS);
    fake.On(JEventRequest::CmdSet, JEventRequest::Cmd_Clear,
            [](const RecordedCommand&) { return Answer::Error(JDWPError::NOT_FOUND); });
    // The debuggee's own error code is passed on unchanged.
    EXPECT_EQ(request->Disable(), JDWPError::NOT_FOUND);
    EXPECT_TRUE(request->IsEnabled());
    EXPECT_EQ(Registered(kFirstRequestID), request);

    fake.On(JEventRequest::CmdSet, JEventRequest::Cmd_Clear,
            [](const RecordedCommand&) { return Answer::Ok(); });
    // The request kept its state, so Disable can be tried again and sends a second Clear.
    EXPECT_EQ(request->Disable(), JResult::SUCCESS);
    const std::vector<RecordedCommand> clears = Sent(JEventRequest::Cmd_Clear);
    ASSERT_EQ(clears.size(), 2u);
    // Both attempts carry the same kind and ID, as the failed one did not alter the request.
    EXPECT_EQ(clears[0].data, clears[1].data);
    EXPECT_EQ(Registered(kFirstRequestID), nullptr);
}

// A lost connection counts as a failure like any other: neither request changes its state, as no
// answer has confirmed a change.
TEST_F(RequestTest, WithTheConnectionGoneEnabledRequestsStayEnabled) {
    JThreadDeathRequest* enabled = nullptr;
    JThreadDeathRequest* disabled = nullptr;
    ASSERT_EQ(manager->CreateThreadDeathRequest(&enabled), JResult::SUCCESS);
    ASSERT_EQ(manager->CreateThreadDeathRequest(&disabled), JResult::SUCCESS);
    ASSERT_EQ(enabled->Enable(), JResult::SUCCESS);
    // The debuggee goes away instead of answering.
    fake.On(JEventRequest::CmdSet, JEventRequest::Cmd_Clear, [this](const RecordedCommand&) {
        // Closes while Disable is waiting for its reply, and then gives no answer. The wait has to
        // end through the loss of the connection, with VM_DEAD.
        fake.Close();
        return Answer::None();
    });
    EXPECT_EQ(enabled->Disable(), JDWPError::VM_DEAD);
    EXPECT_TRUE(enabled->IsEnabled());
    EXPECT_EQ(Registered(kFirstRequestID), enabled);
    // Only success is ruled out, so the exact error of a command begun after the loss is left
    // open.
    EXPECT_NE(disabled->Enable(), JResult::SUCCESS);
    EXPECT_FALSE(disabled->IsEnabled());
}

// --- What requests hand out ---

TEST_F(RequestTest, ARequestHandsOutCopiesOfWhatItWasMadeWith) {
    JBreakpointRequest* breakpoint = nullptr;
    ASSERT_EQ(manager->CreateBreakpointRequest(location, &breakpoint), JResult::SUCCESS);
    // Disposed of before the request is asked, so an answer that still leaned on this object would
    // show. Set to null for TearDown.
    location->Dispose();  // the request keeps its own copy
    location = nullptr;
    JLocation* at = nullptr;
    ASSERT_EQ(breakpoint->Location(&at), JResult::SUCCESS);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->Record().typeTag, JTypeTag::CLASS);
    // Compares all eight bytes although the ID is six wide, so the bytes beyond the width have to
    // match as well.
    EXPECT_EQ(std::memcmp(at->Record().classID, Id(kUnitID, kSizes.refType), 8), 0);
    EXPECT_EQ(std::memcmp(at->Record().methodID, Id(kMethodID, kSizes.method), 8), 0);
    EXPECT_EQ(at->Record().index, kCodeIndex);
    // The location handed out is the caller's to dispose of; the request keeps its own.
    at->Dispose();

    JStepRequest* step = nullptr;
    ASSERT_EQ(manager->CreateStepRequest(thread, JStepSize::LINE, JStepDepth::STEP_OVER, &step),
              JResult::SUCCESS);
    JThreadReference* stepping = nullptr;
    ASSERT_EQ(step->Thread(&stepping), JResult::SUCCESS);
    ASSERT_NE(stepping, nullptr);
    // Another object with the same ID, so disposing of it leaves the fixture's thread usable.
    EXPECT_NE(stepping, thread);
    EXPECT_EQ(std::memcmp(stepping->ThreadID(), Id(kThreadID, kSizes.object), 8), 0);
    stepping->Dispose();

    JExceptionRequest* any = nullptr;
    ASSERT_EQ(manager->CreateExceptionRequest(nullptr, true, true, &any), JResult::SUCCESS);
    // Junk, so that the null below is known to have been written by the failing call.
    JReferenceType* type = reinterpret_cast<JReferenceType*>(this);
    // A request for exceptions of every type has no type to hand out. It says so with an error and
    // a null, so callers must expect INVALID_CLASS here.
    EXPECT_EQ(any->ExceptionType(&type), JDWPError::INVALID_CLASS);
    EXPECT_EQ(type, nullptr);

    JReferenceType* unit = Unit();
    JExceptionRequest* ofUnit = nullptr;
    ASSERT_EQ(manager->CreateExceptionRequest(unit, true, true, &ofUnit), JResult::SUCCESS);
    // Taken after the type was looked up and the request made, so that their questions to the
    // debuggee do not count.
    const size_t sent = fake.Commands().size();
    EXPECT_EQ(ofUnit->ExceptionType(&type), JResult::SUCCESS);
    // The same object as before and not a copy, so it is not disposed of here, in contrast to the
    // location and the thread above.
    EXPECT_EQ(type, unit);
    EXPECT_EQ(fake.Commands().size(), sent);  // the registry's mirror, not a new question
}

}  // namespace
}  // namespace zjdwp::test
