#!/usr/bin/env python3
"""Reads what the compiler and the linker saw for every logic target of a Ninja build: no object of a
logic target opened a widget header (the objects' header lists, ninja's record of the -MD files, with those of
the precompiled header each was compiled with), and no
logic program was linked with, or needs at run time, a widget library (its link line, readelf -d, ldd).

    check_compiled.py <build folder> <manifest> [ninja]

The manifest (written by hr_write_logic_manifest) names the logic targets. What has not been built yet is
passed over: the check reads what was compiled, never what might be; a check that read no object fails."""
import json
import os
import re
import subprocess
import sys

WIDGET_HEADER_DIRS = {'qtwidgets', 'qtprintsupport'}
WIDGET_LIBRARY = re.compile(r'libQt6?(Widgets|PrintSupport)\b')
OBJECT_DIR = re.compile(r'(?:^|/)CMakeFiles/([^/]+)\.dir/')
# A precompiled header an object was compiled with (its target's own, or one reused from another), as its
# compile command names it: GCC lists nothing of it in the object's header list when it uses it, so the
# headers are read from the precompiled header's own compile.
PCH_INCLUDE = re.compile(r'-include\s+\S*CMakeFiles/([^/\s]+)\.dir/cmake_pch\.hxx\b')


def run(args, cwd=None):
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True, check=False).stdout


def read_manifest(path):
    targets = {}
    with open(path, encoding='utf-8') as f:
        lines = f.read().splitlines()
    for line in lines:
        name, kind, program = (line.split('\t') + ['', ''])[:3]
        if name:
            targets[name] = (kind, program)
    return targets


def header_lists(build, ninja):
    """Every built object's header list, by its target: {target: [(object, [headers])]}."""
    objects = {}
    current = None
    for line in run([ninja, '-C', build, '-t', 'deps'], cwd=build).splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(' '):
            output = line.split(': #deps')[0]
            match = OBJECT_DIR.search(output)
            current = None
            if match and os.path.exists(os.path.join(build, output)):
                current = []
                objects.setdefault(match.group(1), []).append((output, current))
        elif current is not None:
            current.append(line.strip())
    return objects


def widget_header(path):
    return any(part.lower() in WIDGET_HEADER_DIRS for part in path.split('/')[:-1])


def precompiled_of(build, ninja):
    """The target whose precompiled header each object was compiled with: {object: target}."""
    try:
        commands = json.loads(run([ninja, '-C', build, '-t', 'compdb'], cwd=build) or '[]')
    except json.JSONDecodeError:
        return {}
    out = {}
    for entry in commands:
        match = PCH_INCLUDE.search(entry.get('command', ''))
        if match and entry.get('output'):
            out[entry['output']] = match.group(1)
    return out


def with_precompiled(output, headers, objects, precompiled):
    """The headers of an object, with those its precompiled header was built from."""
    target = precompiled.get(output)
    if not target:
        return headers
    seen = list(headers)
    for pch_output, pch_headers in objects.get(target, []):
        if pch_output.endswith('.gch'):
            seen.extend(pch_headers)
    return seen


def check(build, manifest, ninja='ninja'):
    """The faults found, as 'target: what' lines, and how many objects and programs were read."""
    targets = read_manifest(manifest)
    objects = header_lists(build, ninja)
    precompiled = precompiled_of(build, ninja)
    faults = []
    read_objects = read_programs = 0
    for target, (kind, program) in sorted(targets.items()):
        for output, headers in objects.get(target, []):
            read_objects += 1
            for header in with_precompiled(output, headers, objects, precompiled):
                if widget_header(header):
                    faults.append(f'{target}: {output} was compiled with the widget header {header}')
                    break
        if kind != 'EXECUTABLE' or not os.path.exists(program):
            continue
        read_programs += 1
        link = run([ninja, '-C', build, '-t', 'commands', '-s', os.path.relpath(program, build)], cwd=build)
        for library in sorted(set(m.group(0) for m in WIDGET_LIBRARY.finditer(link))):
            faults.append(f'{target}: linked with {library}')
        needed = re.findall(r'\(NEEDED\)\s+Shared library: \[([^\]]+)\]', run(['readelf', '-d', program]))
        for library in needed:
            if WIDGET_LIBRARY.search(library):
                faults.append(f'{target}: needs {library}')
        for line in run(['ldd', program]).splitlines():
            name = line.strip().split(' ')[0]
            if WIDGET_LIBRARY.search(name) and name not in needed:
                faults.append(f'{target}: loads {name} through another library')
    return faults, read_objects, read_programs


def main():
    build, manifest = sys.argv[1], sys.argv[2]
    ninja = sys.argv[3] if len(sys.argv) > 3 else 'ninja'
    faults, read_objects, read_programs = check(os.path.abspath(build), manifest, ninja)
    if read_objects == 0:
        # A wrong folder, an empty manifest or a build without -MD records would otherwise pass unread.
        faults.append(f'no logic object was read in {build}: nothing was checked')
    for fault in faults:
        print(fault)
    summary = f'{read_objects} logic objects and {read_programs} logic programs read'
    print(f'{len(faults)} widget faults; {summary}' if faults else f'no widget reached: {summary}')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
