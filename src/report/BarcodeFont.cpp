/*
 * Registers a barcode font file with Qt and makes the name in Family resolve to it. The family
 * name Qt reports is kept in one static string, which also marks the installation as done.
 */
#include "BarcodeFont.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>

namespace brelunda {
namespace {

QString& installedFamily() {
    static QString family;
    return family;
}

} // namespace

QStringList BarcodeFont::fileNames() {
    // .woff needs only zlib in FreeType; .woff2 also needs brotli.
    return {QStringLiteral("libre-barcode-128-latin-400-normal.woff"),
            QStringLiteral("libre-barcode-128-latin-400-normal.woff2")};
}

QStringList BarcodeFont::defaultFolders() {
    const QString exe = QCoreApplication::applicationDirPath();
    return {exe + QStringLiteral("/fonts"), exe, QStringLiteral(BRELUNDA_NPM_FONT_DIR)};
}

bool BarcodeFont::install(const QStringList& folders) {
    if (!installedFamily().isEmpty())
        return true;
    // Both file names are tried in one folder before the next folder is looked at.
    for (const QString& folder : folders) {
        for (const QString& name : fileNames()) {
            const QString path = QDir(folder).filePath(name);
            if (!QFileInfo::exists(path))
                continue;
            const int id = QFontDatabase::addApplicationFont(path);
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            // A file Qt cannot load gives id -1; the search goes on, so a rejected .woff still
            // leaves the .woff2 a chance.
            if (id < 0 || families.isEmpty())
                continue;
            installedFamily() = families.first();
            if (installedFamily() != QLatin1String(Family))
                QFont::insertSubstitution(QString::fromLatin1(Family), installedFamily());
            return true;
        }
    }
    // The stored name is still empty here, so a later call searches again.
    return false;
}

QString BarcodeFont::loadedFamily() {
    return installedFamily();
}

} // namespace brelunda
