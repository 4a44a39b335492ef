#pragma once

#include "RecordSource.h"

#include <memory>

namespace brelunda {

class Recordset;

// Binds a table-layer recordset to a report: record i is row i of the recordset in its current
// order, its values by column position (a Null reads as empty text). A row that cannot be read
// throws ReportError (NoRecord). Keeps the recordset alive.
class RecordsetSource : public RecordSource {
public:
    explicit RecordsetSource(std::shared_ptr<Recordset> recordset);
    int count() const override;
    std::vector<QString> row(int index) override;

private:
    std::shared_ptr<Recordset> m_recordset;
};

} // namespace brelunda
