// The formula fuzz target's corpus, replayed through the target's own entry on every test run.
#include "FormulaFuzz.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

TEST(FormulaFuzzCorpus, EveryInputIsSound)
{
    const QDir dir(QStringLiteral(HR_FORMULA_CORPUS));
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty()) << "no corpus in " << HR_FORMULA_CORPUS;
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(FuzzFormulaText(file.readAll()), QString()) << name.toStdString();
    }
}

} // namespace
