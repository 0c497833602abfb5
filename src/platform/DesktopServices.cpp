/*
 * Forwards requests to open files, open addresses and start programs to one process-wide opener
 * that can be swapped. The slot fills itself with the Qt-backed opener on first use and SetOpener
 * refills it at once, so the forwarding functions can dereference it without a null check.
 */
#include "platform/DesktopServices.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace {

class SystemOpener : public DesktopOpener {
public:
    bool openFile(const QString& path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
    bool openUrl(const QString& url) override { return QDesktopServices::openUrl(QUrl(url)); }
    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        // The program runs on after this process ends; true says only that it was started.
        return QProcess::startDetached(program, arguments);
    }
};

std::unique_ptr<DesktopOpener>& slot()
{
    static std::unique_ptr<DesktopOpener> opener = std::make_unique<SystemOpener>();
    return opener;
}

} // namespace

namespace DesktopServices {

bool OpenFile(const QString& path) { return slot()->openFile(path); }
bool OpenUrl(const QString& url) { return slot()->openUrl(url); }
bool StartProgram(const QString& program, const QStringList& arguments) { return slot()->startProgram(program, arguments); }

std::unique_ptr<DesktopOpener> SetOpener(std::unique_ptr<DesktopOpener> opener)
{
    auto previous = std::move(slot());
    slot() = opener ? std::move(opener) : std::make_unique<SystemOpener>();
    return previous;
}

} // namespace DesktopServices
