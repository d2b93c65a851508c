// kovrel_exactsum on 1e8 doubles against the host's sum(), in one host run:
// with the default thread count and with KOVREL_THREADS=1 (the caller's
// thread alone), beside the core count. Target: at most 0.4x the time of
// sum() on a machine of at least 4 cores.
// Run with the toolbox loaded: cmake --build <build> --target bench-host-threads.

function threads_host_bench()
    mode(-1);
    lines(0);
    n = 1e8;
    rounds = 7;
    cores = unix_g("nproc 2>/dev/null");
    if cores == [] then
        cores = "unknown";
    end
    rand("seed", 1);
    x = rand(n, 1) - 0.5;
    saved = getenv("KOVREL_THREADS", "");
    // Rounds over the three, so that drift of the machine hits each alike;
    // the best round of each counts.
    names = ["sum()", "kovrel_exactsum, default threads", "kovrel_exactsum, KOVREL_THREADS=1"];
    best = [%inf, %inf, %inf];
    for r = 1:rounds
        tic(); s = sum(x); best(1) = min(best(1), toc());
        setenv("KOVREL_THREADS", saved);
        tic(); s = kovrel_exactsum(x); best(2) = min(best(2), toc());
        setenv("KOVREL_THREADS", "1");
        tic(); s = kovrel_exactsum(x); best(3) = min(best(3), toc());
    end
    setenv("KOVREL_THREADS", saved);
    mprintf("Time on %g doubles, best of %d rounds, %s cores available\n", n, rounds, cores);
    for k = 1:3
        mprintf("  %-36s %8.1f ms  %5.2fx sum()\n", names(k), 1000 * best(k), best(k) / best(1));
    end
    if strtod(cores) >= 4 then
        verdict = "ok";
        if best(2) / best(1) > 0.4 then
            verdict = "OVER";
        end
        mprintf("target: default threads at most 0.4x sum(): %s\n", verdict);
    end
endfunction

threads_host_bench();
clear threads_host_bench;
