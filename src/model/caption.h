#pragma once
// Photo page captions: name, " <", comment, ">".
#include <QString>

inline const QString date_placeholder = QStringLiteral("__.__.____");

struct CaptionParts {
    QString name;    // the first a-2 characters, a = position of the first "<" (from 1)
    QString comment; // strictly between the first "<" and the first ">"
};

QString build_caption(const QString& name, const QString& comment);
// The name part for a file name: a "<" or ">" in it (possible on Linux) would be taken for the
// comment's brackets, so they show as the look-alike quotes "‹" and "›".
QString caption_name(const QString& file_name);
CaptionParts parse_caption(const QString& caption);
// "<" and ">" become "_", so a caption always holds exactly one pair of brackets.
QString sanitize_comment(const QString& text);
// What the stamp prints: the comment without characters <= 32 at both ends; empty when there
// is nothing to stamp (empty or the date placeholder).
QString stamp_text(const QString& caption);
