# Draws the CSV of kovrel_accuracy: relative error against condition number,
# one panel per length, one line per method: the median of the sums of each
# point, and for the sums s a thin line of the worst of them.
#   gnuplot -e "csv='accuracy.csv'; png='accuracy.png'; samples='9'" accuracy.gp
# samples: the --samples the CSV was made with, shown in the title; by
# default kovrel_accuracy's own, 9. layout: 'full' (the default, the panels
# side by side, 1800 px wide) or 'help' (stacked, 700 px wide, for the
# host's help browser).
if (!exists("csv")) csv = 'accuracy.csv'
if (!exists("png")) png = 'accuracy.png'
if (!exists("samples")) samples = '9'
if (!exists("layout")) layout = 'full'
help = (layout eq 'help')

if (help) {
  set terminal pngcairo size 700,1000 enhanced font 'Sans,10' linewidth 1
} else {
  set terminal pngcairo size 1800,760 enhanced font 'Sans,13' linewidth 1
}
set output png
set datafile separator ','

u = 2.0**-53
floor = 1e-18
lift(e) = e < floor ? floor : e   # exact (correctly rounded) results

set logscale xy
set xrange [1:1e40]
set yrange [3e-19:4]
set format x '10^{%L}'
set format y '10^{%L}'
set xtics 1e5 nomirror
set ytics 1e2 nomirror
set mxtics 5
set grid xtics ytics lc rgb '#dddddd' lw 1
set border 3
set xlabel 'condition number  {/Symbol S}|x_i| / |{/Symbol S}x_i|'
set ylabel 'relative error of the sum (capped at 1)'
if (help) {
  set key at screen 0.04,0.14 left top Left reverse box lc rgb '#bbbbbb' samplen 2 spacing 1.0 width -4 maxrows 6 font 'Sans,9'
} else {
  set key at screen 0.815,0.84 left top Left reverse box lc rgb '#bbbbbb' samplen 3 spacing 1.25 width 1 font 'Sans,13'
}

set style line 1 lc rgb '#000000' lw 2.5
set style line 2 lc rgb '#d95f02' lw 2.5
set style line 3 lc rgb '#d95f02' lw 1.5 dt 2 pt 6 ps 1.1 pi 6
set style line 4 lc rgb '#1f78b4' lw 2.5
set style line 5 lc rgb '#1f78b4' lw 1.5 dt 2 pt 8 ps 1.1 pi 6
set style line 6 lc rgb '#1b9e77' lw 2.5
set style line 7 lc rgb '#1b9e77' lw 1.5 dt 2 pt 4 ps 1.1 pi 6
set style line 8 lc rgb '#777777' lw 1.5 dt 3
set style line 9 lc rgb '#777777' lw 1.5 dt 2
set style line 10 lc rgb '#777777' lw 1.5 dt 4
set style line 11 lc rgb '#7b3294' lw 4 pt 7 ps 0.9 pi 10
# The worst of the sums of a point: thin, in the colour of the median.
set style line 12 lc rgb '#80000000' lw 1
set style line 13 lc rgb '#80d95f02' lw 1
set style line 14 lc rgb '#801f78b4' lw 1
set style line 15 lc rgb '#801b9e77' lw 1

note = "s + e: RN(s + e), the sum with its\ncompensation added in double. It equals\ns at every point, so its markers sit on\nthe line of s.\n\nThin lines: the worst sum of each point.\n\n10^{-18} marks a correctly rounded\nresult (relative error 0): kovrel\\_exactsum\nat every point, whatever the condition."

method(m, n) = (strcol(4) eq m && $1 == n) ? lift($5) : 1/0
worst(m, n) = (strcol(4) eq m && $1 == n) ? lift($6) : 1/0

if (help) {
  set multiplot title "Relative error against the condition number\n{/*0.8 (median and, thin, worst of ".samples." sums per point; correctly rounded at 10^{-18})}" font 'Sans,12'
} else {
  set tmargin at screen 0.84
  set bmargin at screen 0.12
  set multiplot title "Accuracy of the naive sum, of the three kernels and of the exact sum on sums of growing condition number\n{/*0.8 (median and, thin, worst of ".samples." sums per point, Ogita-Rump-Oishi generator; u = 2^{-53}; correctly rounded results are drawn at 10^{-18})}" font 'Sans,15'
}

do for [n in "1000 100000"] {
  N = n + 0
  if (help) {
    set lmargin at screen 0.13; set rmargin at screen 0.97
    if (N == 1000) { set tmargin at screen 0.90; set bmargin at screen 0.61 }
    if (N != 1000) { set tmargin at screen 0.495; set bmargin at screen 0.205 }
  } else {
    if (N == 1000) { set lmargin at screen 0.06; set rmargin at screen 0.39 }
    if (N != 1000) { set lmargin at screen 0.465; set rmargin at screen 0.795 }
    if (N != 1000) { set label 1 note at screen 0.815,0.40 left font 'Sans,12' }
  }
  set title (N == 1000 ? 'n = 1000 terms' : 'n = 100 000 terms') font 'Sans,14'
  plot \
    u               w l ls 8 t 'u', \
    (x*u < 1 ? x*u : 1/0)     w l ls 9 t 'cond · u', \
    (x*u*u < 1 ? x*u*u : 1/0) w l ls 10 t 'cond · u^2', \
    csv u 3:(method('naive', N))        w l  ls 1 t 'naive in-order sum', \
    csv u 3:(method('fcompsum s', N))   w l  ls 2 t 'kovrel\_fcompsum  s', \
    csv u 3:(method('fcompsum s+e', N)) w lp ls 3 t 'kovrel\_fcompsum  s + e', \
    csv u 3:(method('fscs s', N))       w l  ls 4 t 'kovrel\_fscs  s', \
    csv u 3:(method('fscs s+e', N))     w lp ls 5 t 'kovrel\_fscs  s + e', \
    csv u 3:(method('fdcs s', N))       w l  ls 6 t 'kovrel\_fdcs  s', \
    csv u 3:(method('fdcs s+e', N))     w lp ls 7 t 'kovrel\_fdcs  s + e', \
    csv u 3:(method('exactsum s', N))   w lp ls 11 t 'kovrel\_exactsum  s', \
    csv u 3:(worst('naive', N))         w l  ls 12 notitle, \
    csv u 3:(worst('fcompsum s', N))    w l  ls 13 notitle, \
    csv u 3:(worst('fscs s', N))        w l  ls 14 notitle, \
    csv u 3:(worst('fdcs s', N))        w l  ls 15 notitle
}
unset multiplot
