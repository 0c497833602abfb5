#!/usr/bin/env python3
"""One name, one definition, in every program of a Ninja build: the linker keeps one copy of an inline
variable or function however many objects define it, so two different definitions of one name (the same
message constant in two libraries' headers, two classes of one name with inline members) link without a
word and the program uses whichever came first.

    check_symbols.py <build folder> <source folder> [ninja]

For each program built, the objects linked into it (its own and every member of the static libraries it
links) are read with nm. A strong symbol defined by two objects is a fault. A weak or unique one (inline
variables and functions, vtables, a static inside an inline function) is a fault when no one file of the
source folder (or the build's) both names it and went into every object that defines it (ninja's record of each object's
headers): one header included everywhere is one definition; a header each gives two. Names of the standard
library and of Qt are passed over. What has not been built yet is passed over; a check that read no program
fails."""
import os
import re
import subprocess
import sys

STRONG = set('TDBR')
WEAK = set('WVu')
LIBRARY_NAME = re.compile(r'^(std::|__gnu_cxx::|__cxxabiv1::|__gnu_debug::|Q[A-Z]\w*(::|<|$)|Qt\w*::|q[A-Z_]\w*|qt_)')
# What the demangler puts before a name it says something of: the name itself is what the source names.
SPECIAL = re.compile(r'^(guard variable for |vtable for |VTT for |construction vtable for .*-in-|typeinfo for |'
                     r'typeinfo name for |non-virtual thunk to |virtual thunk to |covariant return thunk to |'
                     r'TLS init function for |TLS wrapper function for |reference temporary #\d+ for )')
WORD = re.compile(r'\w+')
ABI_TAG = re.compile(r'\[abi:\w+\]')


def run(args, cwd=None):
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True, check=False).stdout


def query(build, ninja, output):
    """The explicit inputs and the implicit ones of an output's edge."""
    explicit, implicit = [], []
    section = None
    for line in run([ninja, '-C', build, '-t', 'query', output], cwd=build).splitlines():
        stripped = line.strip()
        if stripped.startswith('input:'):
            section = 'input'
        elif stripped.startswith('outputs:'):
            section = None
        elif section == 'input' and line.startswith('    '):
            if stripped.startswith('|| '):
                continue
            if stripped.startswith('| '):
                implicit.append(stripped[2:])
            else:
                explicit.append(stripped)
    return explicit, implicit


def programs(build, ninja):
    out = []
    for line in run([ninja, '-C', build, '-t', 'targets', 'all'], cwd=build).splitlines():
        output, _, rule = line.rpartition(': ')
        if 'EXECUTABLE_LINKER' in rule and os.path.exists(os.path.join(build, output)):
            out.append(output)
    return out


def linked_objects(build, ninja, program, library_members):
    """The objects of a program's link, with every member of the static libraries of this build it names."""
    explicit, implicit = query(build, ninja, program)
    objects = [o for o in explicit if o.endswith('.o')]
    for library in explicit + implicit:
        if not library.endswith('.a') or os.path.isabs(library):
            continue
        if library not in library_members:
            library_members[library] = [o for o in query(build, ninja, library)[0] if o.endswith('.o')]
        objects.extend(library_members[library])
    return sorted(set(o for o in objects if os.path.exists(os.path.join(build, o))))


def defined_symbols(build, objects):
    """{object: [(type, symbol)]} of the definitions nm lists, symbols as the objects spell them (the
    complete and the base constructor are one name to the demangler, two symbols to the linker)."""
    out = {o: [] for o in objects}
    for start in range(0, len(objects), 200):
        batch = objects[start:start + 200]
        for line in run(['nm', '--defined-only', '-A'] + batch, cwd=build).splitlines():
            path, _, rest = line.partition(':')
            parts = rest.split(' ', 2)
            if len(parts) == 3 and path in out:
                out[path].append((parts[1], parts[2]))
    return out


def demangled(symbols):
    """{symbol: its demangled name}."""
    symbols = sorted(symbols)
    names = subprocess.run(['c++filt'], input='\n'.join(symbols), capture_output=True, text=True,
                           check=False).stdout.splitlines()
    return dict(zip(symbols, names)) if len(names) == len(symbols) else {s: s for s in symbols}


def header_lists(build, ninja):
    """{object: [the files of its compile]} from ninja's records, paths made absolute."""
    lists = {}
    current = None
    for line in run([ninja, '-C', build, '-t', 'deps'], cwd=build).splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(' '):
            current = lists.setdefault(line.split(': #deps')[0], [])
        elif current is not None:
            current.append(os.path.normpath(os.path.join(build, line.strip())))
    return lists


def strip_templates(text):
    out, depth = [], 0
    for ch in text:
        if ch == '<':
            depth += 1
        elif ch == '>' and depth:
            depth -= 1
        elif depth == 0:
            out.append(ch)
    return ''.join(out)


def source_name(symbol):
    """The word the source names the symbol by (its own, or its class's for an operator); None for a name
    of the libraries or one without a word."""
    symbol = ABI_TAG.sub('', SPECIAL.sub('', symbol))
    head = symbol
    depth = 0
    for i, ch in enumerate(symbol):
        if ch in '<':
            depth += 1
        elif ch == '>' and depth:
            depth -= 1
        elif ch == '(' and depth == 0 and 'operator' not in symbol[max(0, i - 10):i]:
            head = symbol[:i]
            break
    # A function template's instance begins with its return type.
    qualified = strip_templates(head).split(' ')[-1]
    if LIBRARY_NAME.match(qualified):
        return None
    parts = qualified.split('::')
    if parts and parts[-1].startswith('operator'):
        parts = parts[:-1]
    if not parts:
        return None
    word = parts[-1].lstrip('~')
    return word if WORD.fullmatch(word) else None


class Words:
    """The words of each file of the source folder or the build's (generated headers), read once."""

    def __init__(self, source, build):
        self.source = os.path.normpath(source) + os.sep
        self.roots = (self.source, os.path.normpath(build) + os.sep)
        self.cache = {}

    def named(self, paths):
        return ', '.join(sorted(os.path.relpath(p, self.source) for p in paths))

    def of(self, path):
        if not path.startswith(self.roots):
            return frozenset()
        if path not in self.cache:
            try:
                with open(path, encoding='utf-8', errors='replace') as f:
                    self.cache[path] = frozenset(WORD.findall(f.read()))
            except OSError:
                self.cache[path] = frozenset()
        return self.cache[path]


def faults_of(objects, symbols, names, headers, words):
    defined = {}
    for obj in objects:
        for kind, symbol in set(symbols[obj]):
            if kind in STRONG or kind in WEAK:
                defined.setdefault(symbol, []).append((kind, obj))
    faults = []
    said = set()
    for symbol, where in sorted(defined.items()):
        name = names.get(symbol, symbol)
        if len(where) < 2 or name in said:
            continue
        strong = [obj for kind, obj in where if kind in STRONG]
        if len(strong) > 1:
            said.add(name)
            faults.append(f'{name} is defined in {strong[0]} and {strong[1]}')
            continue
        if strong:
            continue
        word = source_name(name)
        if word is None or name.startswith('guard variable for '):
            continue  # not ours; a guard goes with its variable, said once
        naming = [set(f for f in headers.get(obj, []) if word in words.of(f)) for _, obj in where]
        if not any(naming):
            continue  # no file of the source folder names it: not ours
        common = set.intersection(*naming)
        if not common:
            said.add(name)
            first, other = next((a, b) for a in range(len(where)) for b in range(len(where)) if not naming[a] & naming[b])
            faults.append(f'{name} has two definitions: {where[first][1]} (from {words.named(naming[first])}) and '
                          f'{where[other][1]} (from {words.named(naming[other])})')
    return faults


def check(build, source, ninja='ninja'):
    """The faults found, as lines, and how many programs were read."""
    headers = header_lists(build, ninja)
    words = Words(source, build)
    members = {}
    symbols = {}
    names = {}
    faults = []
    read = 0
    for program in programs(build, ninja):
        objects = linked_objects(build, ninja, program, members)
        if not objects:
            continue
        missing = [o for o in objects if o not in symbols]
        symbols.update(defined_symbols(build, missing))
        names.update(demangled(set(s for o in missing for _, s in symbols[o]) - names.keys()))
        read += 1
        faults.extend(f'{program}: {fault}' for fault in faults_of(objects, symbols, names, headers, words))
    return faults, read


def main():
    build, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    ninja = sys.argv[3] if len(sys.argv) > 3 else 'ninja'
    faults, read = check(build, source, ninja)
    if read == 0:
        faults.append(f'no program was read in {build}: nothing was checked')
    for fault in faults:
        print(fault)
    print(f'{len(faults)} names defined twice; {read} programs read' if faults else f'one definition per name: {read} programs read')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
