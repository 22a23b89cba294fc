#pragma once
// PDF for the print lab: pictures placed at true size by the print routine, embedded without
// loss, written through a temporary file so a failure never leaves part of a PDF behind.
#include <QImage>
#include <QPageSize>
#include <QString>

#include <functional>

namespace pdf_sheets {

struct Page {
    QImage image;
    double dpi_x = 0; // recorded resolution; 1 or less: one pixel per PDF device dot (300 dpi)
    double dpi_y = 0;
};

// Whether path names a PDF (by its extension, as every other output type).
bool is_pdf_name(const QString& path);

// Writes count pages; page i (0-based) comes from page_at(i), which may be called once per page
// only, so that just one picture is held at a time. Each page has page_size (A4 for sheets),
// the picture centred on it at true size; an invalid page_size makes each page exactly the
// size of its picture. progress(i), when given, runs before page i. False with a reason in error.
bool write(const QString& path, int count, const std::function<Page(int)>& page_at, const QPageSize& page_size,
           QString* error, const std::function<void(int)>& progress = {});

} // namespace pdf_sheets
