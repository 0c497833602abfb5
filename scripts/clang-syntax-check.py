#!/usr/bin/env python3
"""Runs every compile unit of the main build through clang's front end (-fsyntax-only), so that a file
only GCC accepts fails here, for a fraction of what a clang build costs. Reads the build's
compile_commands.json: each unit keeps its own defines and include folders, GCC's precompiled headers
are rebuilt once each for clang, and warnings are left to the main build. Exits non-zero, naming the
files and clang's errors, when a unit does not compile.

usage: clang-syntax-check.py BUILD_DIR OUT_DIR [JOBS]
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import time

# Arguments that only make objects or dependency files, or that belong to GCC's precompiled headers.
DROPPED_WITH_VALUE = {"-o", "-MT", "-MF", "-MQ", "-x"}
DROPPED = {"-c", "-MD", "-MMD", "-Winvalid-pch", "-Werror"}
CLANG = os.environ.get("HR_CLANG", "clang++")


def front_end_args(command):
    """The unit's arguments for clang without what GCC alone needs; and the header GCC force-includes
    as its precompiled header, if any."""
    args = shlex.split(command)
    out, pch, i = [], None, 1
    while i < len(args):
        a = args[i]
        if a in DROPPED_WITH_VALUE:
            i += 2
            continue
        if a in DROPPED:
            i += 1
            continue
        if a == "-include" and args[i + 1].endswith("cmake_pch.hxx"):
            pch = args[i + 1]
            i += 2
            continue
        out.append(a)
        i += 1
    return out, pch


def run(cmd, cwd):
    r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return r.returncode, r.stdout


def main():
    build, out_dir = sys.argv[1], sys.argv[2]
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else os.cpu_count()
    os.makedirs(out_dir, exist_ok=True)
    entries = json.load(open(os.path.join(build, "compile_commands.json")))
    started = time.time()

    # Each of GCC's precompiled headers once for clang, with the flags of the target that makes it.
    pchs, units = {}, []
    for e in entries:
        args, pch = front_end_args(e["command"])
        source = e["file"]
        args = [a for a in args if a != source]
        if "c++-header" in e["command"]:
            pchs[pch] = (args, e["directory"])
        else:
            units.append((source, args, pch, e["directory"]))
    built = {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        futures = {}
        for n, (header, (args, cwd)) in enumerate(sorted(pchs.items())):
            target = os.path.abspath(os.path.join(out_dir, "pch-%d.pch" % n))
            cmd = [CLANG] + args + ["-w", "-x", "c++-header", header, "-o", target]
            futures[pool.submit(run, cmd, cwd)] = (header, target)
        for f in concurrent.futures.as_completed(futures):
            header, target = futures[f]
            code, text = f.result()
            if code != 0:
                print("clang cannot build the precompiled header %s:\n%s" % (header, text))
                return 1
            built[header] = target

        def check(unit):
            source, args, pch, cwd = unit
            cmd = [CLANG] + args + ["-w", "-fsyntax-only"]
            if pch:
                cmd += ["-include-pch", built[pch]]
            return source, run(cmd + [source], cwd)

        failed = []
        for source, (code, text) in pool.map(check, units):
            if code != 0:
                failed.append((source, text))
    for source, text in failed:
        print("clang: %s\n%s" % (source, text))
    print("clang 语法检查：%d 个编译单元，%d 个失败，用时 %.0f 秒" % (len(units), len(failed), time.time() - started))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
