# Draws the CSV of kovrel_accuracy: relative error against condition number,
# one panel per length of the sums and a third for the dot products, one
# line per method: the median of the sums of each point, and for the sums s
# a thin line of the worst of them.
#   gnuplot -e "csv='accuracy.csv'; png='accuracy.png'; samples='9'" accuracy.gp
# samples: the --samples the CSV was made with, shown in the title; by
# default kovrel_accuracy's own, 9. layout: 'full' (the default, the three
# panels side by side, 2560 px wide) or 'help' (stacked, 700 px wide, for
# the host's help browser).
if (!exists("csv")) csv = 'accuracy.csv'
if (!exists("png")) png = 'accuracy.png'
if (!exists("samples")) samples = '9'
if (!exists("layout")) layout = 'full'
help = (layout eq 'help')

if (help) {
  set terminal pngcairo size 700,1480 enhanced font 'Sans,10' linewidth 1
} else {
  set terminal pngcairo size 2560,880 enhanced font 'Sans,13' linewidth 1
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
# The dot products: the colours of the naive sum, of kovrel_fdcs and of the
# exact sum, with their own markers.
set style line 16 lc rgb '#000000' lw 2.5 pt 2 ps 1.1 pi 8
set style line 17 lc rgb '#1b9e77' lw 2.5 pt 3 ps 1.1 pi 8
set style line 18 lc rgb '#7b3294' lw 4 pt 5 ps 0.9 pi 10

note = "s + e: RN(s + e), the sum with its\ncompensation added in double. It equals\ns at every point, so its markers sit on\nthe line of s.\n\nThin lines: the worst of each point.\n\n10^{-18} marks a correctly rounded\nresult (relative error 0): kovrel\\_exactsum\nand kovrel\\_exactdot at every point.\n\nGenDot's dot products of 1000 pairs\nstart near cond 2·10^3."

method(m, n) = (strcol(4) eq m && $1 == n) ? lift($5) : 1/0
worst(m, n) = (strcol(4) eq m && $1 == n) ? lift($6) : 1/0

if (help) {
  set multiplot title "Relative error against the condition number\n{/*0.8 (median and, thin, worst of ".samples." sums or dot products per point; correctly rounded at 10^{-18})}" font 'Sans,12'
} else {
  set tmargin at screen 0.85
  set bmargin at screen 0.12
  set multiplot title "Accuracy of the naive sum, of the three kernels and of the exact sum on sums of growing condition number, and of three dot products\n{/*0.8 (median and, thin, worst of ".samples." sums or dot products per point, Ogita-Rump-Oishi generators; u = 2^{-53}; correctly rounded results are drawn at 10^{-18})}" font 'Sans,15'
}

sum_key = help ? "at screen 0.04,0.095" : "at screen 0.862,0.85"
dot_key = help ? "at screen 0.60,0.095" : "at screen 0.862,0.50"
if (help) {
  key_style = "left top Left reverse box lc rgb '#bbbbbb' samplen 2 spacing 1.0 width -4 font 'Sans,9'"
} else {
  key_style = "left top Left reverse box lc rgb '#bbbbbb' samplen 3 spacing 1.2 width 1 font 'Sans,13'"
}

do for [panel in "1000 100000 dot"] {
  dot = (panel eq 'dot')
  N = dot ? 1000 : panel + 0
  if (help) {
    set lmargin at screen 0.13; set rmargin at screen 0.97
    if (panel eq '1000') { set tmargin at screen 0.926; set bmargin at screen 0.730 }
    if (panel eq '100000') { set tmargin at screen 0.642; set bmargin at screen 0.446 }
    if (dot) { set tmargin at screen 0.358; set bmargin at screen 0.162 }
  } else {
    if (panel eq '1000') { set lmargin at screen 0.042; set rmargin at screen 0.274 }
    if (panel eq '100000') { set lmargin at screen 0.327; set rmargin at screen 0.559 }
    if (dot) { set lmargin at screen 0.612; set rmargin at screen 0.844 }
    if (dot) { set label 1 note at screen 0.862,0.34 left font 'Sans,12' }
  }
  if (dot) {
    eval "set key ".dot_key." ".key_style.(help ? " maxrows 4" : "")
    set key title 'dot products' font (help ? 'Sans,9' : 'Sans,13')
    set title 'dot products, n = 1000 pairs' font 'Sans,14'
    set xlabel 'condition number  2{/Symbol S}|x_i y_i| / |{/Symbol S}x_i y_i|'
    set ylabel 'relative error of the dot product (capped at 1)'
    plot \
      u               w l ls 8 notitle, \
      (x*u < 1 ? x*u : 1/0)     w l ls 9 notitle, \
      csv u 3:(method('dot naive', N))      smooth unique w lp ls 16 t 'naive loop  s += x_i y_i', \
      csv u 3:(method('dot fdcs(x.*y)', N)) smooth unique w lp ls 17 t 'kovrel\_fdcs(x .* y)  s', \
      csv u 3:(method('exactdot s', N))     smooth unique w lp ls 18 t 'kovrel\_exactdot  s', \
      csv u 3:(worst('dot naive', N))       smooth unique w l  ls 12 notitle, \
      csv u 3:(worst('dot fdcs(x.*y)', N))  smooth unique w l  ls 15 notitle
  } else {
    eval "set key ".sum_key." ".key_style.(help ? " maxrows 6" : "")
    set key notitle
    set title (N == 1000 ? 'sums, n = 1000 terms' : 'sums, n = 100 000 terms') font 'Sans,14'
    set xlabel 'condition number  {/Symbol S}|x_i| / |{/Symbol S}x_i|'
    set ylabel 'relative error of the sum (capped at 1)'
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
}
unset multiplot
