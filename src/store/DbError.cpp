/*
 * Gives failures two common readings: whether the file itself is at fault, and a Turkish phrase to
 * show the operator. Both functions depend on the code alone, never on the text carried by the
 * exception.
 */
#include "DbError.h"

namespace brelunda {

// The live recordsets use this to decide whether asking the schema for a missing table makes sense
// after a failure; for these three codes they pass the error on unchanged.
bool isFileFault(DbErrorCode code) {
    return code == DbErrorCode::Busy || code == DbErrorCode::DiskFull || code == DbErrorCode::Damaged;
}

QString causeText(DbErrorCode code) {
    switch (code) {
    case DbErrorCode::FileMissing:
        return QStringLiteral("dosya bulunamadı");
    case DbErrorCode::OpenFailed:
        return QStringLiteral("dosya açılamadı");
    case DbErrorCode::TableMissing:
        return QStringLiteral("tablo bulunamadı");
    case DbErrorCode::FieldMissing:
        return QStringLiteral("alan bulunamadı");
    case DbErrorCode::IndexMissing:
        return QStringLiteral("dizin bulunamadı");
    case DbErrorCode::AlreadyExists:
        return QStringLiteral("aynı adla bir kayıt zaten var");
    case DbErrorCode::NoCurrentRow:
        return QStringLiteral("kayıt bulunamadı");
    case DbErrorCode::WriteRefused:
        return QStringLiteral("veritabanı yazmaya izin vermiyor");
    case DbErrorCode::Busy:
        return QStringLiteral("veritabanı başka bir program tarafından kullanılıyor");
    case DbErrorCode::DiskFull:
        return QStringLiteral("diskte yer kalmadı");
    case DbErrorCode::NotUpdatable:
        return QStringLiteral("kayıt değiştirilemez");
    case DbErrorCode::TypeError:
        return QStringLiteral("değer türü uygun değil");
    case DbErrorCode::NotAWorkbook:
        return QStringLiteral("dosya bir Excel çalışma kitabı değil");
    case DbErrorCode::Damaged:
        return QStringLiteral("dosya bozuk");
    case DbErrorCode::PasswordProtected:
        return QStringLiteral("dosya parola ile korunuyor");
    case DbErrorCode::EngineFailed:
        // EngineFailed has no phrase of its own and leaves the switch for the general one below,
        // which also answers a value outside the enumeration.
        break;
    }
    return QStringLiteral("beklenmeyen bir hata oluştu");
}

} // namespace brelunda
