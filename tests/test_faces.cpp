// Face detection on previews and the automatic frame around what it finds. Fixtures: Debian's
// OpenCV sample picture of a footballer, pasted scaled near the edges and corners of larger
// pictures.
#include "auto_frame.h"
#include "face_detect.h"
#include "formats.h"
#include "forms.h"
#include "image_view.h"
#include "photo.h"
#include "photo_page.h"
#include "run_folder.h"
#include "test_support.h"
#include "unit_main.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QCheckBox>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
const char* sample_path = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";

// A noisy background so the pasted face is the only face-like thing.
QImage background(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int g = 90 + (x * 60) / size.width() + int(rng.bounded(20));
            line[x] = qRgb(g, g + 10, g - 20);
        }
    }
    return img;
}

bool overlaps_well(const QRect& a, const QRect& b)
{
    const QRect i = a & b;
    return !i.isEmpty() && qint64(i.width()) * i.height() * 2 >= qint64(std::min(a.width() * a.height(), b.width() * b.height()));
}
} // namespace

class TestFaces : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void face_near_edges_is_framed_data();
    void face_near_edges_is_framed();
    void faces_found_ahead_frame_the_photos();

private:
    QImage head_;   // the sample cut around its face, scaled so the face is about 90 px
    QRect head_face_; // the face on head_
};

void TestFaces::initTestCase()
{
    if (!face_detect::available())
        QSKIP("no face detector installed: automatic frames are centred");
    QImage sample;
    QVERIFY(sample.load(QString::fromLatin1(sample_path)));
    const QImage big = sample.scaled(sample.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QList<QRect> faces = face_detect::detect(big);
    QCOMPARE(faces.size(), 1);
    // The head with some of the shoulders: three face sizes across.
    const QRect face = faces[0];
    const QRect cut = face.adjusted(-face.width(), -face.height(), face.width(), face.height()) & big.rect();
    const double k = 90.0 / face.width();
    head_ = big.copy(cut).scaled(int(cut.width() * k), int(cut.height() * k), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    head_face_ = QRect(QPoint(int((face.x() - cut.x()) * k), int((face.y() - cut.y()) * k)),
                       QSize(int(face.width() * k), int(face.height() * k)));
}

void TestFaces::face_near_edges_is_framed_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QPoint>("where"); // top left of the pasted sample, -1 = against the far edge
    const QSize landscape(1536, 1024), portrait(1024, 1536);
    for (const QSize& size : {landscape, portrait}) {
        const QByteArray kind = size == landscape ? "landscape, " : "portrait, ";
        QTest::newRow(kind + "top left") << size << QPoint(0, 0);
        QTest::newRow(kind + "top right") << size << QPoint(-1, 0);
        QTest::newRow(kind + "bottom left") << size << QPoint(0, -1);
        QTest::newRow(kind + "bottom right") << size << QPoint(-1, -1);
        QTest::newRow(kind + "left middle") << size << QPoint(0, size.height() / 3);
        QTest::newRow(kind + "top middle") << size << QPoint(size.width() / 3, 0);
    }
}

void TestFaces::face_near_edges_is_framed()
{
    QFETCH(QSize, picture);
    QFETCH(QPoint, where);
    QImage img = background(picture);
    QPoint at(where.x() < 0 ? picture.width() - head_.width() : where.x(),
              where.y() < 0 ? picture.height() - head_.height() : where.y());
    QPainter(&img).drawImage(at, head_);
    const QRect truth(at + head_face_.topLeft(), head_face_.size());

    QElapsedTimer clock;
    clock.start();
    const QList<QRect> faces = face_detect::detect(img);
    const qint64 ms = clock.elapsed();
    QVERIFY2(std::any_of(faces.begin(), faces.end(), [&](const QRect& f) { return overlaps_well(f, truth); }),
             "the pasted face was not found");
    QVERIFY2(ms < 2000, qPrintable(QString("detection took %1 ms").arg(ms)));

    // Every format, in the orientation the photo asks for: the face ends up inside the frame.
    for (int code = 1; code <= format_count; ++code) {
        const double ratio = selection_ratio(code, auto_orientation(picture, code));
        const QRect frame = auto_frame_rect(picture, ratio, faces);
        QVERIFY2(frame.contains(truth), qPrintable(QString("format %1: face outside the frame").arg(code)));
    }
}

void TestFaces::faces_found_ahead_frame_the_photos()
{
    // Photos with the face in a different corner each: going through them with the automatic
    // frame, the faces found ahead on the worker frame each photo as those found at once would.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    run_folder::set_base(dir.filePath("runs"));
    photo_cache::set_preview_box(QSize(1280, 1024));
    const QSize size(1536, 1024);
    const QList<QPoint> corners = {{0, 0}, {-1, -1}, {-1, 0}, {0, -1}, {0, 0}};
    QStringList files;
    QList<QRect> truths;
    for (qsizetype i = 0; i < corners.size(); ++i) {
        QImage img = background(size);
        const QPoint at(corners[i].x() < 0 ? size.width() - head_.width() : corners[i].x(),
                        corners[i].y() < 0 ? size.height() - head_.height() : corners[i].y());
        QPainter(&img).drawImage(at, head_);
        truths << QRect(at + head_face_.topLeft(), head_face_.size());
        files << dir.filePath(QStringLiteral("face%1.png").arg(i));
        QVERIFY(img.save(files.last()));
    }
    ScriptedDialogs scripted;
    create_forms();
    form_main->memory_probe = [] { return quint64(100) << 20; };
    form_main->WMDropFiles(files);
    QCOMPARE(form_main->page_count(), int(files.size()));
    form_main->auto_frame->setChecked(true);
    form_main->maket_2_check->click();
    for (int i = 0; i < form_main->page_count(); ++i) {
        form_main->SPages->setCurrentIndex(i);
        photo_cache::wait_for_worker();
        ImageView* v = form_main->current_view();
        QVERIFY(v->Selected());
        QVERIFY2(v->selection().contains(truths[i]), qPrintable(QStringLiteral("photo %1: face outside the frame").arg(i)));
    }
    // Cropped, the photo is another picture: its faces are found again for the new framing.
    form_main->SPages->setCurrentIndex(1);
    ImageView* v = form_main->current_view();
    v->select(QRect(QPoint(size.width() / 3, size.height() / 4), QSize(size.width() * 2 / 3, size.height() * 3 / 4)));
    form_main->do_crop();
    QVERIFY(!v->Selected()); // a cropped photo is framed again only when asked
    form_main->maket_2_check->click();
    const QRect moved = truths[1].translated(-size.width() / 3, -size.height() / 4);
    QVERIFY(v->Selected());
    QVERIFY2(v->selection().contains(moved), "face outside the frame after the crop");
    QVERIFY(scripted.messages.isEmpty());
    destroy_forms();
}

QTEST_MAIN(TestFaces)
#include "test_faces.moc"
