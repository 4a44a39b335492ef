#pragma once

#include "Database.h"
#include "RunState.h"
#include "StudentImport.h"
#include "Workbook.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace brelunda {

// The Step 2 window's own connections and remembered workbook. They outlive the window's widgets
// and are what the coding run works on.
struct Step2Session {
    std::shared_ptr<Database> database;
    std::unique_ptr<Recordset> SabitRecordset;
    std::unique_ptr<Recordset> StudentRecordset;
    QString ExcelPath;
    // The workbook connection together with its first table: the layer reads the sheet whole.
    std::unique_ptr<Workbook> ExcelDatabase;

    // Throw DbError when the window has no connection / no recordset on Sabit.
    Database& db() const;
    Recordset& sabit() const;
    // Reads the workbook at ExcelPath afresh in place of the one held before, also when that fails,
    // so no other file's students can be imported. Returns why it failed.
    std::optional<DbErrorCode> openWorkbook();
};

// What the run reads off the Step 2 window when "Yazdır" is pressed, as the controls show it.
struct Step2Values {
    static constexpr int MappingRows = MappingRowCount;
    static constexpr int GroupingRows = RightAlignRows;

    QString TopOffset;                            // "Üst", centimetres as typed
    QString LeftOffset;                           // "Sol"
    std::array<QString, MappingRows> ColumnNames; // Text1(k): the workbook column's name
    std::array<QString, MappingRows> Targets;     // Combo1(k): the student field, "" for none
    std::array<bool, GroupingRows> RightAlign{};  // Check1(k)
    int GroupingRow = -1;                         // the selected Option1(k), -1 for none
    QString GroupingValue;                        // Text2(2)
    QString PhotoColumn;                          // Combo2
    QString PhotoTarget;                          // Combo1(32)
    QString BarcodeColumn;                        // Combo3
    QString BarcodeTarget;                        // Combo1(33)
};

// How a run ended, for what the operator is told. Sheets are ready only when the workbook was
// read and its students stored; AnaKod then holds exactly them, less the refused rows.
struct RunOutcome {
    std::optional<DbErrorCode> workbookFailure; // the workbook could not be read
    std::optional<DbErrorCode> storeFailure;    // the student list could not be stored
    int refusedRows = 0;                        // students the store refused, skipped
    bool sheetsReady() const { return !workbookFailure && !storeFailure; }
};

// The coding run behind "Yazdır": reopens the workbook, rebuilds FieldTable from the form type's
// saved layout (positions in twips from centimetre text), saves the offsets, the mapping and the
// photo and barcode choices, rebuilds AnaKod and imports the students into it in one transaction,
// and sets the print offsets, heading flags, font sizes, filter and photo field. A workbook that
// cannot be read leaves AnaKod rebuilt empty; a store that fails leaves the previous list whole.
// Every other step that fails is skipped; the run never throws a DbError.
class CodingRun {
public:
    CodingRun(Step2Session& session, const Step2Values& values, RunState& state);
    RunOutcome run();

private:
    void reopenWorkbook();
    void clearFieldTable();
    void fillFromSavedLayout();
    void fillTextRows(Recordset& sabit, int textRows);
    void fillCodingRows(Recordset& sabit, int firstRow);
    void saveOffsetsAndMapping(Recordset& sabit);
    void setPictureFieldKind();
    void savePhotoAndBarcode();
    void storeStudents();
    void setOffsets();
    void setHeadingFlagsAndFonts();
    void setGrouping();

    Step2Session& m_session;
    const Step2Values& m_values;
    RunState& m_state;
    RunOutcome m_outcome;
};

} // namespace brelunda
