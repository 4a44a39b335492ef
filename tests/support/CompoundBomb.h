#pragma once

#include <QByteArray>

namespace brelunda {

// A hostile compound file of `bytes` bytes (4096-byte sectors, at least 16 KiB): the directory
// sits in sector 0 and its chain loops back on itself, every other sector is a FAT sector (with
// DIFAT sectors once the header's 109 slots are full), and every free FAT slot points to sector 0.
// A reader that counts chain steps against the FAT's size instead of the file's sectors reads
// about a thousand times the file's size. The fuzz seed fuzz/corpus/fuzz_workbook/bomb_1mib.xls
// is this shape at 1 MiB.
QByteArray compoundBomb(qint64 bytes);

} // namespace brelunda
