# The latency distributions of the workload runner: for each workload, each client's latency at every
# percentile of its timed operations, pooled over the rounds.
# gnuplot -e "data='OUT_DIR'; output='docs/benchmarks.png'" bench/macro/plot.gp
# The runner names the panels in OUT_DIR/titles.gp.
set terminal pngcairo size 1500,900 font ",10"
set output output
set multiplot layout 2,3 title "Latency by percentile of zjdwp, JDI and the floor client (log scale)"
set logscale y
set grid
set key top left
set xlabel "percentile"
set ylabel "µs"
load data . "/titles.gp"
do for [i = 1:words(names)] {
    set title word(titles, i)
    file = data . "/" . word(names, i) . ".dat"
    plot file using 1:2 with lines lw 2 title "zjdwp", \
         file using 1:3 with lines lw 2 title "JDI", \
         file using 1:4 with lines lw 2 title "floor"
}
unset multiplot
