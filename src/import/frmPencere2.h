#pragma once

#include "CodingRun.h"
#include "FileDialog.h"
#include "WindowObject.h"

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace brelunda {

// The Step 2 window "Pencereler - Adım 2": asks for the class-list workbook, lists its columns
// beside the fields Step 1 handed over, restores the mapping saved for the form type and starts
// the coding run. Its session (connections, recordsets, workbook, remembered file) outlives the
// widgets. A database or workbook failure inside a handler is skipped, except that the operator is
// told when the workbook just picked cannot be read, when a run prepares no sheets and when the
// store refused some students.
class frmPencere2 : public WindowObject {
public:
    static constexpr int MappingRows = Step2Values::MappingRows;
    static constexpr int GroupingRows = Step2Values::GroupingRows;

    frmPencere2();

    void Combo1_KeyUp(int Index, int KeyCode, int Shift);
    void Option1_Click(int Index);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

    const Step2Session& session() const { return m_session; }
    // The workbook's column names as the last activation listed them (1-based; element 0 unused).
    const std::array<QString, MappingRows + 1>& ExcelColumns() const { return m_ExcelColumns; }

protected:
    FormWidget* createForm(QWidget* owner) override;
    void Form_Load() override;
    void Form_Activate() override;

private:
    bool askForWorkbook();
    void fillMappingLists();
    void restoreMapping(bool firstActivation);
    void listWorkbookColumns(bool opened);
    void restorePhotoAndBarcode();
    Step2Values values() const;

    Step2Session m_session;
    std::array<QString, MappingRows + 1> m_ExcelColumns;
    std::unique_ptr<clsDialog> m_dialog;
    bool m_FirstActivation = false;
    int m_offeredNames = 0;

    std::vector<QLineEdit*> m_Text1;
    std::vector<QLineEdit*> m_Text2;
    std::vector<QComboBox*> m_Combo1;
    std::vector<QCheckBox*> m_Check1;
    std::vector<QRadioButton*> m_Option1;
    QComboBox* m_Combo2 = nullptr;
    QComboBox* m_Combo3 = nullptr;
    QLabel* m_photoCaption = nullptr;
};

} // namespace brelunda
