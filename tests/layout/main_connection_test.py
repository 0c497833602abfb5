#!/usr/bin/env python3
"""The main connection and its clock are the screens': compiled as a logic file of src/ is, a file that
takes the main connection or reads its clock, in any spelling, does not compile; as a screen file is, it
does. Each scratch file is compiled with the flags the build gives a real file of that kind.

    main_connection_test.py <build folder>"""
import json
import os
import shlex
import subprocess
import sys
import tempfile
import unittest

BUILD = sys.argv[1]
# A folder's logic library and its screens library, whose compile commands the scratch files borrow (their
# objects may be unity files of several sources).
LOGIC_FILE = 'CMakeFiles/hr_payout.dir/'
SCREEN_FILE = 'CMakeFiles/hr_payout_screens.dir/'
CONNECTIONS = '#include "platform/Connections.h"\n#include "platform/Database.h"\n'
SCREENS_HEADER = '#include "platform/screens/MainConnection.h"\n#include "platform/Database.h"\n'
USES = {
    'the main connection': 'Database& db() { return MainConnection(); }\n',
    'the main connection by its address': 'auto f = &MainConnection;\n',
    'the main clock': 'QDate today() { return GetServerDate().date(); }\n',
    'the main clock after a web address': 'QString u() { return QStringLiteral("http://x"); } QDateTime n() { return GetServerDate(); }\n',
    'whether the main connection is open': 'bool open() { return HasMainConnection(); }\n',
}
# What logic may do: ask the database it is handed (the schema steps do).
HANDED = 'QDateTime now(Database& db) { return GetServerDate(\n    db); }\n'


def command_for(target_dir):
    with open(os.path.join(BUILD, 'compile_commands.json'), encoding='utf-8') as f:
        for entry in json.load(f):
            if target_dir in entry.get('output', entry.get('command', '')).replace(os.sep, '/'):
                return entry
    raise AssertionError(f'no object of {target_dir} is in the compile commands')


def compiles(target_dir, text):
    entry = command_for(target_dir)
    args = shlex.split(entry['command']) if 'command' in entry else list(entry['arguments'])
    if os.path.basename(args[0]) == 'ccache':
        args = args[1:]
    kept, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ('-o', '-MT', '-MF'):
            skip = True
            continue
        if a in ('-c', '-MD', '-MMD') or os.path.join(entry['directory'], a) == os.path.join(entry['directory'], entry['file']):
            continue
        kept.append(a)
    with tempfile.NamedTemporaryFile('w', suffix='.cpp', delete=False, encoding='utf-8') as f:
        f.write(text)
        scratch = f.name
    try:
        done = subprocess.run(kept + ['-fsyntax-only', scratch], cwd=entry['directory'], capture_output=True,
                              text=True, check=False)
    finally:
        os.unlink(scratch)
    return done.returncode == 0, done.stderr


class MainConnectionWall(unittest.TestCase):
    def test_logic_that_takes_it_does_not_compile(self):
        for label, use in USES.items():
            for header in (CONNECTIONS, SCREENS_HEADER):
                with self.subTest(label, header=header.split('\n')[0]):
                    ok, said = compiles(LOGIC_FILE, header + use)
                    self.assertFalse(ok, said)

    def test_logic_handed_its_database_and_screens_compile(self):
        ok, said = compiles(LOGIC_FILE, CONNECTIONS + HANDED)
        self.assertTrue(ok, said)
        ok, said = compiles(SCREEN_FILE, SCREENS_HEADER + ''.join(USES.values()) + HANDED)
        self.assertTrue(ok, said)


if __name__ == '__main__':
    unittest.main(argv=[sys.argv[0], '-v'])
