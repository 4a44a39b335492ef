/*
 * Feeds a report from a database recordset by moving its cursor to the wanted row and copying the
 * values out as text.
 */
#include "RecordsetSource.h"

#include "Database.h"
#include "ReportError.h"

namespace brelunda {

RecordsetSource::RecordsetSource(std::shared_ptr<Recordset> recordset) : m_recordset(std::move(recordset)) {}

int RecordsetSource::count() const {
    // No recordset counts as no rows; row() needs a real one.
    return m_recordset ? m_recordset->recordCount() : 0;
}

std::vector<QString> RecordsetSource::row(int index) {
    try {
        m_recordset->moveTo(index);
        const std::vector<DbValue> values = m_recordset->row();
        std::vector<QString> record;
        record.reserve(values.size());
        for (const DbValue& value : values)
            record.push_back(value.value_or(QString()));
        return record;
    } catch (const DbError& error) {
        // Report code then meets one error type, not the database's.
        throw ReportError(ReportErrorCode::NoRecord, QString::fromStdString(error.what()));
    }
}

} // namespace brelunda
