#pragma once

#include <QString>
#include <QStringList>

namespace brelunda {

// The sheet's barcode font, Libre Barcode 128 (same start, stop and check characters as the
// Code 128 fonts the barcode text is made for), made available under the family name "Code 128"
// that the report's barcode field asks for. Install once after the application object exists.
class BarcodeFont {
public:
    static constexpr const char* Family = "Code 128";
    // The font files looked for, in this order.
    static QStringList fileNames();
    // Next to the executable (fonts/ and the folder itself), then the set-up script's npm folder.
    static QStringList defaultFolders();

    // Loads the first font file found in `folders` and maps "Code 128" to it. True when the family
    // can be drawn (also when it was installed before); false when no file could be loaded.
    static bool install(const QStringList& folders = defaultFolders());
    // The family the font database gives the loaded file; empty before a successful install.
    static QString loadedFamily();
};

} // namespace brelunda
