#!/usr/bin/env python3
"""Plants each kind of name defined twice that check_symbols.py must find in a scratch Ninja project, and
one program without any, and runs the check over it: every planted program must be named with its name,
the clean one never.

    symbols_walls_test.py <scratch folder> <ninja> <c++ compiler>"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_symbols  # noqa: E402

FILES = {
    # One header in every object: one definition, however many copies.
    'common.h': '#pragma once\n#include <string>\n'
                'inline int Twice(int x) { return 2 * x; }\n'
                'inline const std::string kShared = std::string("s") + "t";\n'
                'struct Shape { virtual ~Shape() = default; virtual int sides() const { return 3; } };\n',
    # One message name in two libraries' headers.
    'one/Messages.h': '#pragma once\n#include <string>\n'
                      'inline const std::string kChangedMessage = std::string("one") + "x";\n',
    'two/Messages.h': '#pragma once\n#include <string>\n'
                      'inline const std::string kChangedMessage = std::string("two") + "y";\n',
    # The same name in two namespaces is two names.
    'one/Own.h': '#pragma once\nnamespace one { inline int Limit() { return 1; } }\n',
    'two/Own.h': '#pragma once\nnamespace two { inline int Limit() { return 2; } }\n',
    'clean_a.cpp': '#include "common.h"\n#include "one/Own.h"\n'
                   'int CleanA() { Shape s; return Twice(s.sides()) + one::Limit() + int(kShared.size()); }\n',
    'clean_b.cpp': '#include "common.h"\n#include "two/Own.h"\n'
                   'int CleanB() { Shape s; return Twice(s.sides()) + two::Limit() + int(kShared.size()); }\n',
    'clean_main.cpp': 'int CleanA();\nint CleanB();\nint main() { return CleanA() + CleanB(); }\n',
    'message_a.cpp': '#include "one/Messages.h"\nint MessageA() { return int(kChangedMessage.size()); }\n',
    'message_b.cpp': '#include "two/Messages.h"\nint MessageB() { return int(kChangedMessage.size()); }\n',
    'message_main.cpp': 'int MessageA();\nint MessageB();\nint main() { return MessageA() + MessageB(); }\n',
    # Two classes of one name, each in its own source file, with inline members.
    'row_a.cpp': 'struct Row { [[gnu::noipa]] int width() const { return 1; } };\nint RowA() { return Row().width(); }\n',
    'row_b.cpp': 'struct Row { [[gnu::noipa]] int width() const { return 2; } };\nint RowB() { return Row().width(); }\n',
    'row_main.cpp': 'int RowA();\nint RowB();\nint main() { return RowA() + RowB(); }\n',
    # A strong variable in two libraries: the second member is never pulled, so the link says nothing.
    'limit_a.cpp': 'int gLimit = 1;\nint LimitA() { return gLimit; }\n',
    'limit_b.cpp': 'int gLimit = 2;\nint LimitB() { return 7; }\n',
    'limit_main.cpp': 'int LimitA();\nint main() { return LimitA(); }\n',
}

# Each program: its own objects, its libraries (name: objects), the name the check must say (None: none).
PROGRAMS = {
    'clean': (['clean_main'], {'libclean.a': ['clean_a', 'clean_b']}, None),
    'message': (['message_main'], {'libmessage_a.a': ['message_a'], 'libmessage_b.a': ['message_b']}, 'kChangedMessage'),
    'row': (['row_main', 'row_a', 'row_b'], {}, 'Row::width() const'),
    'limit': (['limit_main'], {'liblimit_a.a': ['limit_a'], 'liblimit_b.a': ['limit_b']}, 'gLimit'),
}


def write_project(root, compiler):
    for name, text in FILES.items():
        path = os.path.join(root, 'src', name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
    lines = [
        'rule cxx',
        f'  command = {compiler} -std=c++20 -O2 -I../src -MD -MF $out.d -c $in -o $out',
        '  deps = gcc',
        '  depfile = $out.d',
        'rule STATIC_LIBRARY_LINKER__wall',
        '  command = rm -f $out && ar qc $out $in',
        'rule CXX_EXECUTABLE_LINKER__wall',
        f'  command = {compiler} $in -o $out',
    ]
    objects = set()
    for program, (own, libraries, _) in PROGRAMS.items():
        for library, members in libraries.items():
            lines.append(f'build {library}: STATIC_LIBRARY_LINKER__wall ' + ' '.join(f'{m}.o' for m in members))
            objects.update(members)
        objects.update(own)
        lines.append(f'build {program}: CXX_EXECUTABLE_LINKER__wall ' + ' '.join(f'{o}.o' for o in own) +
                     ' ' + ' '.join(libraries))
    lines.extend(f'build {o}.o: cxx ../src/{o}.cpp' for o in sorted(objects))
    with open(os.path.join(root, 'build', 'build.ninja'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')


def main():
    root, ninja, compiler = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.join(root, 'build'))
    write_project(root, compiler)
    built = subprocess.run([ninja, '-C', os.path.join(root, 'build')], capture_output=True, text=True, check=False)
    if built.returncode != 0:
        print(built.stdout + built.stderr)
        return 1
    faults, read = check_symbols.check(os.path.join(root, 'build'), os.path.join(root, 'src'), ninja)
    failures = []
    if read != len(PROGRAMS):
        failures.append(f'{read} programs read of {len(PROGRAMS)}')
    for program, (_, _, planted) in PROGRAMS.items():
        said = [f for f in faults if f.startswith(f'{program}: ')]
        if planted is None and said:
            failures.append(f'{program} has no name defined twice, yet: {said}')
        if planted is not None and not any(f.startswith(f'{program}: {planted}') for f in said):
            failures.append(f'{program}: {planted} defined twice was not found (said: {said})')
    for failure in failures:
        print(failure)
    print('every planted name found, none in the clean program' if not failures else 'the check misses')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
