// The one error type of the program: it carries the Chinese text the user should see.
#pragma once

#include <QString>
#include <exception>

class AppError : public std::exception {
public:
    explicit AppError(QString message, QString title = {});

    const QString& message() const { return message_; }
    // Empty when the screen chooses the title.
    const QString& title() const { return title_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QString title_;
    QByteArray utf8_;
};
