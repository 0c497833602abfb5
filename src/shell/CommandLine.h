// The program's command-line tools, run without any window:
//   yuntai --init-database   creates, or brings up to date, the database the settings name ([DBConfig]);
//                            run by the role that owns the schema
//   yuntai --hash-password   reads a password from standard input and prints its argon2id hash, for the
//                            setting [Shell] SuperPassword
#pragma once

#include <QStringList>

class QTextStream;

// Whether the arguments (argv[1] on) name a tool.
bool IsCommandLineTool(const QStringList& arguments);
// Runs the tool the arguments name; returns the process's exit code (0 on success).
int RunCommandLineTool(const QStringList& arguments, QTextStream& in, QTextStream& out, QTextStream& err);
