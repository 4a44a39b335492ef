#pragma once

#include "Database.h"
#include "RunState.h"
#include "StudentImport.h"
#include "Workbook.h"

#include <QString>
#include <array>
#include <memory>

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

// The coding run behind "Yazdır": reopens the workbook, rebuilds AnaKod, rebuilds FieldTable from
// the form type's saved layout (positions in twips from centimetre text), saves the offsets, the
// mapping and the photo and barcode choices, imports the students and sets the print offsets,
// heading flags, font sizes, filter and photo field. Every step that fails is skipped; the run
// never throws a DbError and always completes, so the preview can be shown after it.
class CodingRun {
public:
    CodingRun(Step2Session& session, const Step2Values& values, RunState& state);
    void run();

private:
    void reopenWorkbook();
    void rebuildStudentTable();
    void clearFieldTable();
    void fillFromSavedLayout();
    void fillTextRows(Recordset& sabit, int textRows);
    void fillCodingRows(Recordset& sabit, int firstRow);
    void saveOffsetsAndMapping(Recordset& sabit);
    void setPictureFieldKind();
    void savePhotoAndBarcode();
    void importStudents();
    void setOffsets();
    void setHeadingFlagsAndFonts();
    void setGrouping();

    Step2Session& m_session;
    const Step2Values& m_values;
    RunState& m_state;
};

} // namespace brelunda
