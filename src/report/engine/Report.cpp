/*
 * Builds pages from bound records and sends them to a printer. Sections, fields and named objects
 * are declared first, then bind() supplies the records, one page each. format() lends the current
 * record to the details section's handler, lets it change the objects, copies the outcome into a
 * FormattedPage and puts the objects back, so their changes do not carry over to the next page.
 * print() picks the device and printTo() draws the formatted pages on it.
 */
#include "Report.h"

#include "PagePainter.h"
#include "ReportError.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <stdexcept>

namespace brelunda {
namespace {

constexpr double TwipsPerMillimetre = 1440.0 / 25.4;

} // namespace

Report::Report() = default;
Report::~Report() = default;

ReportSection& Report::addSection(const QString& name, int height) {
    m_sections.push_back(std::make_unique<ReportSection>(*this, name, QString(), height));
    return *m_sections.back();
}

ReportSection& Report::addDetailsSection(const QString& name, const QString& key, int height) {
    if (m_details)
        throw std::invalid_argument("a report has one details section");
    m_sections.push_back(std::make_unique<ReportSection>(*this, name, key, height));
    m_details = m_sections.back().get();
    return *m_details;
}

// Returns the field's column position, which is its place in the order of declaration: the third
// field declared gets 2. Names that differ only in case count as duplicates.
int Report::addDataField(const QString& name, int length) {
    if (dataFieldPosition(name) >= 0)
        throw std::invalid_argument("data field declared twice");
    m_dataFields.push_back({name, length});
    return static_cast<int>(m_dataFields.size()) - 1;
}

int Report::dataFieldPosition(const QString& name) const {
    for (std::size_t i = 0; i < m_dataFields.size(); ++i)
        if (m_dataFields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

ReportSection& Report::section(const QString& nameOrKey) {
    for (const auto& s : m_sections)
        if (s->name() == nameOrKey || (!s->key().isEmpty() && s->key() == nameOrKey))
            return *s;
    throw ReportError(ReportErrorCode::SectionMissing, QStringLiteral("no section %1").arg(nameOrKey));
}

ReportSection& Report::details() {
    if (!m_details)
        throw ReportError(ReportErrorCode::SectionMissing,
                          QStringLiteral("the report has no details section"));
    return *m_details;
}

ReportObject& Report::object(const QString& name) {
    ReportObject* object = m_objectsByName.value(name);
    if (!object)
        throw ReportError(ReportErrorCode::ObjectMissing, QStringLiteral("no object %1").arg(name));
    return *object;
}

// This index only points at objects that the sections hold. Names are unique across the whole
// report, because object() looks them up without a section.
void Report::registerObject(ReportObject& object) {
    if (m_objectsByName.contains(object.Name()))
        throw std::invalid_argument("report object name taken");
    m_objectsByName.insert(object.Name(), &object);
}

void Report::bind(std::shared_ptr<RecordSource> source) {
    m_source = std::move(source);
}

int Report::pageCount() const {
    return m_source ? std::max(0, m_source->count()) : 0;
}

const std::vector<QString>& Report::currentRecord() const {
    if (!m_record)
        throw ReportError(ReportErrorCode::NoRecord, QStringLiteral("no record is being formatted"));
    return *m_record;
}

// A4 is 210 by 297 mm, so at about 56.69 twips per millimetre this gives roughly 11906 by 16838
// twips.
QSizeF Report::paperSize() {
    return QPageSize(QPageSize::A4).size(QPageSize::Millimeter) * TwipsPerMillimetre;
}

// A call from within a format handler is refused, since it would replace m_record and save objects
// that are already changed. The record is read before any state is touched, so a failing row()
// needs no undoing.
FormattedPage Report::format(int pageIndex) {
    if (formatting())
        throw std::logic_error("a page was formatted from inside a format handler");
    if (pageIndex < 0 || pageIndex >= pageCount())
        throw ReportError(ReportErrorCode::PageMissing, QStringLiteral("no page %1").arg(pageIndex + 1));
    ReportSection& detailsSection = details();
    const std::vector<QString> record = m_source->row(pageIndex);

    std::vector<std::pair<ReportObject*, ReportObject::State>> saved;
    saved.reserve(m_objectsByName.size());
    for (const auto& s : m_sections)
        for (const auto& object : s->m_objects)
            saved.emplace_back(object.get(), object->m_state);
    // The destructor runs on return and on an exception alike: a handler that throws leaves
    // neither altered objects nor m_record pointing at the local record.
    struct Restore {
        Report& report;
        std::vector<std::pair<ReportObject*, ReportObject::State>>& saved;
        ~Restore() {
            for (auto& [object, state] : saved)
                object->m_state = std::move(state);
            report.m_record = nullptr;
        }
    } restore{*this, saved};
    m_record = &record;

    // The handler has to run before compose(), which takes the page items from the objects as the
    // handler left them.
    detailsSection.raiseFormat(FormattingInfo{pageIndex, pageIndex});
    FormattedPage page;
    page.pageIndex = pageIndex;
    page.recordIndex = pageIndex;
    page.paperSize = paperSize();
    page.origin = detailsSection.origin();
    page.items.reserve(detailsSection.count());
    detailsSection.compose(record, page.items);
    return page;
}

// A refused name leaves the earlier choice in force.
bool Report::selectPrinter(const QString& driverName, const QString& deviceName, const QString& port) {
    if (deviceName.isEmpty() || QPrinterInfo::printerInfo(deviceName).isNull())
        return false;
    m_printerDriver = driverName;
    m_printerName = deviceName;
    m_printerPort = port;
    return true;
}

bool Report::setOrientation(int orientation) {
    if (orientation != 1 && orientation != 2)
        return false;
    m_orientation = orientation;
    return true;
}

PrintOutcome Report::print(int copies, bool collate, std::optional<PageRange> range) {
    const QPrinterInfo info =
        m_printerName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(m_printerName);
    if (info.isNull()) {
        PrintOutcome result;
        result.message = m_printerName.isEmpty() ? QStringLiteral("Yazıcı bulunamadı.")
                                                 : QStringLiteral("Yazıcı bulunamadı: %1").arg(m_printerName);
        return result;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    return printTo(printer, copies, collate, range);
}

// The range is 1-based, includes both ends and is cut to the report: with 12 pages, 10 to 20
// prints 10 to 12, while 15 to 20 leaves first above last and prints nothing. Fewer than one copy
// counts as one.
PrintOutcome Report::printTo(QPrinter& printer, int copies, bool collate, std::optional<PageRange> range) {
    PrintOutcome result;
    int first = 1;
    int last = pageCount();
    if (range) {
        first = std::max(first, range->first);
        last = std::min(last, range->last);
    }
    if (first > last) {
        result.message = QStringLiteral("Yazdırılacak sayfa yok.");
        return result;
    }
    copies = std::max(1, copies);

    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(m_orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(), QPageLayout::Point);
    // Copies are made either by the device or by drawing, not both: 3 copies give a copy count of
    // 3 and one drawn pass if the printer can repeat, otherwise a count of 1 and three passes.
    // pagesPrinted counts drawn sheets only.
    const bool deviceCopies = copies > 1 && printer.supportsMultipleCopies();
    printer.setCopyCount(deviceCopies ? copies : 1);
    printer.setCollateCopies(collate);
    const int drawnCopies = deviceCopies ? 1 : copies;

    const QString device =
        printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    QPainter painter;
    if (!painter.begin(&printer)) {
        result.message = QStringLiteral("Yazıcı açılamadı: %1").arg(device);
        return result;
    }
    const QTransform toDevice = QTransform::fromScale(PagePainter::scaleFor(printer.resolution()),
                                                      PagePainter::scaleFor(printer.resolution()));
    bool started = false;
    // A successful begin() has already opened the first page, so newPage() is called only from the
    // second sheet on.
    const auto paintSheet = [&](const FormattedPage& page) {
        if (started && !printer.newPage())
            return false;
        started = true;
        painter.setWorldTransform(toDevice);
        PagePainter::paint(page, &painter);
        ++result.pagesPrinted;
        return true;
    };

    bool sent = true;
    int failedPage = 0;
    // For 2 copies of 3 pages, collating draws 1 2 3 1 2 3 and formats six times; otherwise the
    // order is 1 1 2 2 3 3 with three formats. failedPage is set before format() runs, so the
    // message names the page that threw.
    try {
        if (collate) {
            for (int copy = 0; copy < drawnCopies && sent; ++copy)
                for (int p = first; p <= last && sent; ++p)
                    sent = paintSheet(format((failedPage = p) - 1));
        } else {
            for (int p = first; p <= last && sent; ++p) {
                const FormattedPage page = format((failedPage = p) - 1);
                for (int copy = 0; copy < drawnCopies && sent; ++copy)
                    sent = paintSheet(page);
            }
        }
    } catch (const ReportError&) {
        printer.abort();
        painter.end();
        result.message = QStringLiteral("%1. sayfa hazırlanamadı; yazdırma durduruldu.").arg(failedPage);
        return result;
    }
    // The painter ends before the state is checked, because finishing the job can itself fail.
    const bool ended = painter.end();
    if (!sent || !ended || printer.printerState() == QPrinter::Error ||
        printer.printerState() == QPrinter::Aborted) {
        result.message = QStringLiteral("Yazdırma başarısız oldu: %1").arg(device);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace brelunda
