import com.sun.jdi.Bootstrap;
import com.sun.jdi.Field;
import com.sun.jdi.Location;
import com.sun.jdi.LocalVariable;
import com.sun.jdi.ObjectReference;
import com.sun.jdi.ReferenceType;
import com.sun.jdi.StackFrame;
import com.sun.jdi.ThreadReference;
import com.sun.jdi.Value;
import com.sun.jdi.VirtualMachine;
import com.sun.jdi.connect.AttachingConnector;
import com.sun.jdi.connect.Connector;
import com.sun.jdi.event.BreakpointEvent;
import com.sun.jdi.event.Event;
import com.sun.jdi.event.EventSet;
import com.sun.jdi.request.BreakpointRequest;
import com.sun.jdi.request.EventRequest;
import java.io.BufferedWriter;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

// The JDI client of the workload runner: the same workloads through com.sun.jdi, attached with the socket
// attaching connector. Arguments: PORT WORKLOAD COUNT LINE SAMPLES REPORT.
public final class BenchJdi {
    static final int THREADS = 8;

    public static void main(String[] args) throws Exception {
        if (args.length != 6) {
            System.err.println("usage: BenchJdi PORT WORKLOAD COUNT LINE SAMPLES REPORT");
            System.exit(2);
        }
        int port = Integer.parseInt(args[0]);
        String workload = args[1];
        int count = Integer.parseInt(args[2]);
        int line = Integer.parseInt(args[3]);
        List<Long> samples = new ArrayList<>();
        Map<String, Long> report = new TreeMap<>();
        switch (workload) {
            case "bulk":
                bulk(port, count, samples, report);
                break;
            case "roundtrip":
            case "concurrency":
            case "stoprefresh":
            case "eventcycle": {
                VirtualMachine vm = attach(port);
                if (workload.equals("roundtrip")) roundTrip(vm, count, samples, report);
                else if (workload.equals("concurrency")) concurrency(vm, count, samples, report);
                else if (workload.equals("stoprefresh")) stopRefresh(vm, count, line, samples);
                else eventCycle(vm, count, line, samples);
                vm.dispose();
                break;
            }
            default:
                System.err.println("no workload " + workload);
                System.exit(2);
        }
        report.put("hwm_kb", statusKb("VmHWM"));
        try (BufferedWriter out = Files.newBufferedWriter(Paths.get(args[4]))) {
            for (long sample : samples) {
                out.write(Long.toString(sample));
                out.newLine();
            }
        }
        try (BufferedWriter out = Files.newBufferedWriter(Paths.get(args[5]))) {
            for (Map.Entry<String, Long> entry : report.entrySet()) {
                out.write(entry.getKey() + " " + entry.getValue());
                out.newLine();
            }
        }
    }

    // The agent listens again only some time after the debugger before has gone: attempts are repeated.
    static VirtualMachine attach(int port) throws Exception {
        long deadline = System.nanoTime() + 20_000_000_000L;
        for (;;) {
            try {
                return attachOnce(port);
            } catch (java.net.ConnectException e) {
                if (System.nanoTime() > deadline) throw e;
                Thread.sleep(5);
            }
        }
    }

    static VirtualMachine attachOnce(int port) throws Exception {
        for (AttachingConnector connector : Bootstrap.virtualMachineManager().attachingConnectors()) {
            if (!connector.name().equals("com.sun.jdi.SocketAttach")) continue;
            Map<String, Connector.Argument> arguments = connector.defaultArguments();
            arguments.get("hostname").setValue("127.0.0.1");
            arguments.get("port").setValue(Integer.toString(port));
            return connector.attach(arguments);
        }
        throw new IllegalStateException("no socket attaching connector");
    }

    static long statusKb(String key) throws IOException {
        for (String line : Files.readAllLines(Paths.get("/proc/self/status"))) {
            if (!line.startsWith(key + ":")) continue;
            return Long.parseLong(line.substring(key.length() + 1).trim().split("\\s+")[0]);
        }
        return -1;
    }

    static ReferenceType server(VirtualMachine vm) {
        return vm.classesByName("BenchServer").get(0);
    }

    // BenchServer.TARGET; its field "value" is what the round trips read.
    static ObjectReference target(VirtualMachine vm) {
        ReferenceType server = server(vm);
        return (ObjectReference) server.getValue(server.fieldByName("TARGET"));
    }

    static boolean roundTrips(ObjectReference object, Field field, int count, List<Long> samples) {
        for (int i = 0; i < count; i++) {
            long before = System.nanoTime();
            Value value = object.getValue(field);
            samples.add(System.nanoTime() - before);
            if (value == null) return false;
        }
        return true;
    }

    static void roundTrip(VirtualMachine vm, int count, List<Long> samples, Map<String, Long> report) {
        ObjectReference object = target(vm);
        Field field = object.referenceType().fieldByName("value");
        long start = System.nanoTime();
        if (!roundTrips(object, field, count, samples)) throw new IllegalStateException("no value");
        report.put("wall_ns", System.nanoTime() - start);
    }

    static void concurrency(VirtualMachine vm, int count, List<Long> samples, Map<String, Long> report)
            throws InterruptedException {
        ObjectReference object = target(vm);
        Field field = object.referenceType().fieldByName("value");
        List<List<Long>> perThread = new ArrayList<>();
        boolean[] ok = new boolean[THREADS];
        Thread[] threads = new Thread[THREADS];
        long start = System.nanoTime();
        for (int t = 0; t < THREADS; t++) {
            final int index = t;
            final int share = count / THREADS + (t < count % THREADS ? 1 : 0);
            final List<Long> mine = new ArrayList<>(share);
            perThread.add(mine);
            threads[t] = new Thread(() -> ok[index] = roundTrips(object, field, share, mine));
            threads[t].start();
        }
        for (Thread thread : threads) thread.join();
        report.put("wall_ns", System.nanoTime() - start);
        for (int t = 0; t < THREADS; t++) {
            if (!ok[t]) throw new IllegalStateException("no value");
            samples.addAll(perThread.get(t));
        }
    }

    static BreakpointRequest setBreakpoint(VirtualMachine vm, int line) throws Exception {
        Location location = server(vm).locationsOfLine(line).get(0);
        BreakpointRequest request = vm.eventRequestManager().createBreakpointRequest(location);
        request.setSuspendPolicy(EventRequest.SUSPEND_ALL);
        request.enable();
        return request;
    }

    // The next set holding a hit of the breakpoint; the hit is put in hit[0].
    static EventSet nextHit(VirtualMachine vm, BreakpointRequest request, BreakpointEvent[] hit)
            throws InterruptedException {
        for (;;) {
            EventSet set = vm.eventQueue().remove();
            for (Event event : set) {
                if (event instanceof BreakpointEvent && event.request() == request) {
                    hit[0] = (BreakpointEvent) event;
                    return set;
                }
            }
        }
    }

    static void resume(VirtualMachine vm, EventSet set, BreakpointRequest request, boolean last) {
        if (last) vm.eventRequestManager().deleteEventRequest(request);
        set.resume();
    }

    static void eventCycle(VirtualMachine vm, int count, int line, List<Long> samples) throws Exception {
        BreakpointRequest request = setBreakpoint(vm, line);
        BreakpointEvent[] hit = new BreakpointEvent[1];
        long previous = 0;
        for (int i = 0; i < count; i++) {
            EventSet set = nextHit(vm, request, hit);
            long now = System.nanoTime();
            if (i > 0) samples.add(now - previous);
            previous = now;
            resume(vm, set, request, i + 1 == count);
        }
    }

    // What a front end shows at a stop: the thread's frames, the top frame's visible variables and values.
    static int refresh(ThreadReference thread) throws Exception {
        List<StackFrame> frames = thread.frames();
        StackFrame top = frames.get(0);
        List<LocalVariable> variables = top.visibleVariables();
        Map<LocalVariable, Value> values = top.getValues(variables);
        return frames.size() + values.size();
    }

    static void stopRefresh(VirtualMachine vm, int count, int line, List<Long> samples) throws Exception {
        BreakpointRequest request = setBreakpoint(vm, line);
        BreakpointEvent[] hit = new BreakpointEvent[1];
        for (int i = 0; i < count; i++) {
            EventSet set = nextHit(vm, request, hit);
            long before = System.nanoTime();
            refresh(hit[0].thread());
            samples.add(System.nanoTime() - before);
            resume(vm, set, request, i + 1 == count);
        }
    }

    // allClasses on a connection of its own each time: a connection lists the classes once and then keeps
    // them.
    static void bulk(int port, int count, List<Long> samples, Map<String, Long> report) throws Exception {
        for (int i = 0; i < count; i++) {
            VirtualMachine vm = attach(port);
            long before = System.nanoTime();
            List<ReferenceType> classes = vm.allClasses();
            samples.add(System.nanoTime() - before);
            report.put("classes", (long) classes.size());
            vm.dispose();
        }
    }
}
