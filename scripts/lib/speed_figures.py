#!/usr/bin/env python3
"""Writes the speed figures of one run of the benchmarks into the files that show them.

speed_figures.py --machine TEXT --kernels JSON [--kernels-i686 JSON] --host TEXT FILE...

--kernels and --kernels-i686 take the JSON output of kovrel_bench (bench/kernels,
--benchmark_out_format=json), --host the printed output of bench-host (bench/host). Each FILE
holds one or more blocks

    <!-- speed-figures: PART... -->
    (anything, replaced)
    <!-- /speed-figures -->

whose inside is replaced by the named parts, from this one run:
    machine        where and how it ran
    kernels        the three kernels against the naive loop, uniform data
    exactsum       the exact sum against the naive loop, x86-64 (and i686 with --kernels-i686)
    host           the commands in the host against sum(), time and memory (Markdown)
    host-docbook   the same time figures as a table of the host's help format
Each figure is the least of the repetitions (the benchmarks print the median beside it).
"""
import argparse
import json
import re
import sys

BEGIN = re.compile(r"<!-- speed-figures: ([a-z0-9 -]+) -->")
END = "<!-- /speed-figures -->"
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
HOST_COMMANDS = ["kovrel_fcompsum", "kovrel_fscs", "kovrel_fdcs", "kovrel_exactsum"]
CHAIN = {"naive": 1, "kovrel_fcompsum": 4, "kovrel_fscs": 4, "kovrel_fdcs": 8}


def least_ns_per_element(path):
    """{(name, n): ns per element} of the 'least' aggregates of a kovrel_bench JSON file."""
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    table = {}
    for run in runs:
        if run.get("run_type") != "aggregate" or run.get("aggregate_name") != "least":
            continue
        # name/arg, then options such as min_time:0.100 and repeats:15
        parts = [p for p in run["run_name"].split("/") if ":" not in p]
        name, n = "/".join(parts[:-1]), int(parts[-1])
        table[(name, n)] = run["real_time"] * UNIT_NS[run["time_unit"]] / n
    if not table:
        sys.exit(f"{path}: no 'least' aggregates (not the output of kovrel_bench?)")
    return table


def size_name(n):
    return f"2^{n.bit_length() - 1}" if n & (n - 1) == 0 else str(n)


def ns(t):
    return f"{t:.3g} ns" if t < 100 else f"{t:.0f} ns"


def sizes_of(table, name):
    return sorted(n for (m, n) in table if m == name)


def kernels_part(table):
    sizes = sizes_of(table, "naive")
    head = "| kernel (dependent additions per element) | " + " | ".join(f"n = {size_name(n)}" for n in sizes) + " |"
    rows = [head, "|---" * (len(sizes) + 1) + "|"]
    for name in ["naive", "kovrel_fcompsum", "kovrel_fscs", "kovrel_fdcs"]:
        label = "naive loop" if name == "naive" else f"`{name}`"
        cells = []
        for n in sizes:
            t, base = table[(name, n)], table[("naive", n)]
            cells.append(f"{ns(t)} (1x)" if name == "naive" else f"{ns(t)} ({t / base:.2f}x)")
        rows.append(f"| {label} ({CHAIN[name]}) | " + " | ".join(cells) + " |")
    return rows


def exactsum_rows(table, title):
    sizes = sizes_of(table, "naive/uniform")
    rows = [f"| {title} | " + " | ".join(f"n = {size_name(n)}" for n in sizes) + " |",
            "|---" * (len(sizes) + 1) + "|"]
    for data, label in [("uniform", "uniform"), ("illcond", "ill-conditioned")]:
        naive = [table[(f"naive/{data}", n)] for n in sizes]
        exact = [table[(f"kovrel_exactsum/{data}", n)] for n in sizes]
        rows.append(f"| naive loop, {label} | " + " | ".join(ns(t) for t in naive) + " |")
        rows.append(f"| `kovrel_exactsum`, {label} | "
                    + " | ".join(f"{ns(t)} ({t / b:.2f}x)" for t, b in zip(exact, naive)) + " |")
    return rows


def parse_host(path):
    """The times (ms), ratios and memory growths (kB) that bench-host printed."""
    text = open(path).read()
    times, ratios, memory = {}, {}, {}
    m = re.search(r"^\s*sum\(\)\s+([\d.]+) ms", text, re.M)
    if not m:
        sys.exit(f"{path}: no time of sum() (not the output of bench-host?)")
    times["sum()"] = float(m.group(1))
    for c in HOST_COMMANDS:
        m = re.search(rf"^\s*{c}\s+([\d.]+) ms\s+([\d.]+)x sum\(\)", text, re.M)
        if not m:
            sys.exit(f"{path}: no time of {c}")
        times[c], ratios[c] = float(m.group(1)), float(m.group(2))
        m = re.search(rf"^\s*{c}\s+(-?\d+) kB", text, re.M)
        memory[c] = int(m.group(1)) if m else None
    size = re.search(r"^Time on (\S+) doubles, best of (\d+) rounds", text, re.M)
    peak = re.search(r"first call on (\S+) doubles", text)
    def plain(g):  # 1e+07 -> 1e7
        return re.sub(r"e\+?0*(\d)", r"e\1", g)
    return {"times": times, "ratios": ratios, "memory": memory,
            "size": plain(size.group(1)) if size else "?", "rounds": size.group(2) if size else "?",
            "peak_size": peak.group(1) if peak else None}


def ms(t):
    return f"{t:.3g} ms" if t < 100 else f"{t:.0f} ms"


def host_part(host):
    rows = [f"| command ({host['size']} doubles, best of {host['rounds']} rounds) | time | ratio to `sum()` | peak memory growth |",
            "|---|---|---|---|",
            f"| `sum()` | {ms(host['times']['sum()'])} | 1x | |"]
    for c in HOST_COMMANDS:
        kb = host["memory"][c]
        rows.append(f"| `{c}` | {ms(host['times'][c])} | {host['ratios'][c]:.2f}x | "
                    + ("" if kb is None else f"{kb} kB") + " |")
    return rows


def host_docbook_part(host, machine):
    rows = ["<informaltable border=\"1\">",
            f"    <tr><th>command</th><th>time on {host['size']} doubles</th><th>ratio to sum()</th></tr>",
            f"    <tr><td>sum</td><td>{ms(host['times']['sum()'])}</td><td>1</td></tr>"]
    for c in HOST_COMMANDS:
        rows.append(f"    <tr><td><link linkend=\"{c}\">{c}</link></td><td>{ms(host['times'][c])}</td>"
                    f"<td>{host['ratios'][c]:.2f}</td></tr>")
    rows.append("</informaltable>")
    rows.append(f"<para>Best of {host['rounds']} rounds in one run, {machine}.</para>")
    return rows


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--machine", required=True, help="the CPU, compilers and host the run used")
    p.add_argument("--kernels", required=True)
    p.add_argument("--kernels-i686")
    p.add_argument("--host", required=True)
    p.add_argument("files", nargs="+")
    a = p.parse_args()

    native = least_ns_per_element(a.kernels)
    i686 = least_ns_per_element(a.kernels_i686) if a.kernels_i686 else None
    host = parse_host(a.host)
    exact = exactsum_rows(native, "x86-64")
    if i686:
        exact += [""] + exactsum_rows(i686, "i686 (SSE2)")
    parts = {
        "machine": [f"Measured in one run of `scripts/run-speed` on {a.machine}."],
        "kernels": kernels_part(native),
        "exactsum": exact,
        "host": host_part(host),
        "host-docbook": host_docbook_part(host, a.machine),
    }

    for path in a.files:
        text = open(path).read()
        out, pos, found = [], 0, 0
        for m in BEGIN.finditer(text):
            if m.start() < pos:
                continue
            end = text.find(END, m.end())
            if end < 0:
                sys.exit(f"{path}: a speed-figures block without its end")
            names = m.group(1).split()
            unknown = [n for n in names if n not in parts]
            if unknown:
                sys.exit(f"{path}: unknown parts {unknown}")
            # Keep the indentation of the marker for every line of the block.
            indent = text[text.rfind("\n", 0, m.start()) + 1:m.start()]
            lines = []
            for i, n in enumerate(names):
                if i:
                    lines.append("")
                lines += parts[n]
            body = "".join(f"{indent}{line}\n" if line else "\n" for line in lines)
            out.append(text[pos:m.end()] + "\n" + body + indent)
            pos = end
            found += 1
        if not found:
            sys.exit(f"{path}: no speed-figures block")
        out.append(text[pos:])
        with open(path, "w") as f:
            f.write("".join(out))
        print(f"{path}: {found} block(s) written")


if __name__ == "__main__":
    main()
