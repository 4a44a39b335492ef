#pragma once

#include "CodingRun.h"
#include "DbError.h"

#include <QString>

namespace brelunda {

// The Step 2 window's messages to the operator about the workbook and the run; the causes in
// them are causeText()'s phrases.

// At the pick: no file at `path`.
QString missingWorkbookMessage(const QString& path);
// At the pick: the file at `path` is there but cannot be read as a workbook.
QString unreadableWorkbookMessage(const QString& path, DbErrorCode cause);
// After "Yazdır": why no sheets are ready (naming the workbook), or how many students the store
// refused; empty when there is nothing to tell.
QString runMessage(const RunOutcome& outcome, const QString& path);

} // namespace brelunda
