// One input of the formula fuzz target: a text (UTF-8) taken through everything a pasted formula meets,
// the evaluator, the pay and attendance compilers, a pay line, the editors' checks and the display
// forms. Shared by the fuzz target and by the test that replays its corpus.
#pragma once

#include <QByteArray>
#include <QString>

// What went wrong that must not (a failure without a message, a span outside the text); empty when sound.
QString FuzzFormulaText(const QByteArray& data);
