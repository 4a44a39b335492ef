#pragma once

#include <QString>
#include <stdexcept>

namespace brelunda {

// Every refusal of the report engine: a missing object, a member the object's kind does not have,
// a value out of range, no record being formatted, an unreadable picture. Skip-what-fails callers
// catch exactly this type; anything else thrown from the engine is a bug.
enum class ReportErrorCode {
    ObjectMissing,     // no object at that position or of that name
    SectionMissing,    // no section of that name or key
    WrongKind,         // e.g. SetText on a field object, Value on a picture
    BadValue,          // a position, size or font size the engine refuses
    NoRecord,          // Value read while no record is being formatted, or the record cannot be read
    ColumnMissing,     // the bound record has no column at the field's position
    PageMissing,       // a page index outside the bound records
    PictureUnreadable, // missing, empty, corrupt or unsupported picture file
};

class ReportError : public std::runtime_error {
public:
    ReportError(ReportErrorCode code, const QString& what)
        : std::runtime_error(what.toStdString()), m_code(code) {}
    ReportErrorCode code() const { return m_code; }

private:
    ReportErrorCode m_code;
};

} // namespace brelunda
