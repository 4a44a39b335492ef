#include "CodingRun.h"

#include "AnaKodTable.h"
#include "Attempt.h"
#include "FormTypeRow.h"
#include "Numbers.h"
#include "ProgramFolder.h"
#include "StudentImport.h"
#include "TableLayouts.h"
#include "TurkishText.h"
#include "Twips.h"

#include <algorithm>
#include <cmath>

namespace brelunda {
namespace {

constexpr int HeadingFlags = 30;

// The saved field name's kind, matched as the target lists match a text: letter case ignored.
// A name outside the field list gets 0, so nothing is printed for it.
int kindOfName(const QString& name) {
    const QString trimmed = name.trimmed();
    const QStringList& kinds = FieldKindList();
    for (int i = 0; i < kinds.size(); ++i)
        if (equalsIgnoringCase(kinds[i], trimmed))
            return i + 1;
    return 0;
}

// Centimetre text to twips; an overflow (an absurd exponent) places nothing rather than at infinity.
double twipsOf(const QString& centimetres) {
    const double twips = ParseDecimalComma(centimetres) * Twips::PerCentimetre;
    return std::isfinite(twips) ? twips : 0;
}

DbValue read(Recordset& table, int position) {
    DbValue v;
    attempt([&] { v = table.value(position); });
    return v;
}

bool isBlank(const DbValue& v) {
    return !v || v->trimmed().isEmpty();
}

// Writes every column on its own, so one refused value keeps only that column as it was.
template <typename Writes> void editRow(Recordset& table, Writes&& writes) {
    if (!attempt([&] { table.edit(); }))
        return;
    writes();
    if (!attempt([&] { table.update(); }))
        table.cancelUpdate();
}

} // namespace

Database& Step2Session::db() const {
    if (!database)
        throw DbError(DbErrorCode::OpenFailed,
                      QStringLiteral("The Step 2 window has no database connection"));
    return *database;
}

Recordset& Step2Session::sabit() const {
    if (!SabitRecordset)
        throw DbError(DbErrorCode::TableMissing,
                      QStringLiteral("The Step 2 window has no recordset on Sabit"));
    return *SabitRecordset;
}

std::optional<DbErrorCode> Step2Session::openWorkbook() {
    ExcelDatabase.reset();
    try {
        ExcelDatabase = Workbook::open(ExcelPath);
    } catch (const DbError& error) {
        return error.code();
    }
    return std::nullopt;
}

CodingRun::CodingRun(Step2Session& session, const Step2Values& values, RunState& state)
    : m_session(session), m_values(values), m_state(state) {}

RunOutcome CodingRun::run() {
    reopenWorkbook();
    EnterProgramFolder(false);
    clearFieldTable();
    fillFromSavedLayout();
    setPictureFieldKind();
    savePhotoAndBarcode();
    storeStudents();
    m_session.ExcelDatabase.reset();
    setOffsets();
    setHeadingFlagsAndFonts();
    setGrouping();
    return m_outcome;
}

// The students imported are the workbook's as it is now: the copy read at the window's activation
// may be older, so a workbook that cannot be read now imports nothing.
void CodingRun::reopenWorkbook() {
    m_outcome.workbookFailure = m_session.openWorkbook();
}

void CodingRun::clearFieldTable() {
    for (int row = 1; row < FieldTableRows; ++row)
        for (Cell& cell : m_state.FieldTable[row])
            cell = Cell(0);
}

// Text rows come from the saved layout, but only as many as Step 1 handed over: the coding rows
// start after TextFieldCount, and a saved text row beyond it would be read as a coding row.
void CodingRun::fillFromSavedLayout() {
    if (!m_session.SabitRecordset)
        return;
    Recordset& sabit = *m_session.SabitRecordset;
    if (!findFormTypeRow(sabit, m_state.CurrentFormTypeCode))
        return;
    const int textRows = std::clamp<int>(m_state.TextFieldCount, 0, MaxTextFields);
    fillTextRows(sabit, textRows);
    fillCodingRows(sabit, textRows + 1);
    saveOffsetsAndMapping(sabit);
}

void CodingRun::fillTextRows(Recordset& sabit, int textRows) {
    for (int i = 1; i <= textRows; ++i) {
        const DbValue name = read(sabit, SabitPos::TextFieldName1 + i - 1);
        if (isBlank(name))
            break;
        auto& row = m_state.FieldTable[i];
        row[0] = Cell(kindOfName(*name));
        if (const DbValue left = read(sabit, SabitPos::TextFieldLeft1 + i - 1))
            row[2] = Cell(twipsOf(*left) - SheetDetailsOrigin.x());
        if (const DbValue top = read(sabit, SabitPos::TextFieldTop1 + i - 1))
            row[3] = Cell(twipsOf(*top) - SheetDetailsOrigin.y());
    }
}

void CodingRun::fillCodingRows(Recordset& sabit, int firstRow) {
    for (int r = 1; r <= MaxCodingFields; ++r) {
        const DbValue name = read(sabit, SabitPos::CodingFieldName1 + r - 1);
        if (isBlank(name))
            break;
        auto& row = m_state.FieldTable[firstRow + r - 1];
        row[0] = Cell(kindOfName(*name));
        if (const DbValue window = read(sabit, SabitPos::CodingWindowNo1 + r - 1))
            row[2] = Cell(leadingNumber(*window));
        row[3] = Cell(0);
    }
}

// An unmapped column, or one whose name box is empty, is saved as a single blank.
void CodingRun::saveOffsetsAndMapping(Recordset& sabit) {
    editRow(sabit, [&] {
        attempt([&] { sabit.setValue(QStringLiteral("Ust"), m_values.TopOffset); });
        attempt([&] { sabit.setValue(QStringLiteral("Sol"), m_values.LeftOffset); });
        for (int k = 0; k < Step2Values::MappingRows; ++k) {
            const bool mapped = !m_values.Targets[k].isEmpty() && !m_values.ColumnNames[k].isEmpty();
            const QString target = mapped ? m_values.Targets[k] : QStringLiteral(" ");
            attempt([&] { sabit.setValue(SabitPos::ColumnTarget1 + k, target); });
        }
    });
}

void CodingRun::setPictureFieldKind() {
    attempt([&] { m_state.PictureFieldKind = fieldKindOf(m_values.PhotoTarget); });
}

void CodingRun::savePhotoAndBarcode() {
    std::unique_ptr<Recordset> sabit3;
    if (!attempt([&] { sabit3 = m_session.db().openTable(Sabit3Table); }))
        return;
    if (!findFormTypeRow(*sabit3, m_state.CurrentFormTypeCode))
        return;
    editRow(*sabit3, [&] {
        attempt([&] { sabit3->setValue(QStringLiteral("ResimExc"), m_values.PhotoColumn); });
        attempt([&] { sabit3->setValue(QStringLiteral("ResimAln"), m_values.PhotoTarget); });
        attempt([&] { sabit3->setValue(QStringLiteral("BarkodExc"), m_values.BarcodeColumn); });
        attempt([&] { sabit3->setValue(QStringLiteral("BarkodAln"), m_values.BarcodeTarget); });
    });
}

// The rebuild and the rows are one change, so a failure or a crash at any moment leaves either
// the previous list or the new one; a refused row costs only that row.
void CodingRun::storeStudents() {
    m_session.StudentRecordset.reset();
    ImportChoices choices;
    for (int k = 0; k < Step2Values::MappingRows; ++k) {
        choices.mapping[k].target = m_values.Targets[k];
        choices.mapping[k].rightAlign = k < Step2Values::GroupingRows && m_values.RightAlign[k];
    }
    choices.photoColumn = m_values.PhotoColumn;
    choices.photoTarget = m_values.PhotoTarget;
    choices.barcodeColumn = m_values.BarcodeColumn;
    choices.barcodeTarget = m_values.BarcodeTarget;
    const StudentImport import(choices, m_state);
    const Workbook* sheet = m_session.ExcelDatabase.get();
    std::unique_ptr<Recordset> students;
    ImportCount count;
    try {
        Database& db = m_session.db();
        StudentImport::inOneTransaction(db, [&] {
            students = RebuildAnaKodTable(db);
            if (sheet)
                count = import.run(*sheet, *students);
        });
    } catch (const DbError& error) {
        m_outcome.storeFailure = error.code();
        return;
    }
    m_session.StudentRecordset = std::move(students);
    m_outcome.refusedRows = count.refused;
}

void CodingRun::setOffsets() {
    m_state.TopOffsetTwips = Cell(twipsOf(m_values.TopOffset));
    m_state.LeftOffsetTwips = Cell(twipsOf(m_values.LeftOffset));
}

void CodingRun::setHeadingFlagsAndFonts() {
    for (int r = 1; r <= HeadingFlags; ++r)
        m_state.CodingHeadingFlag[r] = Cell("0");
    std::unique_ptr<Recordset> sabit2;
    if (!attempt([&] { sabit2 = m_session.db().openTable(Sabit2Table); }))
        return;
    if (!findFormTypeRow(*sabit2, m_state.CurrentFormTypeCode))
        return;
    for (int i = 1; i <= MaxTextFields; ++i) {
        if (const DbValue flag = read(*sabit2, Sabit2Pos::Cek1 - 1 + i))
            m_state.CodingHeadingFlag[i] = Cell(*flag);
        const DbValue font = read(*sabit2, Sabit2Pos::Font1 - 1 + i);
        const double size = font ? leadingNumber(*font) : 0;
        m_state.FieldTable[i][4] = Cell(size == 0 ? DefaultFontSize : size);
    }
}

void CodingRun::setGrouping() {
    m_state.GroupField.clear();
    m_state.GroupValue.clear();
    const int k = m_values.GroupingRow;
    if (k < 0 || k >= Step2Values::GroupingRows)
        return;
    m_state.GroupField = m_values.Targets[k];
    m_state.GroupValue = m_values.GroupingValue;
}

} // namespace brelunda
