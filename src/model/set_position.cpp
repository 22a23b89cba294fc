/*
 * Formats the position counted from 1, the total and the processed count as one status line.
 */
#include "set_position.h"

QString set_position_text(int index, int count, int processed)
{
    if (index < 0 || index >= count)
        return {};
    return QStringLiteral("Фото %1 из %2 · обработано %3").arg(index + 1).arg(count).arg(processed);
}
