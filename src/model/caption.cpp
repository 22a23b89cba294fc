/*
 * Builds page captions as name, " <", comment, ">" and takes them apart again; caption_name and
 * sanitize_comment keep brackets out of the parts, so that parse_caption, splitting at the first
 * "<" and first ">", gets them back.
 */
#include "caption.h"

QString build_caption(const QString& name, const QString& comment)
{
    return name + " <" + comment + ">";
}

QString caption_name(const QString& file_name)
{
    QString s = file_name;
    s.replace('<', QChar(0x2039));
    s.replace('>', QChar(0x203A));
    return s;
}

CaptionParts parse_caption(const QString& caption)
{
    // Positions counted from 0 here: a0 = a - 1, b0 = b - 1.
    const qsizetype a0 = caption.indexOf('<');
    const qsizetype b0 = caption.indexOf('>');
    CaptionParts parts;
    if (a0 < 0 || b0 < 0) {
        parts.name = caption;
        return parts;
    }
    // Drops the blank before "<": for "IMG <x>" a0 is 4, so the name is the first 3 characters; a
    // ">" before the first "<" gives an empty comment.
    parts.name = caption.left(qMax<qsizetype>(0, a0 - 1));
    parts.comment = caption.mid(a0 + 1, qMax<qsizetype>(0, b0 - a0 - 1));
    return parts;
}

QString sanitize_comment(const QString& text)
{
    QString s = text;
    s.replace('<', '_');
    s.replace('>', '_');
    return s;
}

QString stamp_text(const QString& caption)
{
    const QString comment = parse_caption(caption).comment;
    qsizetype from = 0, to = comment.size();
    while (from < to && comment.at(from).unicode() <= 32)
        ++from;
    while (to > from && comment.at(to - 1).unicode() <= 32)
        --to;
    const QString text = comment.mid(from, to - from);
    return text == date_placeholder ? QString() : text;
}
