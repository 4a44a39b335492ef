#include "CompoundBomb.h"

#include "CompoundFormat.h"

#include <QtEndian>
#include <cstring>

namespace brelunda {

namespace {

constexpr int SectorSize = 4096;
constexpr int SlotsPerSector = SectorSize / 4;
using namespace compound;

void put32(QByteArray& b, qint64 at, quint32 v) {
    qToLittleEndian(v, b.data() + at);
}
qint64 sectorAt(qint64 sector) {
    return (sector + 1) * SectorSize;
}

} // namespace

QByteArray compoundBomb(qint64 bytes) {
    const qint64 sectors = qMax<qint64>(bytes / SectorSize, 4) - 1;
    // Sector 0 is the directory; then the FAT sectors, then the DIFAT sectors that list the FAT
    // sectors the header has no room for.
    qint64 difat = 0;
    while (difat * (SlotsPerSector - 1) < qMax<qint64>(0, sectors - 1 - difat - HeaderFatSlots))
        ++difat;
    const qint64 fat = sectors - 1 - difat;
    const qint64 firstDifat = 1 + fat;

    QByteArray out(qsizetype(sectorAt(sectors)), '\0');
    memcpy(out.data(), Signature, 8);
    qToLittleEndian<quint16>(0x3E, out.data() + 0x18);
    qToLittleEndian<quint16>(4, out.data() + 0x1A);
    qToLittleEndian<quint16>(0xFFFE, out.data() + 0x1C);
    qToLittleEndian<quint16>(12, out.data() + 0x1E);
    qToLittleEndian<quint16>(6, out.data() + 0x20);
    put32(out, 0x2C, quint32(fat));
    put32(out, 0x30, 0);
    put32(out, 0x38, 4096);
    put32(out, 0x3C, EndOfChain);
    put32(out, 0x44, difat ? quint32(firstDifat) : EndOfChain);
    put32(out, 0x48, quint32(difat));
    for (int i = 0; i < HeaderFatSlots; ++i)
        put32(out, 0x4C + 4 * i, i < fat ? quint32(1 + i) : FreeSector);
    for (qint64 d = 0; d < difat; ++d) {
        const qint64 at = sectorAt(firstDifat + d);
        for (int i = 0; i < SlotsPerSector - 1; ++i) {
            const qint64 listed = HeaderFatSlots + d * (SlotsPerSector - 1) + i;
            put32(out, at + 4 * i, listed < fat ? quint32(1 + listed) : FreeSector);
        }
        put32(out, at + 4 * (SlotsPerSector - 1), d + 1 < difat ? quint32(firstDifat + d + 1) : EndOfChain);
    }
    // The FAT's slots are zero, so slot 0 (the directory's) and every free slot point to sector
    // 0; only the FAT's and the DIFAT's own sectors are marked as theirs.
    for (qint64 s = 1; s < sectors; ++s)
        put32(out, sectorAt(1 + s / SlotsPerSector) + 4 * (s % SlotsPerSector),
              s < firstDifat ? FatSector : DifatSector);

    const qint64 root = sectorAt(0);
    const QString name = QStringLiteral("Root Entry");
    for (int k = 0; k < name.size(); ++k)
        qToLittleEndian<quint16>(name[k].unicode(), out.data() + root + 2 * k);
    qToLittleEndian<quint16>(quint16((name.size() + 1) * 2), out.data() + root + 0x40);
    out[root + 0x42] = 5;
    put32(out, root + 0x44, FreeSector);
    put32(out, root + 0x48, FreeSector);
    put32(out, root + 0x4C, FreeSector);
    put32(out, root + 0x74, EndOfChain);
    return out;
}

} // namespace brelunda
