// The Step 1 window's form-type store: listing, loading, saving and registering form types, and
// the hand-over of the editor's field names to Step 2. Every database step is skipped when it
// fails; only a save that the database refused is told to the operator (SaveOutcome).

#include "frmPencere.h"

#include "Attempt.h"
#include "Cell.h"
#include "ComboText.h"
#include "Database.h"
#include "FormTypeRow.h"
#include "LookupFormTypeCode.h"
#include "Numbers.h"
#include "ProgramFolder.h"
#include "RunState.h"
#include "SaveOutcome.h"
#include "TableLayouts.h"
#include "TurkishText.h"
#include "Twips.h"
#include "WindowHost.h"
#include "WindowNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>
#include <vector>

namespace brelunda {
namespace {

constexpr int CodeDigits = 3;
constexpr int KeyPosition = 0; // Sec_Kod in Sabit, Sabit2 and Sabit3
// Only cek1..cek18 have a box.
constexpr int Sabit2Rows = 20;

const QString SecKod = QStringLiteral("Sec_Kod");
const QString SecAd = QStringLiteral("Sec_Ad");
const QString Fmt = QStringLiteral("FMT");
const QString Ust = QStringLiteral("Ust");
const QString Sol = QStringLiteral("Sol");

// The photo boxes by their Sabit3 columns.
struct PhotoColumn {
    const char16_t* column;
    int text1;
};
constexpr PhotoColumn PhotoColumns[] = {
    {u"ResimKlasor", 44}, {u"ResimSol", 41}, {u"ResimUst", 40}, {u"ResimGen", 43}, {u"ResimYuk", 42}};

// An editor control and the Sabit column that holds it, in the order rows are loaded and saved:
// the text rows, then the coding rows, each a field list and its boxes.
struct SabitColumn {
    int position;
    QComboBox* list;
    QLineEdit* box;
};

std::vector<SabitColumn> sabitColumns(const frmPencere& w) {
    std::vector<SabitColumn> columns;
    for (int i = 0; i < frmPencere::TextRows; ++i) {
        columns.push_back({SabitPos::TextFieldName1 + i, w.Combo1(i), nullptr});
        columns.push_back({SabitPos::TextFieldLeft1 + i, nullptr, w.Text1(2 * i)});
        columns.push_back({SabitPos::TextFieldTop1 + i, nullptr, w.Text1(2 * i + 1)});
    }
    for (int r = 0; r < frmPencere::CodingRows; ++r) {
        columns.push_back({SabitPos::CodingFieldName1 + r, w.Combo1(frmPencere::TextRows + r), nullptr});
        columns.push_back({SabitPos::CodingWindowNo1 + r, nullptr, w.Text1(80 + 2 * r)});
        columns.push_back({SabitPos::CodingSpare1 + r, nullptr, w.Text1(81 + 2 * r)});
    }
    return columns;
}

Database& connected(const std::shared_ptr<Database>& db) {
    if (!db)
        throw DbError(DbErrorCode::FileMissing, QStringLiteral("The window has no database connection"));
    return *db;
}

Recordset& opened(const std::unique_ptr<Recordset>& rs) {
    if (!rs)
        throw DbError(DbErrorCode::TableMissing, QStringLiteral("The table is not open"));
    return *rs;
}

QString textOf(const DbValue& value) {
    return value.value_or(QString());
}

QString decimalText(double number) {
    return Cell(number).toText();
}

// The code after `greatest`, zero-padded to three digits ("010" after 9).
QString nextCode(double greatest) {
    return decimalText(greatest + 1).rightJustified(CodeDigits, QChar(u'0'));
}

// Starts writing the form type's row: the row of `code` is edited, or a new row holding the code
// is added. A code that is empty or does not fit the key column starts no row, so no row that
// belongs to no form type (or to another one) is ever stored.
void beginRow(Recordset& rs, const QString& code) {
    if (seekFormTypeRow(rs, code)) {
        rs.edit();
        return;
    }
    if (code.isEmpty())
        throw DbError(DbErrorCode::WriteRefused, QStringLiteral("A form type's row needs its code"));
    rs.addNew();
    try {
        rs.setValue(KeyPosition, code);
    } catch (const DbError&) {
        rs.cancelUpdate();
        throw;
    }
}

template <typename Column> void put(Recordset& rs, const Column& column, const QString& value) {
    attempt([&] { rs.setValue(column, value); });
}

template <typename Column> DbValue read(const Recordset& rs, const Column& column) {
    DbValue value;
    attempt([&] { value = rs.value(column); });
    return value;
}

void setTwips(Int16Item& item, const QLineEdit* box) {
    attempt([&] { item = ParseDecimalComma(box->text()) * Twips::PerCentimetre; });
}

// The photo-area state from the photo boxes; an item whose value does not fit keeps its value.
void computePhotoArea(const frmPencere& w) {
    RunState& state = runState();
    setTwips(state.PictureLeft, w.Text1(41));
    setTwips(state.PictureTop, w.Text1(40));
    setTwips(state.PictureWidth, w.Text1(43));
    setTwips(state.PictureHeight, w.Text1(42));
    state.PictureFolder = w.Text1(44)->text();
}

// Everything a load fills, but the font and photo boxes.
void emptyEditor(const frmPencere& w) {
    for (int i = 0; i < frmPencere::TextRows; ++i) {
        w.Combo1(i)->setCurrentIndex(-1);
        w.Text1(2 * i)->clear();
        w.Text1(2 * i + 1)->clear();
    }
    for (int r = 0; r < frmPencere::CodingRows; ++r)
        w.Check1(r)->setChecked(false);
    for (int r = 0; r < frmPencere::CodingRows; ++r) {
        w.Combo1(frmPencere::TextRows + r)->setCurrentIndex(-1);
        w.Text1(80 + 2 * r)->clear();
        w.Text1(81 + 2 * r)->clear();
    }
    w.Text3()->clear();
}

void loadSabit(const frmPencere& w, Recordset& sabit) {
    for (const SabitColumn& c : sabitColumns(w)) {
        const QString stored = textOf(read(sabit, c.position));
        if (!c.list)
            c.box->setText(stored);
        else if (!stored.isEmpty())
            selectByText(c.list, stored);
    }
    RunState& state = runState();
    if (const DbValue top = read(sabit, Ust))
        state.StoredTopOffset = Cell(*top);
    if (const DbValue left = read(sabit, Sol))
        state.StoredLeftOffset = Cell(*left);
    const DbValue fmt = read(sabit, Fmt);
    w.Text3()->setText(textOf(fmt));
}

void loadSabit2(const frmPencere& w, Recordset& sabit2) {
    for (int i = 0; i < Sabit2Rows; ++i) {
        if (i < frmPencere::CodingRows) {
            if (const DbValue cek = read(sabit2, Sabit2Pos::Cek1 + i)) {
                const double flag = leadingNumber(*cek);
                if (flag == 0 || flag == 1)
                    w.Check1(i)->setChecked(flag == 1);
            }
        }
        const double size = leadingNumber(textOf(read(sabit2, Sabit2Pos::Font1 + i)));
        w.Text4(i)->setText(decimalText(size == 0 ? DefaultFontSize : size));
    }
}

void loadSabit3(const frmPencere& w, Recordset& sabit3) {
    for (const PhotoColumn& c : PhotoColumns)
        w.Text1(c.text1)->setText(textOf(read(sabit3, QString::fromUtf16(c.column))));
    computePhotoArea(w);
}

void saveSabit(const frmPencere& w, Recordset& sabit) {
    for (const SabitColumn& c : sabitColumns(w))
        put(sabit, c.position, c.list ? c.list->currentText() : c.box->text());
    put(sabit, Fmt, w.Text3()->text());
}

void saveSabit2(const frmPencere& w, Recordset& sabit2) {
    for (int i = 0; i < Sabit2Rows; ++i) {
        const bool ticked = i < frmPencere::CodingRows && w.Check1(i)->isChecked();
        put(sabit2, Sabit2Pos::Cek1 + i, ticked ? QStringLiteral("1") : QStringLiteral("0"));
        put(sabit2, Sabit2Pos::Font1 + i, decimalText(leadingNumber(w.Text4(i)->text())));
    }
}

void saveSabit3(const frmPencere& w, Recordset& sabit3) {
    for (const PhotoColumn& c : PhotoColumns)
        put(sabit3, QString::fromUtf16(c.column), w.Text1(c.text1)->text());
}

} // namespace

void frmPencere::Form_Activate() {
    EnterProgramFolder();
    if (!m_firstActivation)
        return;
    m_firstActivation = false;
    attempt([&] { m_formTypeRecordset = connected(m_database).openTable(KodTable); });

    QComboBox* names = Combo2();
    {
        const QSignalBlocker quiet(names);
        const QString typed = names->currentText();
        names->clear();
        attempt([&] {
            Recordset& rs = opened(m_formTypeRecordset);
            if (rs.recordCount() <= 0)
                return;
            for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
                if (const DbValue name = read(rs, SecAd))
                    names->addItem(*name);
            }
        });
        names->setCurrentIndex(-1);
        names->setEditText(typed);
    }
}

void frmPencere::Combo2_Change() {
    LoadFormType();
}

void frmPencere::Combo2_Click() {
    LoadFormType();
}

void frmPencere::openDatabase() {
    try {
        m_database = Database::open(DatabaseFileName);
        m_openFault.reset();
    } catch (const DbError& error) {
        m_openFault = error.code();
    }
}

void frmPencere::LoadFormType() {
    openDatabase();
    m_registryFault.reset();
    attempt([&] {
        try {
            m_formTypeRecordset = connected(m_database).openTable(KodTable);
        } catch (const DbError& error) {
            if (isFileFault(error.code()))
                m_registryFault = error.code();
            throw;
        }
    });
    Text2()->clear();

    // A code made up while the registry cannot be read could be another form type's, whose
    // layout a save would then overwrite: such a load leaves the code empty.
    const QString wanted = turkishUpper(Combo2()->currentText());
    double greatest = 0;
    if (!m_registryFault) {
        attempt([&] {
            Recordset& rs = opened(m_formTypeRecordset);
            if (rs.recordCount() <= 0)
                return;
            attempt([&] { rs.setIndex(SecKodIndex); });
            for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
                const DbValue name = read(rs, SecAd);
                const QString code = textOf(read(rs, SecKod));
                if (name && turkishUpper(*name) == wanted) {
                    Text2()->setText(code);
                    return;
                }
                greatest = std::max(greatest, leadingNumber(code));
            }
        });
        if (Text2()->text().isEmpty())
            Text2()->setText(nextCode(greatest));
    }
    const QString code = Text2()->text();

    emptyEditor(*this);

    attempt([&] { m_layoutRecordset = connected(m_database).openTable(SabitTable); });
    RunState& state = runState();
    state.StoredTopOffset = Cell(QString());
    state.StoredLeftOffset = Cell(QString());
    attempt([&] {
        Recordset& sabit = opened(m_layoutRecordset);
        if (findFormTypeRow(sabit, code))
            loadSabit(*this, sabit);
    });

    attempt([&] {
        std::unique_ptr<Recordset> sabit2 = connected(m_database).openTable(Sabit2Table);
        if (findFormTypeRow(*sabit2, code))
            loadSabit2(*this, *sabit2);
    });

    state.PictureLeft = 0;
    state.PictureTop = 0;
    state.PictureWidth = 0;
    state.PictureHeight = 0;
    state.PictureFolder.clear();
    attempt([&] {
        std::unique_ptr<Recordset> sabit3 = connected(m_database).openTable(Sabit3Table);
        if (findFormTypeRow(*sabit3, code))
            loadSabit3(*this, *sabit3);
    });
}

void frmPencere::Command1_Click() {
    SaveOutcome outcome;
    registerName(outcome);
    outcome.tell(form());
}

bool frmPencere::saveCanStart(SaveOutcome& outcome) const {
    if (m_openFault) {
        outcome.refuse(*m_openFault);
        return false;
    }
    if (m_registryFault && Text2()->text().isEmpty()) {
        outcome.refuse(*m_registryFault);
        return false;
    }
    return true;
}

void frmPencere::registerName(SaveOutcome& outcome) {
    if (!saveCanStart(outcome))
        return;
    const QString name = Combo2()->currentText();
    QString registered;
    if (!outcome.step([&] { registered = LookupFormTypeCode(KodTable, name); }) || !registered.isEmpty())
        return;
    outcome.step([&] {
        Recordset& rs = opened(m_formTypeRecordset);
        const QString code = Text2()->text();
        if (code.isEmpty())
            throw DbError(DbErrorCode::WriteRefused, QStringLiteral("A form type needs its code"));
        // A name or code the table refuses registers nothing rather than half a row.
        rs.addNew();
        try {
            rs.setValue(SecKod, code);
            rs.setValue(SecAd, turkishUpper(name));
            outcome.writeBack(rs);
        } catch (const DbError&) {
            rs.cancelUpdate();
            throw;
        }
    });
    Form_Activate();
}

void frmPencere::Command3_Click() {
    SaveOutcome outcome;
    if (!saveCanStart(outcome)) {
        outcome.tell(form());
        return;
    }
    const QString code = Text2()->text();
    // A new name too long for the registry would leave its layout under a code that the next new
    // name is given again, which would then load a stranger's layout: such a layout is not saved.
    bool registrable = true;
    outcome.step([&] {
        const QString name = Combo2()->currentText();
        Recordset& kod = opened(m_formTypeRecordset);
        registrable = turkishUpper(name).size() <= kod.fieldSize(kod.fieldPosition(SecAd)) ||
                      !LookupFormTypeCode(KodTable, name).isEmpty();
    });
    if (!registrable)
        return;
    outcome.step([&] { m_layoutRecordset = connected(m_database).openTable(SabitTable); });
    outcome.step([&] {
        Recordset& sabit = opened(m_layoutRecordset);
        beginRow(sabit, code);
        saveSabit(*this, sabit);
        outcome.writeBack(sabit);
    });
    outcome.step([&] {
        std::unique_ptr<Recordset> sabit2 = connected(m_database).openTable(Sabit2Table);
        beginRow(*sabit2, code);
        saveSabit2(*this, *sabit2);
        outcome.writeBack(*sabit2);
    });
    outcome.step([&] {
        std::unique_ptr<Recordset> sabit3 = connected(m_database).openTable(Sabit3Table);
        beginRow(*sabit3, code);
        saveSabit3(*this, *sabit3);
        outcome.writeBack(*sabit3);
    });
    computePhotoArea(*this);
    registerName(outcome);
    outcome.tell(form());
}

void frmPencere::Command5_Click() {
    RunState& state = runState();
    for (int row = 1; row < FieldTableRows; ++row)
        state.FieldTable[row][0] = Cell(QString());
    const QString code = Text2()->text();
    if (code.isEmpty() || Text3()->text().isEmpty())
        return;

    const auto handedOver = [&](const QString& name) {
        return std::any_of(state.FieldTable.begin() + 1, state.FieldTable.end(),
                           [&](const auto& row) { return row[0] == Cell(name); });
    };
    int textRows = 0;
    for (; textRows < TextRows; ++textRows) {
        const QString name = Combo1(textRows)->currentText();
        if (name.isEmpty())
            break;
        // A repeated field keeps its row, empty, so the rows after it keep their places.
        if (!handedOver(name))
            state.FieldTable[textRows + 1][0] = Cell(name);
    }
    state.TextFieldCount = textRows;
    int placed = 0;
    for (int r = 0; r < CodingRows; ++r) {
        const QString name = Combo1(TextRows + r)->currentText();
        if (name.isEmpty())
            break;
        if (!handedOver(name))
            state.FieldTable[textRows + ++placed][0] = Cell(name);
    }
    state.CurrentFormTypeCode = code;
    WindowHost::instance().show(WindowNames::Step2);
}

} // namespace brelunda
