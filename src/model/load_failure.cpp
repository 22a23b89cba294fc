/*
 * Turns a load failure into Russian text for the operator: a lowercase reason alone, and a full
 * message that wraps the reason and the file name.
 */
#include "load_failure.h"

QString load_failure_reason(LoadFailure failure)
{
    switch (failure) {
    case LoadFailure::None:
        return {};
    case LoadFailure::Unsupported:
        return QStringLiteral("формат не поддерживается");
    case LoadFailure::NotFound:
        return QStringLiteral("файл не найден");
    case LoadFailure::Folder:
        return QStringLiteral("это папка, а не файл");
    case LoadFailure::NotAFile:
        return QStringLiteral("это не обычный файл");
    case LoadFailure::NoPermission:
        return QStringLiteral("нет прав на чтение файла");
    case LoadFailure::Empty:
        return QStringLiteral("файл пустой");
    case LoadFailure::TooLarge:
        return QStringLiteral("изображение слишком большое");
    case LoadFailure::Damaged:
        return QStringLiteral("файл повреждён или обрезан");
    case LoadFailure::OutOfMemory:
        return QStringLiteral("недостаточно памяти");
    }
    // Reached only for a value outside the listed enumerators, which is reported as unsupported.
    return QStringLiteral("формат не поддерживается");
}

QString load_failure_message(LoadFailure failure, const QString& name)
{
    if (failure == LoadFailure::None)
        return {};
    // The message is a fixed lead-in, the reason in parentheses, a colon and the name; None gives
    // an empty message.
    return QStringLiteral("Не удалось загрузить файл (") + load_failure_reason(failure) + QStringLiteral("): ") + name;
}
