#pragma once
// Which sheets one print job takes, from the print dialog's choice, and the job's name.
#include <QDateTime>
#include <QList>
#include <QString>

enum class PrintChoice { All, Current, Range };

// Sheet indices (from 0) in printing order: all of count, the current one, or pages from..to
// (from 1, as the dialog shows them; clamped to the sheets there are). Empty when none is left.
QList<int> sheets_to_print(PrintChoice choice, int count, int current, int from, int to);

// The job's name in the print queue: the folder of the order's first photo and when it was
// printed, so that the operator tells jobs apart ("Vesmark: DCIM, 13.12.2026 10:40").
QString print_job_name(const QString& first_photo_folder, const QDateTime& when);
