#pragma once

#include "Database.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace brelunda {

// A database as the program finds it after Step 1 has loaded once: the delivered Kod_001 and
// Sabit, upgraded (Sabit2, Sabit3, Y21..Y35).
std::shared_ptr<Database> makeFormTypeDatabase(const QString& path);

struct SavedTextField {
    QString name;
    std::optional<QString> left;
    std::optional<QString> top;
};
struct SavedCodingField {
    QString name;
    std::optional<QString> window;
};

// The form type's Sabit row, written by position as Step 1 saves it; `targets` fill
// ColumnTarget1.. in order.
void writeSabitRow(Database& db, const QString& code, const std::vector<SavedTextField>& text,
                   const std::vector<SavedCodingField>& coding, const QStringList& targets = {});
// Sabit2: heading flags cek1.. and font sizes font1.. (nullopt leaves the column without value).
void writeSabit2Row(Database& db, const QString& code, const QStringList& flags,
                    const std::vector<std::optional<QString>>& fonts);
// Sabit3: the photo and barcode choices.
void writeSabit3Row(Database& db, const QString& code, const QString& photoColumn, const QString& photoTarget,
                    const QString& barcodeColumn, const QString& barcodeTarget);

// A BIFF8 workbook: `header` as its first row, then `rows` (a cell "#123" is written as the
// number 123, "" leaves the cell empty, anything else is text).
bool writeWorkbook(const QString& path, const QStringList& header, const std::vector<QStringList>& rows);

// The value of `column` (a position, or a name) in the form type's row of `table`; "<no row>"
// when the table holds no row of `code`, "<null>" for no value.
QString storedValue(Database& db, const QString& table, const QString& code, const QVariant& column);

// Every AnaKod row as text, columns in table order.
std::vector<std::vector<QString>> anaKodRows(Database& db);

} // namespace brelunda
