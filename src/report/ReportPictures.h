#pragma once

#include <QPixmap>
#include <QString>

namespace brelunda {

// The preview's button icons and the printer dialog's pictures, stored in the program
// ("print", "exit", "portrait", "landscape", "copies"). A null pixmap for an unknown name.
QPixmap reportPicture(const QString& name);

} // namespace brelunda
