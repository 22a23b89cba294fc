#pragma once
// A composed sheet kept as what goes on it, not as pixels: its template and its prints with
// their places. The 300 dpi pixels are made only when the sheet leaves the program (printed,
// saved); the sheets window shows a small picture drawn from the photos' screen previews.
#include "image_meta.h"
#include "print_job.h"
#include "sheet_slots.h"
#include "stamp_settings.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct SheetPrint {
    quint64 photo = 0;                // order id: copies on one sheet share their print
    QString caption;                  // names the photo when its pixels cannot be had
    PictureSource full;               // the photo at full resolution, any thread
    std::function<QImage()> preview;  // the photo as the screen shows it, any thread
    SheetSlot at;
    bool turn = false;
    QString stamp;                    // the stamp's text, empty for none
};

struct SheetRecipe {
    int code = 0;
    QString template_path;
    std::optional<StampSettings> stamp; // the run's stamp settings, none when stamping is off
    QList<SheetPrint> prints;
};

namespace sheet_render {

// The template of a sheet as a sheet starts from it; a blank white A4 page at 300 dpi when it
// cannot be read (false then). Thread-safe; the last templates read are kept.
bool sheet_template(const QString& path, QImage& image, ImageMeta& meta);
// Whether the template can be read, without decoding it.
bool template_readable(const QString& path);

// The sheet at 300 dpi, exactly as composition has always drawn it: each print made from its
// photo's full picture (make_print), turned for its slot and copied into place. Up to threads
// prints are made at once. False with a Russian reason naming the photo when one cannot be read.
bool render(const SheetRecipe& recipe, QImage& sheet, ImageMeta& meta, QString* error = nullptr, int threads = 1);

// The sheet at scale (1/3 gives 100 dpi) from the photos' screen previews: the same places,
// turns and stamps. Never fails: a photo without a preview leaves its slot as the template.
QImage preview(const SheetRecipe& recipe, double scale);

} // namespace sheet_render
