import com.sun.jdi.Bootstrap;
import com.sun.jdi.Field;
import com.sun.jdi.IntegerValue;
import com.sun.jdi.Location;
import com.sun.jdi.LocalVariable;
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
import com.sun.jdi.event.Event;
import com.sun.jdi.event.EventSet;
import com.sun.jdi.request.BreakpointRequest;
import com.sun.jdi.request.EventRequest;
import java.io.BufferedWriter;
import java.io.IOException;
import java.lang.management.CompilationMXBean;
import java.lang.management.ManagementFactory;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

// The JDI client of the workload runner: the same workloads through com.sun.jdi, attached with the socket
// attaching connector, warmed up as the others are. Arguments: PORT WORKLOAD WARMUP COUNT LINE OUT; it
// leaves OUT.windows, OUT.report and OUT.display as the C++ clients do.
public final class BenchJdi {
    // Host threads of the concurrency workloads: round trips 8 in flight, and 32 at once.
    static final int IN_FLIGHT = 8;
    static final int MANY_THREADS = 32;

    // The process's CPU time, user and system of every thread, read as the C++ clients read theirs.
    static native long processCpuNs();

    static {
        System.loadLibrary("zjdwp_bench_cpu");
    }

    // Timed operations: when each began and ended (System.nanoTime), kept without an object per operation.
    static final class Windows {
        long[] starts = new long[1024];
        long[] ends = new long[1024];
        int size;

        void reserve(int count) {
            if (count <= starts.length) return;
            starts = java.util.Arrays.copyOf(starts, count);
            ends = java.util.Arrays.copyOf(ends, count);
        }

        void add(long start, long end) {
            if (size == starts.length) reserve(2 * size);
            starts[size] = start;
            ends[size++] = end;
        }

        void addAll(Windows other) {
            reserve(size + other.size);
            for (int i = 0; i < other.size; i++) add(other.starts[i], other.ends[i]);
        }
    }

    static final CompilationMXBean JIT = ManagementFactory.getCompilationMXBean();

    // The timed operations, the CPU time of the sections that timed them and the JIT's compiling during them
    // (what the warm-up left for it to do), the report's figures and what the last stop showed.
    static final class Results {
        final Windows windows = new Windows();
        final Map<String, Long> report = new TreeMap<>();
        List<String> display = new ArrayList<>();
        long cpuNs;
        long cpuStarted;
        long jitMs;
        long jitStarted;

        void start() {
            cpuStarted = processCpuNs();
            jitStarted = JIT.getTotalCompilationTime();
        }

        void stop() {
            cpuNs += processCpuNs() - cpuStarted;
            jitMs += JIT.getTotalCompilationTime() - jitStarted;
        }

        void add(long start, long end) {
            windows.add(start, end);
        }
    }

    public static void main(String[] args) throws Exception {
        if (args.length != 6) {
            System.err.println("usage: BenchJdi PORT WORKLOAD WARMUP COUNT LINE OUT");
            System.exit(2);
        }
        int port = Integer.parseInt(args[0]);
        String workload = args[1];
        int warmup = Integer.parseInt(args[2]);
        int count = Integer.parseInt(args[3]);
        int line = Integer.parseInt(args[4]);
        Results results = new Results();
        CompilationMXBean jit = JIT;
        switch (workload) {
            case "bulk":
                bulk(port, warmup, count, results, jit);
                break;
            case "roundtrip":
            case "concurrency":
            case "threads":
            case "stoprefresh":
            case "eventcycle": {
                VirtualMachine vm = attach(port);
                if (workload.equals("roundtrip")) roundTrip(vm, warmup, count, results, jit);
                else if (workload.equals("concurrency")) concurrency(vm, IN_FLIGHT, warmup, count, results, jit);
                else if (workload.equals("threads")) concurrency(vm, MANY_THREADS, warmup, count, results, jit);
                else if (workload.equals("stoprefresh")) stopRefresh(vm, warmup, count, line, results, jit);
                else eventCycle(vm, warmup, count, line, results, jit);
                vm.dispose();
                break;
            }
            default:
                System.err.println("no workload " + workload);
                System.exit(2);
        }
        results.report.put("cpu_ns", results.cpuNs);
        results.report.put("jit_ms", results.jitMs);
        results.report.put("hwm_kb", statusKb("VmHWM"));
        write(args[5], results);
    }

    static void write(String out, Results results) throws IOException {
        try (BufferedWriter file = Files.newBufferedWriter(Paths.get(out + ".windows"))) {
            for (int i = 0; i < results.windows.size; i++) {
                file.write(results.windows.starts[i] + " " + results.windows.ends[i]);
                file.newLine();
            }
        }
        try (BufferedWriter file = Files.newBufferedWriter(Paths.get(out + ".report"))) {
            for (Map.Entry<String, Long> entry : results.report.entrySet()) {
                file.write(entry.getKey() + " " + entry.getValue());
                file.newLine();
            }
        }
        Files.write(Paths.get(out + ".display"), results.display);
    }

    // Untimed operations, `count` at a time, timed as the timed ones are into the results it answers.
    interface Batch {
        Results run(int count) throws Exception;
    }

    // The JIT is quiet once its compiling during the warm-up operations stayed under this share of the CPU
    // time they took twice over: in the last four batches (as many operations as the timed part has), and in
    // the last batches that hold at least a second of CPU time. The JIT's figure moves in whole milliseconds,
    // so four short batches alone cannot tell 1 % from nothing; and code that runs once per connection
    // (attaching, disposing) reaches the JIT's thresholds only after thousands of connections, in bursts
    // that a few quiet batches do not rule out. Batches go on until then, at most so many of them.
    static final double QUIET_SHARE = 0.01;
    static final int QUIET_BATCHES = 4;
    static final long QUIET_CPU_NS = 1_000_000_000L;
    static final int MOST_QUIET_BATCHES = 400;

    // After the warm-up that every client does alike, batches of more untimed operations, run by the same code
    // as the timed ones, until the JIT is quiet; how many it took is reported.
    static void warmUntilQuiet(Results results, CompilationMXBean jit, int warmup, int count, Batch batch)
            throws Exception {
        int size = Math.max(Math.max(warmup / 4, count / QUIET_BATCHES), 1);
        List<long[]> ran = new ArrayList<>();  // each batch's compiling (ms) and CPU time (ns)
        int batches = 0;
        for (boolean quiet = false; !quiet && batches < MOST_QUIET_BATCHES; batches++) {
            Results one = batch.run(size);
            ran.add(new long[] {one.jitMs, one.cpuNs});
            quiet = ran.size() >= QUIET_BATCHES && quietOver(ran, QUIET_BATCHES, 0)
                    && quietOver(ran, QUIET_BATCHES, QUIET_CPU_NS);
        }
        results.report.put("jit_batches", (long) batches);
    }

    // Whether the last batches, at least `least` of them and at least `leastCpuNs` of CPU time together,
    // compiled under the quiet share of their CPU time; false while there are not that many.
    static boolean quietOver(List<long[]> ran, int least, long leastCpuNs) {
        long compiled = 0;
        long cpu = 0;
        int judged = 0;
        for (int i = ran.size() - 1; i >= 0 && (judged < least || cpu < leastCpuNs); i--, judged++) {
            compiled += ran.get(i)[0];
            cpu += ran.get(i)[1];
        }
        return judged >= least && cpu >= leastCpuNs && compiled * 1e6 <= QUIET_SHARE * cpu;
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

    static void roundTrips(ObjectReference object, Field field, int count, Windows windows) {
        for (int i = 0; i < count; i++) {
            long before = System.nanoTime();
            Value value = object.getValue(field);
            if (windows != null) windows.add(before, System.nanoTime());
            if (value == null) throw new IllegalStateException("no value");
        }
    }

    static void roundTrip(VirtualMachine vm, int warmup, int count, Results results, CompilationMXBean jit)
            throws Exception {
        ObjectReference object = target(vm);
        Field field = object.referenceType().fieldByName("value");
        // Warmed with the operations' windows kept, as the timed ones keep them: the same code compiled.
        Batch trips = n -> {
            Results ran = new Results();
            ran.start();
            roundTrips(object, field, n, ran.windows);
            ran.stop();
            return ran;
        };
        trips.run(warmup);
        warmUntilQuiet(results, jit, warmup, count, trips);
        results.windows.reserve(count);
        results.start();
        roundTrips(object, field, count, results.windows);
        results.stop();
    }

    // `threadCount` threads, each its share of the round trips, all on one connection.
    static void concurrentTrips(ObjectReference object, Field field, int threadCount, int count,
                                Windows windows) throws InterruptedException {
        Thread[] threads = new Thread[threadCount];
        Windows[] perThread = new Windows[threadCount];
        Throwable[] failed = new Throwable[threadCount];
        for (int t = 0; t < threadCount; t++) {
            final int index = t;
            final int share = count / threadCount + (t < count % threadCount ? 1 : 0);
            perThread[t] = new Windows();
            perThread[t].reserve(share);
            threads[t] = new Thread(() -> {
                try {
                    roundTrips(object, field, share, windows != null ? perThread[index] : null);
                } catch (Throwable e) {
                    failed[index] = e;
                }
            });
            threads[t].start();
        }
        for (Thread thread : threads) thread.join();
        for (int t = 0; t < threadCount; t++) {
            if (failed[t] != null) throw new IllegalStateException(failed[t]);
            if (windows != null) windows.addAll(perThread[t]);
        }
    }

    static void concurrency(VirtualMachine vm, int threadCount, int warmup, int count, Results results,
                            CompilationMXBean jit) throws Exception {
        ObjectReference object = target(vm);
        Field field = object.referenceType().fieldByName("value");
        Batch trips = n -> {
            Results ran = new Results();
            ran.start();
            concurrentTrips(object, field, threadCount, n, ran.windows);
            ran.stop();
            return ran;
        };
        trips.run(warmup);
        warmUntilQuiet(results, jit, warmup, count, trips);
        results.start();
        concurrentTrips(object, field, threadCount, count, results.windows);
        results.stop();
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

    // `n` cycles, each from one hit to the next, into `into`: the warm-up's and the timed part's alike, so that
    // the JIT compiles for the warm-up what the timed part runs. The last hit deletes the breakpoint when
    // `last`.
    static Results eventCycles(VirtualMachine vm, BreakpointRequest request, int n, Results into, boolean last)
            throws Exception {
        BreakpointEvent[] hit = new BreakpointEvent[1];
        long previous = 0;
        for (int i = 0; i <= n; i++) {
            EventSet set = nextHit(vm, request, hit);
            long now = System.nanoTime();
            if (i == 0) into.start();
            if (i > 0) into.add(previous, now);
            if (i == n) into.stop();
            previous = now;
            resume(vm, set, request, last && i == n);
        }
        return into;
    }

    // `warmup` hits taken and resumed, then more until the JIT is quiet, then `count` timed cycles.
    static void eventCycle(VirtualMachine vm, int warmup, int count, int line, Results results,
                           CompilationMXBean jit) throws Exception {
        BreakpointRequest request = setBreakpoint(vm, line);
        Batch cycles = n -> eventCycles(vm, request, Math.max(n - 1, 0), new Results(), false);
        cycles.run(warmup);
        warmUntilQuiet(results, jit, warmup, count, cycles);
        eventCycles(vm, request, count, results, true);
    }

    // How a front end shows a Zemlo value: the kinds of the benchmarks' stop, with the attribute fields
    // their type names show, as the C++ clients have them (bench/macro/zemlo_display.cpp).
    enum Kind {
        NUMBER(new String[] {"_precision", "_scale"}, false),
        VARCHAR2(new String[] {"_maxLength"}, true),
        DATE(new String[] {}, false),
        TIMESTAMP(new String[] {"_secondsPrecision"}, false),
        INTERVAL_DAY_TO_SECOND(new String[] {"_daysPrecision", "_secondsPrecision"}, false),
        KIV_INTEGER(new String[] {}, false);

        static final String PREFIX = "L$Ruvano/Builtin/";
        static final int MOST_SHOWN = 1000;

        final String[] attributes;
        final boolean quoted;

        Kind(String[] attributes, boolean quoted) {
            this.attributes = attributes;
            this.quoted = quoted;
        }

        static Kind of(String signature) {
            if (!signature.startsWith(PREFIX) || !signature.endsWith(";"))
                throw new IllegalStateException("not a Zemlo value: " + signature);
            return valueOf(signature.substring(PREFIX.length(), signature.length() - 1));
        }

        boolean shows(int[] values) {
            switch (this) {
                case NUMBER:
                    return !(values[0] == values[1] && (values[0] == 0 || values[0] == -1));
                case VARCHAR2:
                case TIMESTAMP:
                    return values[0] > 0;
                case INTERVAL_DAY_TO_SECOND:
                    return values[1] > 0;
                default:
                    return false;
            }
        }

        String typeName(int[] values) {
            if (!shows(values)) return name();
            StringBuilder shown = new StringBuilder(name());
            for (int i = 0; i < values.length; i++) shown.append(i == 0 ? "(" : ", ").append(values[i]);
            return shown.append(')').toString();
        }

        String text(String value) {
            if (value == null) return "NULL";
            if (!quoted) return value;
            int cut = value.codePointCount(0, value.length()) <= MOST_SHOWN
                    ? value.length() : value.offsetByCodePoints(0, MOST_SHOWN);
            return '"' + value.substring(0, cut) + '"';
        }
    }

    // The fields a display reads of each pseudo-class: "_value", then the attributes; found once.
    static final Map<ReferenceType, List<Field>> PSEUDO_FIELDS = new HashMap<>();

    static List<Field> pseudoFields(ReferenceType type, Kind kind) {
        return PSEUDO_FIELDS.computeIfAbsent(type, t -> {
            List<Field> fields = new ArrayList<>();
            fields.add(t.fieldByName("_value"));
            for (String attribute : kind.attributes) fields.add(t.fieldByName(attribute));
            return fields;
        });
    }

    // One Zemlo value: its pseudo-object's "_value" and attributes in one getValues, then the string's text.
    static String show(LocalVariable variable, Value value) {
        Kind kind = Kind.of(variable.signature());
        ObjectReference object = (ObjectReference) value;
        List<Field> fields = pseudoFields(object.referenceType(), kind);
        Map<Field, Value> read = object.getValues(fields);
        StringReference string = (StringReference) read.get(fields.get(0));
        int[] attributes = new int[kind.attributes.length];
        for (int i = 0; i < attributes.length; i++)
            attributes[i] = ((IntegerValue) read.get(fields.get(i + 1))).value();
        return variable.name() + ": " + kind.typeName(attributes) + " = "
                + kind.text(string == null ? null : string.value());
    }

    // What a front end shows at a stop: the thread's frames, the top frame's visible variables and their
    // values, each value as text with its type's name.
    static List<String> refresh(ThreadReference thread) throws Exception {
        List<StackFrame> frames = thread.frames();
        StackFrame top = frames.get(0);
        List<LocalVariable> variables = top.visibleVariables();
        Map<LocalVariable, Value> values = top.getValues(variables);
        List<String> display = new ArrayList<>(variables.size());
        for (LocalVariable variable : variables) display.add(show(variable, values.get(variable)));
        return display;
    }

    // `n` stops shown into `into`, the warm-up's and the timed part's alike; only the showing is timed, not the
    // resume. The last stop deletes the breakpoint when `last`.
    static Results stopRefreshes(VirtualMachine vm, BreakpointRequest request, int n, Results into, boolean last)
            throws Exception {
        BreakpointEvent[] hit = new BreakpointEvent[1];
        for (int i = 0; i < n; i++) {
            EventSet set = nextHit(vm, request, hit);
            into.start();
            long before = System.nanoTime();
            into.display = refresh(hit[0].thread());
            into.add(before, System.nanoTime());
            into.stop();
            resume(vm, set, request, last && i + 1 == n);
        }
        return into;
    }

    // `warmup` stops shown untimed, then more until the JIT is quiet, then `count` timed.
    static void stopRefresh(VirtualMachine vm, int warmup, int count, int line, Results results,
                            CompilationMXBean jit) throws Exception {
        BreakpointRequest request = setBreakpoint(vm, line);
        Batch stops = n -> stopRefreshes(vm, request, n, new Results(), false);
        stops.run(warmup);
        warmUntilQuiet(results, jit, warmup, count, stops);
        stopRefreshes(vm, request, count, results, true);
    }

    // allClasses, then the connection disposed, on a connection of its own each time: a connection lists
    // the classes once and then keeps them. With no warm-up, the first listing of a fresh process.
    static void bulk(int port, int warmup, int count, Results results, CompilationMXBean jit) throws Exception {
        Batch listings = n -> listings(port, n, new Results());
        listings.run(warmup);
        if (warmup > 0) warmUntilQuiet(results, jit, warmup, count, listings);
        listings(port, count, results);
    }

    // `n` listings into `into`, the warm-up's and the timed part's alike.
    static Results listings(int port, int n, Results into) throws Exception {
        for (int i = 0; i < n; i++) {
            VirtualMachine vm = attach(port);
            into.start();
            long before = System.nanoTime();
            List<ReferenceType> classes = vm.allClasses();
            vm.dispose();
            into.add(before, System.nanoTime());
            into.stop();
            into.report.put("classes", (long) classes.size());
        }
        return into;
    }
}
