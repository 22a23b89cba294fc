/*
 * Turns an order journal into compact JSON and back, and reads or writes it as order.json in a run
 * folder. to_json writes each photo with its edits. parse first checks the document as a whole
 * (empty, malformed, version, entry count), then judges each entry alone: an invalid one goes to
 * the rejected list with a Russian reason, the rest are kept, and the recorded current index is
 * remapped onto the kept list. from_json and read accept a journal only when nothing was rejected
 * or unreadable. read_all bounds the file size before parsing, and write replaces the old file
 * only when QSaveFile commits.
 */
#include "order_journal.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <cstdlib>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Each edit becomes an object with a single key that names its kind: {"turn": quarters}, or "pad"
// or "crop" holding [x, y, width, height]; edits_from_json tells the kind from that key alone.
QJsonArray edits_to_json(const PhotoEdits& edits)
{
    QJsonArray list;
    for (const PhotoEdit& e : edits) {
        const QJsonArray rect{e.rect.x(), e.rect.y(), e.rect.width(), e.rect.height()};
        if (e.kind == PhotoEdit::Kind::Turn)
            list.append(QJsonObject{{QStringLiteral("turn"), e.quarters}});
        else if (e.kind == PhotoEdit::Kind::Pad)
            list.append(QJsonObject{{QStringLiteral("pad"), rect}});
        else
            list.append(QJsonObject{{QStringLiteral("crop"), rect}});
    }
    return list;
}

// One malformed edit fails the whole list. A missing value (undefined) gives an empty list, while
// any other value that is not an array fails.
std::optional<PhotoEdits> edits_from_json(const QJsonValue& value)
{
    if (!value.isUndefined() && !value.isArray())
        return std::nullopt;
    PhotoEdits edits;
    // An element that is not an object becomes an empty object here, which has none of the three
    // keys and so fails in the final branch.
    for (const QJsonValue& v : value.toArray()) {
        const QJsonObject o = v.toObject();
        PhotoEdit e;
        if (o.contains(QStringLiteral("turn"))) {
            e.kind = PhotoEdit::Kind::Turn;
            // The default -1 stands for a value that is missing or not a whole number, and the
            // range check below refuses it.
            e.quarters = o.value(QStringLiteral("turn")).toInt(-1);
            if (e.quarters < 1 || e.quarters > 3)
                return std::nullopt;
        } else if (o.contains(QStringLiteral("crop"))) {
            const QJsonArray r = o.value(QStringLiteral("crop")).toArray();
            if (r.size() != 4)
                return std::nullopt;
            e.kind = PhotoEdit::Kind::Crop;
            // The defaults (-1 for x and y, 0 for width and height) make a missing or non-integer
            // number fail the check below. A crop must start inside the picture and be non-empty,
            // so [0, 0, 0, 10] is refused for its width.
            e.rect = QRect(r[0].toInt(-1), r[1].toInt(-1), r[2].toInt(0), r[3].toInt(0));
            if (e.rect.x() < 0 || e.rect.y() < 0 || e.rect.width() <= 0 || e.rect.height() <= 0)
                return std::nullopt;
        } else if (o.contains(QStringLiteral("pad"))) {
            // White paper may reach beyond the picture on any side, but no farther than any
            // picture is large.
            const QJsonArray r = o.value(QStringLiteral("pad")).toArray();
            // far is 262144. Reading with the default far + 1 turns a value that is missing or not
            // a whole number into something over the bound, so one comparison refuses both cases.
            constexpr int far = 1 << 18;
            if (r.size() != 4)
                return std::nullopt;
            for (const QJsonValue& n : r)
                if (std::abs(n.toInt(far + 1)) > far) // also anything but a whole number
                    return std::nullopt;
            e.kind = PhotoEdit::Kind::Pad;
            // Unlike a crop, a pad may have a negative x or y, which means the canvas reaches left
            // of or above the picture.
            e.rect = QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
            if (e.rect.width() <= 0 || e.rect.height() <= 0)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        edits.append(e);
    }
    return edits;
}

// A copy name is a plain file name inside the run folder, never a path out of it nor one of the
// folder's own files.
bool valid_copy_name(const QString& name)
{
    // The leading-dot rule also keeps out "." and "..". The "run.lock" prefix refuses every
    // lock-file name, not just the exact one.
    return !name.isEmpty() && name.size() <= 255 && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0)) && !name.startsWith(QLatin1Char('.')) &&
           name != order_journal::file_name() && !name.startsWith(QStringLiteral("run.lock"));
}

} // namespace

namespace order_journal {

QString file_name()
{
    return QStringLiteral("order.json");
}

// "bytes" is left out when negative and "copies" when 1. These match the defaults parse falls back
// to for missing keys, so a journal read back compares equal.
QByteArray to_json(const OrderJournal& journal)
{
    QJsonArray photos;
    for (const JournalPhoto& p : journal.photos) {
        QJsonObject o{{QStringLiteral("copy"), p.copy},
                      {QStringLiteral("caption"), p.caption},
                      {QStringLiteral("tag"), p.tag},
                      {QStringLiteral("edits"), edits_to_json(p.edits)},
                      {QStringLiteral("poor"), p.poor_resolution}};
        // The size is stored as a double because JSON numbers are doubles.
        if (p.bytes >= 0)
            o.insert(QStringLiteral("bytes"), double(p.bytes));
        if (p.copies != 1)
            o.insert(QStringLiteral("copies"), p.copies);
        photos.append(o);
    }
    // Version 1 is the only one parse accepts.
    QJsonObject root{{QStringLiteral("version"), 1},
                     {QStringLiteral("current"), journal.current},
                     {QStringLiteral("photos"), photos}};
    if (journal.settings)
        root.insert(QStringLiteral("settings"), window_settings::to_json(*journal.settings));
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

JournalReading parse(const QByteArray& bytes)
{
    JournalReading r;
    // Each whole-document failure below returns with an empty journal and only unreadable set.
    if (bytes.trimmed().isEmpty()) {
        r.unreadable = QStringLiteral("журнал заказа пуст");
        return r;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        r.unreadable = QStringLiteral("журнал заказа повреждён или обрезан");
        return r;
    }
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("version")).toInt() != 1) {
        r.unreadable = QStringLiteral("журнал заказа записан другой версией программы");
        return r;
    }
    const QJsonArray list = root.value(QStringLiteral("photos")).toArray();
    // listed is set before the max_photos refusal, so a caller still learns how many entries the
    // refused file held.
    r.listed = int(qMin<qsizetype>(list.size(), INT_MAX));
    if (list.size() > max_photos) {
        r.unreadable = QStringLiteral("в журнале заказа %1 фотографий, больше, чем бывает в заказе (%2)")
                           .arg(list.size())
                           .arg(max_photos);
        return r;
    }
    QSet<QString> seen;
    seen.reserve(list.size());
    // The recorded index counts positions in the file, rejected entries included, so it is matched
    // against i and not against the kept list.
    const int recorded_current = root.value(QStringLiteral("current")).toInt(-1);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject o = list[i].toObject();
        JournalPhoto p;
        p.copy = o.value(QStringLiteral("copy")).toString();
        p.caption = o.value(QStringLiteral("caption")).toString();
        p.tag = o.value(QStringLiteral("tag")).toInt(-1);
        p.poor_resolution = o.value(QStringLiteral("poor")).toBool();
        p.copies = o.value(QStringLiteral("copies")).toInt(1);
        const QJsonValue bytes_value = o.value(QStringLiteral("bytes"));
        // Only a non-negative number counts as a recorded size. Anything else gives -1, and
        // check_copies then skips the size comparison.
        p.bytes = bytes_value.isDouble() && bytes_value.toDouble() >= 0 ? qint64(bytes_value.toDouble()) : -1;
        // Edits are parsed for every entry, but the result is used only when no earlier reason
        // applies.
        const auto edits = edits_from_json(o.value(QStringLiteral("edits")));
        QString reason;
        // The first failing check gives the reason, so an entry with both a bad tag and a bad copy
        // count is reported for its tag.
        if (!list[i].isObject())
            reason = QStringLiteral("запись журнала повреждена");
        else if (!valid_copy_name(p.copy))
            reason = QStringLiteral("недопустимое имя копии файла");
        else if (seen.contains(p.copy))
            reason = QStringLiteral("копия файла указана в журнале дважды");
        else if (p.tag < 0 || p.tag > 4)
            reason = QStringLiteral("неизвестный формат печати");
        else if (p.copies < 1 || p.copies > 99)
            reason = QStringLiteral("недопустимое число копий");
        else if (!edits)
            reason = QStringLiteral("недопустимая правка (поворот, кадрирование или поля)");
        // A valid name is marked as seen even when its entry is rejected for another reason. A
        // later entry with the same name is then refused as a duplicate, even if it is otherwise
        // valid.
        if (valid_copy_name(p.copy))
            seen.insert(p.copy);
        // A photo with no caption is named by its 1-based position in the file.
        const QString caption = p.caption.isEmpty() ? QStringLiteral("фотография %1").arg(i + 1) : p.caption;
        if (!reason.isEmpty()) {
            // A duplicate's name is left empty because the file under it is the earlier entry's.
            // An empty name keeps copies_to_keep_aside from moving that file.
            r.rejected.append({valid_copy_name(p.copy) && reason != QStringLiteral("копия файла указана в журнале дважды")
                                   ? p.copy
                                   : QString(),
                               caption, reason});
            continue;
        }
        p.caption = caption;
        p.edits = *edits;
        // Example: with four entries, entry 1 rejected and current recorded as 2, the current
        // photo becomes kept index 1.
        if (i == recorded_current)
            r.journal.current = int(r.journal.photos.size());
        r.journal.photos.append(p);
    }
    // When the recorded current photo was rejected or out of range, the first kept photo is shown
    // instead. An empty journal keeps -1.
    if (r.journal.current < 0 && !r.journal.photos.isEmpty())
        r.journal.current = 0;
    if (root.value(QStringLiteral("settings")).isObject())
        r.journal.settings = window_settings::from_json(root.value(QStringLiteral("settings")).toObject());
    return r;
}

std::optional<OrderJournal> from_json(const QByteArray& bytes)
{
    JournalReading r = parse(bytes);
    if (!r.unreadable.isEmpty() || !r.rejected.isEmpty())
        return std::nullopt;
    return std::move(r.journal);
}

bool write(const QString& folder, const OrderJournal& journal, QString* error)
{
    // QSaveFile writes to a temporary file beside the target and renames it over the target only
    // in commit().
    QSaveFile file(folder + QLatin1Char('/') + file_name());
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        const QByteArray bytes = to_json(journal);
        // A short write fails just as a failed flush does.
        ok = file.write(bytes) == bytes.size() && file.flush();
#ifdef Q_OS_UNIX
        // On the disk before the rename: a power cut must not leave an empty journal.
        ok = ok && ::fsync(file.handle()) == 0;
#endif
    }
    // cancelWriting drops the temporary file, so the previous journal stays as it was.
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    // error is left untouched on success.
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

JournalReading read_all(const QString& folder)
{
    JournalReading r;
    const QString path = folder + QLatin1Char('/') + file_name();
    const QFileInfo info(path);
    QFile file(path);
    // A missing path, a directory at the path and a file that cannot be opened all give the same
    // message.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        r.unreadable = QStringLiteral("журнал заказа не читается");
        return r;
    }
    // The size is checked before readAll, so an oversized file is never loaded. The message gives
    // whole MiB, so a 20.5 MiB file reports 20.
    if (file.size() > max_bytes) {
        r.unreadable = QStringLiteral("журнал заказа слишком велик (%1 МБ)").arg(file.size() >> 20);
        return r;
    }
    return parse(file.readAll());
}

std::optional<OrderJournal> read(const QString& folder)
{
    JournalReading r = read_all(folder);
    if (!r.unreadable.isEmpty() || !r.rejected.isEmpty())
        return std::nullopt;
    return std::move(r.journal);
}

} // namespace order_journal
