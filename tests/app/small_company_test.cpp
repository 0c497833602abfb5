// A small company run through the program's own services from the hires to the bank file: two
// departments, four employees with four-digit staff numbers, March 2024. One employee is paid wholly by
// card, one has a fixed card amount, one moves to the other attendance unit on the 16th, and the late
// days of another are settled by automatic processing after his sheet was opened again. Every figure is
// worked out by hand beside its check.
#include "small_company_fixture.h"
#include "platform/screens/MainConnection.h"

namespace {

TEST_F(SmallCompany, FromTheHiresToTheBankFile)
{
    const ClerkUser clerk{QStringLiteral("D1"), QStringLiteral("P01"), QStringLiteral("H001")};
    const QString a = QStringLiteral("1001"), b = QStringLiteral("1002"), c = QStringLiteral("1003"), d = QStringLiteral("1004");

    // ---- February 20th: the organisation, four hires from March 1st, attendance and payroll set-up.
    organisation();
    for (const Hire& h : {Hire{"1001", "赵一", "P11", "19850102"}, Hire{"1002", "钱二", "P12", "19880304"},
                          Hire{"1003", "孙三", "P21", "19900506"}, Hire{"1004", "李四", "P22", "19920708"}})
        hire(h);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM 岗位员工new WHERE 员工代号 IN ('1001', '1002', '1003', '1004') "
                                   "AND 主要岗位 = 1 AND 离岗日期 IS NULL"))
                  .toInt(),
              4);
    // 钱二 also keeps the files (档案员, a second post without attendance or pay of its own); his personnel
    // cost is split 70 to 出纳 and 30 to 档案员, a split that must total 100.
    PostingOrder second;
    second.staffNo = b;
    second.formPost = QStringLiteral("P12");
    second.newPost = QStringLiteral("P14");
    second.date = kMarch1;
    PartTimePosting(db(), second, {QStringLiteral("H001"), GetServerDate()});
    const auto split = [&](const char* cashier, const char* files) {
        return std::vector<CostShareLine>{{QStringLiteral("D1"), QStringLiteral("P12"), QString::fromUtf8(cashier)},
                                          {QStringLiteral("D1"), QStringLiteral("P14"), QString::fromUtf8(files)}};
    };
    EXPECT_EQ(messageOf([&] { SaveCostShares(db(), b, LoadCostShares(db(), b, today()), split("70", "20"), today()); }), kShareTotalMessage);
    EXPECT_TRUE(SaveCostShares(db(), b, LoadCostShares(db(), b, today()), split("70", "30"), today()));
    attendanceSetUp();
    payrollSetUp();
    // 赵一 wholly by card; 钱二 3000 to his card, the rest in cash; 孙三 and 李四 in cash.
    paySetUp(a, QStringLiteral("P11"), QStringLiteral("8000"), true, QString(), QStringLiteral("62220001"));
    paySetUp(b, QStringLiteral("P12"), QStringLiteral("6000"), false, QStringLiteral("3000"), QStringLiteral("62220002"));
    paySetUp(c, QStringLiteral("P21"), QStringLiteral("5000"), false, QString(), QString());
    paySetUp(d, QStringLiteral("P22"), QStringLiteral("4500"), false, QString(), QString());
    // Everybody works to the schedule, not to the day-shift hours.
    std::vector<qint64> members;
    for (const SqlRow& r : db().rows(QStringLiteral("SELECT ID FROM 员工考勤部门设置")))
        members.push_back(r.integer(u"ID"));
    ASSERT_EQ(members.size(), 4u);
    SetMemberFlag(db(), members, MemberFlag::DayShift, false);

    // ---- February 26th: March's schedule of each department.
    at(QDate(2024, 2, 26));
    schedule(QStringLiteral("D1"), {a, b});
    schedule(QStringLiteral("D2"), {c, d});

    // ---- March 16th: 孙三 moves to 仓管 of 办公室, on the office's sheet from the move on and paid on his
    // old post for March. The move ends his works membership on the 15th and starts the office one on the
    // 16th, so each day of March has one unit.
    at(QDate(2024, 3, 16));
    PostingOrder move;
    move.staffNo = c;
    move.formPost = QStringLiteral("P21");
    move.newPost = QStringLiteral("P13");
    move.date = QDate(2024, 3, 16);
    move.note = QStringLiteral("调岗");
    move.attendThisMonth = false;
    EXPECT_TRUE(TransferWarnings(db(), move, TransferKind::Main).isEmpty());
    TransferPost(db(), move, TransferKind::Main, {QStringLiteral("H001"), GetServerDate()}, false);
    const auto memberships =
        db().rows(QStringLiteral("SELECT ID, 考勤ID, 设置日期, 终止日期 FROM 员工考勤部门设置 WHERE 员工编号 = ? ORDER BY ID"), {c});
    ASSERT_EQ(memberships.size(), 2u);
    EXPECT_EQ(memberships[0].integer(u"考勤ID"), units[QStringLiteral("K2")]);
    EXPECT_EQ(memberships[0].date(u"终止日期"), QDate(2024, 3, 15));
    EXPECT_EQ(memberships[1].integer(u"考勤ID"), units[QStringLiteral("K1")]);
    EXPECT_EQ(memberships[1].date(u"设置日期"), QDate(2024, 3, 16));
    // His pay: the old roster row pays March, its copy on the new post from April.
    const auto roster = db().rows(QStringLiteral("SELECT 岗位编号, 开始日期, 终止日期 FROM 工资单类型对应员工 WHERE 员工编号 = ? ORDER BY 对应ID"),
                                  {c});
    ASSERT_EQ(roster.size(), 2u);
    EXPECT_EQ(roster[0].date(u"终止日期"), QDate(2024, 3, 31));
    EXPECT_EQ(roster[1].text(u"岗位编号"), QStringLiteral("P13"));
    EXPECT_EQ(roster[1].date(u"开始日期"), QDate(2024, 4, 1));

    // ---- April 1st: the clock records of March, imported under the four-digit codes.
    at(QDate(2024, 4, 1));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("clock.txt"));
    {
        QByteArray text;
        const std::map<QString, QString> names{{a, QStringLiteral("赵一")}, {b, QStringLiteral("钱二")},
                                               {c, QStringLiteral("孙三")}, {d, QStringLiteral("李四")}};
        for (const auto& [no, name] : names)
            for (QDate day = kMarch1; day.month() == 3; day = day.addDays(1)) {
                if (Weekend(day))
                    continue;
                // 李四 comes in at 08:20 on the 4th and at 08:12 on the 5th.
                QTime in(7, 55);
                if (no == d && day.day() == 4)
                    in = QTime(8, 20);
                if (no == d && day.day() == 5)
                    in = QTime(8, 12);
                for (const QTime& t : {in, QTime(17, 2)})
                    text += (no + u',' + name + u',' + QDateTime(day, t).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + u'\n')
                                .toUtf8();
            }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    ClockRecords read = ReadClockRecordFile(path, kMarch1, QDate(2024, 3, 31), ReadOrder::ByStaffNo);
    // 4 employees x 21 working days x 2 punches.
    ASSERT_EQ(read.punches.size(), 168u);
    const CheckCounts checked = CheckReadCodes(db(), read.codes);
    EXPECT_EQ(checked.matched, 4);
    EXPECT_EQ(checked.unmatched, 0);
    const ImportCounts imported = ImportClockRecords(db(), read, kMarch1, QDate(2024, 3, 31), std::nullopt, {});
    EXPECT_EQ(imported.inserted, 168);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据 WHERE CodeNo = '1004' AND 是否工号 = 1")).toInt(), 42);

    // ---- The two sheets built, matched and saved.
    AttendanceSheet office = BuildMonthSheet(db(), units[QStringLiteral("K1")], 2024, 3, false);
    AttendanceSheet works = BuildMonthSheet(db(), units[QStringLiteral("K2")], 2024, 3, false);
    RunMatching(db(), office, CurrentClerkUser(), MatchScope::All, today());
    RunMatching(db(), works, CurrentClerkUser(), MatchScope::All, today());
    // 21 scheduled days each, none taken off; 孙三's split at the 16th: 11 on the works' sheet (1, 4-8,
    // 11-15), 10 on the office's (18-22, 25-29), so 21 once in all.
    ASSERT_EQ(office.lines.size(), 3u);
    ASSERT_EQ(works.lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lineOf(office, a)->attendance(), 21);
    EXPECT_DOUBLE_EQ(lineOf(office, b)->attendance(), 21);
    EXPECT_DOUBLE_EQ(lineOf(office, c)->attendance(), 10);
    EXPECT_DOUBLE_EQ(lineOf(works, c)->attendance(), 11);
    EXPECT_DOUBLE_EQ(lineOf(works, d)->attendance(), 21);
    // 李四 late 20 - 5 = 15 minutes on the 4th and 12 - 5 = 7 on the 5th; nothing else is irregular.
    const SheetLine& late = *lineOf(works, d);
    std::vector<std::pair<int, double>> lateDays;
    for (const DayRecord& r : late.days)
        if (r.status != kDayNormal)
            lateDays.emplace_back(r.date.day(), r.lateMinutes);
    EXPECT_EQ(lateDays, (std::vector<std::pair<int, double>>{{4, 15}, {5, 7}}));
    for (const AttendanceSheet* s : {&office, &works})
        for (const SheetLine& l : s->lines) {
            if (l.staffNo == d)
                continue;
            for (const DayRecord& r : l.days) {
                EXPECT_EQ(r.status, kDayNormal) << l.staffNo.toStdString() << " " << r.date.day();
            }
        }
    // What automatic processing would be handed on the freshly matched sheet.
    const auto irregular = [](const std::vector<AutoDay>& days) {
        QStringList out;
        for (const AutoDay& x : days)
            if (x.resultId != 0 && (x.status != kDayNormal || x.nightShift))
                out << QStringLiteral("%1 %2 %3 late %4 early %5 overtime %6 %7 punches %8 %9%10%11")
                           .arg(x.staffNo, x.day.toString(Qt::ISODate))
                           .arg(x.status)
                           .arg(x.lateMinutes)
                           .arg(x.earlyLeaveMinutes)
                           .arg(x.overtimeHours)
                           .arg(x.overtimeKind)
                           .arg(x.punchCount)
                           .arg(x.scheduled ? 1 : 0)
                           .arg(x.noActualTimes ? 1 : 0)
                           .arg(x.processed ? 1 : 0);
        return out;
    };
    const QStringList freshDays = irregular(AutoDaysOf(works));
    EXPECT_EQ(freshDays.size(), 2);
    SaveNewAttendanceSheet(db(), office, CurrentClerkUser(), GetServerDate().date());
    SaveNewAttendanceSheet(db(), works, CurrentClerkUser(), GetServerDate().date());

    // The works' sheet cannot go with its late days unsettled.
    // The refusal names the first employee and day concerned.
    EXPECT_TRUE(messageOf([&] { SubmitAttendanceSheet(db(), works.sheetId, CurrentClerkUser(), GetServerDate()); })
                    .startsWith(kSheetIrregularDaysMessage + QStringLiteral("\n（")));

    // ---- The works' sheet opened again and its late days settled by automatic processing: 计数 as CD.
    AttendanceSheet reopened = OpenAttendanceSheet(db(), works.sheetId, false);
    LoadDayResults(db(), reopened);
    EXPECT_EQ(irregular(AutoDaysOf(reopened)).join(u'\n').toStdString(), freshDays.join(u'\n').toStdString())
        << "the sheet opened again hands over its days as the matching left them";
    AutoSettings settings;
    settings.choice[static_cast<size_t>(AutoSection::Late)] = kChoiceCount;
    settings.item[static_cast<size_t>(AutoSection::Late)] = QStringLiteral("CD 迟到");
    ItemUnitMap itemUnits;
    for (const SheetItem& i : reopened.items)
        itemUnits.insert(i.code, i.unit);
    const std::vector<qint64> done = RunAutomaticProcessing(db(), reopened, CurrentClerkUser(), settings, itemUnits, AutoDaysOf(reopened), today(),
                                                            QStringLiteral("人事甲"), GetServerDate());
    EXPECT_EQ(done.size(), 2u);
    RecomputeAllLines(db(), reopened);
    // CD = 15 + 7 = 22 minutes; the item does not deduct, 李四 keeps 21 days.
    EXPECT_DOUBLE_EQ(itemOf(*lineOf(reopened, d), QStringLiteral("CD")), 22);
    EXPECT_DOUBLE_EQ(lineOf(reopened, d)->attendance(), 21);
    SaveOpenAttendanceSheet(db(), reopened, CurrentClerkUser(), GetServerDate().date());

    // ---- Both sheets submitted and approved.
    at(QDate(2024, 4, 2));
    approveSheet(office.sheetId, office.sheetNumber);
    approveSheet(works.sheetId, works.sheetNumber);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT SUM(出勤天数) FROM 考勤表详细 WHERE 员工编号 = ?"), {c}).toDouble(), 21);

    // ---- April 5th: March's payslip built, taxed, saved, submitted and approved.
    at(QDate(2024, 4, 5));
    PayslipCalculator calc(db());
    buildMarchPayslip(calc);
    const PayslipTaxResult taxed = calc.ApplyTax();
    for (const PayslipProblem& p : taxed.problems)
        ADD_FAILURE() << p.Text().toStdString();
    PayslipSheet& sheet = calc.sheet();
    ASSERT_EQ(sheet.rows.size(), 4u) << "孙三 once, on his old post's roster row";
    struct Expected {
        QString staffNo;
        double basic, meals, late, gross, tax, net, card;
    };
    // 餐补 = days x 20; gross = basic + 餐补 - 迟到扣款; tax on gross - 5000:
    //   赵一 8000 + 21 x 20 = 8420; 3420 at 10 % - 210 = 132; net 8288, all to the card.
    //   钱二 6000 + 420 = 6420; 1420 at 3 % = 42.60; net 6377.40, 3000 to the card.
    //   孙三 5000 + (11 + 10) x 20 = 5420; 420 at 3 % = 12.60; net 5407.40, no card.
    //   李四 4500 + 420 - 22 x 2 = 4876, under 5000: no tax; net 4876, no card.
    const std::vector<Expected> expected{{a, 8000, 420, 0, 8420, 132, 8288, 8288},
                                         {b, 6000, 420, 0, 6420, 42.6, 6377.4, 3000},
                                         {c, 5000, 420, 0, 5420, 12.6, 5407.4, 0},
                                         {d, 4500, 420, 44, 4876, 0, 4876, 0}};
    const auto expectSlip = [&](const PayslipSheet& s, const char* when) {
        for (const Expected& e : expected) {
            const PayslipRow* r = rowOf(s, e.staffNo);
            ASSERT_NE(r, nullptr) << when << " " << e.staffNo.toStdString();
            const std::string who = std::string(when) + " " + e.staffNo.toStdString();
            EXPECT_DOUBLE_EQ(amountOf(*r, "0001"), e.basic) << who;
            EXPECT_DOUBLE_EQ(amountOf(*r, "0002"), e.meals) << who;
            EXPECT_DOUBLE_EQ(amountOf(*r, "0003"), e.late) << who;
            EXPECT_DOUBLE_EQ(amountOf(*r, "0004"), e.tax) << who;
            EXPECT_DOUBLE_EQ(r->应发金额, e.gross) << who;
            EXPECT_DOUBLE_EQ(r->实发金额, e.net) << who;
            EXPECT_DOUBLE_EQ(r->实际入卡金额, e.card) << who;
        }
    };
    expectSlip(sheet, "computed");
    EXPECT_EQ(rowOf(sheet, c)->岗位编号, QStringLiteral("P21"));
    ASSERT_TRUE(SavePayslip(db(), sheet, clerk, today()));
    const QString slipNo = sheet.slipNo;
    EXPECT_EQ(slipNo, QStringLiteral("202403-00000001"));
    // The stored lines: what goes to the card is written with the line.
    for (const Expected& e : expected) {
        const auto r = db().row(QStringLiteral("SELECT 实发金额, 入卡金额, 所得税 FROM 工资单明细 WHERE 工资单编号 = ? AND 员工编号 = ?"),
                                {slipNo, e.staffNo});
        ASSERT_TRUE(r) << e.staffNo.toStdString();
        EXPECT_DOUBLE_EQ(r->number(u"实发金额"), e.net) << e.staffNo.toStdString();
        EXPECT_DOUBLE_EQ(r->number(u"入卡金额"), e.card) << e.staffNo.toStdString();
    }
    // 8288 + 6377.40 + 5407.40 + 4876 = 24948.80
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT 实发金额 FROM 工资单 WHERE 工资单编号 = ?"), {slipNo}).toDouble(), 24948.8);
    SubmitPayslip(db(), slipNo, sheet.revision, clerk, today());
    PayslipDecision decision;
    decision.stepRowId = value(QStringLiteral("SELECT ID FROM 工资单审批 WHERE 工资单编号 = ? AND 审批日期 IS NULL"), {slipNo}).toLongLong();
    decision.slipNo = slipNo;
    decision.deptCode = QStringLiteral("D1");
    decision.postCode = QStringLiteral("P01");
    decision.approverName = QStringLiteral("人事甲");
    decision.agreed = true;
    decision.on = today();
    ASSERT_EQ(DecidePayslipStep(db(), decision), DecisionOutcome::Passed);

    // ---- The payout: tax settlement, card data as the screen shows them, confirmation.
    at(QDate(2024, 4, 8));
    std::vector<PayslipRow> lines = LoadStoredPayslip(db(), slipNo).rows;
    ASSERT_EQ(lines.size(), 4u);
    const PayoutTaxRun run = ComputePayoutTax(db(), slipNo, lines);
    // The settlement finds the same tax: nothing of March was taxed before.
    for (const PayslipRow& l : lines) {
        for (const Expected& e : expected)
            if (e.staffNo == l.员工编号) {
                EXPECT_DOUBLE_EQ(l.个人所得税, e.tax) << l.员工编号.toStdString();
                EXPECT_DOUBLE_EQ(l.实发金额, e.net) << l.员工编号.toStdString();
                EXPECT_DOUBLE_EQ(l.入卡金额, e.card) << l.员工编号.toStdString();
            }
    }
    EXPECT_DOUBLE_EQ(run.totalNet, 24948.8);
    SavePayoutTax(db(), run, QStringLiteral("T1"), clerk, GetServerDate());
    lines = LoadStoredPayslip(db(), slipNo).rows;
    std::vector<CardSave> cards;
    for (const PayslipRow& l : lines) {
        EXPECT_EQ(l.全部入卡, l.员工编号 == a) << l.员工编号.toStdString();
        cards.push_back({l.明细ID, l.对应ID, l.员工编号, l.姓名, l.实发金额,
                         {l.入卡金额空 ? QString() : PlainNumberText(l.入卡金额), l.卡号, l.单位名称, l.对方账号,
                          l.划账金额空 ? QString() : PlainNumberText(l.划账金额)}});
    }
    EXPECT_EQ(CheckCardRows(cards), QString());
    SaveCardData(db(), slipNo, cards, false, QStringLiteral("T1"), clerk, today());
    // A split an older program left at 70 + 20 stops the confirmation, naming the employee; put right through
    // the split's own save it goes.
    exec(QStringLiteral("UPDATE 人事费用分摊明细表 SET 分摊系数 = 20 WHERE 岗位编号 = 'P14'"));
    EXPECT_EQ(messageOf([&] { ConfirmPayout(db(), slipNo, QStringLiteral("T1"), clerk, GetServerDate()); }).toStdString(),
              QStringLiteral("员工1002 钱二（岗位：出纳）的人事费用分摊比例合计为90%\n分摊比例合计应为100%，请改正人事费用分摊后再发放确认")
                  .toStdString());
    EXPECT_TRUE(SaveCostShares(db(), b, LoadCostShares(db(), b, today()), split("70", "30"), today()));
    // 基本工资 and 餐补 of each line, 钱二's split 70 : 30: 6000 = 4200 + 1800, 420 = 294 + 126. 孙三's cost is
    // his March line's, on his old post.
    EXPECT_EQ(ConfirmPayout(db(), slipNo, QStringLiteral("T1"), clerk, GetServerDate()), 10);
    QStringList costs;
    for (const SqlRow& r : db().rows(QStringLiteral("SELECT 员工编号, 部门编号, 岗位编号, 项目, 金额 FROM 人事费用 WHERE 工资单号 = ? "
                                                    "ORDER BY 员工编号, 项目, 岗位编号"),
                                     {slipNo}))
        costs << QStringLiteral("%1 %2 %3 %4 %5").arg(r.text(u"员工编号"), r.text(u"部门编号"), r.text(u"岗位编号"), r.text(u"项目"),
                                                       PlainNumberText(r.number(u"金额")));
    EXPECT_EQ(costs.join(u'\n').toStdString(),
              QStringList({QStringLiteral("1001 D1 P11 0001 8000"), QStringLiteral("1001 D1 P11 0002 420"),
                           QStringLiteral("1002 D1 P12 0001 4200"), QStringLiteral("1002 D1 P14 0001 1800"),
                           QStringLiteral("1002 D1 P12 0002 294"), QStringLiteral("1002 D1 P14 0002 126"),
                           QStringLiteral("1003 D2 P21 0001 5000"), QStringLiteral("1003 D2 P21 0002 420"),
                           QStringLiteral("1004 D2 P22 0001 4500"), QStringLiteral("1004 D2 P22 0002 420")})
                  .join(u'\n')
                  .toStdString());
    EXPECT_FALSE(value(QStringLiteral("SELECT 提交财务日期 FROM 工资单 WHERE 工资单编号 = ?"), {slipNo}).isNull());

    // ---- Finance: the lists, the payment and the bank file.
    at(QDate(2024, 4, 10));
    const std::vector<PendingPayslip> pending = PayslipsPendingForFinance(db(), CurrentClerkUser());
    ASSERT_EQ(pending.size(), 1u);
    PaymentLists lists = BuildPaymentLists(db(), {pending[0].number}, CurrentClerkUser());
    QStringList card, cash;
    for (const CardListRow& r : lists.card)
        card << QStringLiteral("%1 %2 %3").arg(r.staffNo, r.cardNo, FenText(r.cents));
    for (const CashListRow& r : lists.cash)
        cash << QStringLiteral("%1 %2").arg(r.staffNo, FenText(r.cents));
    // Card: 赵一 8288.00, 钱二 3000.00. Cash: 钱二 6377.40 - 3000 = 3377.40, 孙三 5407.40, 李四 4876.00.
    EXPECT_EQ(card.join(u'|').toStdString(), "1001 62220001 8288.00|1002 62220002 3000.00");
    EXPECT_EQ(cash.join(u'|').toStdString(), "1002 3377.40|1003 5407.40|1004 4876.00");
    EXPECT_TRUE(lists.transfer.empty());
    // 8288 + 3000 = 11288.00 to cards; 3377.40 + 5407.40 + 4876 = 13660.80 cash; together the net 24948.80.
    EXPECT_EQ(lists.cardTotal(), 1128800);
    EXPECT_EQ(lists.cashTotal(), 1366080);
    const QString paymentNo = ConfirmPayment(db(), lists, CurrentClerkUser(), today());
    EXPECT_EQ(paymentNo, QStringLiteral("202404-00000001"));

    BankLayout layout;
    layout.id = AddBank(db(), QStringLiteral("工行"));
    layout.bank = QStringLiteral("工行");
    layout.headerTemplate = QStringLiteral("总数,金额,日期");
    layout.headerSeparator = QStringLiteral(",");
    layout.oneFile = true;
    layout.headerFirst = true;
    layout.headerAmountPicture = QStringLiteral("0.00");
    layout.headerKeepsDecimals = true;
    layout.datePicture = QStringLiteral("yyyymmdd");
    layout.dataTemplate = QStringLiteral("卡号,姓名,金额");
    layout.dataSeparator = QStringLiteral(",");
    layout.dataAmountPicture = QStringLiteral("0.00");
    layout.dataKeepsDecimals = true;
    layout.dataSuffix = QStringLiteral(".txt");
    layout.countPicture = QStringLiteral("0");
    layout.saved = true;
    SaveBankLayout(db(), layout);
    const std::optional<BankLayout> stored = ReadBankLayout(db(), layout.id);
    ASSERT_TRUE(stored);
    const std::vector<BankFileOutput> files =
        BuildBankFiles(*stored, BankRowsOf(StoredPaymentLists(db(), paymentNo, CurrentClerkUser())), today(), dir.filePath(QStringLiteral("202403")));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, dir.filePath(QStringLiteral("202403.txt")));
    // Two card lines of 11288.00 in all, then each card with its holder and amount.
    EXPECT_EQ(QString(QStringDecoder("GBK").decode(files[0].bytes)).toStdString(),
              QStringLiteral("2,11288.00,20240410\r\n62220001,赵一,8288.00\r\n62220002,钱二,3000.00\r\n").toStdString());
}

}  // namespace

// One employee leaves on March 20th, another joins on the 11th under memberships added from the 1st: each
// is matched, counted, approved and paid for his own days only, and his other days are nobody's.
TEST_F(SmallCompany, AJoinerAndALeaverArePaidForTheirOwnDaysOnly)
{
    const QString leaver = QStringLiteral("1001"), joiner = QStringLiteral("1002");
    organisation();
    hire(Hire{"1001", "赵一", "P11", "19850102"});
    hire(Hire{"1002", "钱二", "P12", "19880304", "2024-03-11"});
    attendanceSetUp();
    payrollSetUp();

    // ---- Membership: both added from March 1st; the joiner's starts on his hire.
    const qint64 office = units[QStringLiteral("K1")];
    const auto added = AddMembers(db(), office, LoadNewCandidates(db(), office, CandidateOrder::StaffNo), kMarch1);
    ASSERT_EQ(added.size(), 2u);
    std::vector<qint64> ids;
    for (const AddedMember& m : added)
        ids.push_back(m.id);
    SetMemberFlag(db(), ids, MemberFlag::DayShift, true);
    EXPECT_EQ(value(QStringLiteral("SELECT 设置日期 FROM 员工考勤部门设置 WHERE 员工编号 = ?"), {joiner}).toDate(), QDate(2024, 3, 11));
    paySetUp(leaver, QStringLiteral("P11"), QStringLiteral("8000"), false, QString(), QString());
    paySetUp(joiner, QStringLiteral("P12"), QStringLiteral("6000"), false, QString(), QString());

    // ---- March 20th: the leaver resigns, still attending and paid this month.
    at(QDate(2024, 3, 20));
    ResignationRequest resign;
    resign.recordId = value(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = ?"), {leaver}).toLongLong();
    resign.rowPost = QStringLiteral("P11");
    resign.date = QDate(2024, 3, 20);
    resign.category = QStringLiteral("辞职");
    BrowserActor hr;
    hr.rights = BrowserRights::Hr;
    RecordResignation(db(), resign, hr, GetServerDate());

    // ---- April 1st: both punched in and out on each of their own working days.
    at(QDate(2024, 4, 1));
    const auto own = [](const QString& no, const QDate& d) {
        return no == u"1001" ? d <= QDate(2024, 3, 20) : d >= QDate(2024, 3, 11);
    };
    for (const QString& no : {leaver, joiner})
        for (QDate d = kMarch1; d.month() == 3; d = d.addDays(1))
            if (!Weekend(d) && own(no, d))
                for (const QTime& t : {QTime(7, 55), QTime(17, 2)})
                    exec(QStringLiteral("INSERT INTO 考勤机数据 (CodeNo, 时间, 是否工号) VALUES (?, ?, 1)"), {no, QDateTime(d, t)});

    // ---- Matching and the day sheet: 14 working days (1, 4-8, 11-15, 18-20) and 15 (11-15, 18-22, 25-29).
    AttendanceSheet sheet = BuildMonthSheet(db(), office, 2024, 3, false);
    RunMatching(db(), sheet, CurrentClerkUser(), MatchScope::All, today());
    ASSERT_EQ(sheet.lines.size(), 2u);
    const std::map<QString, double> days{{leaver, 14}, {joiner, 15}};
    for (const auto& [no, n] : days) {
        const SheetLine& l = *lineOf(sheet, no);
        EXPECT_DOUBLE_EQ(l.standardColumn(), n) << no.toStdString();
        EXPECT_DOUBLE_EQ(l.attendance(), n) << no.toStdString();
        for (const DayRecord& d : l.days) {
            EXPECT_EQ(d.outsideRange, !own(no, d.date)) << no.toStdString() << " " << d.date.day();
            EXPECT_EQ(d.status, kDayNormal) << no.toStdString() << " " << d.date.day();
        }
    }
    // Nothing was stored for a day outside a person's range.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息 WHERE (工号 = ? AND 考勤日期 > ?) OR (工号 = ? AND 考勤日期 < ?)"),
                    {leaver, QDate(2024, 3, 20), joiner, QDate(2024, 3, 11)})
                  .toInt(),
              0);
    SaveNewAttendanceSheet(db(), sheet, CurrentClerkUser(), GetServerDate().date());

    // ---- Approval: the approved lines carry the own days.
    at(QDate(2024, 4, 2));
    approveSheet(sheet.sheetId, sheet.sheetNumber);
    for (const auto& [no, n] : days)
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT 出勤天数 FROM 考勤表详细 WHERE 员工编号 = ?"), {no}).toDouble(), n)
            << no.toStdString();

    // ---- The payslip: 餐补 = 出勤天数 x 20 from the approved line.
    at(QDate(2024, 4, 5));
    PayslipCalculator calc(db());
    buildMarchPayslip(calc);
    const PayslipSheet& slip = calc.sheet();
    ASSERT_EQ(slip.rows.size(), 2u);
    for (const auto& [no, n] : days) {
        const PayslipRow* r = rowOf(slip, no);
        ASSERT_NE(r, nullptr) << no.toStdString();
        EXPECT_DOUBLE_EQ(amountOf(*r, "0002"), n * 20) << no.toStdString();
    }
}
