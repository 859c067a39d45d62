import com.sun.jdi.Bootstrap;
import com.sun.jdi.BooleanValue;
import com.sun.jdi.Field;
import com.sun.jdi.IntegerValue;
import com.sun.jdi.LocalVariable;
import com.sun.jdi.Location;
import com.sun.jdi.ObjectReference;
import com.sun.jdi.ReferenceType;
import com.sun.jdi.StackFrame;
import com.sun.jdi.StringReference;
import com.sun.jdi.ThreadReference;
import com.sun.jdi.Value;
import com.sun.jdi.VirtualMachine;
import com.sun.jdi.connect.AttachingConnector;
import com.sun.jdi.connect.Connector;
import com.sun.jdi.event.BreakpointEvent;
import com.sun.jdi.event.ClassPrepareEvent;
import com.sun.jdi.event.Event;
import com.sun.jdi.event.EventSet;
import com.sun.jdi.event.ExceptionEvent;
import com.sun.jdi.event.StepEvent;
import com.sun.jdi.event.VMDeathEvent;
import com.sun.jdi.event.VMDisconnectEvent;
import com.sun.jdi.event.VMStartEvent;
import com.sun.jdi.request.BreakpointRequest;
import com.sun.jdi.request.ClassPrepareRequest;
import com.sun.jdi.request.EventRequest;
import com.sun.jdi.request.ExceptionRequest;
import com.sun.jdi.request.StepRequest;
import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;

// zsim checked by a debugger nobody here wrote: the JDK's own JDI attaches to `zsim --listen 0` running the
// demo, lists the classes, stops at a breakpoint in APP.INVOICE, reads the frames and the pseudo-objects'
// fields, steps over and into, reads the message of an exception the program raises, resumes to the end and
// sees the VM die. Argument: the zsim program.
// Exits 0 when every check holds; otherwise prints the first that failed and exits 1.
public final class ZsimJdi {
    static final String INVOICE = "$Ruvano.Procedure.APP.INVOICE";
    static final String OUT_OF_STOCK = "zemlo.exception.APP.SHOP.OUT_OF_STOCK";
    // The unit's line of `print "invoice for " & customer ...`: lines count from 1 at the unit's header.
    static final int PRINT_LINE = 9;
    static final long BOUND_MS = 60_000;

    public static void main(String[] args) throws Exception {
        Process zsim = new ProcessBuilder(args[0], "--listen", "0").redirectErrorStream(true).start();
        try {
            run(zsim);
        } catch (Throwable failure) {
            System.out.println("FAILED: " + failure);
            failure.printStackTrace(System.out);
            zsim.destroyForcibly();
            System.exit(1);
        }
        System.out.println("1 passed, 0 failed");
    }

    static void check(boolean condition, String what) {
        if (!condition) throw new AssertionError(what);
    }

    static void run(Process zsim) throws Exception {
        BufferedReader output =
                new BufferedReader(new InputStreamReader(zsim.getInputStream(), StandardCharsets.UTF_8));
        String announced = output.readLine();
        check(announced != null && announced.startsWith("zsim: listening on "), "zsim announced " + announced);
        int port = Integer.parseInt(announced.substring(announced.lastIndexOf(':') + 1));

        VirtualMachine vm = attach(port);
        check(vm.name().equals("zsim"), "the VM is called " + vm.name());
        EventSet start = next(vm);
        check(start.iterator().next() instanceof VMStartEvent, "the first event is VM_START");

        // Suspended at the start, as the server waits: nothing of the program is loaded yet.
        ClassPrepareRequest prepare = vm.eventRequestManager().createClassPrepareRequest();
        prepare.addClassFilter(INVOICE);
        prepare.setSuspendPolicy(EventRequest.SUSPEND_ALL);
        prepare.enable();
        vm.resume();
        ClassPrepareEvent prepared = await(vm, ClassPrepareEvent.class);
        ReferenceType invoice = prepared.referenceType();
        check(invoice.name().equals(INVOICE), "prepared " + invoice.name());

        List<String> names = new ArrayList<>();
        for (ReferenceType type : vm.allClasses()) names.add(type.name());
        check(names.contains(INVOICE), "allClasses lists the unit: " + names);
        check(names.contains("$Ruvano.Builtin.NUMBER"), "allClasses lists the pseudo-classes: " + names);
        check(names.contains("java.lang.Object") && names.contains("java.lang.String"), "platform classes");

        Location print = invoice.locationsOfLine(PRINT_LINE).get(0);
        BreakpointRequest breakpoint = vm.eventRequestManager().createBreakpointRequest(print);
        breakpoint.setSuspendPolicy(EventRequest.SUSPEND_ALL);
        breakpoint.enable();
        vm.eventRequestManager().deleteEventRequest(prepare);
        vm.resume();

        BreakpointEvent hit = await(vm, BreakpointEvent.class);
        ThreadReference thread = hit.thread();
        check(thread.name().equals("session 1"), "the thread is " + thread.name());
        List<StackFrame> frames = thread.frames();
        check(frames.size() == 2, "two frames: " + frames.size());
        check(frames.get(0).location().method().name().equals("INVOICE"), "top frame in INVOICE");
        check(frames.get(0).location().lineNumber() == PRINT_LINE, "top frame at the breakpoint's line");
        check(frames.get(1).location().declaringType().name().equals("$Ruvano.Block.APP.DAY"), "caller APP.DAY");

        StackFrame top = frames.get(0);
        ObjectReference customer = variable(top, "CUSTOMER");
        check(customer.referenceType().name().equals("$Ruvano.Builtin.VARCHAR2"), "CUSTOMER is a VARCHAR2");
        check(text(customer, "_value").equals("Ada"), "CUSTOMER holds Ada");
        check(integer(customer, "_maxLength") == 30, "CUSTOMER's maximum length");
        check(flag(customer, "_canBeNull"), "CUSTOMER may be NULL");
        ObjectReference price = variable(top, "PRICE");
        check(text(price, "_value").equals("19.99"), "PRICE holds 19.99: " + text(price, "_value"));
        check(integer(price, "_precision") == 10 && integer(price, "_scale") == 2, "PRICE is NUMBER(10, 2)");
        ObjectReference due = variable(top, "DUE");
        check(text(due, "_value").startsWith("2024-03-30"), "DUE is 30 days on: " + text(due, "_value"));

        // Step over the print: the next line of INVOICE.
        StepEvent over = step(vm, thread, StepRequest.STEP_OVER);
        check(over.location().method().name().equals("INVOICE"), "step over stays in INVOICE");
        check(over.location().lineNumber() > PRINT_LINE, "step over goes on: " + over.location().lineNumber());

        // Step into until the call of APP.SHOP.BOOK enters the package body.
        String reached = over.location().method().name();
        for (int i = 0; i < 5 && !reached.equals("BOOK"); i++) reached = step(vm, thread, StepRequest.STEP_INTO).location().method().name();
        check(reached.equals("BOOK"), "step into reaches BOOK, not " + reached);
        check(thread.frames().size() == 3, "BOOK runs above INVOICE and APP.DAY");

        // Brian's order is refused: the exception BOOK raises carries the text it was raised with.
        vm.eventRequestManager().deleteEventRequest(breakpoint);
        ExceptionRequest raised = vm.eventRequestManager().createExceptionRequest(null, true, true);
        raised.setSuspendPolicy(EventRequest.SUSPEND_ALL);
        raised.enable();
        vm.resume();
        ObjectReference exception = await(vm, ExceptionEvent.class).exception();
        for (int i = 0; i < 5 && !exception.referenceType().name().equals(OUT_OF_STOCK); i++) {
            vm.resume();
            exception = await(vm, ExceptionEvent.class).exception();
        }
        String name = exception.referenceType().name();
        check(name.equals(OUT_OF_STOCK), "raised " + name);
        String message = text(exception, "message");
        check(message.equals("only 3 left for Brian"), "the message: " + message);

        vm.eventRequestManager().deleteEventRequest(raised);
        vm.resume();
        await(vm, VMDeathEvent.class);
        await(vm, VMDisconnectEvent.class);

        check(zsim.waitFor(BOUND_MS, TimeUnit.MILLISECONDS), "zsim ends");
        check(zsim.exitValue() == 0, "zsim exits with 0, not " + zsim.exitValue());
        StringBuilder printed = new StringBuilder();
        for (String line; (line = output.readLine()) != null;) printed.append(line).append('\n');
        check(printed.toString().contains("orders booked: 1"), "the demo ran to its end: " + printed);
    }

    static VirtualMachine attach(int port) throws Exception {
        for (AttachingConnector connector : Bootstrap.virtualMachineManager().attachingConnectors()) {
            if (!connector.name().equals("com.sun.jdi.SocketAttach")) continue;
            Map<String, Connector.Argument> arguments = connector.defaultArguments();
            arguments.get("hostname").setValue("127.0.0.1");
            arguments.get("port").setValue(Integer.toString(port));
            arguments.get("timeout").setValue(Long.toString(BOUND_MS));
            return connector.attach(arguments);
        }
        throw new IllegalStateException("no socket attaching connector");
    }

    static EventSet next(VirtualMachine vm) throws InterruptedException {
        EventSet set = vm.eventQueue().remove(BOUND_MS);
        check(set != null, "an event set within " + BOUND_MS + " ms");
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

    static StepEvent step(VirtualMachine vm, ThreadReference thread, int depth) throws InterruptedException {
        StepRequest request = vm.eventRequestManager().createStepRequest(thread, StepRequest.STEP_LINE, depth);
        request.addCountFilter(1);
        request.setSuspendPolicy(EventRequest.SUSPEND_ALL);
        request.enable();
        vm.resume();
        StepEvent stepped = await(vm, StepEvent.class);
        vm.eventRequestManager().deleteEventRequest(request);
        return stepped;
    }

    static ObjectReference variable(StackFrame frame, String name) throws Exception {
        LocalVariable variable = frame.visibleVariableByName(name);
        check(variable != null, name + " is visible");
        Value value = frame.getValue(variable);
        check(value instanceof ObjectReference, name + " is a pseudo-object");
        return (ObjectReference) value;
    }

    static Value field(ObjectReference object, String name) {
        Field field = object.referenceType().fieldByName(name);
        check(field != null, object.referenceType().name() + " has " + name);
        return object.getValue(field);
    }

    static String text(ObjectReference object, String name) {
        Value value = field(object, name);
        check(value instanceof StringReference, name + " is a string");
        return ((StringReference) value).value();
    }

    static int integer(ObjectReference object, String name) {
        return ((IntegerValue) field(object, name)).value();
    }

    static boolean flag(ObjectReference object, String name) {
        return ((BooleanValue) field(object, name)).value();
    }
}
