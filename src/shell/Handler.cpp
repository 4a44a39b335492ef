#include "Handler.h"

#include "DbError.h"
#include "Dialogs.h"

#include <QApplication>
#include <new>

namespace brelunda {
namespace {

// What did not happen and why, in the operator's words.
QString unfinished(const QString& cause) {
    return QStringLiteral("İşlem tamamlanamadı: %1.").arg(cause);
}

void tell(const QString& text) noexcept {
    try {
        dialogs().message(QApplication::activeWindow(), text);
    } catch (...) {
        // Not even the message could be shown; the program goes on all the same.
    }
}

} // namespace

void runHandler(void (*call)(void*), void* handler) noexcept {
    try {
        call(handler);
    } catch (const std::bad_alloc&) {
        tell(unfinished(QStringLiteral("bellek yetersiz")));
    } catch (const DbError& error) {
        tell(unfinished(causeText(error.code())));
    } catch (...) {
        tell(unfinished(causeText(DbErrorCode::EngineFailed)));
    }
}

} // namespace brelunda
