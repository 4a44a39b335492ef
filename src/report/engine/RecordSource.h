#pragma once

#include <QString>
#include <vector>

namespace brelunda {

// The records a report prints, one page per record. Values are addressed by 0-based column
// position, so the report binds any record set whose columns stand in its field order.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    virtual int count() const = 0;
    // Values of record `index` (0-based, < count()), in column order; an absent value is a null
    // QString. Throws ReportError (NoRecord) when the record cannot be read.
    virtual std::vector<QString> row(int index) = 0;
};

} // namespace brelunda
