#pragma once

#include <QString>

namespace brelunda {

// The window kinds as the host knows them; a window opens a later one by name only, so no area
// includes a higher one.
namespace WindowNames {
inline const QString Start = QStringLiteral("Ana");
inline const QString Step1 = QStringLiteral("frmPencere");
inline const QString Step2 = QStringLiteral("frmPencere2");
inline const QString Preview = QStringLiteral("PreCevap");
inline const QString PrinterSetup = QStringLiteral("frmPrinterSetUp");
} // namespace WindowNames

} // namespace brelunda
