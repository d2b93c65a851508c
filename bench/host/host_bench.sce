// The toolbox's commands in the host: time against the host's sum() on
// 1e7 doubles, and the growth of the process's peak memory (VmHWM) over
// the first call of each command on 2e7 doubles (160 MB: a copy of the
// input would show as that much).
// Run with the toolbox loaded: cmake --build <build> --target bench-host.

function bench_host()
    mode(-1);
    lines(0);
    commands = ["kovrel_fcompsum", "kovrel_fscs", "kovrel_fdcs", "kovrel_exactsum"];
    time_limit = [4.2, 4.2, 8.6, 1.1];   // at most this many times sum()
    memory_limit_kb = 1024;

    function kb = peak_memory_kb()
        status = mgetl("/proc/self/status");
        kb = strtod(strsubst(strsubst(status(grep(status, "VmHWM:")), "VmHWM:", ""), "kB", ""));
    endfunction

    function mark = verdict(ok)
        mark = "ok";
        if ~ok then
            mark = "OVER";
        end
    endfunction

    // Memory first: these are the first calls of the commands in this host.
    if isfile("/proc/self/status") then
        x = rand(2e7, 1);
        mprintf("Peak memory growth over the first call on %g doubles (limit %d kB)\n", size(x, "*"), memory_limit_kb);
        for c = commands
            before = peak_memory_kb();
            execstr("[s, e] = " + c + "(x);");
            grown = peak_memory_kb() - before;
            mprintf("  %-16s %6d kB  %s\n", c, grown, verdict(grown <= memory_limit_kb));
        end
        clear x;
    else
        mprintf("No /proc/self/status: peak memory not measured\n");
    end

    // Time: rounds over all four, so that drift of the machine hits each
    // alike; the best round of each counts.
    n = 1e7;
    rounds = 15;
    rand("seed", 1);
    x = rand(n, 1) - 0.5;
    names = ["sum", commands];
    best = %inf * ones(1, size(names, "*"));
    for r = 1:rounds
        for k = 1:size(names, "*")
            statement = "s = " + names(k) + "(x);";
            tic();
            execstr(statement);
            best(k) = min(best(k), toc());
        end
    end
    mprintf("\nTime on %g doubles, best of %d rounds\n", n, rounds);
    mprintf("  %-16s %7.2f ms\n", "sum()", 1000 * best(1));
    for k = 1:size(commands, "*")
        ratio = best(k + 1) / best(1);
        mprintf("  %-16s %7.2f ms  %5.2fx sum()  (limit %.1fx)  %s\n", commands(k), ..
            1000 * best(k + 1), ratio, time_limit(k), verdict(ratio <= time_limit(k)));
    end
endfunction

bench_host();
clear bench_host;
