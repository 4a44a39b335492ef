#pragma once

#include "FormattedPage.h"

#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;

namespace brelunda {

class Report;
class SheetCanvas;

// The preview's page viewer: shows one page of a report at a time, with page navigation (first,
// previous, next, last, a page number box) and zoom. It formats only the page it shows, and keeps
// only that one, so any page opens as fast as the first and memory does not grow with the number
// of records. The report is not owned; a page the engine cannot format shows as a blank sheet.
class SheetViewer : public QWidget {
    Q_OBJECT
public:
    enum class Zoom { PageWidth, WholePage, Percent };

    explicit SheetViewer(QWidget* parent = nullptr);
    ~SheetViewer() override;

    // The report source; nullptr shows nothing.
    void setReport(Report* report);
    Report* report() const { return m_report; }
    // Shows the report from its first page.
    void viewReport();
    // Formats the shown page again (records, run state or printer settings may have changed).
    void refresh();

    int pageCount() const;
    int currentPage() const { return m_page; } // 1-based; 0 when there is nothing to show
    // Shows page `page` (1-based), clamped to the report's pages.
    void showPage(int page);
    void showFirstPage() { showPage(1); }
    void showPreviousPage() { showPage(m_page - 1); }
    void showNextPage() { showPage(m_page + 1); }
    void showLastPage() { showPage(pageCount()); }

    void setZoom(Zoom mode, int percent = 100);
    Zoom zoomMode() const { return m_zoomMode; }
    // Screen pixels per twip at the current zoom.
    double scale() const;

    // The page shown, as formatted; nullopt when there is none.
    const std::optional<FormattedPage>& shownPage() const { return m_shown; }

signals:
    void pageChanged(int page);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void formatShownPage();
    void updateControls();
    void updateCanvasSize();
    void pageBoxEntered();
    void zoomChosen(int index);

    Report* m_report = nullptr;
    int m_page = 0;
    std::optional<FormattedPage> m_shown;
    Zoom m_zoomMode = Zoom::PageWidth;
    int m_percent = 100;

    QToolButton* m_first = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_last = nullptr;
    QLineEdit* m_pageBox = nullptr;
    QLabel* m_pageTotal = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QScrollArea* m_scroll = nullptr;
    SheetCanvas* m_canvas = nullptr;
};

} // namespace brelunda
