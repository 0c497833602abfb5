/*
 * Keeps two process-wide statics: a factory for the program's own backend and the backend in use.
 * The Dialogs functions pack their arguments into a request and pass it to the backend in use.
 * SetBackend swaps that backend alone, while SetProgramBackend also changes the factory, from
 * which a later SetBackend(nullptr) builds again. DialogRecorder is a backend that notes each
 * request first and then answers from queues filled beforehand.
 */
#include "platform/Dialogs.h"

#include <QDebug>

namespace {

// Before the program's dialog boxes are installed (a process without screens) nobody can answer: the
// message goes to the log and the cancelling answer is taken, so nothing is done on an unseen question.
class UnattendedBackend : public DialogBackend {
public:
    MsgResult message(const MessageRequest& r) override
    {
        qWarning().noquote() << r.title << r.text;
        switch (r.buttons) {
        // A lone OK button offers no cancelling answer, so Ok is the only reply that fits.
        case MsgButtons::Ok: return MsgResult::Ok;
        case MsgButtons::OkCancel:
        case MsgButtons::RetryCancel:
        case MsgButtons::YesNoCancel: return MsgResult::Cancel;
        case MsgButtons::YesNo: return MsgResult::No;
        case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
        }
        return MsgResult::Ok;
    }
    std::optional<QString> input(const InputRequest&) override { return std::nullopt; }
    QString chooseFile(const FileRequest&) override { return {}; }
};

std::function<std::unique_ptr<DialogBackend>()>& programBackend()
{
    static std::function<std::unique_ptr<DialogBackend>()> make = [] { return std::make_unique<UnattendedBackend>(); };
    return make;
}

std::unique_ptr<DialogBackend>& backendSlot()
{
    // Built on first use, by the factory set at that moment.
    static std::unique_ptr<DialogBackend> backend = programBackend()();
    return backend;
}

} // namespace

namespace Dialogs {

QString AppTitle()
{
    return QStringLiteral("芸台");
}
QString ExeTitle()
{
    // Where the original titled messages with its executable's name: the program's own title, never an
    // English file name.
    return AppTitle();
}

MsgResult Message(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title, int defaultButton)
{
    return backendSlot()->message({text, title, buttons, icon, defaultButton});
}

void Info(const QString& text, const QString& title)
{
    Message(text, MsgButtons::Ok, MsgIcon::Information, title);
}

void Warning(const QString& text, const QString& title)
{
    Message(text, MsgButtons::Ok, MsgIcon::Exclamation, title);
}

void Error(const QString& text, const QString& title)
{
    Message(text, MsgButtons::Ok, MsgIcon::Critical, title);
}

bool Ask(const QString& text, const QString& title, MsgIcon icon)
{
    // Any result other than Yes counts as a refusal, so a cancelling answer also gives false.
    return Message(text, MsgButtons::YesNo, icon, title) == MsgResult::Yes;
}

std::optional<QString> Input(const QString& prompt, const QString& title, const QString& defaultText)
{
    return backendSlot()->input({prompt, title, defaultText});
}

QString OpenFile(const QString& title, const QString& filter, const QString& initialPath)
{
    return backendSlot()->chooseFile({FileChoice::Open, title, filter, initialPath});
}

QString SaveFile(const QString& title, const QString& filter, const QString& initialPath)
{
    return backendSlot()->chooseFile({FileChoice::Save, title, filter, initialPath});
}

QString ChooseFolder(const QString& title, const QString& initialPath)
{
    return backendSlot()->chooseFile({FileChoice::Folder, title, {}, initialPath});
}
std::unique_ptr<DialogBackend> SetBackend(std::unique_ptr<DialogBackend> backend)
{
    auto previous = std::move(backendSlot());
    backendSlot() = backend ? std::move(backend) : programBackend()();
    return previous;
}

// The factory must hold a callable that returns a backend, because the Dialogs functions
// dereference the slot unchecked. It must also bear repeated calls: if the slot was never used
// before, the factory runs once for the new backend and once for the slot's own initialisation,
// whose result is replaced here.
void SetProgramBackend(std::function<std::unique_ptr<DialogBackend>()> make)
{
    programBackend() = std::move(make);
    backendSlot() = programBackend()();
}

} // namespace Dialogs

// ---- DialogRecorder

MsgResult DialogRecorder::message(const MessageRequest& r)
{
    // Recorded before an answer is looked for, so the message is kept whether or not one was
    // scripted.
    shown_.push_back({Shown::Kind::Message, r.text, r.title, r.buttons, r.icon});
    // Scripted answers are used up in order and are not matched against the buttons: a queued Yes
    // is returned even for an OK box.
    if (!answers_.empty()) {
        const MsgResult a = answers_.front();
        answers_.pop_front();
        return a;
    }
    switch (r.buttons) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel: return MsgResult::Ok;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return MsgResult::Yes;
    case MsgButtons::RetryCancel: return MsgResult::Retry;
    case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
    }
    return MsgResult::Ok;
}

std::optional<QString> DialogRecorder::input(const InputRequest& r)
{
    shown_.push_back({Shown::Kind::Input, r.prompt, r.title, MsgButtons::OkCancel, MsgIcon::None});
    if (inputs_.empty())
        return std::nullopt;
    // A queued nullopt scripts a cancelled input and uses up its place in the queue. A queued
    // empty string is different: it comes back as text the user confirmed.
    const bool given = inputs_.front().has_value();
    const QString text = given ? *inputs_.front() : QString();
    inputs_.pop_front();
    if (!given)
        return std::nullopt;
    return text;
}

QString DialogRecorder::chooseFile(const FileRequest& r)
{
    // A file request has no text of its own, so its title fills both fields; the filter and
    // starting path are kept only in fileRequests_.
    shown_.push_back({Shown::Kind::File, r.title, r.title, MsgButtons::OkCancel, MsgIcon::None});
    fileRequests_.push_back(r);
    if (files_.empty())
        return {};
    QString a = files_.front();
    files_.pop_front();
    return a;
}

QStringList DialogRecorder::messages() const
{
    QStringList out;
    for (const auto& s : shown_)
        if (s.kind == Shown::Kind::Message)
            out << s.text;
    return out;
}

QString DialogRecorder::lastMessage() const
{
    // Searches from the newest entry and passes over inputs and file choices. The empty result for
    // "no message yet" looks the same as a message with empty text.
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it)
        if (it->kind == Shown::Kind::Message)
            return it->text;
    return {};
}

QString DialogRecorder::lastTitle() const
{
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it)
        if (it->kind == Shown::Kind::Message)
            return it->title;
    return {};
}

// Drops unused scripted answers along with the records, so a new script has to be queued after
// this call.
void DialogRecorder::clear()
{
    shown_.clear();
    fileRequests_.clear();
    answers_.clear();
    inputs_.clear();
    files_.clear();
}
