#pragma once

#include "FormattedPage.h"
#include "RecordSource.h"
#include "ReportSection.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;

namespace brelunda {

// A data field of the report's data definition; fields meet record columns by position.
struct DataField {
    QString name;
    int length = 0;
};

// Pages of a print, 1-based, both included.
struct PageRange {
    int first = 1;
    int last = 1;
};

// What a print did: ok, or why not (a Turkish sentence for the operator).
struct PrintOutcome {
    bool ok = false;
    int pagesPrinted = 0;
    QString message;
};

// A report: sections with their objects, a data definition, the bound records (one page per
// record, A4 portrait) and the printer it prints on. Formatting page i raises the details
// section's format handler for record i, composes the page and then puts every object back as it
// was before the handler ran, so a page depends only on its record and on what was set outside
// formatting: pages can be formatted in any order, any number of times. Paint a formatted page
// with PagePainter::paint. Lookups throw ReportError; design mistakes std::invalid_argument.
class Report {
public:
    Report();
    virtual ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Design.
    ReportSection& addSection(const QString& name, int height);
    ReportSection& addDetailsSection(const QString& name, const QString& key, int height);
    int addDataField(const QString& name, int length); // returns its 0-based position
    const std::vector<DataField>& dataFields() const { return m_dataFields; }
    int dataFieldPosition(const QString& name) const; // -1 when undeclared

    // Sections by name or key, in report order; objects by name across all sections.
    int sectionCount() const { return static_cast<int>(m_sections.size()); }
    ReportSection& section(int index) { return *m_sections.at(index); }
    ReportSection& section(const QString& nameOrKey); // SectionMissing
    ReportSection& details();
    ReportObject& object(const QString& name); // ObjectMissing

    // Records. Binding replaces whatever was bound before; nothing of it is kept.
    void bind(std::shared_ptr<RecordSource> source);
    int pageCount() const;
    // PageMissing for an index outside 0..pageCount()-1; whatever the record source or the
    // format handler throws passes through, with every object put back.
    FormattedPage format(int pageIndex);
    bool formatting() const { return m_record != nullptr; }
    // The record being formatted (NoRecord outside formatting).
    const std::vector<QString>& currentRecord() const;

    static QSizeF paperSize(); // A4 portrait, twips

    // Printing. A printer is chosen by its device name (driver and port are kept as given; the
    // print system needs only the name); false leaves the earlier choice. Orientation 1 portrait,
    // 2 landscape; other values are refused.
    bool selectPrinter(const QString& driverName, const QString& deviceName, const QString& port);
    QString printerName() const { return m_printerName; }
    QString printerDriver() const { return m_printerDriver; }
    QString printerPort() const { return m_printerPort; }
    bool setOrientation(int orientation);
    int orientation() const { return m_orientation; }
    // Prints on the chosen printer (the system's default when none was chosen).
    PrintOutcome print(int copies, bool collate, std::optional<PageRange> range = std::nullopt);
    // Prints on `printer` (any QPrinter, PDF output included): full page, no margins, so the
    // details section lies at its origin from the paper's corner, not from the printable area; A4
    // in the report's orientation; vector output. Copies that the device cannot make itself are
    // drawn page by page.
    PrintOutcome printTo(QPrinter& printer, int copies, bool collate,
                         std::optional<PageRange> range = std::nullopt);

private:
    friend class ReportSection;
    void registerObject(ReportObject& object);

    std::vector<std::unique_ptr<ReportSection>> m_sections;
    ReportSection* m_details = nullptr;
    QHash<QString, ReportObject*> m_objectsByName;
    std::vector<DataField> m_dataFields;
    std::shared_ptr<RecordSource> m_source;
    const std::vector<QString>* m_record = nullptr;
    QString m_printerName;
    QString m_printerDriver;
    QString m_printerPort;
    int m_orientation = 1;
};

} // namespace brelunda
