// zsim's interpreter running loop-heavy models with no debugger attached: each iteration evaluates
// arithmetic, comparisons, concatenation, a package variable and a call. Items are loop iterations.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "tools/zsim/interpreter.h"
#include "tools/zsim/observer.h"
#include "tools/zsim/program.h"

namespace zsim::bench {
namespace {

constexpr int kIterations = 20000;

const std::string kModel =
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

void ZsimLoop(benchmark::State& state) {
    const LoadResult loaded = LoadModel(kModel, "bench.zem");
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
BENCHMARK(ZsimLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zsim::bench
