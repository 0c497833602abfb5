#!/usr/bin/env python3
"""Guards the layout of src/: the folders' includes form no cycle, the shared layers use no subsystem
folder, logic never includes a screen nor reads the login or a clock, and widget classes and includes stay in screen files: those under
<folder>/screens/ (the shared layers' too), the files the build puts in a folder's screens library.

    check_layout.py <src> [Qt's include folders...]"""
import os
import re
import sys

SRC = sys.argv[1]
# Layers every subsystem builds on, with the only folders each may use.
SHARED = {'platform': set(), 'shell': {'platform'}, 'output': {'platform', 'shell'}, 'formulas': {'platform'}}
# The program's wiring, which may hold anything.
WIDGET_LAYERS = {'app'}
WIDGET_HEADERS = set('''QWidget QDialog QMainWindow QPushButton QLabel QVBoxLayout QHBoxLayout QGridLayout QFormLayout
QLineEdit QPlainTextEdit QTextEdit QTreeWidget QTreeWidgetItemIterator QListWidget QTableView QTreeView QListView
QStatusBar QGroupBox QComboBox QCheckBox QRadioButton QButtonGroup QDateEdit QTimeEdit QDateTimeEdit
QCalendarWidget QTabWidget QTabBar QStackedWidget QSplitter QScrollArea QScrollBar QFrame QToolButton QMenu
QMenuBar QAction QMdiArea QMdiSubWindow QProgressDialog QProgressBar QHeaderView QSpinBox QDoubleSpinBox
QApplication QMessageBox QFileDialog QInputDialog QDialogButtonBox QStyledItemDelegate QAbstractItemView
QCompleter QShortcut QToolBar QSizePolicy QLayout QStyle'''.split())
WIDGET_MODULES = {'qtwidgets', 'qtprintsupport'}
# Every header Qt installs for its widgets, where the build names their folders.
for qt_dir in sys.argv[2:]:
    if os.path.basename(qt_dir.rstrip('/')).lower() in WIDGET_MODULES and os.path.isdir(qt_dir):
        WIDGET_HEADERS.update(os.listdir(qt_dir))
# Logic acts for the clerk and on the database it is handed: it never reads the login, takes the main
# connection or reads the main connection's clock itself. The shell's login facade and the platform's
# connections define these.
LOGIN_READ = re.compile(r'\b(?:Current(?:StaffNo|StaffName|DeptCode|DeptName|PostCode|PostName|\w*CategoryCode|'
                        r'\w*CategoryName|ClerkUser|UserStrings)\s*\(\s*\)|IsSuperUser\b|HrAuditRight\b|'
                        r'(?:Require)?Current\w*(?:HasRight|PostRight)\b|GetServerDate\s*\(\s*\)|HasMainConnection\b|'
                        r'MainConnection\b)')
LOGIN_FACADE = {'shell/CurrentUser.h', 'shell/CurrentUser.cpp', 'shell/ClerkUser.h', 'platform/Connections.h', 'platform/Connections.cpp'}
# Nor does it ask the database handed to it for the server's clock (nor name the clock at all, as in taking
# its address): a screen reads the date once per action and hands it down. The schema steps run at
# start-up, before any screen, and read it themselves.
SERVER_CLOCK_READ = re.compile(r'\bGetServerDate\b(?!\s*\(\s*\))')
SERVER_CLOCK_OWNERS = {'platform/SchemaLoader.cpp'}
# Nor does it read the workstation's clock: the date is the server's, handed in by the screen. Only the
# connections (the server's clock), the log (its lines' times) and the simulated time clock (a device's
# own time) read it.
CLOCK_READ = re.compile(r'\b(?:QDate::currentDate|QTime::currentTime|'
                        r'QDateTime::current(?:DateTime|DateTimeUtc|MSecsSinceEpoch|SecsSinceEpoch)|'
                        r'system_clock::now|time\(\s*(?:nullptr|NULL|0)\s*\))\s*\(?')
CLOCK_OWNERS = {'platform/SchemaLoader.cpp'}
# Nor does it read the workstation's clock: the date is the server's, handed in by the screen. Only the
# connections (the server's clock), the log (its lines' times) and the simulated time clock (a device's
# own time) read it.
CLOCK_READ = re.compile(r'\b(?:QDate::currentDate|QTime::currentTime|'
                        r'QDateTime::current(?:DateTime|DateTimeUtc|MSecsSinceEpoch|SecsSinceEpoch)|'
                        r'system_clock::now|time\(\s*(?:nullptr|NULL|0)\s*\))\s*\(?')
CLOCK_OWNERS = {'platform/Connections.cpp', 'platform/startup/ErrorLog.cpp', 'platform/clock/SimulatedTimeClock.cpp'}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
WIDGET_CLASS = re.compile(r'\bclass\s+\w+[^;{]*:\s*(?:public\s+)?(QWidget|QDialog|QMainWindow|QFrame|QMdiSubWindow)\b')

# Comments and the insides of string and character literals, each character but a line end made a blank,
# so that a "//" inside a string ends nothing and a call spread over lines is read whole, at its own line.
CODE_NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def code_of(text):
    return CODE_NOISE.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)) if m.group(0)[0] in '/' else
                          m.group(0)[0] + ' ' * (len(m.group(0)) - 2) + m.group(0)[-1], text)


def is_screen_file(rel):
    """A screen file is one under a screens/ folder, as the build sorts them (hr_add_folder)."""
    return 'screens' in rel.split('/')[:-1]


def widget_include(target):
    parts = target.split('/')
    return parts[-1] in WIDGET_HEADERS or any(p.lower() in WIDGET_MODULES for p in parts[:-1])


folders = sorted(d for d in os.listdir(SRC) if os.path.isdir(os.path.join(SRC, d)))
faults = []
graph = {f: set() for f in folders}
for folder in folders:
    for dirpath, _, names in os.walk(os.path.join(SRC, folder)):
        rel_dir = os.path.relpath(dirpath, SRC)
        for name in names:
            if not name.endswith(('.cpp', '.h')):
                continue
            rel = os.path.join(rel_dir, name).replace(os.sep, '/')
            in_screens = is_screen_file(rel)
            text = open(os.path.join(dirpath, name), encoding='utf-8').read()
            for kind, target in INCLUDE.findall(text):
                if kind == '<':
                    if not in_screens and folder not in WIDGET_LAYERS and widget_include(target):
                        faults.append(f'{rel}: widget header <{target}> in a logic file')
                    continue
                if not in_screens and folder not in WIDGET_LAYERS and widget_include(target):
                    faults.append(f'{rel}: widget header "{target}" in a logic file')
                    continue
                parts = target.split('/')
                if len(parts) < 2 or parts[0] not in graph:
                    continue
                if parts[0] != folder:
                    graph[folder].add(parts[0])
                    if folder in SHARED and parts[0] not in SHARED[folder]:
                        faults.append(f'{rel}: the shared layer {folder}/ includes {target}')
                if 'screens' in parts[1:-1] and not in_screens and folder != 'app':
                    faults.append(f'{rel}: logic includes the screen header {target}')
            if not in_screens and folder not in WIDGET_LAYERS and rel not in LOGIN_FACADE:
                code = code_of(text)
                def at(match):
                    return f'{rel}:{code.count(chr(10), 0, match.start()) + 1}'
                for read in LOGIN_READ.finditer(code):
                    faults.append(f'{at(read)}: logic reads the login or the main clock: {" ".join(read.group(0).split())}')
                if rel not in SERVER_CLOCK_OWNERS:
                    for asked in SERVER_CLOCK_READ.finditer(code):
                        faults.append(f'{at(asked)}: logic reads the server\'s clock instead of being handed '
                                      f'the date: {asked.group(0)}')
                if rel not in CLOCK_OWNERS:
                    for clock in CLOCK_READ.finditer(code):
                        faults.append(f'{at(clock)}: logic reads the workstation\'s clock: {clock.group(0)}')
            if not in_screens and folder not in WIDGET_LAYERS and WIDGET_CLASS.search(text):
                faults.append(f'{rel}: a widget class in a logic file')

# Cycles between folders (app, which wires everything, uses all and is used by none).
state = {}
def visit(f, path):
    state[f] = 'open'
    for g in sorted(graph[f]):
        if state.get(g) == 'open':
            cycle = path[path.index(g):] + [g]
            faults.append('folders include each other: ' + ' -> '.join(cycle))
        elif g not in state:
            visit(g, path + [g])
    state[f] = 'done'
for f in folders:
    if f not in state:
        visit(f, [f])

for fault in faults:
    print(fault)
print(f'{len(faults)} layout faults in {len(folders)} folders' if faults else 'layout sound')
sys.exit(1 if faults else 0)
