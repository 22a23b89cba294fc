#pragma once
// Small pieces the benchmarks share.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QString>

// Peak resident set of this process (VmHWM), megabytes; 0 when unknown.
inline double peak_megabytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// A photo-like picture: smooth gradients with fine noise, so the JPEG is not trivially small.
inline QImage synthetic_photo(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.bounded(24));
            line[x] = qRgb((x * 255 / w + n) & 255, (y * 255 / h + n) & 255, ((x + y + seed * 40) / 30 + n) & 255);
        }
    }
    return img;
}

// Writes synthetic_photo(w, h, seed) as a quality-90 JPEG; false when it cannot.
inline bool write_synthetic_jpeg(const QString& path, int w, int h, int seed)
{
    QImageWriter writer(path);
    writer.setQuality(90);
    return writer.write(synthetic_photo(w, h, seed));
}
