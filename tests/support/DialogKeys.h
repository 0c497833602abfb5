// A real dialog answered by keys, as a keyboard user does, that never holds a test: the keys are given
// once the dialog is up and has the keys, given again while it stays up (a completer's list, shown
// under load, takes a Return meant for the dialog), and a dialog that is not up, or does not close, in
// time is closed and fails the test naming the step.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class DialogKeys {
public:
    // The keys for one dialog: the dialog, and how many times they were given to it before.
    using Keys = std::function<void(QWidget* dialog, int given)>;

    // Answers the next `dialogs` modal dialogs, one after the other, each by `keys`. `step` names what
    // is being answered in a failure; `limitMs` bounds the wait for each dialog and for its closing.
    DialogKeys(std::string step, Keys keys, int dialogs = 1, int limitMs = 20000);
    // Stops answering; a dialog that never came up fails the test.
    ~DialogKeys();
    DialogKeys(const DialogKeys&) = delete;
    DialogKeys& operator=(const DialogKeys&) = delete;

    // Every dialog asked for was answered (came up and closed).
    bool done() const { return answered_ == dialogs_; }
    // Done, or given up (the failure is reported).
    bool over() const { return done() || failed_; }

    // The keys of a dialog that a press of `key` on its focused control answers.
    static Keys Press(int key);
    // The keys of a file dialog given `path` in its name box and Return; the path is typed again should a
    // completer's list have put a name of its own there.
    static Keys FileName(const QString& path);

private:
    void tick();
    void fail(const char* what);

    std::string step_;
    Keys keys_;
    int dialogs_;
    int limitMs_;
    int answered_ = 0;
    int given_ = 0;
    bool failed_ = false;
    bool up_ = false;  // a dialog is up and being answered
    QPointer<QWidget> dialog_;
    QElapsedTimer sinceStart_;  // since the last dialog closed, or since the start
    QElapsedTimer sinceUp_;     // since the current dialog came up
    QElapsedTimer sinceKeys_;   // since the keys were last given
    QTimer poll_;
};

// Runs `action` on the program's real dialog boxes, answering the dialogs it opens one after the other,
// each by a press of the next of `keys` (Return: the default 是 or 确定; Escape: 否 or 取消); the texts
// of the boxes, in order. The test's own dialog backend is back when it returns.
QStringList AnswerByKeys(const std::string& step, const std::vector<int>& keys, const std::function<void()>& action);
