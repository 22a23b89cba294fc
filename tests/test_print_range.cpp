// Which sheets a print job takes, and the job's name.
#include <QTest>

#include "print_range.h"

class TestPrintRange : public QObject {
    Q_OBJECT
private slots:
    // from and to are one-based page numbers: 2 to 4 of 5 sheets gives indices 1, 2 and 3; a to
    // past the count is clipped, a from of 0 counts as 1, 0 to 0 means every sheet, and a to
    // before from gives nothing.
    void sheets_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("sheets");

        // The choices go through int columns and are cast back to PrintChoice in sheets().
        const int all = int(PrintChoice::All), current = int(PrintChoice::Current), range = int(PrintChoice::Range);
        QTest::newRow("all") << all << 4 << 2 << 0 << 0 << QList<int>{0, 1, 2, 3};
        QTest::newRow("all ignores a range") << all << 3 << 0 << 2 << 2 << QList<int>{0, 1, 2};
        QTest::newRow("current") << current << 4 << 2 << 1 << 4 << QList<int>{2};
        // A current index outside the sheets gives an empty list.
        QTest::newRow("current out of the list") << current << 4 << 7 << 0 << 0 << QList<int>{};
        QTest::newRow("range") << range << 5 << 0 << 2 << 4 << QList<int>{1, 2, 3};
        QTest::newRow("one page") << range << 5 << 0 << 5 << 5 << QList<int>{4};
        QTest::newRow("range past the end") << range << 3 << 0 << 2 << 9 << QList<int>{1, 2};
        QTest::newRow("range from 0") << range << 3 << 0 << 0 << 2 << QList<int>{0, 1};
        QTest::newRow("empty range") << range << 3 << 0 << 0 << 0 << QList<int>{0, 1, 2};
        QTest::newRow("reversed") << range << 3 << 0 << 3 << 1 << QList<int>{};
        // With no sheets, even All gives nothing.
        QTest::newRow("no sheets") << all << 0 << -1 << 0 << 0 << QList<int>{};
    }
    void sheets()
    {
        QFETCH(int, choice);
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, sheets);
        QCOMPARE(sheets_to_print(PrintChoice(choice), count, current, from, to), sheets);
    }
    void job_name()
    {
        // The Russian locale sets the date and time pattern the job name is checked against:
        // day.month.year and 24-hour time.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        const QDateTime when(QDate(2026, 12, 13), QTime(9, 5));
        QCOMPARE(print_job_name(QStringLiteral("DCIM"), when), QStringLiteral("Vesmark: DCIM, 13.12.2026 09:05"));
        // With an empty folder name, the name and the comma and space after it are left out.
        QCOMPARE(print_job_name(QString(), when), QStringLiteral("Vesmark: 13.12.2026 09:05"));
    }
};

QTEST_GUILESS_MAIN(TestPrintRange)
#include "test_print_range.moc"
