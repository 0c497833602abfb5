// The one store of attached files (contracts, hires, resignations): a file is read whole before it is
// stored, and an attachment is opened from its own stored bytes in the private temporary folder with the
// desktop's default program; executables and scripts are never opened, only saved where the user chooses.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

struct AttachmentFile {
    QString name;        // base name with extension
    QByteArray content;  // the whole file
};

// The part of a path after its last "\" or "/"; the whole text when it holds neither.
QString AttachmentBaseName(const QString& path);
// Reads the chosen file whole; nullopt (the reason already shown) when it cannot be read completely.
std::optional<AttachmentFile> ReadAttachmentFile(const QString& path);
// Programs and scripts the desktop would run rather than show.
bool IsRunnableFileName(const QString& name);

enum class AttachmentOpening { Opened, Saved, Cancelled, NothingToOpen, Failed };
// Opens a stored attachment: its bytes are written under its base name into the private temporary folder
// and that file (never an older one of the same name) is handed to the desktop. A runnable file is only
// saved where the user chooses. Content under 8 bytes is not written out and nothing is opened.
AttachmentOpening OpenAttachment(const QString& name, const QVariant& content);
