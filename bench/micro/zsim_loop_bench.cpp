// zsim's interpreter running loop-heavy models with no debugger attached. Items are loop iterations.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "tools/zsim/interpreter.h"
#include "tools/zsim/observer.h"
#include "tools/zsim/program.h"

namespace zsim::bench {
namespace {

constexpr int kIterations = 20000;

// Arithmetic, comparisons, logic, concatenation, a package variable and a call with a division.
const std::string kMixed =
    "package APP.P {\n"
    "    var total: NUMBER(20, 2)! = 0\n"
    "}\n"
    "function APP.HALF(x: NUMBER) -> NUMBER {\n"
    "    return x / 2\n"
    "}\n"
    "block APP.LOOP {\n"
    "    var s: NUMBER = 0\n"
    "    var k: KIV_INTEGER = 0\n"
    "    var t: VARCHAR2(100) = \"\"\n"
    "    for i in 1 to " +
    std::to_string(kIterations) +
    " {\n"
    "        s = s + i * 3 - (i - 1) * 2\n"
    "        if s > 100 and not (k == 7 or i < 3) {\n"
    "            k = k + 1\n"
    "        }\n"
    "        t = \"n=\" & k\n"
    "        APP.P.total = APP.P.total + APP.HALF(i)\n"
    "    }\n"
    "    print s & \" \" & t & \" \" & APP.P.total\n"
    "}\n";

// Expressions alone: sums, products, comparisons and logic over locals, no call and no division.
const std::string kExpressions =
    "block APP.LOOP {\n"
    "    var s: NUMBER = 0\n"
    "    var k: KIV_INTEGER = 0\n"
    "    for i in 1 to " +
    std::to_string(kIterations) +
    " {\n"
    "        s = s + i * 3 - (i - 1) * 2 + (k + 1) * (k - 1)\n"
    "        if s > 100 and not (k == 7 or i < 3) and s - i * i != 0 {\n"
    "            k = k + 1 - 1 + 1\n"
    "        }\n"
    "    }\n"
    "    print s & \" \" & k\n"
    "}\n";

void ZsimLoop(benchmark::State& state, const std::string& model) {
    const LoadResult loaded = LoadModel(model, "bench.zem");
    if (!loaded.program) {
        state.SkipWithError(loaded.error.Text().c_str());
        return;
    }
    std::string last;
    for (auto _ : state) {
        Observer quiet;
        Interpreter interpreter(*loaded.program, quiet, [&last](const std::string& line) { last = line; });
        const RunReport report = interpreter.Run(1);
        if (!report.Clean()) std::abort();
    }
    benchmark::DoNotOptimize(last);
    state.SetItemsProcessed(state.iterations() * kIterations);
}
// The session runs on a thread of its own: the wall time is the measure.
BENCHMARK_CAPTURE(ZsimLoop, mixed, kMixed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ZsimLoop, expressions, kExpressions)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zsim::bench
