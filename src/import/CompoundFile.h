#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace brelunda {

// An OLE compound file held in memory: the container every .xls workbook lives in. Reads the
// streams at the root storage, from the regular sectors or from the mini stream alike. Every chain is
// followed once, when the file is opened: it may hold each of the file's sectors at most once, and no sector
// may belong to two chains, so nothing read is ever larger than the file. Throws DbError: NotAWorkbook when
// the bytes are no compound file, Damaged when its sector chains or directory are broken, shared or cut
// short.
class CompoundFile {
public:
    explicit CompoundFile(QByteArray bytes);

    bool hasStream(const QString& name) const; // name compared without letter case
    // The stream's bytes, Damaged when it is missing or unreadable: a view into the file when the
    // stream lies in one piece of it (valid while this object lives), else a view of `copy`,
    // where its pieces are put together.
    QByteArrayView stream(const QString& name, QByteArray& copy) const;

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
