#include "pdf_sheets.h"

#include "colour.h"
#include "image_file.h"
#include "print_sheet.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cerrno>

namespace pdf_sheets {

namespace {

constexpr int device_dpi = 300;

void set_error(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Qt's PDF engine writes each picture in one call and ignores a short count (a full disk, a
// file size limit); the file device reports a short write without an error. This device
// insists on every byte and remembers any failure.
class WholeWrites : public QIODevice {
public:
    explicit WholeWrites(QFileDevice& file) : file_(file) { open(QIODevice::WriteOnly); }
    bool failed() const { return failed_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        for (qint64 done = 0; done < len;) {
            const qint64 n = failed_ ? -1 : file_.write(data + done, len - done);
            if (n <= 0) {
                failed_ = true;
                return -1;
            }
            done += n;
        }
        return len;
    }

private:
    QFileDevice& file_;
    bool failed_ = false;
};

// The picture's own size on paper; pixels count at device_dpi where no resolution is recorded.
QPageSize true_size(const Page& page)
{
    const double dx = page.dpi_x > 1 ? page.dpi_x : device_dpi;
    const double dy = page.dpi_y > 1 ? page.dpi_y : device_dpi;
    return QPageSize(QSizeF(page.image.width() / dx, page.image.height() / dy), QPageSize::Inch, QString(),
                     QPageSize::ExactMatch);
}

} // namespace

bool is_pdf_name(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

bool write(const QString& path, int count, const std::function<Page(int)>& page_at, const QPageSize& page_size,
           QString* error, const std::function<void(int)>& progress)
{
    if (count <= 0) {
        set_error(error, QStringLiteral("нет изображения для сохранения"));
        return false;
    }
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        set_error(error, save_failure_reason(image_file::write_failure(path, errno, 0)));
        return false;
    }
    WholeWrites device(file);
    QPdfWriter writer(&device);
    writer.setCreator(QStringLiteral("Vesmark"));
    // PDF/A-1b carries an sRGB output intent: the lab reads the pictures as the sRGB they are.
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer.setResolution(device_dpi);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    for (int i = 0; i < count; ++i) {
        if (progress)
            progress(i);
        Page page = page_at(i);
        page.image = colour::on_white(page.image);
        if (page.image.isNull()) {
            set_error(error, QStringLiteral("нет изображения для сохранения"));
            file.cancelWriting();
            return false;
        }
        writer.setPageSize(page_size.isValid() ? page_size : true_size(page));
        if (i == 0) {
            if (!painter.begin(&writer)) {
                set_error(error, save_failure_reason(image_file::write_failure(path, errno, 0)));
                file.cancelWriting();
                return false;
            }
        } else if (!writer.newPage()) {
            set_error(error, save_failure_reason(image_file::write_failure(path, errno, 0)));
            file.cancelWriting();
            return false;
        }
        // Flate instead of Qt's default JPEG at quality 94: the lab gets every pixel as it is.
        painter.setRenderHint(QPainter::LosslessImageRendering);
        const QRectF paper = writer.pageLayout().fullRectPixels(device_dpi);
        paint_sheet(painter, page.image, page.dpi_x, page.dpi_y, QRectF(QPointF(0, 0), paper.size()), device_dpi,
                    device_dpi);
    }
    // flush() reports what is still buffered; commit() alone may not.
    if (!painter.end() || device.failed() || !file.flush()) {
        set_error(error, save_failure_reason(image_file::write_failure(path, errno, 0)));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        set_error(error, save_failure_reason(image_file::write_failure(path, errno, 0)));
        return false;
    }
    return true;
}

} // namespace pdf_sheets
