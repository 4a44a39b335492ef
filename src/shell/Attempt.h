#pragma once

#include "DbError.h"
#include "RunStateError.h"

namespace brelunda {

// Runs one step of a skip-what-fails handler: a failure of the table or workbook layer, or of a
// run-state conversion, is swallowed and the handler goes on with its next step. Returns whether
// the step completed. Any other exception is a bug and propagates.
template <typename Step> bool attempt(Step&& step) {
    try {
        step();
        return true;
    } catch (const DbError&) {
        return false;
    } catch (const RunStateError&) {
        return false;
    }
}

} // namespace brelunda
