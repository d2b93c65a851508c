// kovrel_exactdot and kovrel_exactsum along a dimension in the host, timed
// against what the host does itself, in one run: kovrel_exactdot(x, y) on
// 1e7 pairs against x' * y (the host calls BLAS: the library it loaded is
// printed), and kovrel_exactsum(A, "r") and (A, "c") against sum(A, "r") and
// sum(A, "c") for A of 1000x1000, 1e6x4 and 4x1e6 doubles. Prints the CPU,
// each time (best of the rounds) and each ratio against its limit.
// Run with the toolbox loaded: cmake --build <build> --target bench-host-dot.

function bench_dot()
    mode(-1);
    lines(0);
    limit = 2;      // at most this many times the host's own operation
    rounds = 11;

    function mark = verdict(ok)
        mark = "ok";
        if ~ok then
            mark = "OVER";
        end
    endfunction

    // What the host runs on: the CPU, and the BLAS library in its memory.
    cpu = "unknown CPU";
    if isfile("/proc/cpuinfo") then
        info = mgetl("/proc/cpuinfo");
        function v = field(name)
            v = "?";
            k = grep(info, "/^" + name + "\s*:/", "r");
            if k <> [] then
                v = stripblanks(part(info(k(1)), strindex(info(k(1)), ":")(1) + 1:$));
            end
        endfunction
        cpu = msprintf("%s (family %s, model %s)", field("model name"), field("cpu family"), field("model"));
    end
    blas = "not found in /proc/self/maps";
    if isfile("/proc/self/maps") then
        maps = mgetl("/proc/self/maps");
        k = grep(maps, ["blas", "mkl", "atlas"]);
        if k <> [] then
            paths = [];
            for line = maps(k)'
                paths = [paths; part(line, strindex(line, "/")(1):$)];
            end
            blas = strcat(unique(paths), ", ");
        end
    end
    mprintf("CPU: %s\nBLAS loaded by the host: %s\n", cpu, blas);

    // Each case: the command, the host's operation, and the data they take.
    // The rounds alternate the two, so that drift of the machine hits both.
    function [best_k, best_h] = time_pair(command, host, x, y)
        best_k = %inf;
        best_h = %inf;
        for r = 1:rounds
            tic();
            execstr("s = " + command + ";");
            best_k = min(best_k, toc());
            tic();
            execstr("s = " + host + ";");
            best_h = min(best_h, toc());
        end
    endfunction

    rand("seed", 1);
    n = 1e7;
    x = rand(n, 1) - 0.5;
    y = rand(n, 1) - 0.5;
    mprintf("\nBest of %d rounds each (limit %gx the host)\n", rounds, limit);
    [tk, th] = time_pair("kovrel_exactdot(x, y)", "x'' * y", x, y);
    mprintf("  %-36s %8.2f ms   %-16s %8.2f ms  %5.2fx  %s\n", "kovrel_exactdot(x, y), 1e7", ..
        1000 * tk, "x'' * y", 1000 * th, tk / th, verdict(tk / th <= limit));
    // The host's x' * y makes the transposed copy of x first; the BLAS
    // product alone, on a row made beforehand, for comparison (no limit).
    xt = x';
    [tk, th] = time_pair("kovrel_exactdot(x, y)", "xt * y", x, y);
    mprintf("  %-36s %8.2f ms   %-16s %8.2f ms  %5.2fx\n", "kovrel_exactdot(x, y), 1e7", ..
        1000 * tk, "xt * y (BLAS)", 1000 * th, tk / th);
    clear x y xt;

    shapes = [1000, 1000; 1e6, 4; 4, 1e6];
    for k = 1:size(shapes, 1)
        A = rand(shapes(k, 1), shapes(k, 2)) - 0.5;
        for o = ["r", "c"]
            [tk, th] = time_pair("kovrel_exactsum(x, """ + o + """)", "sum(x, """ + o + """)", A, []);
            label = msprintf("kovrel_exactsum(A, ""%s""), %gx%g", o, shapes(k, 1), shapes(k, 2));
            mprintf("  %-36s %8.2f ms   %-16s %8.2f ms  %5.2fx  %s\n", label, 1000 * tk, ..
                "sum(A, """ + o + """)", 1000 * th, tk / th, verdict(tk / th <= limit));
        end
    end
endfunction

bench_dot();
clear bench_dot;
