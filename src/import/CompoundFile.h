#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <vector>

namespace brelunda {

// An OLE compound file held in memory: the container every .xls workbook lives in. Reads the
// streams at the root storage, from the regular sectors or from the mini stream alike, and writes
// a new compound file holding one stream. Throws DbError: NotAWorkbook when the bytes are no
// compound file, Damaged when its sector chains or directory are broken or cut short.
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
    };
    quint32 u32(qint64 offset) const;
    QByteArray readChain(quint32 start, quint64 size, bool toEnd) const;
    QByteArray readMiniChain(quint32 start, quint64 size) const;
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
