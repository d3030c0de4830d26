#!/usr/bin/python3
"""The Python package against the C++ library, in figures.

    read     a cold process that runs corvane.Store.open(FILE)   against  store_file_bench --read-once FILE
             (CPU time, median of pairs run in turn)                                              <= 1.2
    iterate  for e in collection, over 100 000 entries, less the same loop over range(100 000),
             per entry                                                                            < 1 us

Usage: python_store_bench.py BUILD_DIR (the build that holds python/, bench/store_file_bench and the
tool). PYTHON_BENCH_OBJECTS sets the store's size (default 100000), PYTHON_BENCH_RUNS the pairs
(default 5). Exits 1 when a target is missed.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def child_cpu(arguments, env):
    """Runs a child to its end and gives its CPU seconds (user + system) and wall seconds."""
    start = time.perf_counter()
    process = subprocess.Popen(arguments, env=env, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    wall = time.perf_counter() - start
    if process.returncode != 0:
        sys.exit(f"failed ({process.returncode}): {' '.join(arguments)}")
    return usage.ru_utime + usage.ru_stime, wall


def pairs(a, b, env, runs):
    child_cpu(a, env)
    child_cpu(b, env)
    ratios, cpu_a, cpu_b = [], [], []
    for _ in range(runs):
        ca, _ = child_cpu(a, env)
        cb, _ = child_cpu(b, env)
        cpu_a.append(ca)
        cpu_b.append(cb)
        ratios.append(ca / cb if cb > 0 else 0.0)
    return statistics.median(cpu_a), statistics.median(cpu_b), statistics.median(ratios)


failures = 0


def verdict(what, value, target, unit=""):
    global failures
    met = value <= target if unit == "" else value < target
    failures += not met
    print(f"  {what:<58} {value:8.3f}{unit}  (target {'<=' if unit == '' else '<'} {target}{unit}: "
          f"{'met' if met else 'MISSED'})", flush=True)


# Reads FILE in a cold process and leaves without taking the store apart, as --read-once does (the
# store is held to the end: a store let go is taken apart at once).
READ_ONCE = "import os, sys, corvane; store = corvane.Store.open(sys.argv[1]); os._exit(0)"
IMPORT_ONLY = "import os, corvane; os._exit(0)"


def iteration_figures(objects):
    sys.path.insert(0, os.environ["PYTHONPATH"])
    import corvane

    store = corvane.Store()
    assets = store.hardware_assets
    for i in range(objects):
        assets.add(corvane.HardwareAsset(name=f"Asset{i:06d}"))

    def best(loop, rounds=5):
        times = []
        for _ in range(rounds):
            start = time.perf_counter()
            loop()
            times.append(time.perf_counter() - start)
        return min(times)

    def empty():
        for _ in range(objects):
            pass

    def entries():
        for _ in assets:
            pass

    def names():
        for e in assets:
            e.name

    base = best(empty)
    per_entry = (best(entries) - base) / objects * 1e6
    per_name = (best(names) - base) / objects * 1e6
    print(f"\niterating {len(assets)} hardware assets (best of 5):")
    print(f"  empty loop over range          {base * 1e3:8.2f} ms")
    print(f"  with .name read on each entry  {per_name:8.3f} us per entry (no target)")
    verdict("binding overhead per entry of `for e in collection`", per_entry, 1.0, " us")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    maker = os.path.join(build, "bench", "store_file_bench")
    tool = os.path.join(build, "tools", "corvane", "corvane")
    package = os.path.join(build, "python")
    for needed in (maker, tool, os.path.join(package, "corvane")):
        if not os.path.exists(needed):
            sys.exit(f"python_store_bench: {needed} is not built")
    objects = int(os.environ.get("PYTHON_BENCH_OBJECTS", "100000"))
    runs = int(os.environ.get("PYTHON_BENCH_RUNS", "5"))

    scratch = tempfile.mkdtemp(prefix="corvane-python-bench-")
    try:
        env = dict(os.environ, CORVANE_REGISTRY=os.path.join(scratch, "registry.txt"), PYTHONPATH=package)
        env.pop("CORVANEDEFAULT", None)
        subprocess.run([tool, "init", "--data-dir", os.path.join(scratch, "data")], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        store_file = os.path.join(scratch, "large.xml")
        made = subprocess.run([maker, f"--make={objects}", store_file], env=env, check=True,
                              capture_output=True, text=True).stdout.strip()
        print(f"store of {made} objects, file {os.path.getsize(store_file) / 2**20:.1f} MiB; "
              f"cold processes, medians of {runs} pairs; CPU = user + system")
        start, _ = child_cpu([sys.executable, "-c", IMPORT_ONLY], env)
        print(f"  an interpreter start with import corvane: cpu {start:.3f} s")
        python, cpp, ratio = pairs([sys.executable, "-c", READ_ONCE, store_file], [maker, "--read-once", store_file],
                                   env, runs)
        print(f"  corvane.Store.open             cpu {python:8.3f} s\n  C++ Deserialize                cpu {cpp:8.3f} s")
        verdict("Store.open / C++ Deserialize (cpu, median of pairs)", ratio, 1.2)
        os.environ.update(env)
        iteration_figures(objects)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
