#!/usr/bin/env python3
"""Plants every known way for logic to reach Qt's widgets and checks that the walls stop each one: the
compiled check (check_compiled.py) and the configuration's own check (cmake/LogicWalls.cmake) on the scratch
project walls/, and the source check (check_layout.py) on scratch src/ trees.

    walls_test.py <scratch folder> <ninja> <cmake> [Qt's include folders...]"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_compiled  # noqa: E402

SCRATCH, NINJA, CMAKE = sys.argv[1:4]
QT_DIRS = sys.argv[4:]
BREACHES = ['interface', 'carrier', 'genex', 'include', 'pch', 'shared']


def configure(build, *options):
    launcher = ['-DCMAKE_CXX_COMPILER_LAUNCHER=ccache'] if shutil.which('ccache') else []
    return subprocess.run([CMAKE, '-S', os.path.join(HERE, 'walls'), '-B', build, '-G', 'Ninja',
                           f'-DCMAKE_MAKE_PROGRAM={NINJA}', '-DCMAKE_BUILD_TYPE=Release', *launcher, *options],
                          capture_output=True, text=True, check=False)


class CompiledWalls(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.build = os.path.join(SCRATCH, 'all')
        done = configure(cls.build, '-DWALLS_ONLY=', '-DWALLS_CONFIGURE_CHECK=OFF')
        assert done.returncode == 0, done.stdout + done.stderr
        built = subprocess.run([CMAKE, '--build', cls.build, '-j2'], capture_output=True, text=True, check=False)
        assert built.returncode == 0, built.stdout + built.stderr
        cls.faults, cls.objects, cls.programs = check_compiled.check(
            cls.build, os.path.join(cls.build, 'logic_targets.txt'), NINJA)

    def faults_of(self, target):
        return [f for f in self.faults if f.split(':')[0] == target]

    def test_clean_logic_passes_and_was_read(self):
        self.assertEqual(self.faults_of('sound'), [])
        self.assertEqual(self.faults_of('sound_test'), [])
        self.assertGreaterEqual(self.programs, 1 + len(BREACHES))

    def test_each_planted_breach_fails(self):
        for breach in BREACHES:
            with self.subTest(breach=breach):
                self.assertTrue(self.faults_of(f'breach_{breach}') + self.faults_of(f'breach_{breach}_test'),
                                '\n'.join(self.faults))

    def test_what_each_reader_saw(self):
        # The header alone links nothing: only the objects' header lists see it.
        include = self.faults_of('breach_include')
        self.assertTrue(include and all('widget header' in f and 'qtablewidget' in f.lower() for f in include))
        self.assertEqual(self.faults_of('breach_include_test'), [])
        # The widgets' precompiled header: only the header list of its own compile names them.
        pch = self.faults_of('breach_pch')
        self.assertTrue(pch and all('widget header' in f for f in pch), '\n'.join(self.faults))
        # A linked widget library shows on the link line (the linker may drop it from the needed ones).
        for breach in ['interface', 'carrier', 'genex']:
            with self.subTest(breach=breach):
                self.assertIn('linked with libQt6Widgets', ' '.join(self.faults_of(f'breach_{breach}_test')))
        # Widgets needed by another shared library: not on the link line, loaded all the same.
        self.assertEqual([f for f in self.faults_of('breach_shared_test') if 'libQt6Widgets' in f],
                         ['breach_shared_test: loads libQt6Widgets.so.6 through another library'])


    def test_a_check_that_read_nothing_fails(self):
        with tempfile.TemporaryDirectory() as empty:
            manifest = os.path.join(empty, 'logic_targets.txt')
            open(manifest, 'w', encoding='utf-8').close()
            for build, listed in [(self.build, manifest), (empty, os.path.join(self.build, 'logic_targets.txt'))]:
                with self.subTest(build=build, manifest=listed):
                    done = subprocess.run([sys.executable, os.path.join(HERE, 'check_compiled.py'), build, listed, NINJA],
                                          capture_output=True, text=True, check=False)
                    self.assertEqual(done.returncode, 1, done.stdout)
                    self.assertIn('no logic object was read', done.stdout)


class ConfiguredWalls(unittest.TestCase):
    def test_configuration_stops_each_linked_breach(self):
        cases = [('', True)] + [(b, False) for b in BREACHES if b != 'include']
        for breach, passes in cases:
            with self.subTest(breach=breach or 'clean'):
                done = configure(os.path.join(SCRATCH, f'configure-{breach or "clean"}'),
                                 f'-DWALLS_ONLY={breach or "none"}', '-DWALLS_CONFIGURE_CHECK=ON')
                self.assertEqual(done.returncode == 0, passes, done.stderr)
                if not passes:
                    self.assertIn(f'breach_{breach}', done.stderr)
                    self.assertIn('reaches a widget library', done.stderr)


BASE_TREE = {
    'shell/CMakeLists.txt': 'hr_add_folder(shell\n  SOURCES\n    Rights.cpp screens/Form.cpp\n'
                            '  DEPENDS hr_platform)\n',
    'shell/Rights.cpp': '#include <QString>\n#include "platform/AppError.h"\n',
    'shell/screens/Form.cpp': '#include <QWidget>\nclass Form : public QWidget {};\nQString who() { return CurrentStaffNo(); }\n'
                              'QDate today(Database& db) { return GetServerDate(db).date(); }\n',
    'shell/CurrentUser.cpp': 'const QString& CurrentStaffNo() { return strings()[0]; }\n',
    'shell/screens/login.cpp': '#include <QDialog>\n',
    'platform/AppError.h': '#include <QString>\n',
    'output/PrintDate.cpp': '#include <QDate>\n#include "shell/Rights.h"\n',
    # The owners of the main connection and of the clock, and a name that only ends like them.
    'platform/Connections.cpp': 'QDateTime GetServerDate() { return GetServerDate(MainConnection()); }\n'
                                'QDate Workstation() { return QDate::currentDate(); }\n',
    'shell/Login.cpp': 'bool open() { return OpenMainConnection(); }\n',
    'formulas/engine.cpp': '#include <QHash>\n',
}
PLANTED = [
    ('a widget header through Qt Core\'s root', 'formulas/engine.cpp', '#include <QtWidgets/QTableWidget>\n'),
    ('the qt6/ prefix', 'formulas/engine.cpp', '#include <qt6/QtWidgets/qtablewidget.h>\n'),
    ('a widget header at the shell\'s top', 'shell/Rights.cpp', '#include <QTableWidget>\n'),
    ('a print header in output/', 'output/PrintDate.cpp', '#include <QtPrintSupport/QPrinter>\n'),
    ('a widget class in platform/', 'platform/AppError.h', 'class Box : public QWidget {};\n'),
    ('the login read by logic', 'formulas/engine.cpp', 'QString who() { return CurrentStaffNo(); }\n'),
    ('the main clock read by logic', 'output/PrintDate.cpp', 'QDate today() { return GetServerDate().date(); }\n'),
    ('the server\'s clock asked by logic of its database', 'output/PrintDate.cpp',
     'QDate today(Database& db) { return GetServerDate(db).date(); }\n'),
    ('the server\'s clock asked with a space', 'formulas/engine.cpp',
     'QDateTime now(Database& db) { return GetServerDate (db); }\n'),
    ('the main connection taken by logic', 'formulas/engine.cpp', 'Database& db() { return MainConnection(); }\n'),
    ('the main connection taken by its address', 'formulas/engine.cpp', 'auto f = &MainConnection;\n'),
    ('the server\'s clock asked over two lines', 'formulas/engine.cpp',
     'QDateTime now(Database& db) { return GetServerDate(\n    db); }\n'),
    ('the main clock after a web address', 'output/PrintDate.cpp',
     'QDate d() { open("http://x"); return GetServerDate().date(); }\n'),
    ('the main clock read by its address', 'output/PrintDate.cpp', 'auto clock = &GetServerDate;\n'),
    ('the workstation\'s date read by logic', 'output/PrintDate.cpp', 'QDate today() { return QDate::currentDate(); }\n'),
    ('the workstation\'s time read by logic', 'formulas/engine.cpp',
     'qint64 t() { return QDateTime::currentMSecsSinceEpoch(); }\n'),
    ('a widget header quoted', 'formulas/engine.cpp', '#include "QtWidgets/QTableWidget"\n'),
    ('a widget header quoted by its name', 'shell/Rights.cpp', '#include "QTableWidget"\n'),
    ('a right of the login asked by logic', 'formulas/engine.cpp', 'bool hr(Database& db) { return CurrentPostHasRight(db, k); }\n'),
]


class SourceWalls(unittest.TestCase):
    def check(self, planted=None):
        with tempfile.TemporaryDirectory() as src:
            for rel, text in BASE_TREE.items():
                if planted and planted[0] == rel:
                    text += planted[1]
                os.makedirs(os.path.dirname(os.path.join(src, rel)), exist_ok=True)
                with open(os.path.join(src, rel), 'w', encoding='utf-8') as f:
                    f.write(text)
            return subprocess.run([sys.executable, os.path.join(HERE, 'check_layout.py'), src, *QT_DIRS],
                                  capture_output=True, text=True, check=False)

    def test_screen_files_under_a_shared_layers_screens_pass(self):
        done = self.check()
        self.assertEqual(done.returncode, 0, done.stdout)

    def test_each_planted_breach_fails(self):
        for label, rel, text in PLANTED:
            with self.subTest(label):
                done = self.check((rel, text))
                self.assertEqual(done.returncode, 1, done.stdout)
                self.assertIn(rel, done.stdout)


if __name__ == '__main__':
    os.makedirs(SCRATCH, exist_ok=True)
    unittest.main(argv=[sys.argv[0], '-v'])
