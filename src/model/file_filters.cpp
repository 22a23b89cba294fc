/*
 * Holds the format lists of the save and open dialogs and the helpers that tie a file name to
 * them. Each list is built once into a function-local static; open_filters puts a combined entry
 * of every distinct pattern first, then all files, then each format. qt_name_filters rewrites
 * entries into the blank-separated pattern form Qt dialogs take, while save_filter_index_for and
 * with_default_extension map between a name's extension and a save entry through split_file_name.
 * series_file_name builds numbered names in a folder.
 */
#include "file_filters.h"

#include <QFileInfo>

namespace {

QVector<FileFilter> make_save_filters()
{
    // Order matters: an entry's index is what save_filter_index_for returns and
    // with_default_extension takes, and of the two *.bmp entries the first is the one matched.
    return {
        {QStringLiteral("JPEG Bitmap (JPG)"), {QStringLiteral("*.jpg")}},
        {QStringLiteral("CompuServe Bitmap (GIF)"), {QStringLiteral("*.gif")}},
        {QStringLiteral("TIFF Bitmap (TIF)"), {QStringLiteral("*.tif")}},
        {QStringLiteral("PaintBrush (PCX)"), {QStringLiteral("*.pcx")}},
        {QStringLiteral("Portable Network Graphics (PNG)"), {QStringLiteral("*.png")}},
        {QStringLiteral("Windows Bitmap (BMP)"), {QStringLiteral("*.bmp")}},
        {QStringLiteral("OS/2 Bitmap (BMP)"), {QStringLiteral("*.bmp")}},
        {QStringLiteral("Targa Bitmap (TGA)"), {QStringLiteral("*.tga")}},
        {QStringLiteral("Portable PixMap (PXM)"), {QStringLiteral("*.pxm")}},
        {QStringLiteral("Portable PixMap (PPM)"), {QStringLiteral("*.ppm")}},
        {QStringLiteral("Portable GreyMap (PGM)"), {QStringLiteral("*.pgm")}},
        {QStringLiteral("Portable Bitmap (PBM)"), {QStringLiteral("*.pbm")}},
        {QStringLiteral("JPEG2000 (JP2)"), {QStringLiteral("*.jp2")}},
        {QStringLiteral("JPEG2000 Code Stream (J2K)"), {QStringLiteral("*.j2k")}},
        {QStringLiteral("Multipage PCX (DCX)"), {QStringLiteral("*.dcx")}},
        {QStringLiteral("PDF"), {QStringLiteral("*.pdf")}},
    };
}

// The format entries of the open dialog; each entry's patterns are the list in its parentheses.
const char* const open_format_entries[] = {
    "JPEG Bitmap (*.jpg;*.jpeg;*.jpe;*.jif)",
    "TIFF Bitmap (*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif)",
    "CompuServe Bitmap (*.gif)",
    "PaintBrush (*.pcx)",
    "Windows Bitmap (*.bmp;*.dib;*.rle)",
    "Windows Icon (*.ico)",
    "Windows Cursor (*.cur)",
    "Portable Network Graphics (*.png)",
    "DICOM Bitmap (*.dcm;*.dic;*.dicom;*.v2)",
    "Windows Metafile (*.wmf)",
    "Enhanced Windows Metafile (*.emf)",
    "Targa Bitmap (*.tga;*.targa;*.vda;*.icb;*.vst;*.pix)",
    "Portable Pixmap, GrayMap, BitMap (*.pxm;*.ppm;*.pgm;*.pbm)",
    "Wireless Bitmap (*.wbmp)",
    "JPEG2000 (*.jp2)",
    "JPEG2000 Code Stream (*.j2k;*.jpc;*.j2c)",
    "Multipage PCX (*.dcx)",
    "Camera RAW (*.crw;*.cr2;*.nef;*.raw;*.pef;*.raf;*.x3f;*.bay;*.orf;*.srf;*.mrw;*.dcr;*.sr2)",
    "Photoshop PSD (*.psd;*.psb)",
    "Vectorial objects (*.iev)",
    "Layers (*.lyr)",
    "Layers and objects (*.all)",
    "Microsoft HD Photo (*.wdp;*.hdp;*.jxr)",
    "Видео для Windows (*.avi)",
    "MPEG (*.mpeg;*.mpg)",
    "Windows Media Video (*.wmv)",
};

QVector<FileFilter> make_open_filters()
{
    QVector<FileFilter> formats;
    QStringList all;
    for (const char* entry : open_format_entries) {
        const QString text = QString::fromUtf8(entry);
        // The last "(" opens the pattern list and ")" is the last character, hence size minus two:
        // "Windows Icon (*.ico)" has "(" at 13, so mid(14, 5) gives "*.ico".
        const qsizetype open = text.lastIndexOf(QLatin1Char('('));
        const QStringList patterns = text.mid(open + 1, text.size() - open - 2).split(QLatin1Char(';'));
        formats.append({text, patterns});
        for (const QString& p : patterns)
            if (!all.contains(p))
                all.append(p);
    }
    QVector<FileFilter> list;
    list.append({QStringLiteral("Основные графические форматы"), all});
    list.append({QStringLiteral("Все файлы (*.*)"), {QStringLiteral("*.*")}});
    list.append(formats);
    return list;
}

// "*.jpg" -> ".jpg"
QString pattern_extension(const QString& pattern)
{
    return pattern.startsWith(QLatin1Char('*')) ? pattern.mid(1) : pattern;
}

} // namespace

const QVector<FileFilter>& save_filters()
{
    static const QVector<FileFilter> list = make_save_filters();
    return list;
}

const QVector<FileFilter>& open_filters()
{
    static const QVector<FileFilter> list = make_open_filters();
    return list;
}

QStringList qt_name_filters(const QVector<FileFilter>& filters)
{
    // Qt separates the patterns of one entry by blanks; an entry that already shows its
    // ";"-separated list in parentheses gets that list rewritten rather than repeated.
    QStringList out;
    for (const FileFilter& f : filters) {
        const QString shown = QLatin1Char('(') + f.patterns.join(QLatin1Char(';')) + QLatin1Char(')');
        const QString qt_list = QLatin1Char('(') + f.patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        // "JPEG Bitmap (*.jpg;*.jpeg;*.jpe;*.jif)" becomes "JPEG Bitmap (*.jpg *.jpeg *.jpe
        // *.jif)"; "PDF", with no list shown, becomes "PDF (*.pdf)".
        if (f.description.endsWith(shown))
            out.append(f.description.left(f.description.size() - shown.size()) + qt_list);
        else
            out.append(f.description + QLatin1Char(' ') + qt_list);
    }
    return out;
}

int save_filter_index_for(const QString& file_name)
{
    const QString ext = split_file_name(file_name).extension;
    // No extension, or one that no entry lists, selects the first entry.
    if (ext.isEmpty())
        return 0;
    const QVector<FileFilter>& list = save_filters();
    for (int i = 0; i < list.size(); ++i)
        for (const QString& p : list[i].patterns)
            if (pattern_extension(p).compare(ext, Qt::CaseInsensitive) == 0)
                return i;
    return 0;
}

QString with_default_extension(const QString& name, int filter_index)
{
    const QVector<FileFilter>& list = save_filters();
    if (name.isEmpty() || filter_index < 0 || filter_index >= list.size())
        return name;
    // A name with any extension, even one of another format, is left as it is.
    if (!split_file_name(name).extension.isEmpty())
        return name;
    // Appends the entry's first pattern without its star: "photo" with index 4 gives "photo.png".
    return name + pattern_extension(list[filter_index].patterns.first());
}

SeriesName split_file_name(const QString& path)
{
    SeriesName s;
    // Only "/" separates folders; the extension starts at the last dot of the file part, so in
    // "a.b/c" there is none and "x.tar.gz" has base "x.tar".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A name without a folder lies in the current folder.
    s.folder = slash < 0 ? QStringLiteral(".") : path.left(slash);
    const QString file = path.mid(slash + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        s.base = file;
    } else {
        s.base = file.left(dot);
        s.extension = file.mid(dot);
    }
    return s;
}

QString series_file_name(const QString& folder, const QString& base, const QString& label, unsigned n,
                         const QString& extension)
{
    // %.4u pads the number to at least four digits: folder "d", base "p", label "_a", n 7 and
    // ".jpg" give "d/p_a-0007.jpg"; numbers past 9999 come out longer.
    return folder + QLatin1Char('/') + base + label + QLatin1Char('-') + QString::asprintf("%.4u", n) + extension;
}
