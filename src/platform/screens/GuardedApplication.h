// The program's application object: an error escaping an event handler (a click, a window's
// activation, a timer) is shown to the user, or logged, instead of ending the program and losing
// the work of every other window. Its text boxes refuse control characters (see TextBoxes.h).
#pragma once

#include <QApplication>

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Makes Qt's own texts Chinese whatever the system's language: the default locale (calendars' month and
// day names) and Qt's translation (qtbase_zh_CN from Qt's translations folder, so that the standard
// buttons of Qt's dialogs read 确定/取消). False when the translation file is not there.
bool InstallQtChineseTranslation();

// What the guard shows for an error it cannot name.
inline const QString kUnexpectedErrorMessage =
    QStringLiteral("程序内部错误，本次操作未完成。详细信息已记入日志文件。");
