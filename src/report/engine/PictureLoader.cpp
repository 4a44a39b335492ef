/*
 * Decodes picture files at the size their frame needs and keeps recent results.
 * PictureCache::load() compares the file's current time and size with its entries and calls
 * PictureLoader::load() only when none matches; failures are stored as well and thrown again. Each
 * use moves its entry to the back, so the front one is the first to go.
 */
#include "PictureLoader.h"

#include "ReportError.h"

#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

namespace brelunda {
namespace {

// A frame of 1440 by 720 twips gives 300 by 150 pixels. The product is 64-bit so that a large
// frame cannot overflow it, and a side is at least 1 pixel.
QSize decodeSize(const QSize& frame) {
    const auto pixels = [](int twips) {
        return std::max(1, static_cast<int>(qint64(twips) * PictureLoader::DecodeDpi / 1440));
    };
    return QSize(pixels(frame.width()), pixels(frame.height()));
}

} // namespace

QImage PictureLoader::load(const QString& path, const QSize& frame) {
    const QFileInfo info(path);
    if (!info.isFile())
        throw ReportError(ReportErrorCode::PictureUnreadable, QStringLiteral("no picture file %1").arg(path));
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(AllocationLimitMb);
    const QSize full = reader.size();
    const QSize wanted = decodeSize(frame);
    // Each side is limited on its own, since painting stretches the picture to its frame anyway:
    // 1000 by 200 pixels wanted at 300 by 300 become 300 by 200.
    if (full.isValid() && (full.width() > wanted.width() || full.height() > wanted.height()))
        reader.setScaledSize(full.boundedTo(wanted));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        throw ReportError(ReportErrorCode::PictureUnreadable,
                          QStringLiteral("%1: %2").arg(path, reader.errorString()));
    // Catches pictures whose size the reader could not tell beforehand.
    if (image.width() > wanted.width() || image.height() > wanted.height())
        image = image.scaled(image.size().boundedTo(wanted), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage PictureCache::load(const QString& path, const QSize& frame) {
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return e.path == absolute && e.frame == frame && e.modified == modified && e.size == size;
    });
    Entry entry;
    if (it != m_entries.end()) {
        entry = std::move(*it);
        m_entries.erase(it);
    } else {
        entry = Entry{absolute, modified, size, frame, QImage(), QString()};
        ++m_decodes;
        try {
            entry.image = PictureLoader::load(absolute, frame);
        } catch (const ReportError& error) {
            entry.error = QString::fromStdString(error.what());
        }
        // Drops the outdated entry of a changed file, so it does not take two places.
        std::erase_if(m_entries, [&](const Entry& e) { return e.path == absolute && e.frame == frame; });
        if (m_entries.size() >= Capacity)
            m_entries.erase(m_entries.begin());
    }
    m_entries.push_back(entry);
    if (entry.image.isNull())
        throw ReportError(ReportErrorCode::PictureUnreadable, entry.error);
    return entry.image;
}

} // namespace brelunda
