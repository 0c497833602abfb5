// Which statements a step runs, text and values as given: benchmarks replay a step's reads through the
// engine's own fastest read to compare with it.
#pragma once

#include <QString>
#include <QVariantList>

#include <functional>

using StatementTrace = std::function<void(const QString& sql, const QVariantList& params)>;

// Called for every statement any Database of this thread runs from now on (an empty one: none); returns
// the one it replaces.
StatementTrace SetStatementTrace(StatementTrace trace);

// The trace of this thread, for a helper thread that runs part of the same step on a connection of its own.
StatementTrace ThisThreadStatementTrace();
