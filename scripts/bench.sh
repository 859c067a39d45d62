#!/usr/bin/env bash
# Runs the workload benchmarks: zjdwp beside JDI and beside a raw single-threaded client, against JVM
# debuggees, and the editor's step: zjdwp-dap on zsim driven by a DAP client, beside the library alone. Installs what is missing (a JDK, Google Benchmark, gnuplot: scripts/setup.sh bench), builds what
# it needs in build-bench/ (Release), and writes docs/benchmarks.md (the machine's state, tables with CPU time
# and spread, date, machine) and docs/benchmarks.png (latency by percentile).
#   BENCH_ROUNDS  timed rounds, the clients in a different order each round (default 5)
#   BENCH_SCALE   divides every workload's size and the debuggees' units, for a shorter run (default 1: the
#                 full sizes)
# Exits non-zero when a build or run fails, and with 3 when the clients did not send the same packets for
# some workload (the figures are written all the same, marked).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh bench

rounds=${BENCH_ROUNDS:-5}
scale=${BENCH_SCALE:-1}
dir=build-bench
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZJDWP_WERROR=ON -DZJDWP_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target zjdwp_bench_zjdwp zjdwp_bench_floor zjdwp_bench_machine \
    zjdwp_bench_runner zjdwp_bench_classes zjdwp_bench_dap zjdwp_bench_host zjdwp-dap zsim

bin=$dir/bench/macro
out=$dir/results
rm -rf "$out"
mkdir -p "$out" docs
java=$(command -v java)
started=$(date -u '+%Y-%m-%d %H:%M UTC')
status=0
pin=()
[ -z "${BENCH_CPUS:-}" ] || pin=(taskset -c "$BENCH_CPUS")
"${pin[@]}" "$bin/zjdwp_bench_runner" --java "$java" --fixture "$bin/classes" --jdi "$bin/classes" --jdi-lib "$bin" \
    --zjdwp "$bin/zjdwp_bench_zjdwp" --floor "$bin/zjdwp_bench_floor" --probe "$bin/zjdwp_bench_machine" \
    --source tests/jvm/fixture/BenchServer.java --dap "$dir/tools/dap/zjdwp-dap" --zsim "$dir/tools/zsim/zsim" \
    --dap-client "$bin/zjdwp_bench_dap" --steps "$PWD/bench/macro/steps.zem" --host "$bin/zjdwp_bench_host" \
    --out "$out" --rounds "$rounds" --scale "$scale" || status=$?
if [ ! -f "$out/results.md" ]; then
    echo "the runner wrote no results (status $status)" >&2
    [ "$status" -ne 0 ] || status=1
    exit "$status"
fi
gnuplot -e "data='$out'; output='docs/benchmarks.png'" bench/macro/plot.gp

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
jdk=$("$java" -version 2>&1 | head -n 2 | tail -n 1)
template=bench/macro/benchmarks.md.in
{
    sed -n '1,/^<!-- results -->$/p' "$template" | sed '$d'
    echo "Run of $started: $rounds rounds, sizes divided by $scale. Machine: $(nproc --all) cores, $cpu;"
    echo "Linux $(uname -r); $jdk."
    echo
    cat "$out/results.md"
    sed -n '/^<!-- results -->$/,$p' "$template" | sed '1d'
} > docs/benchmarks.md

# The README's table, between its markers.
readme=README.md
part=$out/readme-part.md
{
    echo "Run of $started: $rounds rounds, sizes divided by $scale${BENCH_CPUS:+, on processors $BENCH_CPUS};"
    echo "$(nproc --all) cores, $cpu; Linux $(uname -r); $jdk."
    echo
    cat "$out/summary.md"
} > "$part"
if grep -q '^<!-- benchmarks:begin -->$' "$readme" && grep -q '^<!-- benchmarks:end -->$' "$readme"; then
    {
        sed -n '1,/^<!-- benchmarks:begin -->$/p' "$readme"
        cat "$part"
        sed -n '/^<!-- benchmarks:end -->$/,$p' "$readme"
    } > "$out/README.md" && mv "$out/README.md" "$readme"
else
    echo "the README has no benchmarks markers: its table was not written" >&2
fi
echo "wrote docs/benchmarks.md, docs/benchmarks.png and the README's table"
exit "$status"
