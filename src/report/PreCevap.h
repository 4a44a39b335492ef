#pragma once

#include "WindowObject.h"

#include <QPointer>
#include <memory>
#include <optional>

class QToolButton;

namespace brelunda {

class CevapKagit2;
class Database;
class RecordSource;
class SheetViewer;
struct PageRange;

// The preview window "Cevap Kağıtları": selects the AnaKod rows of the run, binds them to the
// answer-sheet report, places the text fields, photo box and cover heights once, and shows the
// sheets in its viewer; its strip holds the print and exit picture buttons. The report object is
// made on first use and kept for the life of the window object; the database connection lives
// from load to unload. Positions are twips.
class PreCevap : public WindowObject {
public:
    static constexpr int StripHeight = 615;

    PreCevap();
    ~PreCevap() override;

    // Index 4 prints through the printer set-up dialog, index 7 closes the preview.
    void Picture2_Click(int index);
    void Form_Resize();

    CevapKagit2* report() const { return m_report.get(); }
    SheetViewer* CRViewer1() const;
    bool connected() const { return m_db != nullptr; }

protected:
    FormWidget* createForm(QWidget* owner) override;
    void Form_Load() override;
    void Form_Unload() override;
    bool opensMaximised() const override { return true; }

private:
    CevapKagit2& ensureReport();
    std::shared_ptr<RecordSource> selectRecords();
    void hideFieldsAndPlacePhoto();
    void placeTextFields();
    void sizeCovers();
    void printSheets(int copies, std::optional<PageRange> range);
    void sheetOverflowed(int sheetNumber);
    void showCapacityWarning();

    std::shared_ptr<Database> m_db;
    std::shared_ptr<RecordSource> m_records;
    std::unique_ptr<CevapKagit2> m_report;
    // The first sheet that lost characters since the last load or print, until the operator is told.
    std::optional<int> m_overflowSheet;
    bool m_overflowTold = false;

    QPointer<QWidget> m_strip;
    QPointer<SheetViewer> m_viewer;
};

} // namespace brelunda
