// Opening files and addresses with the desktop's default program, and starting other programs.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    virtual bool openFile(const QString& path) = 0;
    virtual bool openUrl(const QString& url) = 0;
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
};

namespace DesktopServices {

bool OpenFile(const QString& path);
bool OpenUrl(const QString& url);
bool StartProgram(const QString& program, const QStringList& arguments = {});

// Replaces the opener (tests); nullptr restores the real one. Returns the previous one.
std::unique_ptr<DesktopOpener> SetOpener(std::unique_ptr<DesktopOpener> opener);

} // namespace DesktopServices

// Records what would have been opened.
class RecordingOpener : public DesktopOpener {
public:
    bool openFile(const QString& path) override { files << path; return result; }
    bool openUrl(const QString& url) override { urls << url; return result; }
    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        programs << (program + u' ' + arguments.join(u' ')).trimmed();
        return result;
    }
    QStringList files, urls, programs;
    bool result = true;
};
