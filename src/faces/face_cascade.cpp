// Faces with OpenCV's cascade detector, built as a module of its own: OpenCV and the libraries it
// pulls in are loaded when the first photo is framed, not while the program starts.
#include "face_detect.h"

#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

namespace {

QString model_path()
{
    // Debian's opencv-data; the frontal face cascade trained on the widest set.
    const QString path = QStringLiteral(VESMARK_OPENCV_DATA "/haarcascades/haarcascade_frontalface_default.xml");
    return QFile::exists(path) ? path : QString();
}

// One classifier per thread: detectMultiScale keeps scratch state in the object.
cv::CascadeClassifier* classifier()
{
    thread_local std::unique_ptr<cv::CascadeClassifier> c;
    thread_local bool tried = false;
    if (!tried) {
        tried = true;
        const QString path = model_path();
        if (!path.isEmpty()) {
            try {
                auto made = std::make_unique<cv::CascadeClassifier>();
                if (made->load(path.toStdString()))
                    c = std::move(made);
            } catch (const cv::Exception&) {
            }
        }
    }
    return c.get();
}

QList<QRect> detect(const QImage& picture)
{
    QList<QRect> found;
    cv::CascadeClassifier* cascade = classifier();
    if (!cascade || picture.isNull())
        return found;
    // The detector's cost grows with the area: work at the size it needs, no larger.
    const int long_side = std::max(picture.width(), picture.height());
    const double scale =
        long_side > face_detect::min_long_side ? double(face_detect::min_long_side) / long_side : 1.0;
    QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    if (scale < 1.0)
        gray = gray.scaled(std::max(1, int(gray.width() * scale)), std::max(1, int(gray.height() * scale)),
                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    try {
        cv::Mat view(gray.height(), gray.width(), CV_8UC1, gray.bits(), size_t(gray.bytesPerLine()));
        cv::Mat equalised;
        cv::equalizeHist(view, equalised);
        std::vector<cv::Rect> faces;
        // Down to 20 pixels at 1024: the faces of a group photo still count for its frame.
        const int min_face = std::max(20, std::max(gray.width(), gray.height()) / 52);
        cascade->detectMultiScale(equalised, faces, 1.2, 5, 0, cv::Size(min_face, min_face));
        for (const cv::Rect& f : faces)
            found.append(QRect(int(f.x / scale), int(f.y / scale), int(f.width / scale), int(f.height / scale)) &
                         picture.rect());
    } catch (const cv::Exception&) {
        found.clear();
    }
    return found;
}

} // namespace

// The two entry points face_detect resolves; C names, so nothing depends on name mangling.
extern "C" Q_DECL_EXPORT bool vesmark_faces_available()
{
    return !model_path().isEmpty();
}

extern "C" Q_DECL_EXPORT void vesmark_faces_detect(const QImage* picture, QList<QRect>* found)
{
    *found = detect(*picture);
}
