#pragma once

#include "DbError.h"
#include "FileDialog.h"
#include "FmtReader.h"
#include "RunState.h"
#include "WindowGrid.h"
#include "WindowObject.h"

#include <QHash>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace brelunda {

class Database;
class GridPreviewWidget;
class Recordset;
class SaveOutcome;

// The Step 1 window: the form-type editor with its text rows, coding rows, photo area, layout
// file path and window-grid preview. Its variables (connection, recordsets, flags, file dialog,
// grid model) outlive closing; the controls are rebuilt at every load. Control accessors return
// nullptr while the window is closed. Grid coordinates are twips of the preview picture.
class frmPencere : public WindowObject {
public:
    static constexpr int TextRows = MaxTextFields;
    static constexpr int CodingRows = MaxCodingFields;
    static constexpr int LastCodingRow = CodingRows - 1;

    frmPencere();
    ~frmPencere() override;

    // Controls, by their names and array indexes.
    // Array members out of their range are a bug and throw std::out_of_range.
    QWidget* control(const QString& name) const { return m_controls.value(name).data(); }
    QComboBox* Combo1(int index) const;
    QLineEdit* Text1(int index) const;
    QLineEdit* Text4(int index) const;
    QCheckBox* Check1(int index) const;
    QPushButton* Command7(int index) const;
    QLabel* Label1(int index) const;
    QGroupBox* Frame1(int index) const;
    QComboBox* Combo2() const;
    QLineEdit* Text2() const;
    QLineEdit* Text3() const;
    QLabel* Label4() const;
    QGroupBox* Frame3() const;
    QLabel* Picture2() const;
    GridPreviewWidget* Picture1() const;
    QPushButton* button(const QString& name) const;

    int CurrentCodingRow() const { return m_currentCodingRow; }
    const FmtFileState& fmtFile() const { return m_fmtFile; }
    const WindowGrid& grid() const { return m_grid; }

    // Layout-definition file.
    void Text3_Change();
    void Command6_Click();
    void ReadFmtFile(const QString& path);

    // Window-grid preview and window picking.
    void DrawWindowPreview();
    void Picture1_MouseMove(int Button, int Shift, int X, int Y);
    void Picture1_MouseUp(int Button, int Shift, int X, int Y);
    void Label1_Click(int Index);
    void Combo1_Click(int Index);
    void ShowCodingRowMarker();

    // Editor controls.
    void Command2_Click();
    void Command11_Click();
    void Command9_Click();
    void Combo1_KeyUp(int Index, int KeyCode, int Shift);
    void Command7_Click(int Index);
    void Command10_Click();
    void Command4_Click();

    // Form-type store and hand-over to Step 2 (FormTypeStore.cpp).
    void Combo2_Change();
    void Combo2_Click();
    void LoadFormType();
    void Command1_Click();
    void Command3_Click();
    void Command5_Click();

protected:
    FormWidget* createForm(QWidget* owner) override;
    void Form_Load() override;
    void Form_Activate() override;

private:
    void setCurrentCodingRow(int row);
    void connectControls(FormWidget* form);
    void openDatabase();
    void registerName(SaveOutcome& outcome);
    bool saveCanStart(SaveOutcome& outcome) const;

    // Window variables, kept while the window is closed.
    std::shared_ptr<Database> m_database;
    // Why the last opening of the database failed; the earlier connection, if any, stays for
    // reading, but no save goes into a file the program could not open again.
    std::optional<DbErrorCode> m_openFault;
    std::unique_ptr<Recordset> m_formTypeRecordset;
    std::unique_ptr<Recordset> m_layoutRecordset;
    bool m_firstActivation = false;
    // Why the last load found no code: the registry's file was locked or damaged.
    std::optional<DbErrorCode> m_registryFault;
    clsDialog m_dialog;
    FmtFileState m_fmtFile;
    WindowGrid m_grid;
    int m_currentCodingRow = 0;

    // Controls of the loaded window.
    template <typename T> using Array = std::vector<QPointer<T>>;
    QHash<QString, QPointer<QWidget>> m_controls;
    Array<QComboBox> m_combo1;
    Array<QLineEdit> m_text1;
    Array<QLineEdit> m_text4;
    Array<QCheckBox> m_check1;
    Array<QPushButton> m_command7;
    Array<QLabel> m_label1;
    Array<QGroupBox> m_frame1;
};

} // namespace brelunda
