/*
 * Builds the file in one buffer: it sizes the FAT from the padded stream length, fills header, FAT
 * and directory at fixed offsets, then appends the data. The header takes up one sector's space,
 * so sector n starts at byte (n + 1) * 4096. Header, FAT chain and directory entry all use the
 * sector numbers worked out first, so a change of layout has to reach all three.
 */
#include "SingleStreamFile.h"

#include "CompoundFormat.h"

#include <QtEndian>
#include <cstring>

namespace brelunda {

namespace {

using namespace compound;

void put16(QByteArray& b, qint64 at, quint16 v) {
    qToLittleEndian(v, b.data() + at);
}
void put32(QByteArray& b, qint64 at, quint32 v) {
    qToLittleEndian(v, b.data() + at);
}

} // namespace

QByteArray singleStreamFile(const QString& name, const QByteArray& data) {
    constexpr int ss = 4096;
    constexpr int perFat = ss / 4;
    const qint64 size = qMax<qint64>(data.size(), 4096);
    const qint64 dataSectors = (size + ss - 1) / ss;
    qint64 fatSectors = 1;
    // The FAT also covers its own sectors and the directory, so its size depends on itself. One
    // FAT sector has 1024 slots: 1022 data sectors still fit (1 + 1 + 1022), 1023 need a second
    // one.
    while (fatSectors * perFat < fatSectors + 1 + dataSectors)
        ++fatSectors;
    if (fatSectors > HeaderFatSlots)
        qFatal("singleStreamFile: %lld bytes need more FAT sectors than the header lists",
               qint64(data.size()));

    // Sectors: the FAT, then the directory, then the stream.
    const qint64 dirSector = fatSectors;
    const qint64 firstData = dirSector + 1;
    QByteArray out(qsizetype((1 + firstData) * ss), '\0');
    memcpy(out.data(), Signature, 8);
    put16(out, 0x18, 0x3E);
    put16(out, 0x1A, 4);
    put16(out, 0x1C, 0xFFFE);
    put16(out, 0x1E, 12);
    put16(out, 0x20, 6);
    put32(out, 0x28, 1);
    put32(out, 0x2C, quint32(fatSectors));
    put32(out, 0x30, quint32(dirSector));
    put32(out, 0x38, 4096);
    put32(out, 0x3C, EndOfChain);
    put32(out, 0x44, EndOfChain);
    for (int i = 0; i < HeaderFatSlots; ++i)
        put32(out, 0x4C + 4 * i, i < fatSectors ? quint32(i) : FreeSector);

    const qint64 fatAt = ss;
    const qint64 entries = fatSectors * perFat;
    // A stream of 5000 bytes takes two sectors: slot 0 marks the FAT, slot 1 ends the directory's
    // chain, slot 2 points to 3, and slot 3 ends the stream.
    for (qint64 i = 0; i < entries; ++i) {
        quint32 v = FreeSector;
        if (i < fatSectors)
            v = FatSector;
        else if (i == dirSector)
            v = EndOfChain;
        else if (i >= firstData && i < firstData + dataSectors)
            v = i + 1 < firstData + dataSectors ? quint32(i + 1) : EndOfChain;
        put32(out, fatAt + 4 * i, v);
    }

    const qint64 dirAt = (dirSector + 1) * ss;
    auto writeEntry = [&](int index, const QString& entryName, quint8 type, quint32 child, quint32 start,
                          quint64 entrySize) {
        const qint64 at = dirAt + qint64(index) * DirEntrySize;
        // At most 31 characters leave room for the closing zero in the 64-byte name field. The
        // length stored below is in bytes and counts that zero: "Book" gives 10.
        const QString n = entryName.left(31);
        for (int k = 0; k < n.size(); ++k)
            put16(out, at + 2 * k, n[k].unicode());
        put16(out, at + 0x40, quint16((n.size() + 1) * 2));
        out[at + 0x42] = char(type);
        out[at + 0x43] = 1;
        put32(out, at + 0x44, NoStream);
        put32(out, at + 0x48, NoStream);
        put32(out, at + 0x4C, child);
        put32(out, at + 0x74, start);
        put32(out, at + 0x78, quint32(entrySize));
        put32(out, at + 0x7C, quint32(entrySize >> 32));
    };
    writeEntry(0, QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    // The padded size is recorded, so 10 bytes of data read back as 4096, the rest zeros.
    writeEntry(1, name, 2, NoStream, quint32(firstData), quint64(size));
    for (int i = 2; i < ss / DirEntrySize; ++i) {
        const qint64 at = dirAt + qint64(i) * DirEntrySize;
        put32(out, at + 0x44, NoStream);
        put32(out, at + 0x48, NoStream);
        put32(out, at + 0x4C, NoStream);
    }
    out.append(data);
    out.append(QByteArray(qsizetype(dataSectors * ss - data.size()), '\0'));
    return out;
}

} // namespace brelunda
