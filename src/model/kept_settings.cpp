/*
 * Saves and restores the settings kept between runs through a QSettings object handed in by the
 * caller, one key per field. write stores the window settings as compact JSON text and the other
 * fields as plain strings. read rebuilds each field on its own, so a missing, mistyped or stale
 * value leaves only that field at its default.
 */
#include "kept_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>

namespace kept_settings {

namespace {

// Keys of the settings file.
const QString window_key = QStringLiteral("main_window/settings");
const QString layout_key = QStringLiteral("board/layout");
const QString scale_key = QStringLiteral("board/thumbnail_size");
const QString photos_key = QStringLiteral("folders/photos");
const QString sheet_key = QStringLiteral("folders/ready_sheet");
const QString save_key = QStringLiteral("folders/save");

// Only a value stored as a string is taken; any other type, or a missing key, gives an empty
// string, which the parsers and checks below then refuse.
QString text(const QSettings& settings, const QString& key)
{
    const QVariant v = settings.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

bool is_folder(const QString& path)
{
    // An empty or relative path is refused before the file system is asked.
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo(path).isDir();
}

QString existing_folder(const QString& path)
{
    return is_folder(path) ? path : QString();
}

// Kept only when the path is absolute, its folder exists and the path itself is not a folder;
// otherwise empty.
QString file_in_existing_folder(const QString& path)
{
    const QFileInfo info(path);
    // A relative name would depend on where the program was started.
    return QDir::isAbsolutePath(path) && is_folder(info.absolutePath()) && !info.isDir() ? path : QString();
}

} // namespace

QString user_file()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vesmark.conf");
}

void write(QSettings& settings, const KeptSettings& kept)
{
    // One JSON text: the same validated form the order journal keeps the window's settings in.
    settings.setValue(window_key, QString::fromUtf8(QJsonDocument(window_settings::to_json(kept.window))
                                                        .toJson(QJsonDocument::Compact)));
    settings.setValue(layout_key, board_layout_name(kept.board_layout));
    settings.setValue(scale_key, thumb_scale_name(kept.thumb_scale));
    settings.setValue(photos_key, kept.photo_folder);
    settings.setValue(sheet_key, kept.sheet_file);
    settings.setValue(save_key, kept.save_file);
}

KeptSettings read(const QSettings& settings)
{
    KeptSettings kept;
    kept.window = window_settings::from_json(QJsonDocument::fromJson(text(settings, window_key).toUtf8()).object());
    // An unknown or empty name gives no value, so the default from KeptSettings stays.
    kept.board_layout = board_layout_from_name(text(settings, layout_key)).value_or(kept.board_layout);
    kept.thumb_scale = thumb_scale_from_name(text(settings, scale_key)).value_or(kept.thumb_scale);
    kept.photo_folder = existing_folder(text(settings, photos_key));
    kept.sheet_file = file_in_existing_folder(text(settings, sheet_key));
    kept.save_file = file_in_existing_folder(text(settings, save_key));
    return kept;
}

} // namespace kept_settings
