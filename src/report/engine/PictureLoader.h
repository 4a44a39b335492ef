#pragma once

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

namespace brelunda {

// Reads the BMP and JPEG files of picture objects with Qt's image readers. A picture is decoded
// no larger than its frame at DecodeDpi, so a huge photo costs what the frame needs (JPEG is
// scaled while it is decoded); no decode may allocate more than AllocationLimitMb.
class PictureLoader {
public:
    static constexpr int DecodeDpi = 300;
    static constexpr int AllocationLimitMb = 256;

    // `frame` is the picture object's size in twips. Throws ReportError (PictureUnreadable) for a
    // missing, empty, corrupt or unsupported file.
    static QImage load(const QString& path, const QSize& frame);
};

// Remembers the last few decoded pictures by file (absolute path, modification time, size) and
// frame, so a picture laid on a thousand sheets is decoded once while a file changed on disk is
// read anew. A file that failed is remembered as failing until it changes.
class PictureCache {
public:
    static constexpr std::size_t Capacity = 16;

    // As PictureLoader::load.
    QImage load(const QString& path, const QSize& frame);
    void clear() { m_entries.clear(); }
    int decodeCount() const { return m_decodes; }

private:
    struct Entry {
        QString path;
        QDateTime modified;
        qint64 size = 0;
        QSize frame;
        QImage image; // null: the file could not be read
        QString error;
    };
    std::vector<Entry> m_entries; // most recent last
    int m_decodes = 0;
};

} // namespace brelunda
