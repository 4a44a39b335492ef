/*
 * Records why a save was refused and reports it once.
 */
#include "SaveOutcome.h"

#include "Database.h"
#include "Dialogs.h"

namespace brelunda {

void SaveOutcome::note(DbErrorCode code) {
    // The first cause stays: an error noted by writeBack reaches step() again when rethrown.
    if (!m_refusal)
        m_refusal = code;
}

void SaveOutcome::writeBack(Recordset& rs) {
    try {
        rs.update();
    } catch (const DbError& error) {
        note(error.code());
        throw;
    }
}

void SaveOutcome::tell(QWidget* owner) const {
    if (m_refusal)
        dialogs().message(owner, QStringLiteral("Form çeşidi kaydedilemedi: %1").arg(causeText(*m_refusal)));
}

} // namespace brelunda
