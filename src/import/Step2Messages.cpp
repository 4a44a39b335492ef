/*
 * Builds the operator's messages from a path, a failure code and a run's outcome. When a run
 * fails, the cause, a full stop and NoSheets are joined, which is why NoSheets starts with a
 * blank.
 */
#include "Step2Messages.h"

namespace brelunda {
namespace {

const QString NoSheets = QStringLiteral(" Hiçbir cevap kağıdı hazırlanmadı.");

} // namespace

QString missingWorkbookMessage(const QString& path) {
    return path + QStringLiteral(" isimli dosya bulunamadı");
}

QString unreadableWorkbookMessage(const QString& path, DbErrorCode cause) {
    return path + QStringLiteral(" isimli dosya okunamadı: ") + causeText(cause);
}

QString runMessage(const RunOutcome& outcome, const QString& path) {
    // Failures come first: refused rows are told only when neither the workbook nor the store
    // failed.
    if (outcome.workbookFailure) {
        if (path.isEmpty())
            return QStringLiteral("Excel dosyası seçilmedi.") + NoSheets;
        return unreadableWorkbookMessage(path, *outcome.workbookFailure) + u'.' + NoSheets;
    }
    if (outcome.storeFailure)
        return path + QStringLiteral(" isimli dosyadaki öğrenci listesi kaydedilemedi: ") +
               causeText(*outcome.storeFailure) + u'.' + NoSheets;
    if (outcome.refusedRows > 0)
        return QStringLiteral("%1 öğrenci kaydedilemedi").arg(outcome.refusedRows);
    return QString();
}

} // namespace brelunda
