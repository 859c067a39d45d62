// BenchJdi.processCpuNs: the JDI client reads its CPU time as the C++ clients do. The JVM's own figure
// (OperatingSystemMXBean.getProcessCpuTime) moves in steps of a clock tick, 10 ms here.
#include <jni.h>

#include "bench/macro/cpu_clock.h"

extern "C" JNIEXPORT jlong JNICALL Java_BenchJdi_processCpuNs(JNIEnv*, jclass) {
    return static_cast<jlong>(bench::ProcessCpuNs());
}
