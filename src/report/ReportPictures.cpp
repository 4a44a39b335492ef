#include "ReportPictures.h"

// A resource compiled into a static library is linked only when something refers to it.
static void initReportPictures() {
    Q_INIT_RESOURCE(icons);
}

namespace brelunda {

QPixmap reportPicture(const QString& name) {
    static const bool ready = (initReportPictures(), true);
    Q_UNUSED(ready);
    return QPixmap(QStringLiteral(":/icons/%1.png").arg(name));
}

} // namespace brelunda
