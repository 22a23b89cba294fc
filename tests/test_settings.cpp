// Settings kept between runs: each field read on its own, a new window reads back what the last
// one left, a damaged file gives the defaults.
#include "controls.h"
#include "forms.h"
#include "kept_settings.h"
#include "test_support.h"
#include "unit_layout.h"
#include "unit_main.h"
#include "unit_thumb.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// The bytes come from a generator seeded with seed, so each damaged file is the same on every run.
QByteArray garbage(int size, int seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator rng{quint32(seed)};
    for (char& c : bytes)
        c = char(rng.bounded(256));
    return bytes;
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // A new instance is made for every test in init and dropped in cleanup. One test queues an
    // open-file answer in it, and several check that it recorded no messages.
    std::unique_ptr<ScriptedDialogs> script_;

    // The file sits in a temporary directory that lives as long as the test object.
    QString file() const { return dir_.filePath("vesmark.conf"); }
    QString folder(const char* name) const { return dir_.filePath(QLatin1String(name)); }

    void write_file(const QByteArray& bytes)
    {
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    // Every field away from its default.
    KeptSettings chosen() const
    {
        // The folders point at directories that initTestCase creates. The read rows show that
        // paths which do not exist come back as defaults.
        KeptSettings k;
        k.window.stamp_on = true;
        k.window.stamp.mm_x = 7;
        k.window.stamp.cell_height = 50;
        k.window.stamp.font_color = QColor(200, 0, 0);
        k.window.stamp.border = true;
        k.window.format = 3;
        k.window.orientation = 1;
        k.window.auto_advance = true;
        k.window.auto_frame = true;
        k.window.current_only = true;
        k.board_layout = BoardLayout::Grid;
        k.thumb_scale = ThumbScale::Large;
        k.photo_folder = folder("photos");
        k.sheet_file = folder("sheets") + "/ready.png";
        k.save_file = folder("sheets") + "/order.jpg";
        return k;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Both folders must exist before any test refers to them.
        QVERIFY(QDir().mkpath(folder("photos")) && QDir().mkpath(folder("sheets")));
    }

    void init() { script_ = std::make_unique<ScriptedDialogs>(); }

    void cleanup()
    {
        // The read tests never create forms, so forms are only destroyed if they exist.
        if (form_main)
            destroy_forms();
        script_.reset();
        // Removing the file means the next test starts with no settings file.
        QFile::remove(file());
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<KeptSettings>("want");
        const KeptSettings defaults;
        KeptSettings board = defaults;
        board.board_layout = BoardLayout::Grid;
        board.thumb_scale = ThumbScale::Small;
        KeptSettings photos = defaults;
        photos.photo_folder = folder("photos");
        QTest::newRow("no file") << QByteArray() << defaults;
        QTest::newRow("garbage bytes") << garbage(4096, 7) << defaults;
        // The board layout read before the damage must survive, while everything else falls back
        // to its default.
        QTest::newRow("garbage after a good start")
            << "[board]\nlayout=grid\n" + garbage(2000, 8) << KeptSettings([] {
                   KeptSettings k;
                   k.board_layout = BoardLayout::Grid;
                   return k;
               }());
        // A malformed JSON value in the window section loses only that entry. The board section
        // after it is still read.
        QTest::newRow("window entry not JSON, the board still read")
            << QByteArray("[main_window]\nsettings={\"stamp_on\":tr\n[board]\nlayout=grid\nthumbnail_size=small\n")
            << board;
        // Names that are not recognised give the defaults rather than an error.
        QTest::newRow("unknown names") << QByteArray("[board]\nlayout=diagonal\nthumbnail_size=huge\n") << defaults;
        // Folders that do not exist, and relative paths, are dropped.
        QTest::newRow("folders that are gone or relative")
            << QByteArray("[folders]\nphotos=/no/such/folder\nsave=/no/such/order.jpg\nready_sheet=sheet.png\n")
            << defaults;
        QTest::newRow("a folder that is there") << "[folders]\nphotos=" + folder("photos").toUtf8() + "\n" << photos;
        // A directory given where a file name is expected is dropped as well.
        QTest::newRow("a folder given as a file name")
            << "[folders]\nsave=" + folder("photos").toUtf8() + "\n" << defaults;
    }

    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(KeptSettings, want);
        // An empty content column means no file is written at all.
        if (!content.isEmpty())
            write_file(content);
        const QSettings settings(file(), QSettings::IniFormat);
        QCOMPARE(kept_settings::read(settings), want);
    }

    void written_then_read()
    {
        {
            // The QSettings is closed at the end of this block, which writes its changes to the
            // file before it is read again.
            QSettings settings(file(), QSettings::IniFormat);
            kept_settings::write(settings, chosen());
        }
        const QSettings settings(file(), QSettings::IniFormat);
        QCOMPARE(kept_settings::read(settings), chosen());
    }

    // The operator sets everything, the program ends, the next start shows it again.
    void new_window_reads_back()
    {
        create_forms();
        form_main->keep_settings(file());
        // Before anything is changed, the window reports exactly the defaults.
        QCOMPARE(form_main->kept_settings(), KeptSettings());
        const KeptSettings want = chosen();
        form_main->if_border->click(); // ticks the stamp as well
        form_main->mm_x->setValue(want.window.stamp.mm_x);
        form_main->font_size_ed->setValue(want.window.stamp.cell_height);
        // The colour dialog is replaced by one that reports the chosen colour and returns true.
        // The mouse-up on the colour control then takes that colour.
        dialogs().choose_color = [&](const QColor&, QColor& c) {
            c = want.window.stamp.font_color;
            return true;
        };
        form_main->color_font->on_mouse_up();
        form_main->maket_3_check->click();
        // Clicking the second radio button sets the orientation to 1.
        form_main->h_or_v->findChildren<QRadioButton*>().at(1)->click();
        form_main->next_photo->click();
        form_main->auto_frame->click();
        form_main->current_only->click();
        form_thumb->size_large->click();
        form_thumb->arrange_button->click();
        form_main->last_photo_folder = want.photo_folder;
        form_layout->SaveImageEnDialog1.FileName = want.save_file;
        // The open dialog answers with the queued path, and kept_settings must then report it as
        // the sheet file.
        script_->open_answers << want.sheet_file;
        QVERIFY(form_main->OpenImageDialog.Execute());
        QCOMPARE(form_main->kept_settings(), want);
        // Destroying the forms ends this run. The next forms have only the file to go on.
        destroy_forms();

        create_forms();
        // Nothing is read until the window is told where its settings are kept.
        QCOMPARE(form_main->kept_settings(), KeptSettings());
        form_main->keep_settings(file());
        QCOMPARE(form_main->kept_settings(), want);
        QVERIFY(form_main->auto_frame->isChecked());
        QCOMPARE(form_main->h_or_v->ItemIndex(), 1);
        QVERIFY(form_main->maket_3_check->isChecked());
        QCOMPARE(form_main->color_font->color(), want.window.stamp.font_color);
        QVERIFY(form_thumb->size_large->isChecked());
        QCOMPARE(form_thumb->board_layout(), BoardLayout::Grid);
        // Reading the file back must not show the operator any message.
        QVERIFY(script_->messages.isEmpty());
    }

    // A damaged file never stops the program: the defaults show, and what is set next is kept.
    void damaged_file_gives_defaults()
    {
        // 8 KB of pseudo-random bytes stand in for a damaged file.
        write_file(garbage(8192, 11));
        create_forms();
        form_main->keep_settings(file());
        QCOMPARE(form_main->kept_settings(), KeptSettings());
        QVERIFY(script_->messages.isEmpty());
        form_main->next_photo->click();
        form_thumb->size_small->click();
        // Written when changed, not only when the program ends.
        const KeptSettings now = kept_settings::read(QSettings(file(), QSettings::IniFormat));
        QVERIFY(now.window.auto_advance);
        QCOMPARE(now.thumb_scale, ThumbScale::Small);
        destroy_forms();

        create_forms();
        form_main->keep_settings(file());
        QVERIFY(form_main->next_photo->isChecked());
        QCOMPARE(form_thumb->thumb_scale(), ThumbScale::Small);
        // Setting the two changed fields back to their defaults must leave exactly the default
        // settings, so nothing else was picked up from the damaged file.
        KeptSettings rest = form_main->kept_settings();
        rest.window.auto_advance = false;
        rest.thumb_scale = ThumbScale::Medium;
        // If this fails, some setting other than the two changed ones was kept.
        QCOMPARE(rest, KeptSettings());
    }
};

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
