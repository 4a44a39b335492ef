#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <vector>

namespace brelunda {

// An OLE compound file held in memory: the container every .xls workbook lives in. Reads the
// streams at the root storage, from the regular sectors or from the mini stream alike, and writes
// a new compound file holding one stream. Every chain is followed once, when the file is opened:
// it may hold each of the file's sectors at most once, and no sector may belong to two chains, so
// nothing read is ever larger than the file. Throws DbError: NotAWorkbook when the bytes are no
// compound file, Damaged when its sector chains or directory are broken, shared or cut short.
class CompoundFile {
public:
    explicit CompoundFile(QByteArray bytes);

    bool hasStream(const QString& name) const;    // name compared without letter case
    QByteArray stream(const QString& name) const; // Damaged when missing or unreadable

    // A version-4 compound file (4096-byte sectors) holding `data` as the one stream `name`,
    // padded to the mini-stream cut-off so that it is always a regular stream. Written straight
    // to `out` (false when a write fails) or returned whole.
    static bool writeSingleStream(QIODevice& out, const QString& name, const QByteArray& data);
    static QByteArray withSingleStream(const QString& name, const QByteArray& data);

private:
    struct Entry {
        QString name;
        quint32 start = 0;
        quint64 size = 0;
        std::vector<quint32> sectors; // its chain, in regular or mini sectors
    };
    // One sector table (the FAT or the mini FAT) with the owner of each sector met so far.
    struct Chains {
        const std::vector<quint32>& table;
        qint64 sectors; // sectors that exist
        std::vector<quint32>& owners;
    };
    quint32 u32(qint64 offset) const;
    static std::vector<quint32> claim(const Chains& chains, quint32 start, qint64 count, quint32 owner);
    static QByteArray read(const QByteArray& from, qint64 first, int sectorSize,
                           const std::vector<quint32>& sectors, quint64 size);
    const Entry* find(const QString& name) const;
    void readDirectory(const QByteArray& directory);

    const QByteArray m_bytes;
    int m_sectorSize = 512;
    quint32 m_miniCutoff = 4096;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    QByteArray m_miniStream;
    std::vector<Entry> m_entries;
};

} // namespace brelunda
