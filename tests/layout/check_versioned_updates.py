#!/usr/bin/env python3
"""Every UPDATE of a versioned table in src/ is either the one versioned save (UpdateVersioned, which writes
its own statement) or marked where it is written as a change of state: its statement text is the argument
of StateUpdate(...). An UPDATE whose table is chosen at run time is allowed only in the files named below.

    check_versioned_updates.py <src>"""
import os
import re
import sys

# Files that build an UPDATE of a table named at run time, and why none of those tables is versioned.
DYNAMIC_TABLE = {
    'platform/Revision.cpp': 'the versioned save and the shown-row update themselves',
    'shell/ApprovalSteps.cpp': 'the approval step tables of each flow',
    'approvals/approval_paths.cpp': 'the approval paths\' step tables',
    'platform/database/PostgresReads.cpp': 'the words a cursor cannot take, no statement',
    'platform/SchemaLoader.cpp': 'the revision triggers of the versioned tables, the raise itself',
}
UPDATE = re.compile(r'\bUPDATE\s+([^\s(]*)')
MARKER = re.compile(r'StateUpdate\(\s*(?:QStringLiteral\(|QString\(|u)?$')


def literals(text):
    """The string literals of C++ source, adjacent ones joined, each as (start, joined text)."""
    out = []
    i, n = 0, len(text)
    group_start, group_text, group_end = None, '', None
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            i = text.find('\n', i)
            i = n if i < 0 else i
            continue
        if text.startswith('/*', i):
            i = text.find('*/', i + 2)
            i = n if i < 0 else i + 2
            continue
        if c == "'" and not re.search(r'(?<![\w])\d\w*$', text[max(0, i - 40):i]):  # not a digit separator
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == '\\' else 1
            i = j + 1
            continue
        if c == '"':
            start = i
            # u"...", u8"..." and L"..." begin at their prefix.
            while start > 0 and text[start - 1] in 'uU8L':
                start -= 1
            j, chunk = i + 1, []
            while j < n and text[j] != '"':
                if text[j] == '\\':
                    chunk.append(text[j:j + 2])
                    j += 2
                else:
                    chunk.append(text[j])
                    j += 1
            if group_start is not None and text[group_end:start].strip() == '':
                group_text += ''.join(chunk)
            else:
                if group_start is not None:
                    out.append((group_start, group_text))
                group_start, group_text = start, ''.join(chunk)
            group_end = j + 1
            i = j + 1
            continue
        i += 1
    if group_start is not None:
        out.append((group_start, group_text))
    return out


def versioned_tables(src):
    text = open(os.path.join(src, 'platform', 'Revision.h'), encoding='utf-8').read()
    # Each entry of the list is {QStringLiteral("<table>"), QStringLiteral("<its trigger>")}.
    body = re.search(r'VersionedTableList\(\)\s*\{(.*?)return tables;', text, re.S)
    tables = set(re.findall(r'\{QStringLiteral\("([^"]+)"\),', body.group(1))) if body else set()
    if not tables:
        sys.exit('check_versioned_updates.py: VersionedTableList() not found in platform/Revision.h')
    return tables


def faults_in(rel, text, tables):
    faults = []
    for start, sql in literals(text):
        for m in UPDATE.finditer(sql):
            table = m.group(1)
            line = text.count('\n', 0, start) + 1
            if not table or not re.match(r'\w', table):
                if rel not in DYNAMIC_TABLE:
                    faults.append(f'{rel}:{line}: an UPDATE of a table named at run time')
                continue
            if table in tables and not MARKER.search(text[:start].rstrip()):
                faults.append(f'{rel}:{line}: UPDATE {table} is neither the versioned save nor marked StateUpdate(...)')
    return faults


def self_check(tables):
    """The scanner sees what it must: planted sources, each with the faults expected."""
    table = sorted(tables)[0]
    planted = [
        (f'db.exec(QStringLiteral("UPDATE {table} SET a = ? WHERE ID = ?"), {{1, 2}});', 1),
        (f'db.exec(QStringLiteral("SELECT 1 "\n    "UPDATE {table} SET a = ?"));', 1),
        (f'SqlStatement s(db, QStringLiteral("UPDATE {table} "\n  "SET a = ?"));', 1),
        (f'db.exec(StateUpdate(QStringLiteral("UPDATE {table} SET a = ? WHERE ID = ?")), {{1, 2}});', 0),
        (f'db.exec(StateUpdate(\n    QStringLiteral("UPDATE {table} SET a = ? "\n "WHERE ID = ?")) + w);', 0),
        (f'// UPDATE {table} SET a = 1\n/* "UPDATE {table}" */ db.exec(QStringLiteral("UPDATE 其他表 SET a = 1"));', 0),
        (f'char c = u\'(\'; int x = 1\'000; db.exec(QStringLiteral("UPDATE {table} SET a = ?"), {{x}});', 1),
        ('db.exec(QStringLiteral("UPDATE %1 SET a = ?").arg(t));', 1),
        ('db.exec(QStringLiteral("UPDATE ") + t + QStringLiteral(" SET a = ?"));', 1),
    ]
    for source, expected in planted:
        found = faults_in('x/planted.cpp', source, tables)
        if len(found) != expected:
            sys.exit(f'check_versioned_updates.py: the scanner found {found} in the planted source\n{source}')


def main():
    src = sys.argv[1]
    tables = versioned_tables(src)
    self_check(tables)
    faults = []
    for dirpath, _, names in os.walk(src):
        for name in sorted(names):
            if name.endswith(('.cpp', '.h')):
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, src).replace(os.sep, '/')
                faults += faults_in(rel, open(path, encoding='utf-8').read(), tables)
    for fault in faults:
        print(fault)
    print(f'{len(faults)} unmarked updates of versioned tables' if faults else 'every versioned update marked')
    sys.exit(1 if faults else 0)


main()
