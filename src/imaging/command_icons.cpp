/*
 * Gives each command an icon, first from the installed icon theme and otherwise drawn here at 22
 * pixels. command_icon tries the theme names from command_icon_names in order, falls back to
 * drawn(), and then, for the commands mark_of names, paints a small red label over whatever icon
 * it got. use_icon_theme prepares the theme lookup: it adds the XDG icon folders to Qt's search
 * paths and picks the fallback theme, and also the current theme when the current one lacks
 * command icons. Icons built before use_icon_theme runs are looked up without those folders and
 * themes.
 */
#include "command_icons.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStandardPaths>

namespace {
// Size of every drawn pixmap; glyph's default font size of icon_px - 4 (18) leaves about two
// pixels of margin on each side.
constexpr int icon_px = 22;
const QString fallback_theme = QStringLiteral("Adwaita");

// Transparent, so a drawn glyph shows on any toolbar background.
QPixmap blank()
{
    QPixmap pm(icon_px, icon_px);
    pm.fill(Qt::transparent);
    return pm;
}

QIcon glyph(const QString& text, const QColor& color, int pixel_size = icon_px - 4)
{
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixel_size);
    f.setBold(true);
    p.setFont(f);
    p.setPen(color);
    p.drawText(pm.rect(), Qt::AlignCenter, text);
    return QIcon(pm);
}

// Three rows of three 5-pixel squares at a 7-pixel pitch: the last starts at 2 + 14 = 16 and ends
// at 21, inside the 22-pixel icon.
QIcon grid_picture()
{
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(QColor(120, 160, 210));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawRect(2 + c * 7, 2 + r * 7, 5, 5);
    return QIcon(pm);
}

// A print with white borders: a small landscape photo whole on a sheet of paper.
QIcon fit_picture()
{
    QPixmap pm = blank();
    QPainter p(&pm);
    // The photo fills the paper's height and leaves 4-pixel white borders on the left and right;
    // its upper 8 rows are sky and its lower 6 are ground.
    const QRect paper(1, 4, 20, 14), photo(5, 4, 12, 14);
    p.fillRect(paper, Qt::white);
    p.fillRect(photo.adjusted(0, 0, 0, -6), QColor(110, 170, 230));
    p.fillRect(photo.adjusted(0, 8, 0, 0), QColor(70, 140, 60));
    p.setPen(QColor(90, 90, 90));
    // A 1-pixel pen draws one pixel past the rectangle's right and bottom edges, so the rectangle
    // is shrunk by one to keep the outline on the paper.
    p.drawRect(paper.adjusted(0, 0, -1, -1));
    return QIcon(pm);
}

QIcon drawn(Command c)
{
    const QColor blue(0, 90, 170), red(170, 0, 0), dark(60, 60, 60);
    switch (c) {
    case Command::RotateRight: return glyph(QStringLiteral("↻"), blue);
    case Command::RotateLeft: return glyph(QStringLiteral("↺"), blue);
    // Same arrow as RotateRight; the "180" label from mark_of tells the two apart.
    case Command::HalfTurn: return glyph(QStringLiteral("↻"), blue);
    case Command::Comment: return glyph(QStringLiteral("✎"), QColor(120, 80, 0));
    case Command::Delete:
    case Command::DeleteProcessed:
    case Command::SheetDelete: return glyph(QStringLiteral("✖"), red);
    case Command::DeleteAll:
    case Command::DeletePhotos: return glyph(QStringLiteral("✖"), red);
    case Command::Thumbnails:
    case Command::Arrange: return grid_picture();
    case Command::Compose: return glyph(QStringLiteral("▦"), dark);
    case Command::ExportPhotos:
    case Command::SheetSave:
    case Command::SheetSaveAll: return glyph(QStringLiteral("⇩"), blue);
    case Command::Close: return glyph(QStringLiteral("✕"), dark);
    case Command::CropAll: return glyph(QStringLiteral("✂"), blue);
    case Command::SheetOpen: return glyph(QStringLiteral("⇧"), blue);
    case Command::SheetPrint: return glyph(QStringLiteral("⎙"), dark);
    case Command::AddPhotos: return glyph(QStringLiteral("+"), blue);
    case Command::Fit: return fit_picture();
    }
    // Reached only for a value no case names; the result is a null icon.
    return {};
}

// A small label in the lower right corner, white-edged so it reads on any picture.
QIcon marked(const QIcon& base, const QString& mark)
{
    // A null base icon gives a null pixmap, so the label is then drawn on a blank one.
    QPixmap pm = base.pixmap(icon_px, icon_px);
    if (pm.isNull())
        pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(9);
    f.setBold(true);
    QPainterPath path;
    // addText puts the baseline at y 0, so the box lies mostly above it; the translate moves its
    // right and bottom edges half a pixel inside the corner, e.g. right 15 and bottom 2 shift by
    // 6.5 and 19.5.
    path.addText(0, 0, f, mark);
    const QRectF box = path.boundingRect();
    path.translate(icon_px - box.right() - 0.5, icon_px - box.bottom() - 0.5);
    // The thick white stroke is drawn first and the red fill over it, so only a white edge remains
    // around the letters.
    p.setPen(QPen(Qt::white, 2.5));
    p.drawPath(path);
    p.fillPath(path, QColor(150, 0, 0));
    return QIcon(pm);
}

// Empty for every other command, which command_icon returns unmarked.
QString mark_of(Command c)
{
    switch (c) {
    case Command::HalfTurn: return QStringLiteral("180");
    case Command::SheetSaveAll: return QStringLiteral("все");
    default: return {};
    }
}

// A theme counts as installed when any search path holds its folder with an index.theme.
bool theme_installed(const QString& name)
{
    for (const QString& dir : QIcon::themeSearchPaths())
        if (QFileInfo::exists(dir + '/' + name + QStringLiteral("/index.theme")))
            return true;
    return false;
}
} // namespace

QStringList command_icon_names(Command c)
{
    switch (c) {
    case Command::RotateRight: return {QStringLiteral("object-rotate-right")};
    case Command::RotateLeft: return {QStringLiteral("object-rotate-left")};
    case Command::HalfTurn: return {QStringLiteral("object-rotate-right")};
    case Command::Comment: return {QStringLiteral("document-edit"), QStringLiteral("insert-text")};
    case Command::Delete: return {QStringLiteral("edit-delete")};
    case Command::Thumbnails: return {QStringLiteral("view-preview"), QStringLiteral("emblem-photos"),
                                      QStringLiteral("image-x-generic")};
    case Command::Compose: return {QStringLiteral("document-print-preview")};
    case Command::ExportPhotos: return {QStringLiteral("document-save-as")};
    case Command::DeletePhotos: return {QStringLiteral("user-trash")};
    case Command::DeleteAll: return {QStringLiteral("edit-clear-all"), QStringLiteral("edit-clear")};
    case Command::DeleteProcessed: return {QStringLiteral("edit-delete")};
    case Command::Close: return {QStringLiteral("window-close")};
    case Command::Arrange: return {QStringLiteral("view-grid"), QStringLiteral("view-grid-symbolic")};
    case Command::CropAll: return {QStringLiteral("transform-crop"), QStringLiteral("image-crop")};
    case Command::SheetDelete: return {QStringLiteral("edit-delete")};
    case Command::SheetOpen: return {QStringLiteral("document-open")};
    case Command::SheetPrint: return {QStringLiteral("document-print")};
    case Command::SheetSave: return {QStringLiteral("document-save")};
    case Command::SheetSaveAll: return {QStringLiteral("document-save-all"), QStringLiteral("document-save")};
    case Command::AddPhotos: return {QStringLiteral("list-add"), QStringLiteral("document-open")};
    // The empty list makes command_icon always draw fit_picture.
    case Command::Fit: return {}; // no theme has a picture that says "whole, with borders"
    }
    return {};
}

QIcon command_icon(Command c)
{
    QIcon icon;
    // Names are tried in order and the first one the theme has wins.
    for (const QString& name : command_icon_names(c))
        if (QIcon::hasThemeIcon(name)) {
            icon = QIcon::fromTheme(name);
            break;
        }
    if (icon.isNull())
        icon = drawn(c);
    const QString mark = mark_of(c);
    return mark.isEmpty() ? icon : marked(icon, mark);
}

void use_icon_theme()
{
    // Without a desktop session (offscreen, a bare X server) Qt searches only its resources;
    // the installed themes lie in the XDG data folders.
    QStringList paths = QIcon::themeSearchPaths();
    // The XDG icon folders are appended after Qt's own paths, skipping any already present.
    for (const QString& dir :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
        if (!paths.contains(dir))
            paths << dir;
    QIcon::setThemeSearchPaths(paths);
    // The fallback is set only when Adwaita is installed.
    if (theme_installed(fallback_theme))
        QIcon::setFallbackThemeName(fallback_theme);
    // A theme without document-save is also taken as having no command icons; on a machine without
    // Adwaita the current theme is kept.
    const QString current = QIcon::themeName();
    // Offscreen or without a desktop the theme is empty or bare hicolor, which has no commands.
    if ((current.isEmpty() || current == QLatin1String("hicolor") || !QIcon::hasThemeIcon(QStringLiteral("document-save")))
        && theme_installed(fallback_theme))
        QIcon::setThemeName(fallback_theme);
}
