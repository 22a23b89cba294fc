#include "order_journal.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

QJsonArray edits_to_json(const PhotoEdits& edits)
{
    QJsonArray list;
    for (const PhotoEdit& e : edits) {
        if (e.kind == PhotoEdit::Kind::Turn)
            list.append(QJsonObject{{QStringLiteral("turn"), e.quarters}});
        else
            list.append(QJsonObject{
                {QStringLiteral("crop"), QJsonArray{e.rect.x(), e.rect.y(), e.rect.width(), e.rect.height()}}});
    }
    return list;
}

std::optional<PhotoEdits> edits_from_json(const QJsonArray& list)
{
    PhotoEdits edits;
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        PhotoEdit e;
        if (o.contains(QStringLiteral("turn"))) {
            e.kind = PhotoEdit::Kind::Turn;
            e.quarters = o.value(QStringLiteral("turn")).toInt(-1);
            if (e.quarters < 1 || e.quarters > 3)
                return std::nullopt;
        } else if (o.contains(QStringLiteral("crop"))) {
            const QJsonArray r = o.value(QStringLiteral("crop")).toArray();
            if (r.size() != 4)
                return std::nullopt;
            e.kind = PhotoEdit::Kind::Crop;
            e.rect = QRect(r[0].toInt(-1), r[1].toInt(-1), r[2].toInt(0), r[3].toInt(0));
            if (e.rect.x() < 0 || e.rect.y() < 0 || e.rect.width() <= 0 || e.rect.height() <= 0)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        edits.append(e);
    }
    return edits;
}

} // namespace

namespace order_journal {

QString file_name()
{
    return QStringLiteral("order.json");
}

QByteArray to_json(const OrderJournal& journal)
{
    QJsonArray photos;
    for (const JournalPhoto& p : journal.photos)
        photos.append(QJsonObject{{QStringLiteral("copy"), p.copy},
                                  {QStringLiteral("caption"), p.caption},
                                  {QStringLiteral("tag"), p.tag},
                                  {QStringLiteral("edits"), edits_to_json(p.edits)},
                                  {QStringLiteral("poor"), p.poor_resolution}});
    const QJsonObject root{{QStringLiteral("version"), 1},
                           {QStringLiteral("current"), journal.current},
                           {QStringLiteral("photos"), photos}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<OrderJournal> from_json(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("version")).toInt() != 1)
        return std::nullopt;
    OrderJournal journal;
    for (const QJsonValue& v : root.value(QStringLiteral("photos")).toArray()) {
        const QJsonObject o = v.toObject();
        JournalPhoto p;
        p.copy = o.value(QStringLiteral("copy")).toString();
        p.caption = o.value(QStringLiteral("caption")).toString();
        p.tag = o.value(QStringLiteral("tag")).toInt(-1);
        // A copy name is a plain file name inside the run folder, never a path out of it.
        if (p.copy.isEmpty() || p.copy.contains(QLatin1Char('/')) || p.copy.contains(QLatin1Char('\\')) ||
            p.copy.startsWith(QLatin1Char('.')) || p.tag < 0 || p.tag > 4)
            return std::nullopt;
        const auto edits = edits_from_json(o.value(QStringLiteral("edits")).toArray());
        if (!edits)
            return std::nullopt;
        p.edits = *edits;
        p.poor_resolution = o.value(QStringLiteral("poor")).toBool();
        journal.photos.append(p);
    }
    journal.current = root.value(QStringLiteral("current")).toInt(-1);
    if (journal.current < -1 || journal.current >= journal.photos.size())
        journal.current = journal.photos.isEmpty() ? -1 : 0;
    return journal;
}

bool write(const QString& folder, const OrderJournal& journal, QString* error)
{
    QSaveFile file(folder + QLatin1Char('/') + file_name());
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        const QByteArray bytes = to_json(journal);
        ok = file.write(bytes) == bytes.size() && file.flush();
#ifdef Q_OS_UNIX
        // On the disk before the rename: a power cut must not leave an empty journal.
        ok = ok && ::fsync(file.handle()) == 0;
#endif
    }
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

std::optional<OrderJournal> read(const QString& folder)
{
    QFile file(folder + QLatin1Char('/') + file_name());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A journal of a few hundred photos is tens of kilobytes; anything huge is not ours.
    if (file.size() > 64 * 1024 * 1024)
        return std::nullopt;
    return from_json(file.readAll());
}

} // namespace order_journal
