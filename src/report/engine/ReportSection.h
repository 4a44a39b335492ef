#pragma once

#include "ReportObject.h"

#include <QHash>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace brelunda {

class Report;

// What the engine tells a section's format handler about the record it is formatting.
struct FormattingInfo {
    int recordIndex = 0; // 0-based, in the bound records' order
    int pageIndex = 0;   // 0-based page the record is printed on
};

// One section of a report: a name, an optional key ("D" for the details section), a height in
// twips, where its top-left corner lies on the paper (twips from the paper's top-left corner; the
// paper's corner unless the design says otherwise) and an ordered collection of objects, reached
// by 1-based position or by name. Object positions are measured from the section's corner. Lookups
// that find nothing throw ReportError (ObjectMissing); find() returns null instead.
class ReportSection {
public:
    using FormatHandler = std::function<void(const FormattingInfo&)>;

    ReportSection(Report& report, QString name, QString key, int height);
    ReportSection(const ReportSection&) = delete;
    ReportSection& operator=(const ReportSection&) = delete;

    const QString& name() const { return m_name; }
    const QString& key() const { return m_key; }
    int height() const { return m_height; }
    QPoint origin() const { return m_origin; }
    void setOrigin(QPoint paperTwips) { m_origin = paperTwips; }

    int count() const { return static_cast<int>(m_objects.size()); }
    ReportObject& item(int position);
    ReportObject& item(const QString& name);
    ReportObject* find(const QString& name) const;
    int positionOf(const QString& name) const; // 1-based; 0 when the section has no such object

    // Design: appends an object at the end of the collection. Names are unique in the report;
    // a taken name is a design bug (std::invalid_argument).
    ReportObject& addText(const QString& name, const QString& text, const ReportFont& font,
                          const QRect& frame);
    ReportObject& addField(const QString& name, const QString& dataField, const ReportFont& font,
                           const QRect& frame);
    ReportObject& addPicture(const QString& name, const QRect& frame);

    // Called synchronously once for every record this section is formatted for, before the
    // record's page is composed.
    void setFormatHandler(FormatHandler handler) { m_formatHandler = std::move(handler); }

private:
    friend class Report;

    ReportObject& add(std::unique_ptr<ReportObject> object, const QRect& frame);
    void raiseFormat(const FormattingInfo& info) const;
    void compose(const std::vector<QString>& record, std::vector<PageItem>& items) const;

    Report& m_report;
    QString m_name;
    QString m_key;
    int m_height = 0;
    QPoint m_origin;
    std::vector<std::unique_ptr<ReportObject>> m_objects;
    QHash<QString, int> m_positionByName; // 0-based
    FormatHandler m_formatHandler;
};

} // namespace brelunda
