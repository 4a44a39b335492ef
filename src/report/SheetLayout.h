#pragma once

#include "PictureLoader.h"
#include "ReportSection.h"

#include <QString>
#include <functional>
#include <set>

namespace brelunda {

class CevapKagit2;
class ReportObject;

// The per-record layout of an answer sheet (the details section's format handler): hides the mark
// pool and the covers, then places the bubble marks, character boxes and cover pictures of every
// coding row of FieldTable and loads the student's photo, all from the program-wide run state read
// at each call. Positions are twips from the section's top-left corner. Every statement skips what
// fails (missing objects, unreadable pictures, run-state cells that are not numbers) and goes on.
// A character the mark pool or the character boxes have no room for prints nothing, and the
// capacity handler hears of the sheet once.
class SheetLayout {
public:
    static constexpr int MarkPoolSize = 150;
    static constexpr int BoxCount = 70;
    static constexpr double RightLimit = 11158;
    static constexpr double ReflectWidth = 10760;
    static constexpr double ReflectHeight = 14566;
    static constexpr double GridCell = 240; // one cell of the bubble grid

    using CapacityHandler = std::function<void(int sheetNumber)>;

    explicit SheetLayout(CevapKagit2& report);

    void Section3_Format(const FormattingInfo& pFormattingInfo);

    // Called the first time a sheet (1-based, in the bound records' order) loses characters for
    // want of marks or boxes; forgetCapacityReports() starts counting anew (after a new binding).
    void setCapacityHandler(CapacityHandler handler) { m_capacityHandler = std::move(handler); }
    void forgetCapacityReports() { m_reportedSheets.clear(); }
    static QString capacityMessage(int sheetNumber);
    // How many picture files were decoded so far (covers and photos are cached).
    int pictureDecodes() const { return m_pictures.decodeCount(); }

    // The photo file of `key` in `folder`: the folder, one separator unless it ends in one ("\" or
    // "/"), the key, ".jpg"; built with "/". Empty (no photo) for an empty key or one that holds a
    // separator or "..", which would read outside the folder.
    static QString photoPath(const QString& folder, const QString& key);
    // The photo key in a field value: the barcode framing (start character 204, check and stop
    // characters) is removed; a shorter value is kept as it is.
    static QString photoKey(const QString& value);

    static constexpr const char* CoverPictureFile = "bualani.bmp";

private:
    struct Window;
    struct Frame;
    struct Walk;
    struct Geometry;

    static Geometry characterGeometry(const Frame& f, const Window& w, int k, int b, bool paired);

    void hideMarksAndReadKey(QString& key);
    void walkCodingRow(Walk& walk, int row, double kind);
    void placeCovers(Walk& walk, int kind, const QString& value, int window);
    void placeCover(const Walk& walk, int coverKind, double x, double y);
    void placeCharacters(Walk& walk, int codingRow, const Window& window, const QString& value, bool paired);
    void loadPhoto(const QString& key);

    CevapKagit2& m_report;
    PictureCache m_pictures;
    CapacityHandler m_capacityHandler;
    std::set<int> m_reportedSheets;
};

} // namespace brelunda
