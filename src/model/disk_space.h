#pragma once
// Room on the disk of the run folder: intake keeps a reserve free so that sheets and exports
// still fit, and says once per drop how much was missing.
#include <QString>

#include <functional>

namespace disk_space {

// Left free after every copy made at intake.
constexpr qint64 reserve = 64LL << 20;

// Bytes this user may still write on the disk that holds folder; -1 when unknown. Tests
// replace it.
std::function<qint64(const QString& folder)>& free_bytes();

// Whether a copy of bytes more fits with the reserve left.
bool room_for(qint64 bytes, qint64 free);

// The one message of a drop that ran out of room: files not added, their bytes, free bytes.
// The space needed is the files' bytes plus the reserve.
QString intake_message(int files, qint64 bytes, qint64 free);

} // namespace disk_space
