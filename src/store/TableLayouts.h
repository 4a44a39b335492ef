#pragma once

#include "Database.h"

#include <vector>

namespace brelunda {

// Column layouts of the program's tables. Sabit and Sabit2 are addressed by position, so the
// order here is binding; AnaKod is read by the report by position as well.

inline const QString KodTable = QStringLiteral("Kod_001");
inline const QString SabitTable = QStringLiteral("Sabit");
inline const QString Sabit2Table = QStringLiteral("Sabit2");
inline const QString Sabit3Table = QStringLiteral("Sabit3");
inline const QString AnaKodTable = QStringLiteral("AnaKod");
inline const QString SecKodIndex = QStringLiteral("Sec_Kod");
inline const QString DatabaseFileName = QStringLiteral("brelunda.mdb");

// Kod_001 as delivered: Sec_Kod, Sec_Ad.
std::vector<ColumnDef> kodLayout();

// Sabit as delivered: exactly 156 columns, so that the upgrade's Y21..Y31 land at 156..166.
//   0 Sec_Kod; 1..20 TextFieldName1..20; 21..40 TextFieldLeft1..20; 41..60 TextFieldTop1..20;
//   61..78 CodingFieldName1..18; 79..96 CodingWindowNo1..18; 97..114 CodingSpare1..18;
//   115 Ust, 116 Sol, 117 FMT, 118..135 Reserved1..18; 136..155 ColumnTarget1..20.
std::vector<ColumnDef> sabitDeliveredLayout();
namespace SabitPos {
inline constexpr int TextFieldName1 = 1;
inline constexpr int TextFieldLeft1 = 21;
inline constexpr int TextFieldTop1 = 41;
inline constexpr int CodingFieldName1 = 61;
inline constexpr int CodingWindowNo1 = 79;
inline constexpr int CodingSpare1 = 97;
inline constexpr int ColumnTarget1 = 136; // ColumnTarget k at 135 + k, k = 1..31
} // namespace SabitPos

// Sabit2 by position: cek i at i, font i at 20 + i, i = 1..20.
namespace Sabit2Pos {
inline constexpr int Cek1 = 1;
inline constexpr int Font1 = 21;
} // namespace Sabit2Pos

// Columns the schema upgrade appends or creates, in their order.
std::vector<ColumnDef> sabitExtraColumns();  // Y21..Y35, text 50
std::vector<ColumnDef> sabit2CreateLayout(); // Sec_Kod(3), cek1..cek20(1)
std::vector<ColumnDef> sabit2FontColumns();  // font1..font20(2)
// Sec_Kod(3), ResimKlasor(255), ResimSol..ResimYuk(10), ResimExc(255), ResimAln(50)
std::vector<ColumnDef> sabit3CreateLayout();
std::vector<ColumnDef> sabit3BarcodeColumns(); // BarkodSol..BarkodYuk(10), BarkodExc(255), BarkodAln(50)
std::vector<ColumnDef> anaKodUpgradeColumns(); // "Kapama 1".."Kapama 6"(1), Barkod(50)

// AnaKod: the 45 student columns in report order.
std::vector<ColumnDef> anaKodLayout();

} // namespace brelunda
