#pragma once

#include "Attempt.h"
#include "DbError.h"

#include <optional>

class QWidget;

namespace brelunda {

class Recordset;

// Whether the operator's "Kaydet" stored the form type. Its steps are skipped when they fail, as
// every Step 1 step is; but a row that the database did not take (the file locked by another
// program, read-only, full or damaged) leaves the operator believing a save that did not happen,
// so the first such refusal is told in one message, as is a database that could not be opened at
// all. Column values too long for their column stay skipped in silence, as does a missing table.
class SaveOutcome {
public:
    // Runs one step of the save like attempt(); a locked, full or damaged file is noted.
    template <typename Step> bool step(Step&& run) {
        return attempt([&] {
            try {
                run();
            } catch (const DbError& error) {
                if (isFileFault(error.code()))
                    note(error.code());
                throw;
            }
        });
    }
    // Writes the pending row back; any refusal is noted and thrown on.
    void writeBack(Recordset& rs);
    // The save cannot start: `cause` kept it from knowing what to store.
    void refuse(DbErrorCode cause) { note(cause); }
    // Shows the message when a row was refused.
    void tell(QWidget* owner) const;

private:
    void note(DbErrorCode code);

    std::optional<DbErrorCode> m_refusal;
};

} // namespace brelunda
