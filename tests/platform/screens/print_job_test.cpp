// Printing on a printer: the program's own PDF goes to the print system, whose answer is read; a refused
// job is told in Chinese and the user sends it again or keeps it as a PDF file.
#include "support/DbFixture.h"

#include "platform/Dialogs.h"
#include "platform/screens/Printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cups/ipp.h>

#include <deque>

namespace {

const QString kPrinter = QStringLiteral("财务室打印机");

// A print system with one printer, answering each job from a script (taken when the script runs out);
// what each job's file held is kept, the printer having taken it.
class ScriptedPrintSystem : public PrintSystem {
public:
    struct Taken {
        Job job;
        QByteArray pdf;
    };
    QString defaultPrinter() const override { return kPrinter; }
    bool hasDefaultPrinter() const override { return hasDefault; }
    Answer submit(const Job& job) override
    {
        QFile file(job.pdfPath);
        jobs.push_back({job, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()});
        if (answers.empty())
            return {};
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // The later looks at a job that was sent, from their own script (done when it runs out).
    std::optional<Answer> follow(const QString& printer, int job) override
    {
        followed.push_back({printer, job});
        if (looks.empty())
            return Answer{};
        const std::optional<Answer> look = looks.front();
        looks.pop_front();
        return look;
    }
    std::deque<Answer> answers;
    std::deque<std::optional<Answer>> looks;
    std::vector<Taken> jobs;
    std::vector<std::pair<QString, int>> followed;
    bool hasDefault = true;  // false: kPrinter is merely the system's first
};

bool wholePdf(const QByteArray& bytes)
{
    return bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF");
}

class PrintJobTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(home_.isValid());
        // Kept printouts go to the documents folder of a home of the test's own.
        savedHome_ = qgetenv("HOME");
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
        auto system = std::make_unique<ScriptedPrintSystem>();
        system_ = system.get();
        PrintSystem::Set(std::move(system));
    }
    void TearDown() override
    {
        qputenv("HOME", savedHome_);
        if (savedConfig_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig_);
        UiTest::TearDown();
    }

    // The PDF files anywhere under the test's home.
    QStringList keptFiles() const
    {
        QStringList files;
        for (const QString& folder : {home_.path(), home_.filePath(QStringLiteral("Documents"))}) {
            for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
                files.append(f.filePath());
        }
        return files;
    }

    static void printSlip(Printer& printer)
    {
        printer.Print(QStringLiteral("工资条"));
        printer.NewPage();
        printer.Print(QStringLiteral("第二页"));
        printer.EndDoc();
    }

    QTemporaryDir home_;
    QByteArray savedHome_, savedConfig_;
    ScriptedPrintSystem* system_ = nullptr;
};

TEST_F(PrintJobTest, TheWholeDocumentGoesToThePrinterAsOnePdfWithItsPaper)
{
    Printer printer;
    EXPECT_FALSE(printer.printsToPdf());
    EXPECT_EQ(printer.DeviceName(), kPrinter);
    printSlip(printer);
    ASSERT_TRUE(printer.setOrientation(Printer::vbPRORLandscape));
    printSlip(printer);

    ASSERT_EQ(system_->jobs.size(), 2u);
    for (const auto& taken : system_->jobs) {
        EXPECT_EQ(taken.job.printer, kPrinter);
        EXPECT_EQ(taken.job.paper, QStringLiteral("A4"));
        EXPECT_TRUE(wholePdf(taken.pdf)) << taken.pdf.left(200).toStdString();
        EXPECT_EQ(taken.pdf.count("/Type /Page "), 2) << "both pages in one job";
        EXPECT_FALSE(QFile::exists(taken.job.pdfPath)) << "a job taken leaves no file behind";
    }
    EXPECT_FALSE(system_->jobs[0].job.landscape);
    EXPECT_TRUE(system_->jobs[1].job.landscape);
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
    EXPECT_TRUE(keptFiles().isEmpty());
}

// Refused: the user is told why and chooses; cancelling keeps the printout as a private PDF file, named.
TEST_F(PrintJobTest, ARefusedJobIsToldAndKeptAsAPdfFile)
{
    const QString refusal = QStringLiteral("打印机已设为不接受新的打印任务");
    system_->answers = {{PrintSystem::Answer::Kind::Refused, refusal, QStringLiteral("Destination \"x\" is not accepting jobs.")}};
    dialogs().answer(MsgResult::Cancel);
    Printer printer;
    printSlip(printer);

    ASSERT_EQ(system_->jobs.size(), 1u);
    const QStringList messages = dialogs().messages();
    ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
    EXPECT_EQ(messages[0], QStringLiteral("打印机“%1”没有接受打印任务：%2\n是否重新发送？选择“取消”则把打印内容保存为PDF文件。")
                               .arg(kPrinter, refusal));
    EXPECT_EQ(dialogs().shown()[0].buttons, MsgButtons::RetryCancel);
    const QStringList kept = keptFiles();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(messages[1], QStringLiteral("打印内容已保存为PDF文件：\n") + QDir::toNativeSeparators(kept[0]));
    QFile file(kept[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), system_->jobs[0].pdf) << "the document refused is the one kept";
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
    EXPECT_FALSE(QFile::exists(system_->jobs[0].job.pdfPath));
    EXPECT_EQ(printer.Page(), 0);
}

TEST_F(PrintJobTest, ARefusedJobCanBeSentAgain)
{
    system_->answers = {{PrintSystem::Answer::Kind::Refused, QStringLiteral("打印服务暂时不可用"), QStringLiteral("Unable to connect.")},
                        {PrintSystem::Answer::Kind::Refused, QStringLiteral("打印机忙"), QStringLiteral("Printer busy.")}};
    dialogs().answer(MsgResult::Retry);
    dialogs().answer(MsgResult::Retry);
    Printer printer;
    printSlip(printer);

    ASSERT_EQ(system_->jobs.size(), 3u);
    EXPECT_EQ(system_->jobs[2].pdf, system_->jobs[0].pdf);
    EXPECT_EQ(dialogs().messages().size(), 2);
    EXPECT_TRUE(dialogs().lastMessage().contains(QStringLiteral("打印机忙")));
    EXPECT_TRUE(keptFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(system_->jobs[2].job.pdfPath));
}

// CUPS itself: a job for a queue that does not exist is refused with its reason, whether or not a CUPS
// server runs here (nothing is printed).
TEST_F(PrintJobTest, CupsRefusesAJobForAQueueThatDoesNotExist)
{
    PrintSystem::Set(nullptr);
    const QString pdf = home_.filePath(QStringLiteral("job.pdf"));
    {
        Printer printer(pdf);
        printer.Print(QStringLiteral("工资条"));
        printer.EndDoc();
    }
    ASSERT_TRUE(QFile::exists(pdf));
    const PrintSystem::Answer answer =
        PrintSystem::Current().submit({QStringLiteral("no-such-queue-for-tests"), pdf, QStringLiteral("test"), QStringLiteral("A4"), false});
    EXPECT_EQ(answer.kind, PrintSystem::Answer::Kind::Refused);
    // Said in Chinese; CUPS's own English is for the log.
    EXPECT_FALSE(answer.why.isEmpty());
    EXPECT_FALSE(answer.why.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << answer.why.toStdString();
    EXPECT_FALSE(answer.detail.isEmpty());
}

// A job the print system took but will not print (a paused queue, a device that cannot be reached, a job
// held or failed): nothing is asked, the user is told in Chinese why, and the printout is kept as a PDF
// file, named; the print system's own words go to the log.
TEST_F(PrintJobTest, AJobTakenButNotPrintingIsToldAndKept)
{
    const struct {
        const char* label;
        QString why;
        QString detail;
    } cases[] = {
        {"paused queue", QStringLiteral("打印机已暂停，要等打印机恢复后才会打印"), QStringLiteral("printer state 5 (paused)")},
        {"dead device", QStringLiteral("打印任务失败，没有打印"), QStringLiteral("job 7 state 8 (aborted)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const QString& f : keptFiles())
            QFile::remove(f);
        system_->jobs.clear();
        system_->answers = {{PrintSystem::Answer::Kind::WillNotPrint, c.why, c.detail}};
        dialogs().clear();
        Printer printer;
        printSlip(printer);

        ASSERT_EQ(system_->jobs.size(), 1u);
        const QStringList kept = keptFiles();
        ASSERT_EQ(kept.size(), 1);
        ASSERT_EQ(dialogs().messages().size(), 1) << dialogs().messages().join(u'\n').toStdString();
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("打印机“%1”接受了打印任务，但%2。\n打印内容已保存为PDF文件：\n%3")
                                               .arg(kPrinter, c.why, QDir::toNativeSeparators(kept[0])));
        EXPECT_EQ(dialogs().shown()[0].buttons, MsgButtons::Ok);
        QFile file(kept[0]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), system_->jobs[0].pdf);
        EXPECT_FALSE(QFile::exists(system_->jobs[0].job.pdfPath));
        QFile log(qEnvironmentVariable("HR_DATA_DIR") + QStringLiteral("/yuntai.log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(c.detail));
    }
}

// What CUPS shows of a job it took and of its queue (IPP states: job 3 pending, 4 held, 5 processing,
// 6 stopped, 7 canceled, 8 aborted, 9 completed, 0 no longer listed; printer 3 idle, 4 processing,
// 5 stopped). A job waiting its turn or printing is under way whatever CUPS says meanwhile; only a job
// held, stopped, cancelled or aborted, or its printer stopped or offline, is not printing, said in Chinese.
TEST(CupsJobAnswer, AJobIsPrintingUntilItOrItsPrinterStops)
{
    using Kind = PrintSystem::Answer::Kind;
    const QString finishing = QStringLiteral("Waiting for printer to finish.");
    const QString unreachable = QStringLiteral("The printer may not exist or is unavailable at this time.");
    const QString paused = QStringLiteral("打印机已暂停，要等打印机恢复后才会打印");
    const struct {
        int job, printer;
        const char* reasons;
        QString message;
        std::optional<Kind> kind;  // nullopt: still under way
        QString why;
    } cases[] = {
        {9, 3, "none", {}, Kind::Printing, {}},
        {9, 3, "none", unreachable, Kind::Printing, {}},  // done after all
        {0, 3, "none", {}, Kind::Sent, {}},               // gone from the list: nothing more to learn
        {5, 4, "none", {}, std::nullopt, {}},
        {5, 4, "none", finishing, std::nullopt, {}},      // a slow printer closing the job
        {5, 4, "none", unreachable, std::nullopt, {}},    // retried by CUPS until its printer stops
        {5, 4, "connecting-to-device", {}, std::nullopt, {}},
        {5, 4, "toner-low-warning", {}, std::nullopt, {}},
        {5, 4, "media-empty-error", {}, std::nullopt, {}},
        {3, 4, "none", {}, std::nullopt, {}},             // waiting its turn
        {3, 3, "none", unreachable, std::nullopt, {}},    // back to pending for a retry
        {4, 3, "none", {}, Kind::WillNotPrint, QStringLiteral("打印任务被挂起，要等有人释放后才会打印")},
        {6, 5, "none", {}, Kind::WillNotPrint, QStringLiteral("打印任务已停止，没有打印")},
        {6, 4, "none", finishing, Kind::WillNotPrint, QStringLiteral("打印任务已停止，没有打印")},
        {7, 3, "none", {}, Kind::WillNotPrint, QStringLiteral("打印任务已被取消，没有打印")},
        {8, 3, "none", unreachable, Kind::WillNotPrint, QStringLiteral("打印任务失败，没有打印")},  // a failing backend
        {3, 5, "paused", {}, Kind::WillNotPrint, paused},  // cupsdisable
        {5, 5, "paused", finishing, Kind::WillNotPrint, paused},
        {3, 4, "offline-report", {}, Kind::WillNotPrint, QStringLiteral("打印机处于离线状态，打印任务暂时不会打印")},
        {5, 4, "offline-report", unreachable, Kind::WillNotPrint, QStringLiteral("打印机处于离线状态，打印任务暂时不会打印")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.job << ' ' << c.printer << ' ' << c.reasons << ' ' << c.message.toStdString());
        const auto answer = CupsJobAnswer({c.job, c.printer, QString::fromLatin1(c.reasons), c.message});
        ASSERT_EQ(answer.has_value(), c.kind.has_value());
        if (!answer)
            continue;
        EXPECT_EQ(answer->kind, *c.kind);
        EXPECT_EQ(answer->why, c.why);
        EXPECT_EQ(answer->job, 0);
    }
}

// A job taken and still under way when the watch ends: EndDoc returns without a word and the job is
// followed while the screen goes on. Printed at last (a slow printer, CUPS's progress messages meanwhile):
// nothing is ever said and no file is left. Failing later (the job stopped, its printer stopped): the user
// is told in Chinese what became of it and has the very document as a PDF file, written only then.
TEST_F(PrintJobTest, AJobStillUnderWayIsFollowedAndSaidOnlyWhenItFails)
{
    using Kind = PrintSystem::Answer::Kind;
    const struct {
        const char* label;
        std::deque<std::optional<PrintSystem::Answer>> looks;
        QString why;  // empty: it printed
    } cases[] = {
        {"a slow printer", {std::nullopt, std::nullopt, PrintSystem::Answer{}}, {}},
        {"a processing message",
         {CupsJobAnswer({IPP_JSTATE_PROCESSING, IPP_PSTATE_PROCESSING, QStringLiteral("none"),
                         QStringLiteral("Waiting for printer to finish.")}),
          CupsJobAnswer({IPP_JSTATE_COMPLETED, IPP_PSTATE_IDLE, QStringLiteral("none"), {}})},
         {}},
        {"a stopped job",
         {std::nullopt, CupsJobAnswer({IPP_JSTATE_STOPPED, IPP_PSTATE_PROCESSING, QStringLiteral("none"), {}})},
         QStringLiteral("打印任务已停止，没有打印")},
        {"a stopped printer",
         {CupsJobAnswer({IPP_JSTATE_PROCESSING, IPP_PSTATE_STOPPED, QStringLiteral("paused"),
                         QStringLiteral("Waiting for printer to finish.")})},
         QStringLiteral("打印机已暂停，要等打印机恢复后才会打印")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        dialogs().clear();
        system_->jobs.clear();
        system_->followed.clear();
        system_->answers = {{Kind::Sent, {}, QStringLiteral("job 41 state 5"), 41}};
        system_->looks = c.looks;
        Printer printer;
        printSlip(printer);
        EXPECT_TRUE(system_->followed.empty()) << "the screen is not held to watch";
        EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
        ASSERT_EQ(system_->jobs.size(), 1u);
        EXPECT_FALSE(QFile::exists(system_->jobs[0].job.pdfPath));
        EXPECT_TRUE(keptFiles().isEmpty()) << "nothing is written while the job is under way";

        ASSERT_TRUE(QTest::qWaitFor([&] { return system_->looks.empty() && system_->followed.size() == c.looks.size(); }, 10000));
        QTest::qWait(1200);
        EXPECT_EQ(system_->followed.size(), c.looks.size()) << "no look after the job is settled";
        for (const auto& [printerName, job] : system_->followed) {
            EXPECT_EQ(printerName, kPrinter);
            EXPECT_EQ(job, 41);
        }
        const QStringList kept = keptFiles();
        if (c.why.isEmpty()) {
            EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
            EXPECT_TRUE(kept.isEmpty());
            continue;
        }
        ASSERT_EQ(kept.size(), 1);
        ASSERT_EQ(dialogs().messages().size(), 1);
        EXPECT_EQ(dialogs().lastMessage(), QStringLiteral("打印机“%1”接受了打印任务，但%2。\n打印内容已保存为PDF文件：\n%3")
                                               .arg(kPrinter, c.why, QDir::toNativeSeparators(kept[0])));
        EXPECT_EQ(dialogs().shown()[0].icon, MsgIcon::Exclamation);
        QFile file(kept[0]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), system_->jobs[0].pdf) << "the document followed is the one kept";
        EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
        file.close();
        QFile::remove(kept[0]);
    }
}

// A job that follows the print system that took it is dropped with it: a test's follow never reaches
// another's system.
TEST_F(PrintJobTest, AFollowedJobGoesWithItsPrintSystem)
{
    system_->answers = {{PrintSystem::Answer::Kind::Sent, {}, {}, 7}};
    Printer printer;
    printSlip(printer);
    auto next = std::make_unique<ScriptedPrintSystem>();
    ScriptedPrintSystem* other = next.get();
    PrintSystem::Set(std::move(next));
    QTest::qWait(1500);
    EXPECT_TRUE(other->followed.empty());
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

// A system with printers but no default one: printouts go to its first, and the first printout since the
// start says so, whatever became of it; the later ones say nothing of it.
TEST_F(PrintJobTest, WithoutADefaultPrinterTheUserIsToldOncePerStart)
{
    system_->hasDefault = false;
    const QString note = QStringLiteral("本机没有设定默认打印机，");
    const struct {
        const char* label;
        PrintSystem::Answer answer;
        QString said;   // the beginning of the first printout's first message
        QString later;  // that of the next printout's, empty when it says nothing
    } cases[] = {
        {"done", {}, note + QStringLiteral("打印内容已送往打印机“%1”。").arg(kPrinter), {}},
        {"sent", {PrintSystem::Answer::Kind::Sent, {}, {}, 3}, note + QStringLiteral("打印内容已送往打印机“%1”。").arg(kPrinter), {}},
        {"held", {PrintSystem::Answer::Kind::WillNotPrint, QStringLiteral("打印任务被挂起，要等有人释放后才会打印"), {}, 0},
         note + QStringLiteral("打印内容送往了打印机“%1”。\n打印机“%1”接受了打印任务，但").arg(kPrinter),
         QStringLiteral("打印机“%1”接受了打印任务，但").arg(kPrinter)},
        {"refused", {PrintSystem::Answer::Kind::Refused, QStringLiteral("打印服务暂时不可用"), {}, 0},
         note + QStringLiteral("打印内容送往了打印机“%1”。\n打印机“%1”没有接受打印任务").arg(kPrinter),
         QStringLiteral("打印机“%1”没有接受打印任务").arg(kPrinter)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A start of its own for each case: the program's print system is made once per start.
        auto system = std::make_unique<ScriptedPrintSystem>();
        system_ = system.get();
        system_->hasDefault = false;
        PrintSystem::Set(std::move(system));
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            dialogs().clear();
            dialogs().answer(MsgResult::Cancel);
            system_->answers = {c.answer};
            Printer printer;
            printSlip(printer);
            const QString expected = round == 0 ? c.said : c.later;
            const QStringList messages = dialogs().messages();
            EXPECT_EQ(messages.value(0).left(expected.size()), expected) << messages.join(u'\n').toStdString();
            EXPECT_EQ(messages.isEmpty(), expected.isEmpty());
            for (const QString& f : keptFiles())
                QFile::remove(f);
        }
    }
}

// The print system's default queue, else its first: a machine with queues but no default still prints.
TEST(PreferredPrinter, TheDefaultQueueElseTheFirst)
{
    struct Case {
        const char* systemDefault;
        QStringList queues;
        const char* chosen;
    };
    const Case cases[] = {
        {"", {}, ""},
        {"", {QStringLiteral("财务室"), QStringLiteral("人事部")}, "财务室"},
        {"人事部", {QStringLiteral("财务室"), QStringLiteral("人事部")}, "人事部"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreferredPrinter(QString::fromUtf8(c.systemDefault), c.queues), QString::fromUtf8(c.chosen)) << c.chosen;
}

// Where the default printer is a virtual PDF printer (cups-pdf), a printout goes through without a word.
TEST_F(PrintJobTest, CupsTakesAJobForAVirtualPdfPrinter)
{
    PrintSystem::Set(nullptr);
    const QString name = PrintSystem::Current().defaultPrinter();
    if (name.isEmpty() || !QPrinterInfo::printerInfo(name).makeAndModel().contains(QLatin1String("PDF"), Qt::CaseInsensitive))
        GTEST_SKIP() << "no virtual PDF printer (cups-pdf) is the default printer here";
    Printer printer;
    EXPECT_EQ(printer.DeviceName(), name);
    printSlip(printer);
    EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().lastMessage().toStdString();
}

} // namespace
