/*
 * Fills databases and workbooks for tests and reads results back as text. The row writers need the
 * tables that makeFormTypeDatabase sets up, and each adds one row between addNew and update, keyed
 * by the form type's code. storedValue finds such a row again through the index, while anaKodRows
 * walks its whole table; both show a missing value as "<null>".
 */
#include "Step2Fixture.h"

#include "BiffBuilder.h"
#include "SchemaUpgrade.h"
#include "TableLayouts.h"

namespace brelunda {

std::shared_ptr<Database> makeFormTypeDatabase(const QString& path) {
    auto db = Database::create(path);
    db->createTable(KodTable, kodLayout());
    db->createIndex(KodTable, SecKodIndex, QStringLiteral("Sec_Kod"));
    db->createTable(SabitTable, sabitDeliveredLayout());
    db->createIndex(SabitTable, SecKodIndex, QStringLiteral("Sec_Kod"));
    SchemaUpgrade::run(*db);
    return db;
}

void writeSabitRow(Database& db, const QString& code, const std::vector<SavedTextField>& text,
                   const std::vector<SavedCodingField>& coding, const QStringList& targets) {
    auto sabit = db.openTable(SabitTable);
    sabit->addNew();
    sabit->setValue(0, code);
    // Names, left and top positions lie in three separate runs of columns, so the third field goes
    // two columns past the start of each run. The caller keeps the list within a run's length, as
    // nothing here stops it from reaching the columns after it.
    for (size_t i = 0; i < text.size(); ++i) {
        sabit->setValue(SabitPos::TextFieldName1 + int(i), text[i].name);
        sabit->setValue(SabitPos::TextFieldLeft1 + int(i), text[i].left);
        sabit->setValue(SabitPos::TextFieldTop1 + int(i), text[i].top);
    }
    for (size_t r = 0; r < coding.size(); ++r) {
        sabit->setValue(SabitPos::CodingFieldName1 + int(r), coding[r].name);
        sabit->setValue(SabitPos::CodingWindowNo1 + int(r), coding[r].window);
    }
    for (int k = 0; k < targets.size(); ++k)
        sabit->setValue(SabitPos::ColumnTarget1 + k, targets[k]);
    sabit->update();
}

void writeSabit2Row(Database& db, const QString& code, const QStringList& flags,
                    const std::vector<std::optional<QString>>& fonts) {
    auto sabit2 = db.openTable(Sabit2Table);
    sabit2->addNew();
    sabit2->setValue(0, code);
    // Flags start at column 1 and fonts at 21, so 20 flags fill columns 1 to 20 and one more would
    // land in the first font's column.
    for (int i = 0; i < flags.size(); ++i)
        sabit2->setValue(1 + i, flags[i]);
    for (size_t i = 0; i < fonts.size(); ++i)
        sabit2->setValue(21 + int(i), fonts[i]);
    sabit2->update();
}

void writeSabit3Row(Database& db, const QString& code, const QString& photoColumn, const QString& photoTarget,
                    const QString& barcodeColumn, const QString& barcodeTarget) {
    auto sabit3 = db.openTable(Sabit3Table);
    sabit3->addNew();
    sabit3->setValue(QStringLiteral("Sec_Kod"), code);
    sabit3->setValue(QStringLiteral("ResimExc"), photoColumn);
    sabit3->setValue(QStringLiteral("ResimAln"), photoTarget);
    sabit3->setValue(QStringLiteral("BarkodExc"), barcodeColumn);
    sabit3->setValue(QStringLiteral("BarkodAln"), barcodeTarget);
    sabit3->update();
}

bool writeWorkbook(const QString& path, const QStringList& header, const std::vector<QStringList>& rows) {
    BiffBuilder book;
    for (int c = 0; c < header.size(); ++c)
        book.text(0, c, header[c]);
    // Row 0 belongs to the header, so rows[0] becomes sheet row 1.
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString& v = rows[r][c];
            if (v.isEmpty())
                continue;
            if (v.startsWith(u'#'))
                book.number(int(r) + 1, c, v.mid(1).toDouble());
            else
                book.text(int(r) + 1, c, v);
        }
    }
    return book.save(path);
}

QString storedValue(Database& db, const QString& table, const QString& code, const QVariant& column) {
    auto rs = db.openTable(table);
    rs->setIndex(SecKodIndex);
    rs->seek(code);
    if (rs->noMatch())
        return QStringLiteral("<no row>");
    // Only a QVariant holding an int counts as a position; a string such as "3" is looked up as a
    // column name.
    const DbValue v =
        column.typeId() == QMetaType::Int ? rs->value(column.toInt()) : rs->value(column.toString());
    return v.value_or(QStringLiteral("<null>"));
}

std::vector<std::vector<QString>> anaKodRows(Database& db) {
    std::vector<std::vector<QString>> out;
    auto students = db.openSnapshot(AnaKodTable);
    for (students->moveFirst(); !students->eof(); students->moveNext()) {
        std::vector<QString> row;
        for (const DbValue& v : students->row())
            row.push_back(v.value_or(QStringLiteral("<null>")));
        out.push_back(row);
    }
    return out;
}

} // namespace brelunda
