// Every message box, question, input box and file choice of the program goes through here, so that
// tests can install a recorder that captures what was shown and answers from a script, and logic code
// reports without a widget (the real dialog boxes live with the widgets, screens/DialogBoxes.h).
#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgIcon { None, Information, Question, Exclamation, Critical };
enum class MsgResult { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageRequest {
    QString text;
    QString title;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    int defaultButton = 0;  // index of the default button, as the caller asks
};

enum class FileChoice { Open, Save, Folder };

struct FileRequest {
    FileChoice kind = FileChoice::Open;
    QString title;
    QString filter;  // Qt filter text, e.g. "Excel 文件 (*.xlsx)"
    QString initialPath;
};

struct InputRequest {
    QString prompt;
    QString title;
    QString defaultText;
};

class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    virtual MsgResult message(const MessageRequest& request) = 0;
    virtual std::optional<QString> input(const InputRequest& request) = 0;  // nullopt: cancelled
    virtual QString chooseFile(const FileRequest& request) = 0;              // empty: cancelled
};

namespace Dialogs {

// The program's own title for messages that name none.
QString AppTitle();
// The title of the messages that the original titled with its executable's name.
QString ExeTitle();

MsgResult Message(const QString& text, MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
                  const QString& title = AppTitle(), int defaultButton = 0);
void Info(const QString& text, const QString& title = AppTitle());
void Warning(const QString& text, const QString& title = AppTitle());
void Error(const QString& text, const QString& title = AppTitle());
// A yes/no question; true for yes.
bool Ask(const QString& text, const QString& title = AppTitle(), MsgIcon icon = MsgIcon::Question);
std::optional<QString> Input(const QString& prompt, const QString& title = AppTitle(), const QString& defaultText = {});
QString OpenFile(const QString& title, const QString& filter = {}, const QString& initialPath = {});
QString SaveFile(const QString& title, const QString& filter = {}, const QString& initialPath = {});
QString ChooseFolder(const QString& title, const QString& initialPath = {});

// Replaces the backend (tests); returns the previous one. nullptr restores the program's own backend.
std::unique_ptr<DialogBackend> SetBackend(std::unique_ptr<DialogBackend> backend);
// Sets and installs the program's own backend: the real dialog boxes (screens/DialogBoxes.h) where there is a
// screen; until then messages are logged and answered with the cancelling choice.
void SetProgramBackend(std::function<std::unique_ptr<DialogBackend>()> make);

} // namespace Dialogs

// Records what was shown and answers from scripted queues (defaults: the first button, cancelled input,
// no file chosen).
class DialogRecorder : public DialogBackend {
public:
    struct Shown {
        enum class Kind { Message, Input, File } kind = Kind::Message;
        QString text;
        QString title;
        MsgButtons buttons = MsgButtons::Ok;
        MsgIcon icon = MsgIcon::None;
    };

    MsgResult message(const MessageRequest& request) override;
    std::optional<QString> input(const InputRequest& request) override;
    QString chooseFile(const FileRequest& request) override;

    void answer(MsgResult r) { answers_.push_back(r); }
    void answerInput(std::optional<QString> text) { inputs_.push_back(std::move(text)); }
    void answerFile(QString path) { files_.push_back(std::move(path)); }

    const std::vector<Shown>& shown() const { return shown_; }
    // The file choices asked for, in order: open or save, filter, starting path.
    const std::vector<FileRequest>& fileRequests() const { return fileRequests_; }
    QStringList messages() const;          // texts of the message boxes, in order
    QString lastMessage() const;
    QString lastTitle() const;
    void clear();

private:
    std::vector<Shown> shown_;
    std::vector<FileRequest> fileRequests_;
    std::deque<MsgResult> answers_;
    std::deque<std::optional<QString>> inputs_;
    std::deque<QString> files_;
};
