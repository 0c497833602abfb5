// The attachment store: whole files in, own bytes out, programs only saved.
#include "opener_fixture.h"
#include "support/DbFixture.h"

#include "platform/AppPaths.h"
#include "platform/AttachmentStore.h"
#include "platform/DesktopServices.h"

#include <QFile>
#include <QTemporaryDir>

TEST(AttachmentStore, NamesAndRunnableKinds)
{
    // Both separators are cut whatever the platform, so a path stored with backslashes still
    // yields just its last part.
    EXPECT_EQ(AttachmentBaseName(QStringLiteral("C:\\合同\\扫描.pdf")), QStringLiteral("扫描.pdf"));
    EXPECT_EQ(AttachmentBaseName(QStringLiteral("/tmp/a/b.docx")), QStringLiteral("b.docx"));
    EXPECT_EQ(AttachmentBaseName(QStringLiteral("plain.txt")), QStringLiteral("plain.txt"));
    // The case of the extension does not matter, and a trailing dot does not hide it: Windows
    // drops such a dot, so "evil.exe." would be saved as evil.exe.
    for (const char* name : {"setup.exe", "RUN.BAT", "x.js", "a.ps1", "evil.exe.", "link.lnk", "page.html", "t.sh"})
        EXPECT_TRUE(IsRunnableFileName(QString::fromUtf8(name))) << name;
    // Only the last extension counts, so a.exe.pdf is a pdf, and "exe" without a dot has no
    // extension at all.
    for (const char* name : {"合同.pdf", "scan.JPG", "表.xlsx", "readme", "exe", "a.exe.pdf"})
        EXPECT_FALSE(IsRunnableFileName(QString::fromUtf8(name))) << name;
}

using AttachmentStoreTest = OpenerTest;

TEST_F(AttachmentStoreTest, RoundTripBySize)
{
    // 7 and 8 sit on either side of the smallest content that is opened; the last size is no
    // multiple of a power-of-two block, so a partial final block is covered too.
    for (int size : {0, 7, 8, 5 * 1024 * 1024 + 3}) {
        QByteArray bytes(size, '\0');
        // A period of 251 never lines up with power-of-two blocks, so a lost or swapped block
        // changes the bytes.
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i % 251);
        const QString path = dir.path() + QStringLiteral("/f%1.pdf").arg(size);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const auto file = ReadAttachmentFile(path);
        ASSERT_TRUE(file) << size;
        EXPECT_EQ(file->name, QStringLiteral("f%1.pdf").arg(size));
        EXPECT_EQ(file->content, bytes);
        const qsizetype before = opener->files.size();
        const AttachmentOpening r = OpenAttachment(file->name, file->content);
        // Short files are still read back whole above; only opening them is declined, and the
        // opener receives nothing.
        if (size < 8) {
            EXPECT_EQ(r, AttachmentOpening::NothingToOpen) << size;
            EXPECT_EQ(opener->files.size(), before);
            continue;
        }
        ASSERT_EQ(r, AttachmentOpening::Opened) << size;
        QFile out(opener->files.last());
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(out.readAll(), bytes);
    }
    EXPECT_FALSE(ReadAttachmentFile(dir.path() + QStringLiteral("/missing.pdf")));
    EXPECT_EQ(dialogs().lastTitle(), QStringLiteral("写图像数据出错!"));
}

TEST_F(AttachmentStoreTest, ProgramsAreSavedNotOpened)
{
    dialogs().answerFile({});
    // The content is longer than 8 bytes, so the result comes from the empty dialog answer and not
    // from the size limit.
    EXPECT_EQ(OpenAttachment(QStringLiteral("tool.exe"), QByteArray("MZ.........")), AttachmentOpening::Cancelled);
    const QString target = dir.path() + QStringLiteral("/kept.exe");
    dialogs().answerFile(target);
    EXPECT_EQ(OpenAttachment(QStringLiteral("tool.exe"), QByteArray("MZ.........")), AttachmentOpening::Saved);
    EXPECT_TRUE(opener->files.isEmpty());
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("MZ........."));
}
