#pragma once

#include <QString>
#include <stdexcept>

namespace brelunda {

// A run-state conversion that does not fit: a number outside a 16-bit item's range, or a text
// cell that is not a number where a number is needed. Skip-what-fails handlers catch it.
class RunStateError : public std::runtime_error {
public:
    explicit RunStateError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

} // namespace brelunda
