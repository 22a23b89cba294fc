// Printing through a real print service: CUPS with a cups-pdf queue, started by
// scripts/cups-test-queue. The current sheet goes through the program's own print path; the
// queue's PDF must be A4 with the sheet at true size and centred.
#include "forms.h"
#include "test_support.h"
#include "unit_layout.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString queue = QStringLiteral("VesmarkPDF");

QString run_tool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDF cups-pdf wrote for the job whose title holds name_part (it names the file after the
// title), once it has stopped growing; its pdfinfo text in *info. Empty when none came.
QString finished_job_pdf(const QString& folder, const QString& name_part, const QDateTime& started, QString* info)
{
    QString pdf;
    QElapsedTimer clock;
    clock.start();
    while (pdf.isEmpty() && clock.elapsed() < 90000) {
        for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time))
            if (f.fileName().contains(name_part) && f.lastModified() >= started && f.size() > 0) {
                pdf = f.absoluteFilePath();
                break;
            }
        if (pdf.isEmpty())
            QTest::qWait(250);
    }
    if (pdf.isEmpty())
        return pdf;
    // The backend may still be writing the file: it is read once it has stopped growing.
    for (qint64 size = -1; clock.elapsed() < 90000; QTest::qWait(500)) {
        const qint64 now = QFileInfo(pdf).size();
        *info = run_tool(QStringLiteral("pdfinfo"), {pdf});
        if (now == size && info->contains(QStringLiteral("Pages:")))
            break;
        size = now;
    }
    return pdf;
}

// An A4 sheet at 300 dpi: white, with a black frame 10 mm inside each edge, 1 mm wide. Where
// the frame lands on the printed page shows the sheet's size and place.
QImage framed_sheet()
{
    QImage sheet(2480, 3508, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    const int inset = 118, line = 12; // 10 mm and 1 mm at 300 dpi
    p.fillRect(inset, inset, 2480 - 2 * inset, line, Qt::black);
    p.fillRect(inset, 3508 - inset - line, 2480 - 2 * inset, line, Qt::black);
    p.fillRect(inset, inset, line, 3508 - 2 * inset, Qt::black);
    p.fillRect(2480 - inset - line, inset, line, 3508 - 2 * inset, Qt::black);
    return sheet;
}

// First and last dark column and row of the picture.
QRect dark_bounds(const QImage& image)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

class TestCups : public QObject {
    Q_OBJECT
    QString out_folder_;
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QProcess setup;
        setup.start(QStringLiteral(VESMARK_CUPS_SETUP), {queue});
        QVERIFY(setup.waitForFinished(60000));
        const QString why = QString::fromUtf8(setup.readAllStandardError()).trimmed();
        if (setup.exitCode() == 77)
            QSKIP(qPrintable(QStringLiteral("CUPS cannot be started here: ") + why));
        QVERIFY2(setup.exitCode() == 0, qPrintable(why));
        out_folder_ = QString::fromUtf8(setup.readAllStandardOutput()).trimmed();
        QVERIFY(!out_folder_.isEmpty());
    }

    // The print dialog offers what Qt's CUPS support lists.
    void queue_is_listed()
    {
        QStringList names;
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
            names << info.printerName();
        QVERIFY2(names.contains(queue), qPrintable(names.join(", ")));
    }

    void order_prints_as_one_job_data();
    void order_prints_as_one_job();

    void prints_at_true_size_centred()
    {
        create_forms();
        ScriptedDialogs script;
        ImageView* view = form_layout->add_sheet(QStringLiteral("4x143x100"), 1);
        view->set_image(framed_sheet());
        view->meta().dpi_x = view->meta().dpi_y = 300;
        const QString title = QStringLiteral("vesmark-test-%1").arg(QDateTime::currentMSecsSinceEpoch());
        script.on_printer = [&](QPrinter& printer) {
            printer.setPrinterName(queue); // the operator picks the queue by its name
            printer.setDocName(title);
            return printer.isValid() && printer.outputFormat() == QPrinter::NativeFormat;
        };
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        form_layout->SpeedButton4Click();
        QVERIFY2(script.messages.isEmpty(), qPrintable(script.messages.join('|')));
        destroy_forms();

        QString info;
        const QString pdf = finished_job_pdf(out_folder_, title, started, &info);
        QVERIFY2(!pdf.isEmpty(), qPrintable(QStringLiteral("no output in ") + out_folder_ + QStringLiteral("; ") +
                                            run_tool(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o")})));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
        const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
        QVERIFY2(size.hasMatch(), qPrintable(info));
        QVERIFY2(qAbs(size.captured(1).toDouble() - 595.28) < 1.0 && qAbs(size.captured(2).toDouble() - 841.89) < 1.0,
                 qPrintable(info));

        // Rendered at 100 dpi the frame must lie 10 mm (39.4 px) inside every edge: the sheet
        // neither scaled nor moved.
        const QString prefix = dir_.filePath(QStringLiteral("page"));
        run_tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                                              QStringLiteral("-singlefile"), pdf, prefix});
        const QImage page(prefix + QStringLiteral(".png"));
        QVERIFY(!page.isNull());
        QVERIFY2(qAbs(page.width() - 827) <= 1 && qAbs(page.height() - 1169) <= 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
        const QRect frame = dark_bounds(page);
        const double mm = 100 / 25.4;
        const QString where = QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                                  .arg(frame.left()).arg(frame.top()).arg(frame.width()).arg(frame.height())
                                  .arg(page.width()).arg(page.height());
        QVERIFY2(qAbs(frame.left() - 10 * mm) <= 2, qPrintable(where));
        QVERIFY2(qAbs(frame.top() - 10 * mm) <= 2, qPrintable(where));
        QVERIFY2(qAbs((page.width() - 1 - frame.right()) - 10 * mm) <= 2, qPrintable(where));
        QVERIFY2(qAbs((page.height() - 1 - frame.bottom()) - 10 * mm) <= 2, qPrintable(where));
        QFile::remove(pdf);
    }
};

void TestCups::order_prints_as_one_job_data()
{
    QTest::addColumn<int>("range"); // QPrinter::PrintRange the operator picks
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("pages");

    QTest::newRow("all sheets") << int(QPrinter::AllPages) << 0 << 0 << 3;
    QTest::newRow("the current one") << int(QPrinter::CurrentPage) << 0 << 0 << 1;
    QTest::newRow("sheets 2 to 3") << int(QPrinter::PageRange) << 2 << 3 << 2;
}

// The sheets of an order go to the queue as one job, named after the order's folder, each
// page with its sheet at true size and centred.
void TestCups::order_prints_as_one_job()
{
    QFETCH(int, range);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, pages);

    create_forms();
    ScriptedDialogs script;
    // The order's first photo comes from a folder with a name no other job has.
    const QString token = QStringLiteral("order%1").arg(QDateTime::currentMSecsSinceEpoch());
    QVERIFY(QDir(dir_.path()).mkpath(token));
    const QString photo = dir_.filePath(token + "/a.png");
    QVERIFY(noisy_image(60, 40, 1).save(photo));
    form_main->WMDropFiles({photo});
    QCOMPARE(form_main->order_folder_name(), token);
    for (int i = 0; i < 3; ++i) {
        ImageView* view = form_layout->add_sheet(QStringLiteral("4x143x100"), 1);
        view->set_image(framed_sheet());
        view->meta().dpi_x = view->meta().dpi_y = 300;
    }
    form_layout->LPages->setCurrentIndex(1);
    QString offered_name;
    int offered_last = 0;
    script.on_printer = [&](QPrinter& printer) {
        offered_name = printer.docName();
        offered_last = printer.toPage();
        printer.setPrinterName(queue);
        printer.setPrintRange(QPrinter::PrintRange(range));
        printer.setFromTo(from, to);
        return printer.isValid();
    };
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    form_layout->SpeedButton4Click();
    QVERIFY2(script.messages.isEmpty(), qPrintable(script.messages.join('|')));
    QVERIFY2(offered_name.startsWith(QStringLiteral("Vesmark: ") + token), qPrintable(offered_name));
    QCOMPARE(offered_last, 3); // the dialog offers every sheet
    destroy_forms();

    QString info;
    const QString pdf = finished_job_pdf(out_folder_, token, started, &info);
    QVERIFY2(!pdf.isEmpty(), qPrintable(QStringLiteral("no job named after ") + token + QStringLiteral(" in ") +
                                        out_folder_));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))),
             qPrintable(pdf + QLatin1Char('\n') + info));
    // Every page: A4 with the frame 10 mm inside each edge (at 50 dpi, 19.7 px).
    const QString prefix = dir_.filePath(token);
    run_tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), pdf, prefix});
    const QStringList made = QDir(dir_.path()).entryList({token + QStringLiteral("-*.png")}, QDir::Files, QDir::Name);
    QCOMPARE(made.size(), pages);
    for (const QString& name : made) {
        const QImage page(dir_.filePath(name));
        const QRect frame = dark_bounds(page);
        const double mm = 50 / 25.4;
        QVERIFY2(qAbs(frame.left() - 10 * mm) <= 2 && qAbs(frame.top() - 10 * mm) <= 2 &&
                     qAbs((page.width() - 1 - frame.right()) - 10 * mm) <= 2 &&
                     qAbs((page.height() - 1 - frame.bottom()) - 10 * mm) <= 2,
                 qPrintable(name));
    }
    QFile::remove(pdf);
}

QTEST_MAIN(TestCups)
#include "test_cups.moc"
