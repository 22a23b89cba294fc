// EXIF reading from a whole file and the shooting date taken from it.
#include "exiv2_io.h"
#include "shooting_date.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    exiv2_io::ExifRead exif;
    exiv2_io::read_exif(bytes, exif);
    const QDateTime now(QDate(2026, 1, 1), QTime(12, 0));
    const QString comment = intake_comment(exif.datetime_original, now);
    // the raw bytes as a date text as well
    const QDateTime when = parse_exif_datetime(QString::fromLatin1(bytes.left(64)));
    if (when.isValid() && !when.date().isValid())
        __builtin_trap();
    (void)comment;
    return 0;
}
