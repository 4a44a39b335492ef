#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace brelunda {

void EnterProgramFolder(bool alsoDrive) {
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    // There are no drive letters on this platform, so the drive step always fails and is skipped.
    (void)alsoDrive;
}

} // namespace brelunda
