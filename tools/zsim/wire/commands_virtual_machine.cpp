// VirtualMachine: the debuggee as a whole.
#include "tools/zsim/wire/command_support.h"
#include "tools/zsim/wire/commands.h"
#include "zjdwp/constants.h"

namespace zsim {
namespace {

// Collects the loaded types before writing because the count goes out ahead of the entries: with
// three of five types loaded, the reply starts with 3 and holds three entries. The generic form
// differs only by one more string between signature and status.
void WriteClasses(Debuggee& debuggee, Out& out, bool withGeneric) {
    std::vector<const TypeInfo*> loaded;
    for (const TypeInfo& type : debuggee.Types().All()) {
        if (debuggee.IsLoaded(type)) loaded.push_back(&type);
    }
    out.Int(static_cast<int32_t>(loaded.size()));
    for (const TypeInfo* type : loaded) {
        out.Byte(JTypeTag::CLASS);
        out.Type(type->id);
        out.String(type->signature);
        if (withGeneric) out.String("");
        out.Int(kLoadedStatus);
    }
}

// The seven capabilities of Capabilities, in their order: field watches only.
constexpr bool kCapabilities[] = {true, true, false, false, false, false, false};

}  // namespace

int32_t VmVersion(Debuggee&, In&, Out& out) {
    out.String("zsim, a simulated Zemlo server");
    out.Int(1);
    out.Int(8);
    out.String("1.0");
    out.String("zsim");
    return JResult::SUCCESS;
}

int32_t VmClassesBySignature(Debuggee& debuggee, In& in, Out& out) {
    const std::string signature = in.String();
    const TypeInfo* type = debuggee.Types().FindBySignature(signature);
    // A signature nobody knows and a unit no session has needed yet get the same answer, a count
    // of 0 with SUCCESS, so a debugger can ask early without being given an error.
    if (!type || !debuggee.IsLoaded(*type)) {
        out.Int(0);
        return JResult::SUCCESS;
    }
    out.Int(1);
    out.Byte(JTypeTag::CLASS);
    out.Type(type->id);
    out.Int(kLoadedStatus);
    return JResult::SUCCESS;
}

int32_t VmAllClasses(Debuggee& debuggee, In&, Out& out) {
    WriteClasses(debuggee, out, false);
    return JResult::SUCCESS;
}

int32_t VmAllClassesWithGeneric(Debuggee& debuggee, In&, Out& out) {
    WriteClasses(debuggee, out, true);
    return JResult::SUCCESS;
}

int32_t VmAllThreads(Debuggee& debuggee, In&, Out& out) {
    WriteThreads(out, LiveThreads(debuggee));
    return JResult::SUCCESS;
}

int32_t VmTopLevelThreadGroups(Debuggee&, In&, Out& out) {
    out.Int(1);
    out.Object(ObjectTable::kThreadGroup);
    return JResult::SUCCESS;
}

int32_t VmDispose(Debuggee& debuggee, In&, Out&) {
    // This only raises a flag. Serve looks at it after sending this command's reply, so the
    // debugger still gets its answer.
    debuggee.Dispose();
    return JResult::SUCCESS;
}

int32_t VmIdSizes(Debuggee& debuggee, In&, Out& out) {
    const zjdwp::IdSizes& sizes = debuggee.Sizes();
    // JDWP fixes this order: field, method, object, reference type, frame. Answer builds In and
    // Out from the same sizes, so what is announced here is what the packets use.
    out.Int(sizes.field);
    out.Int(sizes.method);
    out.Int(sizes.object);
    out.Int(sizes.refType);
    out.Int(sizes.frame);
    return JResult::SUCCESS;
}

int32_t VmSuspend(Debuggee& debuggee, In&, Out&) {
    // Returns once each existing session has parked or its wait has run out, and answers SUCCESS
    // in both cases.
    debuggee.SuspendEverything();
    return JResult::SUCCESS;
}

int32_t VmResume(Debuggee& debuggee, In&, Out&) {
    debuggee.Threads().ResumeAll();
    return JResult::SUCCESS;
}

int32_t VmExit(Debuggee& debuggee, In& in, Out&) {
    const int32_t code = in.Int();
    // A code that could not be read must not end the program. Answer then reports the packet as
    // broken and Serve stops.
    if (in.Ok()) debuggee.Exit(code);
    return JResult::SUCCESS;
}

int32_t VmCreateString(Debuggee& debuggee, In& in, Out& out) {
    out.Object(debuggee.Objects().OfString(in.String()));
    return JResult::SUCCESS;
}

int32_t VmCapabilities(Debuggee&, In&, Out& out) {
    for (bool capability : kCapabilities) out.Boolean(capability);
    return JResult::SUCCESS;
}

int32_t VmCapabilitiesNew(Debuggee&, In&, Out& out) {
    for (bool capability : kCapabilities) out.Boolean(capability);
    // canRedefineClasses to canForceEarlyReturn, then the reserved ones: VM death requests and source
    // name filters only.
    constexpr int kRequestVmDeath = 13;
    constexpr int kSourceNameFilters = 18;
    // The seven shared flags fill positions 0 to 6, so this loop starts at 7 and brings the reply
    // to 32 booleans. At i = 13 it writes true, at i = 14 false.
    for (int i = 7; i < 32; ++i) out.Boolean(i == kRequestVmDeath || i == kSourceNameFilters);
    return JResult::SUCCESS;
}

int32_t VmClassPaths(Debuggee&, In&, Out& out) {
    out.String("");
    // The two zeros are the entry counts of the class path and the boot class path, so no entries
    // follow them.
    out.Int(0);
    out.Int(0);
    return JResult::SUCCESS;
}

int32_t VmDisposeObjects(Debuggee&, In& in, Out&) {
    // IDs stay valid while the program runs: nothing is collected, so nothing is given back.
    const int32_t count = in.Int();
    if (count < 0) return JDWPError::ILLEGAL_ARGUMENT;
    // The pairs are read although nothing uses them, so that a packet shorter than its count is
    // noticed by Answer. Testing Ok on each round also keeps a huge count with little data behind
    // it from looping on.
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        in.Object();
        in.Int();
    }
    return JResult::SUCCESS;
}

int32_t VmHoldEvents(Debuggee&, In&, Out&) {
    return JResult::SUCCESS;
}

int32_t VmReleaseEvents(Debuggee&, In&, Out&) {
    return JResult::SUCCESS;
}

}  // namespace zsim
