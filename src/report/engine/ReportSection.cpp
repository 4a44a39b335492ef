/*
 * Keeps a section's objects in order and composes them into page items. The add functions create
 * an object and pass it to add, which registers it with the report before storing it here.
 * m_objects owns the objects, and m_positionByName holds their 0-based indexes, though callers
 * count positions from 1. raiseFormat and compose are for Report, which runs the handler first so
 * that its changes show on the page.
 */
#include "ReportSection.h"

#include "Report.h"
#include "ReportError.h"

#include <stdexcept>

namespace brelunda {

ReportSection::ReportSection(Report& report, QString name, QString key, int height)
    : m_report(report), m_name(std::move(name)), m_key(std::move(key)), m_height(height) {}

ReportObject& ReportSection::item(int position) {
    if (position < 1 || position > count())
        throw ReportError(ReportErrorCode::ObjectMissing,
                          QStringLiteral("%1 has no object at position %2").arg(m_name).arg(position));
    return *m_objects[position - 1];
}

ReportObject& ReportSection::item(const QString& name) {
    ReportObject* object = find(name);
    if (!object)
        throw ReportError(ReportErrorCode::ObjectMissing,
                          QStringLiteral("%1 has no object %2").arg(m_name, name));
    return *object;
}

ReportObject* ReportSection::find(const QString& name) const {
    const auto it = m_positionByName.constFind(name);
    return it == m_positionByName.cend() ? nullptr : m_objects[*it].get();
}

int ReportSection::positionOf(const QString& name) const {
    // A missing name yields -1 + 1 = 0, which is no valid position; the first object yields 0 + 1
    // = 1.
    return m_positionByName.value(name, -1) + 1;
}

ReportObject& ReportSection::addText(const QString& name, const QString& text, const ReportFont& font,
                                     const QRect& frame) {
    ReportObject& object =
        add(std::make_unique<ReportObject>(m_report, ReportObjectKind::Text, name, -1), frame);
    object.setFont(font);
    object.SetText(text);
    return object;
}

ReportObject& ReportSection::addField(const QString& name, const QString& dataField, const ReportFont& font,
                                      const QRect& frame) {
    // The name becomes a column number here, once, so the data field must be declared before the
    // field object is added.
    const int column = m_report.dataFieldPosition(dataField);
    if (column < 0)
        throw std::invalid_argument("report field bound to an undeclared data field");
    ReportObject& object =
        add(std::make_unique<ReportObject>(m_report, ReportObjectKind::Field, name, column), frame);
    object.setFont(font);
    return object;
}

ReportObject& ReportSection::addPicture(const QString& name, const QRect& frame) {
    return add(std::make_unique<ReportObject>(m_report, ReportObjectKind::Picture, name, -1), frame);
}

ReportObject& ReportSection::add(std::unique_ptr<ReportObject> object, const QRect& frame) {
    // Registration comes first so that a name it refuses leaves this section's list and map
    // untouched.
    m_report.registerObject(*object);
    object->m_state.frame = frame;
    // count() is read before the push_back and is therefore the index the new object is about to
    // get.
    m_positionByName.insert(object->Name(), count());
    m_objects.push_back(std::move(object));
    return *m_objects.back();
}

void ReportSection::raiseFormat(const FormattingInfo& info) const {
    if (m_formatHandler)
        m_formatHandler(info);
}

void ReportSection::compose(const std::vector<QString>& record, std::vector<PageItem>& items) const {
    PageItem item;
    for (const auto& object : m_objects) {
        if (object->compose(record, item)) {
            items.push_back(std::move(item));
            // The moved-from item is replaced so that the next object starts from defaults, not
            // from leftovers of this one.
            item = PageItem();
        }
    }
}

} // namespace brelunda
