#pragma once

#include "Attempt.h"
#include "ReportError.h"

#include <utility>

namespace brelunda {

// One statement of a skip-what-fails step on the report: a refusal of the engine, the table layer
// or a run-state conversion leaves that one statement undone.
template <typename Step> void skipOnFailure(Step&& step) {
    try {
        attempt(std::forward<Step>(step));
    } catch (const ReportError&) {
    }
}

} // namespace brelunda
