/*
 * Shows one page of a report as a snapshot painted on a canvas inside a scroll area. Page buttons,
 * keys and the page box end in showPage(), which clamps the number, has formatShownPage() take a
 * new snapshot, then updates controls and canvas and emits the signal. Zoom changes and viewport
 * resizes reuse the snapshot in m_shown without asking the report again. setReport() clears the
 * view and formats nothing, so viewReport() or showPage() has to follow before a page appears.
 */
#include "SheetViewer.h"

#include "Handler.h"
#include "PagePainter.h"
#include "Report.h"
#include "ReportError.h"
#include "Twips.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace brelunda {

namespace {

constexpr int PaperMargin = 12; // pixels of grey around the sheet
constexpr int Shadow = 3;       // pixels of the sheet's shadow

const int ZoomPercents[] = {50, 75, 100, 150, 200};

} // namespace

// The sheet itself: white paper with the formatted page painted on it at the viewer's scale.
class SheetCanvas : public QWidget {
public:
    explicit SheetCanvas(SheetViewer& viewer) : QWidget(nullptr), m_viewer(viewer) {
        // Qt does not clear the background of an opaque widget, so paintEvent() has to fill the
        // whole rectangle itself, even when there is no page.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        const std::optional<FormattedPage>& page = m_viewer.shownPage();
        if (!page)
            return;
        const double scale = m_viewer.scale();
        const QSizeF paper = page->paperSize * scale;
        const QRectF sheet(PaperMargin, PaperMargin, paper.width(), paper.height());
        painter.fillRect(sheet.translated(Shadow, Shadow), palette().color(QPalette::Shadow));
        painter.fillRect(sheet, Qt::white);
        // The clip is set while the painter still counts in widget pixels; after the next two
        // calls its units are twips from the paper's corner, as PagePainter expects. Items
        // reaching past the paper are cut at its edge.
        painter.setClipRect(sheet);
        painter.translate(sheet.topLeft());
        painter.scale(scale, scale);
        PagePainter::paint(*page, &painter);
    }

private:
    SheetViewer& m_viewer;
};

SheetViewer::SheetViewer(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    const auto button = [&](const QString& name, QStyle::StandardPixmap icon, const QString& tip) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(tip);
        b->setAutoRaise(true);
        barLayout->addWidget(b);
        return b;
    };
    m_first = button(QStringLiteral("firstPage"), QStyle::SP_MediaSkipBackward, QStringLiteral("İlk sayfa"));
    m_previous =
        button(QStringLiteral("previousPage"), QStyle::SP_MediaSeekBackward, QStringLiteral("Önceki sayfa"));
    m_pageBox = new QLineEdit(bar);
    m_pageBox->setObjectName(QStringLiteral("pageNumber"));
    m_pageBox->setToolTip(QStringLiteral("Sayfa numarası"));
    m_pageBox->setValidator(new QIntValidator(1, 999999999, m_pageBox));
    m_pageBox->setAlignment(Qt::AlignRight);
    m_pageBox->setMaximumWidth(80);
    barLayout->addWidget(m_pageBox);
    m_pageTotal = new QLabel(bar);
    m_pageTotal->setObjectName(QStringLiteral("pageTotal"));
    barLayout->addWidget(m_pageTotal);
    m_next = button(QStringLiteral("nextPage"), QStyle::SP_MediaSeekForward, QStringLiteral("Sonraki sayfa"));
    m_last = button(QStringLiteral("lastPage"), QStyle::SP_MediaSkipForward, QStringLiteral("Son sayfa"));
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("zoom"));
    m_zoomBox->setToolTip(QStringLiteral("Yakınlaştırma"));
    m_zoomBox->addItem(QStringLiteral("Sayfa genişliği"));
    m_zoomBox->addItem(QStringLiteral("Tüm sayfa"));
    for (int percent : ZoomPercents)
        m_zoomBox->addItem(QStringLiteral("%") + QString::number(percent));
    barLayout->addSpacing(12);
    barLayout->addWidget(m_zoomBox);
    barLayout->addStretch(1);
    layout->addWidget(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pageArea"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_canvas = new SheetCanvas(*this);
    m_canvas->setObjectName(QStringLiteral("sheet"));
    m_scroll->setWidget(m_canvas);
    m_scroll->setWidgetResizable(false);
    layout->addWidget(m_scroll, 1);
    m_scroll->viewport()->installEventFilter(this);

    connect(m_first, &QToolButton::clicked, this, handler([this] { showFirstPage(); }));
    connect(m_previous, &QToolButton::clicked, this, handler([this] { showPreviousPage(); }));
    connect(m_next, &QToolButton::clicked, this, handler([this] { showNextPage(); }));
    connect(m_last, &QToolButton::clicked, this, handler([this] { showLastPage(); }));
    // Enter in the page box is taken here: the box's own signal stays silent for text it refuses.
    m_pageBox->installEventFilter(this);
    // The activated signal fires only for a choice by the user, so setCurrentIndex() in setZoom()
    // does not come back here.
    connect(m_zoomBox, &QComboBox::activated, this,
            [this](int index) { runHandler([&] { zoomChosen(index); }); });
    setFocusPolicy(Qt::StrongFocus);
    updateControls();
}

SheetViewer::~SheetViewer() = default;

void SheetViewer::setReport(Report* report) {
    m_report = report;
    m_page = 0;
    m_shown.reset();
    updateControls();
    updateCanvasSize();
}

// Clearing m_page first makes showPage(1) format again even when page 1 is already shown.
void SheetViewer::viewReport() {
    m_page = 0;
    showPage(1);
}

void SheetViewer::refresh() {
    const int page = m_page;
    m_page = 0;
    showPage(page < 1 ? 1 : page);
}

int SheetViewer::pageCount() const {
    return m_report ? m_report->pageCount() : 0;
}

// A request that lands on the page already shown only restores the controls: with 5 pages,
// showNextPage() on page 5 asks for 6, is clamped to 5 and returns early. Without a snapshot the
// same page is formatted again. Listeners hear pageChanged last, when page, controls and canvas
// agree.
void SheetViewer::showPage(int page) {
    const int count = pageCount();
    const int wanted = count == 0 ? 0 : std::clamp(page, 1, count);
    if (wanted == m_page && (m_shown || wanted == 0)) {
        updateControls();
        return;
    }
    m_page = wanted;
    formatShownPage();
    updateControls();
    updateCanvasSize();
    m_canvas->update();
    emit pageChanged(m_page);
}

// The old snapshot goes first, so an exception other than ReportError leaves m_shown empty rather
// than holding another page. m_page counts from 1, the report's index from 0.
void SheetViewer::formatShownPage() {
    m_shown.reset();
    if (!m_report || m_page < 1)
        return;
    try {
        m_shown = m_report->format(m_page - 1);
    } catch (const ReportError&) {
        // A record that cannot be read (the table was rebuilt meanwhile) shows as a blank sheet.
        FormattedPage blank;
        blank.pageIndex = m_page - 1;
        blank.recordIndex = m_page - 1;
        blank.paperSize = Report::paperSize();
        m_shown = std::move(blank);
    }
}

// The percentage is stored only in Percent mode, held within 10 to 400. Box entries 0 and 1 are
// the fitted modes and the list follows from 2: 150 is ZoomPercents[2] and selects entry 4. A
// value outside the list, such as 120, leaves -1, which clears the selection.
void SheetViewer::setZoom(Zoom mode, int percent) {
    m_zoomMode = mode;
    if (mode == Zoom::Percent)
        m_percent = std::clamp(percent, 10, 400);
    int index = mode == Zoom::PageWidth ? 0 : mode == Zoom::WholePage ? 1 : -1;
    for (int i = 0; index < 0 && i < int(std::size(ZoomPercents)); ++i)
        if (ZoomPercents[i] == m_percent)
            index = 2 + i;
    m_zoomBox->setCurrentIndex(index);
    updateCanvasSize();
    m_canvas->update();
}

// Both fits first take 27 pixels (two margins of 12 and the shadow) off the viewport. A viewport
// 800 pixels wide leaves 773 for A4's roughly 11906 twips, about 0.065 pixels per twip. WholePage
// takes the smaller fit so that neither side overflows, and max(1, ...) keeps the scale positive
// in a tiny window.
double SheetViewer::scale() const {
    const QSizeF paper = m_shown ? m_shown->paperSize : Report::paperSize();
    const QSize area =
        m_scroll->viewport()->size() - QSize(2 * PaperMargin + Shadow, 2 * PaperMargin + Shadow);
    const double widthFit = std::max(1, area.width()) / paper.width();
    switch (m_zoomMode) {
    case Zoom::PageWidth:
        return widthFit;
    case Zoom::WholePage:
        return std::min(widthFit, std::max(1, area.height()) / paper.height());
    case Zoom::Percent:
        break;
    }
    return m_percent / 100.0 / Twips::PerPixel;
}

void SheetViewer::updateCanvasSize() {
    if (!m_shown) {
        m_canvas->resize(m_scroll->viewport()->size());
        return;
    }
    const QSizeF paper = m_shown->paperSize * scale();
    // Rounding the paper down keeps a fitted sheet from exceeding the viewport by a pixel and
    // calling up a scroll bar.
    m_canvas->resize(int(paper.width()) + 2 * PaperMargin + Shadow,
                     int(paper.height()) + 2 * PaperMargin + Shadow);
}

// The box text is rewritten from m_page, which also discards a half-typed number. With no page and
// no records both numbers are 0 and the four buttons are off.
void SheetViewer::updateControls() {
    const int count = pageCount();
    m_first->setEnabled(m_page > 1);
    m_previous->setEnabled(m_page > 1);
    m_next->setEnabled(m_page < count);
    m_last->setEnabled(m_page < count);
    m_pageBox->setEnabled(count > 0);
    m_pageBox->setText(m_page > 0 ? QString::number(m_page) : QString());
    m_pageTotal->setText(QStringLiteral("/ %1").arg(count));
}

// Clamping happens in 64 bits before the cast to int, and an upper bound of at least 1 keeps the
// range valid for an empty report. With 40 pages, 500 opens page 40 and 0 opens page 1; text that
// is no number is replaced by the current page.
void SheetViewer::pageBoxEntered() {
    bool ok = false;
    const qlonglong wanted = m_pageBox->text().toLongLong(&ok);
    if (ok)
        showPage(int(std::clamp<qlonglong>(wanted, 1, std::max(1, pageCount()))));
    else
        updateControls();
}

void SheetViewer::zoomChosen(int index) {
    if (index == 0)
        setZoom(Zoom::PageWidth);
    else if (index == 1)
        setZoom(Zoom::WholePage);
    else if (index >= 2 && index - 2 < int(std::size(ZoomPercents)))
        setZoom(Zoom::Percent, ZoomPercents[index - 2]);
}

// Home and End without Ctrl go on to QWidget like other keys.
void SheetViewer::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageDown:
        runHandler([this] { showNextPage(); });
        return;
    case Qt::Key_PageUp:
        runHandler([this] { showPreviousPage(); });
        return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            runHandler([this] { showFirstPage(); });
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            runHandler([this] { showLastPage(); });
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

// Resize events are only observed and still reach the viewport, while Enter in the page box is
// consumed, so neither the box nor a parent dialog's default button acts on it.
bool SheetViewer::eventFilter(QObject* watched, QEvent* event) {
    // The fitted zooms follow the visible area, which the scroll area sizes after this widget.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        runHandler([this] { updateCanvasSize(); });
    if (watched == m_pageBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            runHandler([this] { pageBoxEntered(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace brelunda
