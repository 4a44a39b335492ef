/*
 * Shows a form that matches workbook columns with field names and starts a coding run from what
 * the form holds. A design table describes the controls; createForm builds the widgets from it and
 * collects them by name, so the table and the lookups must use the same names. Form_Load opens the
 * database into the session and arms the first activation, which asks for a workbook. Activations
 * that get past that question restore the saved mapping and list the workbook's columns again.
 * Command3_Click takes a snapshot of the widgets with values() and gives it to CodingRun together
 * with the session and the run state.
 */
#include "frmPencere2.h"

#include "Attempt.h"
#include "ComboText.h"
#include "ControlBuilder.h"
#include "Dialogs.h"
#include "FormTypeRow.h"
#include "Handler.h"
#include "ProgramFolder.h"
#include "RunState.h"
#include "Step2Messages.h"
#include "TableLayouts.h"
#include "TurkishText.h"
#include "WindowHost.h"
#include "WindowNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace brelunda {
namespace {

const QString Frame = QStringLiteral("Frame1(0)");
// Mapping rows are placed at FirstRowTop + RowPitch * n, measured inside the frame, so the third
// row of either column stands at 600 + 360 * 2 = 1320.
constexpr int RowPitch = 360;
constexpr int FirstRowTop = 600;
constexpr int KeySpace = 32;

// The name of one control-array element. The design table and the lookups in createForm both go
// through it or through the same array name, so a renamed array must change in both places.
QString ctl(const char* array, int index) {
    return arrayName(QString::fromLatin1(array), index);
}

ControlSpec spec(const QString& n, ControlKind kind, const QString& caption, int l, int t, int w, int h) {
    return {n, kind, caption, l, t, w, h};
}

// Design table in tab order: the offsets first, so the window opens with the caret in "Üst".
const DesignTable& design() {
    // Built on the first call and shared afterwards, so every form made from it has the same
    // controls.
    static const DesignTable table = [] {
        DesignTable t;
        int tab = 0;
        // The order of the add calls is the tab order. Labels and frames take no number: Label1(4)
        // and Label2(0) are passed over, Text2(0) gets 0, Text2(1) gets 1 and Command1 gets 2. A
        // control inserted in the middle shifts all that follow.
        auto add = [&](ControlSpec s, const QString& container = {}) {
            if (s.kind != ControlKind::Label && s.kind != ControlKind::Frame)
                s.tabIndex = tab++;
            s.container = container;
            t.push_back(std::move(s));
        };
        auto hidden = [](ControlSpec s) {
            s.visible = false;
            return s;
        };
        using K = ControlKind;
        add(spec(ctl("Label1", 4), K::Label, QStringLiteral("Sadece Kodlamalar için"), 1560, 0, 2535, 255));
        add(spec(ctl("Label2", 0), K::Label, QStringLiteral("Üst"), 360, 240, 375, 255));
        add(spec(ctl("Text2", 0), K::TextBox, QString(), 840, 240, 1335, 285));
        add(spec(ctl("Label2", 1), K::Label, QStringLiteral("Sol"), 2400, 240, 375, 255));
        add(spec(ctl("Text2", 1), K::TextBox, QString(), 2880, 240, 1335, 285));
        add(spec(QStringLiteral("Command1"), K::Button, QStringLiteral("&Program Sonu"), 4920, 240, 1695,
                 375));
        // Combo1 indexes 31 to 33 are not mapping rows: createForm fills these three from
        // FieldKindList, while fillMappingLists fills those below MappingRows.
        add(hidden(spec(ctl("Combo1", 31), K::DropDownList, QString(), 7560, 360, 1695, 315)));
        add(spec(Frame, K::Frame, QStringLiteral("Metin"), 120, 960, 10935, 7935));

        add(spec(ctl("Label1", 1), K::Label, QStringLiteral("Excel Başlıkları"), 240, 240, 1575, 255), Frame);
        add(spec(ctl("Label1", 0), K::Label, QStringLiteral("Alanlar"), 1800, 240, 1455, 255), Frame);
        add(spec(ctl("Label1", 3), K::Label, QStringLiteral("Sağa Yasla"), 3480, 120, 495, 375), Frame);
        add(spec(ctl("Label1", 2), K::Label, QStringLiteral("Gruplama"), 4080, 240, 855, 255), Frame);
        for (int r = 0; r < frmPencere2::MappingRows; ++r) {
            const bool left = r < frmPencere2::GroupingRows;
            // The first GroupingRows rows form the left column; the rest start again at the top of
            // the right one, so row GroupingRows stands level with row 0.
            const int top = FirstRowTop + RowPitch * (left ? r : r - frmPencere2::GroupingRows);
            add(spec(ctl("Text1", r), K::TextBox, QString(), left ? 240 : 6960, top, 1335, 285), Frame);
            add(spec(ctl("Combo1", r), K::DropDownList, QString(), left ? 1800 : 8400, top, 1695, 315),
                Frame);
            // Right-hand rows have no check box and no option button, which is why loops over
            // m_Check1 and m_Option1 stop at GroupingRows.
            if (!left)
                continue;
            add(spec(ctl("Check1", r), K::CheckBox, QString(), 3600, top, 255, 255), Frame);
            add(spec(ctl("Option1", r), K::OptionButton, QString(), 4200, top, 255, 195), Frame);
        }
        // One value box serves all grouping rows. It starts hidden, and Option1_Click moves it
        // beside the chosen row.
        add(hidden(spec(ctl("Text2", 2), K::TextBox, QString(), 4560, FirstRowTop, 1335, 285)), Frame);
        add(spec(QStringLiteral("Command2"), K::Button, QStringLiteral("Gruplama Yok"), 4920, 240, 1935, 255),
            Frame);

        add(spec(ctl("Label1", 5), K::Label, QStringLiteral("Resim alanı"), 8040, 5760, 975, 255), Frame);
        add(spec(QStringLiteral("Combo2"), K::DropDownEdit, QString(), 6960, 6120, 1335, 315), Frame);
        add(spec(ctl("Combo1", 32), K::DropDownList, QString(), 8400, 6120, 1695, 315), Frame);
        add(spec(ctl("Label1", 6), K::Label, QStringLiteral("Barkod alanı"), 8040, 6720, 975, 255), Frame);
        add(spec(QStringLiteral("Combo3"), K::DropDownEdit, QString(), 6960, 7080, 1335, 315), Frame);
        add(spec(ctl("Combo1", 33), K::DropDownList, QString(), 8400, 7080, 1695, 315), Frame);

        add(spec(QStringLiteral("Command3"), K::Button, QStringLiteral("Yazdır"), 240, 9240, 1695, 375));
        add(spec(QStringLiteral("Command4"), K::Button, QStringLiteral("Çıkış"), 3000, 9240, 1695, 375));
        return t;
    }();
    return table;
}

// Leaves the list with neither a selected item nor edit text, so currentText() is empty when
// values() reads it.
void clearChoice(QComboBox* combo) {
    combo->setCurrentIndex(-1);
    if (combo->isEditable())
        combo->clearEditText();
}

// Hands a released Space to Combo1_KeyUp, the only key it acts on. The list itself never sees
// Space: it would open its drop-down, which then swallows the release.
class KeyUpFilter : public QObject {
public:
    // The combo box is passed as the parent, so Qt deletes the filter together with the list it
    // watches.
    KeyUpFilter(QObject* parent, std::function<void(int, int)> keyUp)
        : QObject(parent), m_keyUp(std::move(keyUp)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Space)
            return QObject::eventFilter(watched, event);
        // A key held down sends repeated releases marked as auto-repeat; only the real release
        // counts, so one press gives one call.
        if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat()) {
            const Qt::KeyboardModifiers m = key->modifiers();
            runHandler([&] {
                // Shift counts 1, Ctrl 2 and Alt 4, added together: Ctrl+Shift gives 3.
                m_keyUp(KeySpace, (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                                      (m & Qt::AltModifier ? 4 : 0));
            });
        }
        // Press, repeats and release of Space all stop here, including those that call nothing.
        return true;
    }

private:
    std::function<void(int, int)> m_keyUp;
};

} // namespace

frmPencere2::frmPencere2() : WindowObject(WindowNames::Step2) {}

FormWidget* frmPencere2::createForm(QWidget* owner) {
    auto* form =
        new FormWidget(QStringLiteral("Pencereler - Adım 2"), 11175, 10005, QColor(255, 192, 128), owner);
    // The member pointers are filled anew each time a form is created. They do not own the
    // widgets, so they must not be used once the form is gone.
    const auto controls = ControlBuilder::build(form, design());
    m_Text1 = ControlBuilder::array<QLineEdit>(controls, QStringLiteral("Text1"), MappingRows);
    m_Text2 = ControlBuilder::array<QLineEdit>(controls, QStringLiteral("Text2"), 3);
    m_Combo1 = ControlBuilder::array<QComboBox>(controls, QStringLiteral("Combo1"), 34);
    m_Check1 = ControlBuilder::array<QCheckBox>(controls, QStringLiteral("Check1"), GroupingRows);
    m_Option1 = ControlBuilder::array<QRadioButton>(controls, QStringLiteral("Option1"), GroupingRows);
    m_Combo2 = qobject_cast<QComboBox*>(controls.value(QStringLiteral("Combo2")));
    m_Combo3 = qobject_cast<QComboBox*>(controls.value(QStringLiteral("Combo3")));
    m_photoCaption = qobject_cast<QLabel*>(controls.value(ctl("Label1", 5)));
    qobject_cast<QLabel*>(controls.value(ctl("Label1", 3)))->setWordWrap(true);

    for (int i = 31; i <= 33; ++i) {
        m_Combo1[i]->addItems(FieldKindList());
        // Qt selects the first item added to an empty combo box; going back to -1 keeps an
        // untouched list from counting as a choice.
        m_Combo1[i]->setCurrentIndex(-1);
    }
    for (int i = 0; i < int(m_Combo1.size()); ++i)
        m_Combo1[i]->installEventFilter(new KeyUpFilter(
            m_Combo1[i], [this, i](int keyCode, int shift) { Combo1_KeyUp(i, keyCode, shift); }));
    for (int i = 0; i < GroupingRows; ++i)
        QObject::connect(m_Option1[i], &QRadioButton::clicked, handler([this, i] { Option1_Click(i); }));

    auto button = [&](const char* n) {
        return qobject_cast<QPushButton*>(controls.value(QString::fromLatin1(n)));
    };
    QObject::connect(button("Command1"), &QPushButton::clicked, handler([this] { Command1_Click(); }));
    QObject::connect(button("Command2"), &QPushButton::clicked, handler([this] { Command2_Click(); }));
    QObject::connect(button("Command3"), &QPushButton::clicked, handler([this] { Command3_Click(); }));
    QObject::connect(button("Command4"), &QPushButton::clicked, handler([this] { Command4_Click(); }));
    form->setDefaultButton(button("Command3"));
    // The cancel role belongs to Command1, which ends the whole program, and not to Command4,
    // which only unloads this window.
    form->setCancelButton(button("Command1"));
    return form;
}

void frmPencere2::Form_Load() {
    EnterProgramFolder();
    // Set at each load, so a window that is unloaded and loaded again asks for its workbook again.
    m_FirstActivation = true;
    attempt([&] { m_session.database = Database::open(DatabaseFileName); });
    // A separate attempt from the one above: a failure leaves the window usable, and
    // restoreMapping copes with a recordset that is null.
    attempt([&] { m_session.SabitRecordset = m_session.db().openTable(SabitTable); });
}

void frmPencere2::Form_Activate() {
    EnterProgramFolder();
    const bool first = m_FirstActivation;
    if (first) {
        // Cleared before the dialog opens, so an activation that arrives meanwhile counts as a
        // later one. It stays cleared when no file is picked: the question is asked once per load.
        m_FirstActivation = false;
        if (!askForWorkbook())
            return;
        fillMappingLists();
    }
    restoreMapping(first);
    const std::optional<DbErrorCode> unreadable = m_session.openWorkbook();
    // Only the first activation reports an unreadable workbook; later ones just leave the column
    // lists empty, so returning to the window does not repeat the message.
    if (first && unreadable)
        dialogs().message(form(), unreadableWorkbookMessage(m_session.ExcelPath, *unreadable));
    listWorkbookColumns(!unreadable);
    const RunState& state = runState();
    // One non-zero offset is enough: left 0 with top 500 enables the photo column, and only 0 with
    // 0 disables it.
    const bool photoArea = state.PictureLeft != 0 || state.PictureTop != 0;
    m_Combo2->setEnabled(photoArea);
    m_photoCaption->setEnabled(photoArea);
    // Must come after listWorkbookColumns, which clears both lists and would wipe the restored
    // column names.
    restorePhotoAndBarcode();
}

bool frmPencere2::askForWorkbook() {
    const RunState& state = runState();
    // An empty stored offset leaves the box as it is. Both boxes are filled before the dialog, so
    // they are set even when no file is picked.
    if (!state.StoredTopOffset.isEmpty())
        m_Text2[0]->setText(state.StoredTopOffset.toText());
    if (!state.StoredLeftOffset.isEmpty())
        m_Text2[1]->setText(state.StoredLeftOffset.toText());
    if (!m_dialog)
        m_dialog = std::make_unique<clsDialog>();
    // The filter is a description and a pattern, each closed by a NUL character.
    m_session.ExcelPath = m_dialog->ShowOpen(form(), QStringLiteral("Dosya Aç"), QString(),
                                             QStringLiteral("Excel Dosyaları (*.xls)") + QChar(u'\0') +
                                                 QStringLiteral("*.xls") + QChar(u'\0'),
                                             2048);
    // An empty path ends the question without a message; only a path that names nothing is
    // reported.
    if (m_session.ExcelPath.isEmpty())
        return false;
    // A file that is there but no workbook (a FIFO, a device) is the reader's to refuse, with its
    // own cause, when the workbook is opened below.
    if (!QFileInfo::exists(m_session.ExcelPath)) {
        dialogs().message(form(), missingWorkbookMessage(m_session.ExcelPath));
        return false;
    }
    return true;
}

// Every mapping row offers the same names: those Step 1 handed over, text fields first, in the
// order of the hand-over.
void frmPencere2::fillMappingLists() {
    for (int r = 0; r < MappingRows; ++r)
        m_Combo1[r]->clear();
    m_offeredNames = 0;
    const RunState& state = runState();
    for (int i = 1; i <= 30; ++i) {
        const QString n = state.FieldTable[i][0].toText();
        // Empty entries are skipped, so list positions can differ from table rows: with rows 1, 2
        // and 4 filled, row 4 becomes item 2 and m_offeredNames is 3.
        if (n.isEmpty())
            continue;
        for (int r = 0; r < MappingRows; ++r)
            m_Combo1[r]->addItem(n);
        ++m_offeredNames;
    }
    for (int r = 0; r < MappingRows; ++r)
        m_Combo1[r]->setCurrentIndex(-1);
}

// The saved targets of the form type come back at every activation; without a saved row the
// first activation maps column k to the k-th offered name, and later activations leave the
// operator's choices alone.
void frmPencere2::restoreMapping(bool firstActivation) {
    bool found = false;
    std::array<DbValue, MappingRows> saved;
    if (Recordset* sabit = m_session.SabitRecordset.get();
        sabit && findFormTypeRow(*sabit, runState().CurrentFormTypeCode)) {
        found = true;
        // Each column is read in its own attempt, so one that fails leaves only its own row
        // unrestored.
        for (int r = 0; r < MappingRows; ++r)
            attempt([&] { saved[r] = sabit->value(SabitPos::ColumnTarget1 + r); });
    }
    if (found) {
        for (int r = 0; r < MappingRows; ++r)
            if (saved[r] && !saved[r]->isEmpty())
                selectByText(m_Combo1[r], *saved[r]);
        // A saved row rules out the default mapping even when all its targets are empty.
        return;
    }
    if (!firstActivation)
        return;
    // With three offered names, rows 0 to 2 get items 0 to 2 and the other rows stay without a
    // choice.
    for (int k = 0; k < m_offeredNames && k < MappingRows; ++k)
        m_Combo1[k]->setCurrentIndex(k);
}

void frmPencere2::listWorkbookColumns(bool opened) {
    m_Combo2->clear();
    m_Combo3->clear();
    int listed = 0;
    if (opened) {
        const QStringList& names = m_session.ExcelDatabase->columnNames();
        // Columns beyond MappingRows are not offered. The array counts from 1 and the boxes from
        // 0, so column name 0 goes to element 1 and then to Text1(0).
        for (; listed < names.size() && listed < MappingRows; ++listed) {
            m_ExcelColumns[listed + 1] = names[listed];
            m_Combo2->addItem(names[listed]);
            m_Combo3->addItem(names[listed]);
        }
    }
    // Only the boxes of columns listed just now are written, and a column without a name leaves
    // its box alone. This happens at every activation, so a name typed into one of the other boxes
    // is replaced.
    for (int r = 0; r < listed; ++r)
        if (!m_ExcelColumns[r + 1].isEmpty())
            m_Text1[r]->setText(m_ExcelColumns[r + 1]);
}

void frmPencere2::restorePhotoAndBarcode() {
    std::unique_ptr<Recordset> sabit3;
    attempt([&] { sabit3 = m_session.db().openTable(Sabit3Table); });
    // Cleared before the row is looked up, so a form type without a saved row shows no column; the
    // two target lists keep their choice in that case.
    clearChoice(m_Combo2);
    clearChoice(m_Combo3);
    if (!sabit3 || !findFormTypeRow(*sabit3, runState().CurrentFormTypeCode))
        return;
    auto saved = [&](const char* column) {
        DbValue v;
        attempt([&] { v = sabit3->value(QString::fromLatin1(column)); });
        return v;
    };
    // Edit text can show a saved column name that this workbook lacks, whereas the targets are
    // picked from a fixed list by their text.
    if (const DbValue v = saved("ResimExc"))
        m_Combo2->setEditText(*v);
    if (const DbValue v = saved("ResimAln"))
        selectByText(m_Combo1[32], *v);
    if (const DbValue v = saved("BarkodExc"))
        m_Combo3->setEditText(*v);
    if (const DbValue v = saved("BarkodAln"))
        selectByText(m_Combo1[33], *v);
}

void frmPencere2::Combo1_KeyUp(int Index, int KeyCode, int Shift) {
    (void)Shift;
    if (KeyCode == KeySpace)
        m_Combo1.at(Index)->setCurrentIndex(-1);
}

void frmPencere2::Option1_Click(int Index) {
    (void)Index;
    QLineEdit* value = m_Text2[2];
    // Hidden first, so the box stays out of sight when no option is checked. Only its height on
    // the form changes; its text is kept from row to row.
    value->hide();
    for (QRadioButton* option : m_Option1) {
        if (!option->isChecked())
            continue;
        value->move(value->x(), option->y());
        value->show();
    }
}

void frmPencere2::Command2_Click() {
    m_Text2[2]->hide();
    for (QRadioButton* option : m_Option1) {
        // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
        // lifted for the change and then put back.
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
}

void frmPencere2::Command1_Click() {
    WindowHost::instance().endProgram();
}

void frmPencere2::Command4_Click() {
    unload();
}

// Copies the widgets' contents into plain values, so the run works from the state at the click.
// Index k ties a column name to its target.
Step2Values frmPencere2::values() const {
    Step2Values v;
    v.TopOffset = m_Text2[0]->text();
    v.LeftOffset = m_Text2[1]->text();
    for (int k = 0; k < MappingRows; ++k) {
        v.ColumnNames[k] = m_Text1[k]->text();
        v.Targets[k] = m_Combo1[k]->currentText();
    }
    for (int k = 0; k < GroupingRows; ++k) {
        v.RightAlign[k] = m_Check1[k]->isChecked();
        // With no option checked, GroupingRow keeps the default of Step2Values. GroupingValue is
        // read below in any case, even from the hidden box.
        if (m_Option1[k]->isChecked())
            v.GroupingRow = k;
    }
    v.GroupingValue = m_Text2[2]->text();
    v.PhotoColumn = m_Combo2->currentText();
    v.PhotoTarget = m_Combo1[32]->currentText();
    v.BarcodeColumn = m_Combo3->currentText();
    v.BarcodeTarget = m_Combo1[33]->currentText();
    return v;
}

// The preview shown by an earlier run still holds that run's students; it is closed before the
// student table is rebuilt, so the showing below loads it again and it selects the new rows. A
// run that read or stored no list shows no preview: AnaKod may still hold an earlier list.
void frmPencere2::Command3_Click() {
    WindowHost& host = WindowHost::instance();
    if (WindowObject* preview = host.object(WindowNames::Preview); preview && preview->isLoaded())
        preview->unload();
    const Step2Values chosen = values();
    const RunOutcome outcome = CodingRun(m_session, chosen, runState()).run();
    // An empty text means there is nothing to tell. Message and preview do not exclude each other:
    // a run can report something and still have its sheets shown.
    if (const QString told = runMessage(outcome, m_session.ExcelPath); !told.isEmpty())
        dialogs().message(form(), told);
    if (outcome.sheetsReady())
        host.show(WindowNames::Preview);
}

} // namespace brelunda
