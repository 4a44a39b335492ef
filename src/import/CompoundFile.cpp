/*
 * Parses an OLE compound file held wholly in memory and hands out the streams at its root by name.
 * The constructor does the structural work in a fixed order, since each step reads through the one
 * before: header, FAT, directory, mini stream, mini FAT, then the sector chain of every non-empty
 * stream. An owner table shared by these steps lets a sector belong to one chain only, which also
 * ends chains that loop. Lookups afterwards use the stored chains and return a view into the file
 * or a copy. Broken structure ends in a DbError.
 */
#include "CompoundFile.h"

#include "CompoundFormat.h"
#include "DbError.h"

#include <QtEndian>
#include <set>

namespace brelunda {

namespace {

using namespace compound;

// Who holds a sector: the FAT itself, the directory, the mini FAT, the mini stream, or stream
// entry n as FirstStreamOwner + n.
constexpr quint32 FatOwner = 1;
constexpr quint32 DirectoryOwner = 2;
constexpr quint32 MiniFatOwner = 3;
constexpr quint32 MiniStreamOwner = 4;
constexpr quint32 FirstStreamOwner = 5;

[[noreturn]] void damaged(const char* why) {
    throw DbError(DbErrorCode::Damaged, QStringLiteral("damaged workbook: %1").arg(QLatin1String(why)));
}

// The sectors a stream of `size` bytes takes, refused before anything is allocated when the file
// has fewer.
qint64 sectorsFor(quint64 size, int sectorSize, qint64 available) {
    // Also keeps the rounding below from wrapping around for a huge 64-bit size.
    if (size > quint64(available) * quint64(sectorSize))
        damaged("stream larger than the file");
    // Rounds up: 1000 bytes in 512-byte sectors give (1000 + 511) / 512 = 2, and size 0 gives 0.
    return qint64((size + quint64(sectorSize) - 1) / quint64(sectorSize));
}

} // namespace

CompoundFile::CompoundFile(QByteArray bytes) : m_bytes(std::move(bytes)) {
    // The length test comes first, so the fixed header fields read below lie inside the buffer.
    if (m_bytes.size() < 512 || !m_bytes.startsWith(QByteArray::fromRawData(Signature, 8)))
        throw DbError(DbErrorCode::NotAWorkbook, QStringLiteral("not an Excel workbook"));
    const quint16 shift = qFromLittleEndian<quint16>(m_bytes.constData() + 0x1E);
    if (shift != 9 && shift != 12)
        damaged("sector size");
    m_sectorSize = 1 << shift;
    if (qFromLittleEndian<quint16>(m_bytes.constData() + 0x20) != 6)
        damaged("mini sector size");
    m_miniCutoff = u32(0x38);
    // Whole or partial sectors after the header, and which chain holds each of them.
    const qint64 sectorCount = qMax<qint64>(0, (m_bytes.size() - 1) / m_sectorSize);
    // 0 means unclaimed, which is why the owner numbers start at 1.
    std::vector<quint32> owners(size_t(sectorCount), 0);

    // The FAT's own sectors: 109 in the header, the rest in the DIFAT chain.
    const quint32 fatSectors = u32(0x2C);
    // Bounds the FAT id list and the table built from it by the real file size before either
    // grows.
    if (fatSectors > sectorCount)
        damaged("FAT size");
    std::vector<quint32> fatIds;
    for (int i = 0; i < HeaderFatSlots && fatIds.size() < fatSectors; ++i)
        fatIds.push_back(u32(0x4C + 4 * i));
    quint32 difat = u32(0x44);
    // The last 4-byte slot of a DIFAT sector links to the next one: with 512-byte sectors, 127 FAT
    // ids and then the link at offset 508.
    const int perDifat = m_sectorSize / 4 - 1;
    while (fatIds.size() < fatSectors) {
        if (difat >= sectorCount || owners[difat] != 0)
            damaged("DIFAT chain");
        owners[difat] = FatOwner;
        // The header takes the first block, so sector n starts at (n + 1) * sector size: sector 0
        // at 512, or at 4096 with large sectors.
        const qint64 at = qint64(difat + 1) * m_sectorSize;
        for (int i = 0; i < perDifat && fatIds.size() < fatSectors; ++i)
            fatIds.push_back(u32(at + 4 * i));
        difat = u32(at + 4 * perDifat);
    }
    const int perSector = m_sectorSize / 4;
    m_fat.reserve(fatIds.size() * perSector);
    // Sectors are appended in list order, so m_fat[n] is the sector that follows sector n in its
    // chain.
    for (quint32 id : fatIds) {
        if (id >= sectorCount || owners[id] != 0)
            damaged("FAT sector");
        owners[id] = FatOwner;
        const qint64 at = qint64(id + 1) * m_sectorSize;
        for (int i = 0; i < perSector; ++i)
            m_fat.push_back(u32(at + 4 * i));
    }

    const Chains regular{m_fat, sectorCount, owners};
    // Read up to the end mark, as no length is taken from the header. It has to precede the mini
    // stream, whose start and size are in the root entry.
    const std::vector<quint32> directory = claim(regular, u32(0x30), -1, DirectoryOwner);
    readDirectory(read(m_bytes, m_sectorSize, m_sectorSize, directory,
                       quint64(directory.size()) * quint64(m_sectorSize)));
    const Entry& root = m_entries.front();
    if (root.start != EndOfChain && root.size > 0)
        m_miniStream = read(
            m_bytes, m_sectorSize, m_sectorSize,
            claim(regular, root.start, sectorsFor(root.size, m_sectorSize, sectorCount), MiniStreamOwner),
            root.size);
    // The header's count only tells whether a mini FAT exists; its length comes from the chain.
    if (u32(0x40) > 0) {
        const std::vector<quint32> sectors = claim(regular, u32(0x3C), -1, MiniFatOwner);
        const QByteArray miniFat = read(m_bytes, m_sectorSize, m_sectorSize, sectors,
                                        quint64(sectors.size()) * quint64(m_sectorSize));
        m_miniFat.resize(size_t(miniFat.size() / 4));
        for (size_t i = 0; i < m_miniFat.size(); ++i)
            m_miniFat[i] = qFromLittleEndian<quint32>(miniFat.constData() + 4 * i);
    }

    const qint64 miniSectors = (m_miniStream.size() + MiniSectorSize - 1) / MiniSectorSize;
    // Mini sectors are numbered separately from regular ones, so they need their own owner table.
    std::vector<quint32> miniOwners(size_t(miniSectors), 0);
    const Chains mini{m_miniFat, miniSectors, miniOwners};
    // Entry 0 is the root, whose chain was already claimed as the mini stream.
    for (size_t i = 1; i < m_entries.size(); ++i) {
        Entry& e = m_entries[i];
        if (e.size == 0)
            continue;
        const quint32 owner = FirstStreamOwner + quint32(i);
        // The size alone decides which table the start sector refers to; stream() must make the
        // same test to read from the right place.
        e.sectors = e.size < m_miniCutoff
                        ? claim(mini, e.start, sectorsFor(e.size, MiniSectorSize, miniSectors), owner)
                        : claim(regular, e.start, sectorsFor(e.size, m_sectorSize, sectorCount), owner);
    }
}

quint32 CompoundFile::u32(qint64 offset) const {
    if (offset < 0 || offset + 4 > m_bytes.size())
        damaged("cut short");
    return qFromLittleEndian<quint32>(m_bytes.constData() + offset);
}

// The sectors of one chain in order: `count` of them, or up to the end-of-chain mark when count
// is -1. Each must exist, and none may have been claimed before, by this chain or another one.
std::vector<quint32> CompoundFile::claim(const Chains& chains, quint32 start, qint64 count, quint32 owner) {
    std::vector<quint32> out;
    if (count > 0)
        out.reserve(size_t(count));
    quint32 sector = start;
    // With a count, the walk stops there without asking for an end mark. A chain that ends too
    // early fails below, because the mark is no existing sector number.
    while (count < 0 ? sector != EndOfChain : qint64(out.size()) < count) {
        if (sector >= chains.sectors || sector >= chains.table.size())
            damaged("sector chain");
        if (chains.owners[sector] != 0)
            damaged(chains.owners[sector] == owner ? "sector met twice in one chain"
                                                   : "sector of two chains");
        chains.owners[sector] = owner;
        out.push_back(sector);
        sector = chains.table[sector];
    }
    return out;
}

// `size` bytes from the sectors of `from` (sector n at first + n * sectorSize).
QByteArray CompoundFile::read(const QByteArray& from, qint64 first, int sectorSize,
                              const std::vector<quint32>& sectors, quint64 size) {
    QByteArray out;
    out.reserve(qsizetype(size));
    for (quint32 sector : sectors) {
        const qint64 at = first + qint64(sector) * sectorSize;
        // Trims the last sector: 1000 bytes from 512-byte sectors are taken as 512 and 488. A
        // partial sector at the end of the file is therefore accepted if it holds the bytes
        // needed.
        const qint64 take = qMin<qint64>(sectorSize, qint64(size) - out.size());
        if (take <= 0)
            break;
        if (at + take > from.size())
            damaged("cut short");
        out.append(from.constData() + at, take);
    }
    return out;
}

void CompoundFile::readDirectory(const QByteArray& directory) {
    const int count = int(directory.size() / DirEntrySize);
    if (count == 0 || quint8(directory[0x42]) != 5)
        damaged("root entry");
    auto entryAt = [&](quint32 i) { return directory.constData() + qsizetype(i) * DirEntrySize; };
    auto field32 = [&](quint32 i, int off) { return qFromLittleEndian<quint32>(entryAt(i) + off); };
    auto makeEntry = [&](quint32 i) {
        Entry e;
        // The stored length is in bytes and counts the closing null: "Workbook" has 18, giving 18
        // / 2 - 1 = 8 characters. The bound keeps the read inside the 64-byte name field.
        const int nameBytes = qBound(0, int(qFromLittleEndian<quint16>(entryAt(i) + 0x40)), 64);
        e.name =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(entryAt(i)), qMax(0, nameBytes / 2 - 1));
        e.start = field32(i, 0x74);
        e.size = field32(i, 0x78);
        // With 512-byte sectors the upper half of the size is left out, so stray values there
        // cannot inflate it.
        if (m_sectorSize == 4096)
            e.size |= quint64(field32(i, 0x7C)) << 32;
        return e;
    };
    m_entries.push_back(makeEntry(0));

    // The root's children form a tree through the left and right links; sub-storages are not
    // entered, since a workbook's own streams sit at the root.
    std::vector<quint32> pending{field32(0, 0x4C)};
    // Starting with the root makes a link back to it count as damage.
    std::set<quint32> seen{0};
    while (!pending.empty()) {
        const quint32 i = pending.back();
        pending.pop_back();
        if (i == NoStream)
            continue;
        // The range test must come before the entry is read. Refusing a repeated entry ends the
        // walk even when the links form a loop.
        if (i >= quint32(count) || !seen.insert(i).second)
            damaged("directory");
        if (quint8(entryAt(i)[0x42]) == 2)
            m_entries.push_back(makeEntry(i));
        pending.push_back(field32(i, 0x44));
        pending.push_back(field32(i, 0x48));
    }
}

const CompoundFile::Entry* CompoundFile::find(const QString& name) const {
    for (size_t i = 1; i < m_entries.size(); ++i)
        if (m_entries[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return &m_entries[i];
    return nullptr;
}

bool CompoundFile::hasStream(const QString& name) const {
    return find(name) != nullptr;
}

// The result points into `copy` or into this object's own bytes, so both must outlive it and
// `copy` must stay unchanged. A missing name counts as damage; hasStream() tells beforehand.
QByteArrayView CompoundFile::stream(const QString& name, QByteArray& copy) const {
    const Entry* e = find(name);
    if (!e)
        damaged("stream missing");
    if (e->size < m_miniCutoff) {
        copy = read(m_miniStream, 0, MiniSectorSize, e->sectors, e->size);
        return copy;
    }
    // Sectors 7, 8, 9 lie side by side and can be viewed in place from (7 + 1) * sector size,
    // without copying.
    bool inOnePiece = true;
    for (size_t i = 1; i < e->sectors.size() && inOnePiece; ++i)
        inOnePiece = e->sectors[i] == e->sectors[i - 1] + 1;
    const qint64 at = e->sectors.empty() ? 0 : qint64(e->sectors.front() + 1) * m_sectorSize;
    // A run reaching past the end of the file falls through to read(), which reports it as cut
    // short.
    if (inOnePiece && at + qint64(e->size) <= m_bytes.size())
        return QByteArrayView(m_bytes.constData() + at, qsizetype(e->size));
    copy = read(m_bytes, m_sectorSize, m_sectorSize, e->sectors, e->size);
    return copy;
}

} // namespace brelunda
