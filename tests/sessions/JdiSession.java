import com.sun.jdi.ArrayReference;
import com.sun.jdi.Bootstrap;
import com.sun.jdi.LocalVariable;
import com.sun.jdi.Location;
import com.sun.jdi.ReferenceType;
import com.sun.jdi.StackFrame;
import com.sun.jdi.ThreadReference;
import com.sun.jdi.Value;
import com.sun.jdi.VirtualMachine;
import com.sun.jdi.connect.AttachingConnector;
import com.sun.jdi.connect.Connector;
import com.sun.jdi.event.BreakpointEvent;
import com.sun.jdi.event.ClassPrepareEvent;
import com.sun.jdi.event.Event;
import com.sun.jdi.event.EventSet;
import com.sun.jdi.event.StepEvent;
import com.sun.jdi.event.VMDeathEvent;
import com.sun.jdi.event.VMDisconnectEvent;
import com.sun.jdi.event.VMStartEvent;
import com.sun.jdi.request.BreakpointRequest;
import com.sun.jdi.request.ClassPrepareRequest;
import com.sun.jdi.request.EventRequest;
import com.sun.jdi.request.StepRequest;
import java.util.Map;

// A session of the JDK's own debugger interface against the JVM fixture (tests/jvm/fixture/ZemloServer),
// printing what a person using it would see: JDI attaches to HOST:PORT, waits for APP.CALC_TOTAL, stops at a
// breakpoint in it, reads the frames and the locals, steps over a line and runs to the end. Recorded through
// zjdwp-record and replayed by zjdwp-replay, it must print the same.
// Arguments: HOST PORT. Exits 0 at the end of the session, 1 when an event does not come.
public final class JdiSession {
    static final String UNIT = "$Ruvano.Procedure.APP.CALC_TOTAL";
    static final int LINE = 10;
    static final long BOUND_MS = 60_000;

    public static void main(String[] args) throws Exception {
        VirtualMachine vm = attach(args[0], args[1]);
        System.out.println("attached to " + vm.name());
        System.out.println("first event: " + name(next(vm).iterator().next()));

        ClassPrepareRequest prepare = vm.eventRequestManager().createClassPrepareRequest();
        prepare.addClassFilter(UNIT);
        prepare.setSuspendPolicy(EventRequest.SUSPEND_ALL);
        prepare.enable();
        vm.resume();
        ReferenceType unit = await(vm, ClassPrepareEvent.class).referenceType();
        System.out.println("prepared " + unit.name() + ", source " + unit.sourceName());
        Location line = unit.locationsOfLine(LINE).get(0);
        BreakpointRequest breakpoint = vm.eventRequestManager().createBreakpointRequest(line);
        breakpoint.setSuspendPolicy(EventRequest.SUSPEND_ALL);
        breakpoint.enable();
        vm.eventRequestManager().deleteEventRequest(prepare);
        vm.resume();

        BreakpointEvent hit = await(vm, BreakpointEvent.class);
        ThreadReference thread = hit.thread();
        System.out.println("breakpoint in thread " + thread.name() + " at " + where(hit.location()));
        show(thread);

        StepRequest step = vm.eventRequestManager().createStepRequest(thread, StepRequest.STEP_LINE, StepRequest.STEP_OVER);
        step.addCountFilter(1);
        step.setSuspendPolicy(EventRequest.SUSPEND_ALL);
        step.enable();
        vm.resume();
        StepEvent stepped = await(vm, StepEvent.class);
        vm.eventRequestManager().deleteEventRequest(step);
        System.out.println("stepped to " + where(stepped.location()));
        show(thread);

        vm.eventRequestManager().deleteEventRequest(breakpoint);
        vm.resume();
        await(vm, VMDeathEvent.class);
        System.out.println("the VM died");
        await(vm, VMDisconnectEvent.class);
        System.out.println("disconnected");
    }

    static void show(ThreadReference thread) throws Exception {
        for (StackFrame frame : thread.frames()) System.out.println("  frame " + where(frame.location()));
        StackFrame top = thread.frame(0);
        for (LocalVariable variable : top.visibleVariables())
            System.out.println("  " + variable.name() + " " + variable.typeName() + " = " + text(top.getValue(variable)));
    }

    static String text(Value value) {
        if (value instanceof ArrayReference) return ((ArrayReference) value).getValues().toString();
        return String.valueOf(value);
    }

    static String where(Location location) {
        return location.declaringType().name() + "." + location.method().name() + ", line " + location.lineNumber();
    }

    static String name(Event event) {
        return event instanceof VMStartEvent ? "VM start" : event.getClass().getSimpleName();
    }

    static VirtualMachine attach(String host, String port) throws Exception {
        for (AttachingConnector connector : Bootstrap.virtualMachineManager().attachingConnectors()) {
            if (!connector.name().equals("com.sun.jdi.SocketAttach")) continue;
            Map<String, Connector.Argument> arguments = connector.defaultArguments();
            arguments.get("hostname").setValue(host);
            arguments.get("port").setValue(port);
            arguments.get("timeout").setValue(Long.toString(BOUND_MS));
            return connector.attach(arguments);
        }
        throw new IllegalStateException("no socket attaching connector");
    }

    static EventSet next(VirtualMachine vm) throws InterruptedException {
        EventSet set = vm.eventQueue().remove(BOUND_MS);
        if (set == null) {
            System.out.println("FAILED: no event set within " + BOUND_MS + " ms");
            System.exit(1);
        }
        return set;
    }

    // The first event of the class; the sets before it are resumed.
    static <T extends Event> T await(VirtualMachine vm, Class<T> kind) throws InterruptedException {
        for (;;) {
            EventSet set = next(vm);
            for (Event event : set) {
                if (kind.isInstance(event)) return kind.cast(event);
            }
            set.resume();
        }
    }
}
