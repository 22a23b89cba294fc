#include "face_detect.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#ifndef VESMARK_FACES_FROM_BIN
#define VESMARK_FACES_FROM_BIN "../lib/vesmark"
#endif

namespace face_detect {

namespace {
// The detector lives in a module (faces/face_cascade.cpp) loaded on first use, so that start-up
// does not load OpenCV; without the module no faces are found.
struct Module {
    bool (*available)() = nullptr;
    void (*detect)(const QImage*, QList<QRect>*) = nullptr;
};

const Module& module()
{
    static const Module loaded = [] {
        Module m;
        if (!QCoreApplication::instance())
            return m;
        const QString bin = QCoreApplication::applicationDirPath();
        // Beside the program in the build folder; installed, in the package's library folder.
        for (const QString& folder : {bin, QDir::cleanPath(bin + QStringLiteral("/" VESMARK_FACES_FROM_BIN))}) {
            QLibrary lib(folder + QStringLiteral("/vesmark_faces"));
            if (!lib.load())
                continue;
            m.available = reinterpret_cast<bool (*)()>(lib.resolve("vesmark_faces_available"));
            m.detect = reinterpret_cast<void (*)(const QImage*, QList<QRect>*)>(lib.resolve("vesmark_faces_detect"));
            if (m.available && m.detect)
                break;
            m = Module();
        }
        return m;
    }();
    return loaded;
}
} // namespace

bool available()
{
    const Module& m = module();
    return m.available && m.available();
}

QList<QRect> detect(const QImage& picture)
{
    QList<QRect> found;
    if (const Module& m = module(); m.detect)
        m.detect(&picture, &found);
    return found;
}

} // namespace face_detect
