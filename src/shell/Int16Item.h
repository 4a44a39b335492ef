#pragma once

#include <QtGlobal>

namespace brelunda {

// A 16-bit run-state item. Assigning a value that does not fit (after rounding half to even)
// throws RunStateError and keeps the old value, as a 16-bit variable of the old program did.
class Int16Item {
public:
    Int16Item() = default;
    Int16Item(qint16 v) : m_value(v) {}
    Int16Item& operator=(double v);
    Int16Item& operator=(int v) { return *this = double(v); }
    operator qint16() const { return m_value; }
    qint16 value() const { return m_value; }

private:
    qint16 m_value = 0;
};

} // namespace brelunda
