#!/usr/bin/env python3
"""Writes the speed figures of one run of the benchmarks into the files that show them.

speed_figures.py --machine TEXT --kernels JSON --kernels-log TEXT
                 [--kernels-i686 JSON --kernels-i686-log TEXT]
                 --threads TEXT --host TEXT --host-dot TEXT --host-threads TEXT FILE...

--kernels and --kernels-i686 take the JSON output of kovrel_bench (bench/kernels,
--benchmark_out_format=json), --kernels-log and --kernels-i686-log what it printed (the path its
exact sum picked); --threads the output of kovrel_threads_bench (bench/threads); --host,
--host-dot and --host-threads the output of bench-host, bench-host-dot and bench-host-threads
(bench/host). Each FILE holds one or more blocks

    <!-- speed-figures: PART... -->
    (anything, replaced)
    <!-- /speed-figures -->

whose inside is replaced by the named parts, from this one run:
    machine         where and how it ran
    kernels         the compensated kernels against the naive loop, uniform data
    exactsum        every exact sum row (the library's call, each instruction set forced, the
                    accumulator, the sum before it) against the naive loop, on each data set
    exactsum-brief  the library's exact sum and each forced set against the naive loop and the
                    pairwise sum, uniform and spread data
    context         the pairwise sum and the streaming read against the naive loop
    dot             kovrel_exactdot against the naive dot loop
    threads         the threaded exact sum against the memory limit and one thread
    threads-brief   the same at 2^26 with the default thread count
    host            the commands in the host against sum(), time and memory (Markdown)
    host-docbook    the same time figures as a table of the host's help format
    host-dot        kovrel_exactdot and kovrel_exactsum along a dimension against the host
    host-dot-brief  the kovrel_exactdot rows of host-dot
    host-threads    kovrel_exactsum on 1e8 doubles, default threads and one, against sum()
exactsum, exactsum-brief, context and dot are of the x86-64 build; with -i686 after the name
(exactsum-i686, ...) of the i686 build. Each kernel figure is the least of the repetitions (the
benchmarks print the median beside it), each host figure the best of the rounds.

Nothing is written unless every block of every FILE can be: a benchmark, a row, a size or an
input missing stops the run with the reason before any file changes.
"""
import argparse
import json
import os
import re
import sys

BEGIN = re.compile(r"<!-- speed-figures: ([a-z0-9 -]+) -->")
END = "<!-- /speed-figures -->"
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
HOST_COMMANDS = ["kovrel_fcompsum", "kovrel_fscs", "kovrel_fdcs", "kovrel_exactsum"]
CHAIN = {"naive": 1, "kovrel_fcompsum": 4, "kovrel_fscs": 4, "kovrel_fdcs": 8}
# The earlier table's sizes (kChainSizes of bench/kernels/kernels_bench.cpp).
CHAIN_SIZES = [1 << 10, 1 << 16, 1 << 21]
DATA = {"uniform": "uniform in (-1, 1)", "spread": "ill-conditioned, cond 1e300",
        "equal": "every element 0.1", "outlier": "uniform with cancelling huge pairs"}
DOT_DATA = {"uniform": "uniform in (-1, 1)", "illcond": "ill-conditioned, cond 1e100"}
# Rows every run of kovrel_bench has, on every data set.
REQUIRED_ROWS = ["naive", "pairwise", "read", "kovrel_fcompsum", "kovrel_fscs", "kovrel_fdcs",
                 "kovrel_exactsum", "kovrel_exact_add"]
DOT_ROWS = ["naive_dot", "kovrel_exactdot"]
ISA_ORDER = ["sse2", "avx2", "avx512"]
ISA_NAME = {"sse2": "SSE2", "avx2": "AVX2", "avx512": "AVX-512"}


class Missing(Exception):
    """A figure that a block needs is not in this run's output."""


def fail(message):
    sys.exit(f"speed_figures.py: {message}; no file written")


def size_name(n):
    return f"2^{n.bit_length() - 1}" if n & (n - 1) == 0 else str(n)


def ns(t):
    return f"{t:.3g} ns" if t < 100 else f"{t:.0f} ns"


def ms(t):
    return f"{t:.3g} ms" if t < 100 else f"{t:.0f} ms"


def table_head(first, columns):
    return [f"| {first} | " + " | ".join(columns) + " |", "|---" * (len(columns) + 1) + "|"]


class Kernels:
    """The least times per element of one run of kovrel_bench, and what it printed."""

    def __init__(self, json_path, log_path, build):
        self.build = build
        try:
            with open(json_path) as f:
                runs = json.load(f)["benchmarks"]
        except (OSError, ValueError, KeyError) as e:
            fail(f"{json_path}: not the JSON output of kovrel_bench ({e})")
        self.least = {}
        for run in runs:
            if run.get("run_type") != "aggregate" or run.get("aggregate_name") != "least":
                continue
            if run.get("error_occurred"):
                fail(f"{json_path}: {run['run_name']} failed: {run.get('error_message', '?')}")
            # row/data/n, then options such as min_time:0.100 and repeats:15
            parts = [p for p in run["run_name"].split("/") if ":" not in p]
            name, n = "/".join(parts[:-1]), int(parts[-1])
            self.least[(name, n)] = run["real_time"] * UNIT_NS[run["time_unit"]] / n
        if not self.least:
            fail(f"{json_path}: no 'least' aggregates (not the output of kovrel_bench?)")
        self.source = json_path
        # The rows by data set: the name is row/data.
        self.rows = {}
        for name, _ in self.least:
            row, _, data = name.rpartition("/")
            if data in DATA:
                self.rows.setdefault(data, set()).add(row)
        for data in DATA:
            for row in REQUIRED_ROWS:
                if row not in self.rows.get(data, ()):
                    fail(f"{json_path}: no row {row} on {data} data")
            # Every row at every size of the exact sum's (some rows have more).
            want = set(self.sizes(f"kovrel_exactsum/{data}"))
            for row in self.rows[data]:
                lacking = sorted(want - set(self.sizes(f"{row}/{data}")))
                if lacking:
                    fail(f"{json_path}: no {row}/{data} at n = {lacking}")
        for row in DOT_ROWS:
            for data in DOT_DATA:
                if not self.sizes(f"{row}/{data}"):
                    fail(f"{json_path}: no dot product row {row} on {data} data")
        # What the run printed: each row's note ("name (note) |") and the path picked.
        try:
            log = open(log_path).read()
        except OSError as e:
            fail(f"{log_path}: {e}")
        self.notes = dict(re.findall(r"^(\S+) \(([^)]*)\)\s+\|", log, re.M))
        m = re.search(r"^exact sum: path picked (\S+) \(KOVREL_ISA ([^)]*)\)(.*)$", log, re.M)
        self.picked = m.group(1) if m else None
        self.cap = m.group(2) if m else None
        self.not_run = re.findall(r"; (\S+) not run: ([^;]*)", m.group(3)) if m else []

    def sizes(self, name):
        return sorted(n for (m, n) in self.least if m == name)

    def get(self, name, n):
        if (name, n) not in self.least:
            raise Missing(f"{self.source}: no {name} at n = {n}")
        return self.least[(name, n)]

    def exact_rows(self, data):
        """The exact sum's rows in order: the library's call, each set forced, the accumulator,
        then the others (the sum before the accumulator)."""
        def key(row):
            if row == "kovrel_exactsum":
                return (0, 0, row)
            if row.startswith("exactsum/"):
                isa = row.split("/", 1)[1]
                return (1, ISA_ORDER.index(isa) if isa in ISA_ORDER else len(ISA_ORDER), row)
            if row == "kovrel_exact_add":
                return (2, 0, row)
            return (3, 0, row)
        rows = [r for r in self.rows[data]
                if r.startswith("kovrel_exactsum") or r.startswith("exactsum") or r == "kovrel_exact_add"]
        return sorted(rows, key=key)

    def label(self, row):
        note = self.notes.get(row)
        if row == "naive":
            return "naive loop"
        if row == "pairwise":
            return "pairwise sum (numpy's, vectorised)"
        if row == "read":
            return "streaming read (the memory limit)"
        if row == "kovrel_exactsum":
            return "`kovrel_exactsum`" + (f", path picked: {ISA_NAME.get(self.picked, self.picked)}"
                                          if self.picked else "")
        if row == "kovrel_exact_add":
            return "`kovrel_exact_add` (init, add, round)"
        if row == "exactsum_before":
            return f"exact sum before the accumulator (commit {note})" if note else \
                "exact sum before the accumulator"
        if row.startswith("exactsum/"):
            isa = row.split("/", 1)[1]
            return f"exact sum, {ISA_NAME.get(isa, isa)} forced"
        return f"`{row}`" + (f" ({note})" if note else "")

    def ratio_row(self, label, name, base, sizes):
        cells = []
        for n in sizes:
            t, b = self.get(name, n), self.get(base, n)
            cells.append(f"{ns(t)} (1x)" if name == base else f"{ns(t)} ({t / b:.2f}x)")
        return f"| {label} | " + " | ".join(cells) + " |"

    def paths_note(self):
        if not self.picked:
            return []
        text = f"The library's exact sum picked {ISA_NAME.get(self.picked, self.picked)} here"
        text += "" if self.cap == "unset" else f" (KOVREL_ISA={self.cap})"
        for row, why in self.not_run:
            text += f"; {self.label(row)} not run: {why.strip()}"
        return [text + "."]


def kernels_part(k):
    rows = table_head("kernel (dependent additions per element)", [f"n = {size_name(n)}" for n in CHAIN_SIZES])
    for name in ["naive", "kovrel_fcompsum", "kovrel_fscs", "kovrel_fdcs"]:
        label = "naive loop" if name == "naive" else f"`{name}`"
        rows.append(k.ratio_row(f"{label} ({CHAIN[name]})", f"{name}/uniform", "naive/uniform", CHAIN_SIZES))
    return rows


def exactsum_part(k):
    out = []
    for data, what in DATA.items():
        sizes = k.sizes(f"kovrel_exactsum/{data}")
        if out:
            out.append("")
        out += table_head(f"{k.build}, {data} ({what})", [f"n = {size_name(n)}" for n in sizes])
        out.append(k.ratio_row("naive loop", f"naive/{data}", f"naive/{data}", sizes))
        for row in k.exact_rows(data):
            out.append(k.ratio_row(k.label(row), f"{row}/{data}", f"naive/{data}", sizes))
    note = k.paths_note()
    return out + ([""] + note if note else [])


def exactsum_brief_part(k):
    sizes = k.sizes("kovrel_exactsum/uniform")
    out = table_head(k.build, [f"n = {size_name(n)}" for n in sizes])
    for data in ["uniform", "spread"]:
        out.append(k.ratio_row(f"naive loop, {data}", f"naive/{data}", f"naive/{data}", sizes))
        out.append(k.ratio_row(f"pairwise sum, {data}", f"pairwise/{data}", f"naive/{data}", sizes))
        for row in k.exact_rows(data):
            if row == "kovrel_exactsum" or row.startswith("exactsum/"):
                out.append(k.ratio_row(f"{k.label(row)}, {data}", f"{row}/{data}", f"naive/{data}", sizes))
    return out


def context_part(k):
    sizes = k.sizes("kovrel_exactsum/uniform")
    out = table_head(f"{k.build}, against the naive loop on the same data",
                     [f"n = {size_name(n)}" for n in sizes])
    for row in ["pairwise", "read"]:
        for data in DATA:
            out.append(k.ratio_row(f"{k.label(row)}, {data}", f"{row}/{data}", f"naive/{data}", sizes))
    return out


def dot_part(k):
    sizes = k.sizes("kovrel_exactdot/uniform")
    out = table_head(f"{k.build}, dot products", [f"n = {size_name(n)}" for n in sizes])
    for data, what in DOT_DATA.items():
        out.append(k.ratio_row(f"naive loop `s += x[i] * y[i]`, {what}", f"naive_dot/{data}",
                               f"naive_dot/{data}", sizes))
        out.append(k.ratio_row(f"`kovrel_exactdot`, {what}", f"kovrel_exactdot/{data}", f"naive_dot/{data}",
                               sizes))
    return out


def parse_threads(path):
    """The table and verdict that kovrel_threads_bench printed."""
    text = read(path)
    m = re.search(r"^kovrel_threads_bench on (.*), (\d+) cores available, default thread count (\d+)$",
                  text, re.M)
    if not m:
        fail(f"{path}: no first line of kovrel_threads_bench")
    default = int(m.group(3))
    counts = [1, 2, 4, default]
    rows = {}
    for data, lg, cells in re.findall(r"^(uniform|spread)\s+2\^(\d+) \|(.*)$", text, re.M):
        groups = [g.split() for g in cells.split("|") if g.strip()]
        if len(groups) != len(counts) or any(len(g) != 4 for g in groups):
            fail(f"{path}: the row {data} 2^{lg} is not 4 groups of exact, memory, vs mem, vs 1")
        rows[(data, int(lg))] = [{"exact": float(g[0]), "memory": float(g[1]),
                                  "vs_mem": float(g[2].rstrip("x")), "vs_one": float(g[3].rstrip("x"))}
                                 for g in groups]
    for data in ["uniform", "spread"]:
        for lg in [20, 24, 26]:
            if (data, lg) not in rows:
                fail(f"{path}: no row {data} 2^{lg}")
    verdict = [line.strip() for line in text.splitlines()
               if line.startswith("MISSED ") or line.startswith("targets met") or line.startswith("some targets")]
    if not any(v.startswith("targets met") or v.startswith("some targets") for v in verdict):
        fail(f"{path}: no verdict of the targets (did kovrel_threads_bench end?)")
    return {"cores": int(m.group(2)), "default": default, "counts": counts, "rows": rows, "verdict": verdict}


def threads_part(t):
    heads = [f"{c} thread{'' if c == 1 else 's'}" + (" (default)" if i == 3 else "")
             for i, c in enumerate(t["counts"])]
    out = table_head(f"data, n ({t['cores']} cores)", heads)
    for (data, lg), groups in sorted(t["rows"].items(), key=lambda kv: (kv[0][0] != "uniform", kv[0][1])):
        cells = [f"{ns(g['exact'])}: {g['vs_mem']:.2f}x the read, speed-up {g['vs_one']:.2f}" for g in groups]
        out.append(f"| {data}, 2^{lg} | " + " | ".join(cells) + " |")
    return out + ["", "The benchmark's check of its targets: " + "; ".join(t["verdict"]) + "."]


def threads_brief_part(t):
    d = t["default"]
    out = table_head(f"`kovrel_exactsum`, n = 2^26", ["1 thread",
                                                      f"{d} threads (the default)",
                                                      f"read on {d} threads (the memory limit)"])
    for data in ["uniform", "spread"]:
        one, g = t["rows"][(data, 26)][0], t["rows"][(data, 26)][3]
        out.append(f"| {data} | {ns(one['exact'])} | {ns(g['exact'])} ({g['vs_one']:.2f}x faster) | "
                   f"{ns(g['memory'])} (the sum {g['vs_mem']:.2f}x as long) |")
    return out


def read(path):
    try:
        text = open(path).read()
    except OSError as e:
        fail(f"{path}: {e}")
    # The host's report of an error in a script ("at line N of function f").
    if re.search(r"^\s*at line\s+\d+ of ", text, re.M):
        fail(f"{path}: the host stopped on an error")
    return text


def plain(g):  # 1e+07 -> 1e7
    return re.sub(r"e\+?0*(\d)", r"e\1", g)


def parse_host(path):
    """The times (ms), ratios and memory growths (kB) that bench-host printed."""
    text = read(path)
    times, ratios, memory = {}, {}, {}
    m = re.search(r"^\s*sum\(\)\s+([\d.]+) ms", text, re.M)
    if not m:
        fail(f"{path}: no time of sum() (not the output of bench-host?)")
    times["sum()"] = float(m.group(1))
    for c in HOST_COMMANDS:
        m = re.search(rf"^\s*{c}\s+([\d.]+) ms\s+([\d.]+)x sum\(\)", text, re.M)
        if not m:
            fail(f"{path}: no time of {c}")
        times[c], ratios[c] = float(m.group(1)), float(m.group(2))
        m = re.search(rf"^\s*{c}\s+(-?\d+) kB", text, re.M)
        memory[c] = int(m.group(1)) if m else None
    size = re.search(r"^Time on (\S+) doubles, best of (\d+) rounds", text, re.M)
    if not size:
        fail(f"{path}: no size and rounds of the time")
    return {"times": times, "ratios": ratios, "memory": memory, "size": plain(size.group(1)),
            "rounds": size.group(2)}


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


def parse_host_dot(path):
    """The cases that bench-host-dot printed: the command, the host's operation, their times."""
    text = read(path)
    rounds = re.search(r"^Best of (\d+) rounds each \(limit ([\d.]+)x the host\)", text, re.M)
    if not rounds:
        fail(f"{path}: no rounds line (not the output of bench-host-dot?)")
    blas = re.search(r"^BLAS loaded by the host: (.*)$", text, re.M)
    cases = []
    for label, tk, host, th, ratio, mark in re.findall(
            r"^\s+(kovrel_\S.*?)\s+([\d.]+) ms\s+(\S.*?)\s+([\d.]+) ms\s+([\d.]+)x(?:\s+(ok|OVER))?\s*$",
            text, re.M):
        cases.append({"label": plain(label), "time": float(tk), "host": host, "host_time": float(th),
                      "ratio": float(ratio), "mark": mark})
    # Every case of bench/host/dot_bench.sce: a host stopped half-way has fewer.
    have = {(c["label"], c["host"]) for c in cases}
    want = [("kovrel_exactdot(x, y), 1e7", "x' * y")] + [
        (f'kovrel_exactsum(A, "{o}"), {shape}', f'sum(A, "{o}")')
        for shape in ["1000x1000", "1e6x4", "4x1e6"] for o in "rc"]
    for label, host in want:
        if (label, host) not in have:
            fail(f"{path}: no case {label} against {host}")
    return {"rounds": rounds.group(1), "limit": rounds.group(2), "cases": cases,
            "blas": blas.group(1) if blas else "not named"}


def host_dot_part(h, only_dot=False):
    def code(s):  # "xt * y (BLAS)" -> `xt * y` (BLAS)
        m = re.fullmatch(r"(.*?)( \(.*\))?", s)
        return f"`{m.group(1)}`{m.group(2) or ''}"
    out = [f"| command (best of {h['rounds']} rounds) | time | host's own | its time | ratio |",
           "|---|---|---|---|---|"]
    for c in h["cases"]:
        if only_dot and not c["label"].startswith("kovrel_exactdot"):
            continue
        command, _, size = c["label"].rpartition(", ")
        out.append(f"| {code(command)}, {size} | {ms(c['time'])} | {code(c['host'])} | {ms(c['host_time'])} | "
                   f"{c['ratio']:.2f}x |")
    return out + ["", f"The host's BLAS: {h['blas']}."]


def parse_host_threads(path):
    text = read(path)
    head = re.search(r"^Time on (\S+) doubles, best of (\d+) rounds, (\S+) cores available", text, re.M)
    if not head:
        fail(f"{path}: no size and rounds (not the output of bench-host-threads?)")
    rows = []
    for label in ["sum()", "kovrel_exactsum, default threads", "kovrel_exactsum, KOVREL_THREADS=1"]:
        m = re.search(rf"^\s+{re.escape(label)}\s+([\d.]+) ms\s+([\d.]+)x sum\(\)", text, re.M)
        if not m:
            fail(f"{path}: no time of {label}")
        rows.append((label, float(m.group(1)), float(m.group(2))))
    return {"size": plain(head.group(1)), "rounds": head.group(2), "cores": head.group(3), "rows": rows}


def host_threads_part(h):
    out = [f"| {h['size']} doubles, best of {h['rounds']} rounds, {h['cores']} cores | time | ratio to `sum()` |",
           "|---|---|---|"]
    for label, t, r in h["rows"]:
        if label == "sum()":
            label = "`sum()`"
        else:
            label = "`kovrel_exactsum`, " + label.split(", ", 1)[1].replace("KOVREL_THREADS=1", "`KOVREL_THREADS=1`")
        out.append(f"| {label} | {ms(t)} | {'1x' if r == 1 and label == '`sum()`' else f'{r:.2f}x'} |")
    return out


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--machine", required=True, help="the CPU, compilers and host the run used")
    p.add_argument("--kernels", required=True)
    p.add_argument("--kernels-log", required=True)
    p.add_argument("--kernels-i686")
    p.add_argument("--kernels-i686-log")
    p.add_argument("--threads", required=True)
    p.add_argument("--host", required=True)
    p.add_argument("--host-dot", required=True)
    p.add_argument("--host-threads", required=True)
    p.add_argument("files", nargs="+")
    a = p.parse_args()
    if bool(a.kernels_i686) != bool(a.kernels_i686_log):
        fail("--kernels-i686 and --kernels-i686-log go together")

    native = Kernels(a.kernels, a.kernels_log, "x86-64")
    i686 = Kernels(a.kernels_i686, a.kernels_i686_log, "i686") if a.kernels_i686 else None
    threads = parse_threads(a.threads)
    host = parse_host(a.host)
    host_dot = parse_host_dot(a.host_dot)
    host_threads = parse_host_threads(a.host_threads)

    parts = {
        "machine": lambda: [f"Measured in one run of `scripts/run-speed` on {a.machine}."],
        "kernels": lambda: kernels_part(native),
        "threads": lambda: threads_part(threads),
        "threads-brief": lambda: threads_brief_part(threads),
        "host": lambda: host_part(host),
        "host-docbook": lambda: host_docbook_part(host, a.machine),
        "host-dot": lambda: host_dot_part(host_dot),
        "host-dot-brief": lambda: host_dot_part(host_dot, only_dot=True),
        "host-threads": lambda: host_threads_part(host_threads),
    }
    for name, fn in [("exactsum", exactsum_part), ("exactsum-brief", exactsum_brief_part),
                     ("context", context_part), ("dot", dot_part)]:
        parts[name] = lambda fn=fn: fn(native)
        parts[name + "-i686"] = lambda fn=fn, name=name: fn(i686) if i686 else fail(
            f"a block wants {name}-i686 and there is no --kernels-i686")

    # Every file's new text first; then all of them at once.
    texts = {}
    for path in a.files:
        text = read(path)
        out, pos, found = [], 0, 0
        for m in BEGIN.finditer(text):
            if m.start() < pos:
                continue
            end = text.find(END, m.end())
            if end < 0:
                fail(f"{path}: a speed-figures block without its end")
            names = m.group(1).split()
            unknown = [n for n in names if n not in parts]
            if unknown:
                fail(f"{path}: unknown parts {unknown}")
            # Keep the indentation of the marker for every line of the block.
            indent = text[text.rfind("\n", 0, m.start()) + 1:m.start()]
            lines = []
            for i, n in enumerate(names):
                if i:
                    lines.append("")
                try:
                    lines += parts[n]()
                except Missing as e:
                    fail(f"{path}: part {n}: {e}")
            body = "".join(f"{indent}{line}\n" if line else "\n" for line in lines)
            out.append(text[pos:m.end()] + "\n" + body + indent)
            pos = end
            found += 1
        if not found:
            fail(f"{path}: no speed-figures block")
        out.append(text[pos:])
        texts[path] = ("".join(out), found)
    for path, (text, _) in texts.items():
        with open(path + ".speed-figures.tmp", "w") as f:
            f.write(text)
    for path, (_, found) in texts.items():
        os.replace(path + ".speed-figures.tmp", path)
        print(f"{path}: {found} block(s) written")


if __name__ == "__main__":
    main()
