// The kovrel commands beside the host's sum(): classic cancellation
// cases, then a large random vector with timings.

function kovrel_demo_cancellation()
    mode(-1);
    lines(0);
    commands = ["kovrel_fcompsum", "kovrel_fscs", "kovrel_fdcs", "kovrel_exactsum"];

    // s: the sum, e: the compensation, to 17 significant digits.
    function show(label, x, exact)
        mprintf("\n%s: the exact sum is %s\n", label, exact);
        mprintf("  %-16s s = %.17g\n", "sum()", sum(x));
        for c = commands
            execstr("[s, e] = " + c + "(x);");
            mprintf("  %-16s s = %-24.17g e = %.17g\n", c, s, e);
        end
    endfunction

    mprintf("kovrel: compensated sums beside the host''s sum()\n");
    show("(1, 2^100, 1, -2^100)", [1, 2^100, 1, -2^100], "2");
    show("(1, 1e-16, -1)", [1, 1e-16, -1], "the double nearest 1e-16, 9.9999999999999998e-17");
    show("Ten copies of 0.1", 0.1 * ones(1, 10), "ten times the double nearest 0.1, 1 + 2^-54 (2^-54 = 5.55e-17)");

    // Timings: the best of a few runs, each command on the same vector.
    function t = best_time(statement)
        t = %inf;
        for run = 1:5
            tic();
            execstr(statement);
            t = min(t, toc());
        end
    endfunction

    n = 1e7;
    rand("seed", 1);
    x = rand(n, 1) - 0.5;
    mprintf("\n%g random doubles in [-0.5, 0.5), best of 5 runs\n", n);
    t_sum = best_time("s = sum(x);");
    mprintf("  %-16s s = %-24.17g %7.1f ms\n", "sum()", sum(x), 1000 * t_sum);
    for c = commands
        t = best_time("s = " + c + "(x);");
        execstr("s = " + c + "(x);");
        mprintf("  %-16s s = %-24.17g %7.1f ms  %4.1fx sum()\n", c, s, 1000 * t, t / t_sum);
    end
endfunction

kovrel_demo_cancellation();
clear kovrel_demo_cancellation;
