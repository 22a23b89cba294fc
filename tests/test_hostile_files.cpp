// Hostile and damaged files dropped on the main window: each is refused with its true reason,
// quickly and without a big allocation, and nothing else changes.
#include "cpu_clock.h"
#include "drop_files.h"
#include "crafted_files.h"
#include "crafted_heif.h"
#include "forms.h"
#include "image_file.h"
#include "test_support.h"
#include "unit_thumb.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The macro is set under address or thread sanitizers, using GCC's predefined macros or Clang's
// __has_feature. It raises the processor limit and skips the memory check.
#define VESMARK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VESMARK_SANITIZED 1
#endif
#endif

namespace {

constexpr qint64 mb = 1024 * 1024;

// Returns the number after a field of /proc/self/status, which is given in kB; for example,
// "VmRSS:   12345 kB" gives 12345. It returns -1 when the file cannot be opened or the field is
// absent.
qint64 status_kb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts a new peak of the resident set (Linux 4.0 and later); false where that is not possible.
bool reset_peak_memory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // This is true only when the file opened and exactly one byte was written.
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// A snapshot of what the operator sees. The defaulted == compares every field, so a refused drop
// can be shown to have changed nothing.
struct WindowState {
    int pages = 0;
    int current = -1;
    QStringList captions;
    int thumbs = 0;
    QString status;
    bool info_visible = false;
    bool operator==(const WindowState&) const = default;
};

WindowState window_state()
{
    WindowState s;
    s.pages = form_main->page_count();
    s.current = form_main->current_index();
    for (int i = 0; i < s.pages; ++i)
        s.captions << form_main->page(i)->caption();
    s.thumbs = int(form_thumb->thumbs().size());
    s.status = form_main->status_text();
    s.info_visible = !form_main->info_panel->isHidden();
    return s;
}

} // namespace

class TestHostileFiles : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString good_;

    // qFatal ends the run when a file cannot be written in full, since no data row can be checked
    // without its file.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // good_ is written once; init drops it into fresh forms, so each test starts with one page
        // and no messages.
        good_ = write("good.jpg", crafted::encode(crafted::noisy_image(640, 480), "jpeg", 90));
    }
    void init()
    {
        create_forms();
        // The script's messages list collects the dialogs raised by the drop.
        ScriptedDialogs script;
        form_main->WMDropFiles({good_});
        QCOMPARE(form_main->page_count(), 1);
        QVERIFY(script.messages.isEmpty());
    }
    void cleanup() { destroy_forms(); }

    void refused_with_reason_data();
    void refused_with_reason();
    void accepted_within_bounds_data();
    void accepted_within_bounds();
    void damaged_copies_data();
    void damaged_copies();
    void six_chunk_bombs_in_one_drop();
};

void TestHostileFiles::refused_with_reason_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<LoadFailure>("failure");
    const QByteArray photo = crafted::encode(crafted::noisy_image(600, 600, 11), "jpeg", 95);
    const QByteArray png = crafted::encode(crafted::noisy_image(300, 200), "png");

    QTest::newRow("scan bomb") << write("scan-bomb.jpg", crafted::scan_bomb_jpeg()) << LoadFailure::Damaged;
    QTest::newRow("png 2 GB pCAL chunk") << write("pcal.png", crafted::png_length_bomb("pCAL")) << LoadFailure::Damaged;
    QTest::newRow("png 2 GB iTXt chunk") << write("itxt.png", crafted::png_length_bomb("iTXt")) << LoadFailure::Damaged;
    QTest::newRow("jpeg cut in half") << write("half.jpg", crafted::jpeg_cut_in_half(photo)) << LoadFailure::Damaged;
    QTest::newRow("jpeg 64 KB zeroed") << write("zeroed.jpg", crafted::jpeg_zeroed_middle(photo)) << LoadFailure::Damaged;
    QTest::newRow("png bad CRC") << write("crc.png", crafted::png_bad_crc(png)) << LoadFailure::Damaged;
    QTest::newRow("png bad Adler") << write("adler.png", crafted::png_bad_adler(png)) << LoadFailure::Damaged;
    QTest::newRow("tiny jpeg, 15800 x 15800") << write("tiny-huge.jpg", crafted::tiny_huge_jpeg()) << LoadFailure::Damaged;
    QTest::newRow("tiny tiff, 15000 x 15000") << write("tiny-huge.tif", crafted::tiny_huge_tiff()) << LoadFailure::Damaged;
    // The same tiny construction is refused as too large at 20000 x 20000, but as damaged at 15800
    // x 15800.
    QTest::newRow("jpeg of 20000 x 20000") << write("too-large.jpg", crafted::tiny_huge_jpeg(20000)) << LoadFailure::TooLarge;
    QTest::newRow("jpeg, 40000 comments") << write("comments.jpg", crafted::jpeg_with_comments(photo, 40000))
                                          << LoadFailure::Damaged;
    QTest::newRow("riff cursor") << write("cursor.ani", crafted::riff_cursor()) << LoadFailure::Unsupported;
    QTest::newRow("gif, 1 x 1 on 15000 x 15000") << write("screen.gif", crafted::gif_file(1, 1, 15000, 15000))
                                                 << LoadFailure::Damaged;
    QTest::newRow("empty file") << write("empty.jpg", {}) << LoadFailure::Empty;
    QTest::newRow("text file") << write("notes.txt", "not a picture\n") << LoadFailure::Unsupported;
    QTest::newRow("missing file") << dir_.filePath("missing.jpg") << LoadFailure::NotFound;

    const QString fifo = dir_.filePath("pipe.jpg");
    // A named pipe with mode 0600; it is not a regular file, so it is expected to be refused as
    // NotAFile.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QTest::newRow("fifo") << fifo << LoadFailure::NotAFile;
    QVERIFY(QDir(dir_.path()).mkpath("folder.jpg"));
    QTest::newRow("folder") << dir_.filePath("folder.jpg") << LoadFailure::Folder;
    const QString locked = write("locked.jpg", photo);
    // Empty permissions remove all read rights; a user who can still open the file is handled by
    // the QSKIP below.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    QTest::newRow("no permission") << locked << LoadFailure::NoPermission;
}

// Drops path alone and checks the cost: under 2 s of processor time (all threads), 10 s of waiting and 300 MB
// more memory at the peak (the memory only in builds without sanitizers).
void drop_within_bounds(const QString& path)
{
    // The baseline is taken before the peak reset, so peak minus baseline is the growth caused by
    // the drop.
    const qint64 rss_before = status_kb("VmRSS:");
    const bool peak_known = reset_peak_memory();
    const CpuClock clock;
    form_main->WMDropFiles({path});
    const qint64 cpu = clock.process_cpu_ms(); // the file is read on a worker thread
    const qint64 peak_kb = status_kb("VmHWM:");

    // The costs are logged for every row, including passing ones.
    qInfo("%s: %lld ms processor, %lld ms wall, peak %lld MB over %lld MB", QTest::currentDataTag(), cpu,
          clock.wall_ms(), (peak_kb - rss_before) / 1024, rss_before / 1024);
#ifndef VESMARK_SANITIZED
    constexpr qint64 cpu_limit = 2000;
#else
    constexpr qint64 cpu_limit = 6000; // sanitized code runs about three times slower
#endif
    QVERIFY2(cpu < cpu_limit, qPrintable(QStringLiteral("%1 ms of processor time").arg(cpu)));
    QVERIFY2(clock.wall_ms() < 10000, "no waiting either");
#ifndef VESMARK_SANITIZED
    // Memory is checked only when the peak reset worked and both readings are valid; otherwise
    // VmHWM may hold an earlier, unrelated peak.
    if (peak_known && rss_before > 0 && peak_kb > 0) {
        // The values are in kB; for example, a peak of 500000 against 300000 is 204800000 bytes,
        // about 195 MB, which is under the limit.
        const qint64 added = (peak_kb - rss_before) * 1024;
        QVERIFY2(added < 300 * mb, qPrintable(QStringLiteral("%1 MB more at the peak").arg(added / mb)));
    }
#else
    (void)peak_known;
#endif
}

void TestHostileFiles::refused_with_reason()
{
    QFETCH(QString, path);
    QFETCH(LoadFailure, failure);
    if (failure == LoadFailure::NoPermission && QFile(path).open(QIODevice::ReadOnly))
        QSKIP("this user reads files without read permission (root): no way to make one unreadable");

    ScriptedDialogs script;
    const WindowState before = window_state();
    drop_within_bounds(path);
    // A failed check in drop_within_bounds only returns from the helper; stopping here keeps
    // follow-up comparisons from adding noise.
    if (QTest::currentTestFailed())
        return;
    // A folder gives the photos inside it; one without any is named as such.
    const QString expected = failure == LoadFailure::Folder ? empty_folder_message(QFileInfo(path).fileName())
                                                            : load_failure_message(failure, QFileInfo(path).fileName());
    QCOMPARE(script.messages, QStringList{expected});
    // The whole window state must match the earlier snapshot: pages, current page, captions,
    // thumbnails, status and info panel.
    QVERIFY(window_state() == before);
}

void TestHostileFiles::accepted_within_bounds_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");  // of the photo
    QTest::addColumn<QSize>("thumb"); // of its thumbnail
    const QByteArray photo = crafted::encode(crafted::noisy_image(600, 400, 5), "jpeg", 90);
    // The thumbnail's short side is 150 and its long side stops at 1500, so 65535 x 1 gives 1500 x
    // 150, while 600 x 400 gives 225 x 150.
    QTest::newRow("png 65535 x 1") << write("wide.png", crafted::flat_png(65535, 1)) << QSize(65535, 1) << QSize(1500, 150);
    QTest::newRow("png 1 x 65535") << write("tall.png", crafted::flat_png(1, 65535)) << QSize(1, 65535) << QSize(150, 1500);
    QTest::newRow("gif 65535 x 1") << write("wide.gif", crafted::gif_file(65535, 1)) << QSize(65535, 1) << QSize(1500, 150);
    QTest::newRow("jpeg, 3000 comments") << write("comments.jpg", crafted::jpeg_with_comments(photo, 3000))
                                         << QSize(600, 400) << QSize(225, 150);
    QTest::newRow("png 15000 x 15000") << write("huge.png", crafted::flat_png(15000, 15000)) << QSize(15000, 15000)
                                       << QSize(150, 150);
}

// Valid pictures of extreme shape or size become photos, cheaply, with a bounded thumbnail.
void TestHostileFiles::accepted_within_bounds()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(QSize, thumb);
    ScriptedDialogs script;
    drop_within_bounds(path);
    QVERIFY2(script.messages.isEmpty(), qPrintable(script.messages.join('\n')));
    // There are two pages: the good photo from init plus the dropped one.
    QCOMPARE(form_main->page_count(), 2);
    QCOMPARE(form_main->current_view()->image_size(), size);
    QCOMPARE(form_thumb->thumbs().size(), 2);
    QCOMPARE(form_thumb->thumbs().last()->picture.size(), thumb);
}

void TestHostileFiles::damaged_copies_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("must_refuse"); // false: the format cannot always tell
    const QImage picture = crafted::noisy_image(640, 480, 3);
    const QList<std::pair<QString, QByteArray>> valid{
        {"heic", crafted::heif_file(picture, false)},
        {"avif", crafted::heif_file(picture, true)},
        {"webp", crafted::encode(picture, "webp", 80)},
        {"lossless.webp", crafted::encode(picture, "webp", 100)},
        {"gif", crafted::gif_file(200, 100)},
        {"bmp", crafted::encode(picture, "bmp")},
    };
    // Each valid file yields eight damaged variants, in three kinds: cuts, flipped bits and zeroed
    // blocks.
    for (const auto& [type, bytes] : valid) {
        QVERIFY2(bytes.size() > 1000, qPrintable(type));
        auto row = [&, type = type](const char* damage, const QByteArray& file, bool must) {
            // The name keeps the extension and uses "photo" when the type has no stem; for
            // example, "lossless.webp" gives "lossless-cut-at-10%.webp" and "heic" gives
            // "photo-cut-at-10%.heic".
            const QString name = QStringLiteral("%1-%2.%3").arg(type.section('.', 0, -2).isEmpty() ? "photo" : type.section('.', 0, -2), QString::fromLatin1(damage).replace(' ', '-'), type.section('.', -1));
            QTest::addRow("%s, %s", qPrintable(type), damage) << write(name, file) << must;
        };
        // Cut files must always be refused; flipped bits and zeroed blocks may still decode.
        row("cut at 10%", crafted::cut(bytes, 0.1), true);
        row("cut at 50%", crafted::cut(bytes, 0.5), true);
        row("cut at 90%", crafted::cut(bytes, 0.9), true);
        row("1 bit flipped", crafted::flipped_bits(bytes, 1), false);
        row("8 bits flipped", crafted::flipped_bits(bytes, 8), false);
        row("64 bits flipped", crafted::flipped_bits(bytes, 64), false);
        row("512 bytes zeroed", crafted::zeroed_block(bytes, 512), false);
        row("4 KB zeroed", crafted::zeroed_block(bytes, 4096), false);
    }
    QByteArray no_trailer = crafted::gif_file(200, 100, 0, 0, false);
    QTest::newRow("gif without trailer") << write("no-trailer.gif", no_trailer) << true;
    // A frame of 200 x 100 on its screen whose data holds 200 x 60.
    QByteArray short_data = crafted::gif_file(200, 60, 200, 100);
    short_data[13 + 768 + 7] = char(100);
    QTest::newRow("gif, short image data") << write("short.gif", short_data) << true;
}

// Damaged copies of valid HEIC, AVIF, WebP, GIF and BMP files: refused as damaged wherever the
// libraries can tell (cut files always), never a hang or a big allocation.
void TestHostileFiles::damaged_copies()
{
    QFETCH(QString, path);
    QFETCH(bool, must_refuse);
    ScriptedDialogs script;
    const WindowState before = window_state();
    drop_within_bounds(path);
    const QString refused = load_failure_message(LoadFailure::Damaged, QFileInfo(path).fileName());
    qInfo("%s: %s", QTest::currentDataTag(), script.messages.isEmpty() ? "accepted" : qPrintable(script.messages.join(' ')));
    // A refusal must be exactly the damaged message, with the window unchanged; an accepted file
    // must add exactly one page.
    if (must_refuse || !script.messages.isEmpty()) {
        QCOMPARE(script.messages, QStringList{refused});
        QVERIFY(window_state() == before);
    } else {
        QCOMPARE(form_main->page_count(), before.pages + 1);
    }
}

void TestHostileFiles::six_chunk_bombs_in_one_drop()
{
    QStringList paths;
    // Odd-numbered bombs use pCAL and even-numbered ones use iTXt.
    for (int i = 1; i <= 6; ++i)
        paths << write(QStringLiteral("bomb-%1.png").arg(i), crafted::png_length_bomb(i % 2 ? "pCAL" : "iTXt"));
    // The good photo is placed among the bombs, so the test checks that a valid file in the middle
    // of the drop still loads.
    paths.insert(3, good_);
    ScriptedDialogs script;
    const CpuClock clock;
    form_main->WMDropFiles(paths);
    // The 2 s limit covers the whole drop of seven files.
    QVERIFY2(clock.cpu_ms() < 2000, qPrintable(QStringLiteral("%1 ms").arg(clock.cpu_ms())));
    // There is one message per bomb and none for the good photo.
    QCOMPARE(script.messages.size(), 6);
    for (const QString& m : std::as_const(script.messages))
        QVERIFY(m.startsWith(QStringLiteral("Не удалось загрузить файл (файл повреждён или обрезан): bomb-")));
    // The good photo dropped again becomes a second page next to the one from init.
    QCOMPARE(form_main->page_count(), 2);
    QCOMPARE(form_thumb->thumbs().size(), 2);
}

QTEST_MAIN(TestHostileFiles)
#include "test_hostile_files.moc"
