/*
 * Maps errno values from a failed write to SaveFailure categories, and each category to the
 * Russian reason the operator reads.
 */
#include "save_failure.h"

#include <cerrno>

QString save_failure_reason(SaveFailure failure)
{
    switch (failure) {
    case SaveFailure::None:
        return {};
    case SaveFailure::NoSpace:
        return QStringLiteral("на диске нет места");
    case SaveFailure::NoPermission:
        return QStringLiteral("нет прав на запись в эту папку");
    case SaveFailure::FolderMissing:
        return QStringLiteral("папка не найдена");
    case SaveFailure::IsFolder:
        return QStringLiteral("под этим именем уже есть папка");
    case SaveFailure::ReadOnly:
        return QStringLiteral("диск доступен только для чтения");
    case SaveFailure::UnknownType:
        return QStringLiteral("неизвестный тип файла");
    case SaveFailure::EncodeFailed:
        return QStringLiteral("изображение нельзя записать в файл этого типа");
    case SaveFailure::Other:
        break;
    }
    // Other leaves the switch and gets the generic write-error text, as does any value outside the
    // enum.
    return QStringLiteral("ошибка записи на диск");
}

SaveFailure save_failure_for_errno(int error_number)
{
    switch (error_number) {
    case ENOSPC:
#ifdef EDQUOT
    // EDQUOT is not defined on every platform, hence the guard; a quota or a file-size limit
    // counts as no space.
    case EDQUOT:
#endif
    case EFBIG:
        return SaveFailure::NoSpace;
    case EACCES:
    case EPERM:
        return SaveFailure::NoPermission;
    // A missing path component and a path through a non-folder both read as folder not found.
    case ENOENT:
    case ENOTDIR:
        return SaveFailure::FolderMissing;
    case EISDIR:
        return SaveFailure::IsFolder;
    case EROFS:
        return SaveFailure::ReadOnly;
    default:
        return SaveFailure::Other;
    }
}
