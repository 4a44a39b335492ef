/*
 * Runs the Step 1 window, where a .fmt file is chosen, its windows are previewed as a grid and
 * clicks on that grid fill in coding rows. createForm builds and connects the controls and has to
 * come before Form_Load, which sets up the grid, the database and the row marker. A change of the
 * path text clears the picture, reads the file and draws it. The picture's mouse handlers then
 * look points up in the rectangles left by that drawing, and m_currentCodingRow decides which row
 * a click fills.
 */
#include "frmPencere.h"

#include "Attempt.h"
#include "ControlBuilder.h"
#include "Database.h"
#include "Dialogs.h"
#include "GridPreviewWidget.h"
#include "Handler.h"
#include "ProgramFolder.h"
#include "RunState.h"
#include "SchemaUpgrade.h"
#include "TableLayouts.h"
#include "Twips.h"
#include "WindowNames.h"
#include "frmPencereDesign.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <functional>

// Stays outside the namespace because Q_INIT_RESOURCE declares a function that has to resolve at
// global scope.
static void initLayoutsResources() {
    Q_INIT_RESOURCE(layouts);
}

namespace brelunda {
namespace {

namespace Design = frmPencereDesign;

constexpr int SpaceKey = 32;
const QString HelpPicture = QStringLiteral(":/yardim.png");

// Hands a control's events to the window's handlers; returns true for an event it consumed.
class EventRelay : public QObject {
public:
    EventRelay(QObject* parent, std::function<bool(QEvent*)> handler)
        : QObject(parent), m_handler(std::move(handler)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Starts as false so that an event goes on to the control when runHandler comes back
        // without a result.
        bool consumed = false;
        runHandler([&] { consumed = m_handler(event); });
        return consumed;
    }

private:
    std::function<bool(QEvent*)> m_handler;
};

// The filter is a child of the control, so Qt deletes both together.
void relay(QWidget* control, std::function<bool(QEvent*)> handler) {
    control->installEventFilter(new EventRelay(control, std::move(handler)));
}

void moveTo(QWidget* w, int leftTwips, int topTwips) {
    w->move(Twips::toPixels(leftTwips), Twips::toPixels(topTwips));
}

// Members of a control array that turn into nullptr when the window closes.
template <typename T>
std::vector<QPointer<T>> collect(const QHash<QString, QWidget*>& built, const QString& name, int size) {
    const std::vector<T*> raw = ControlBuilder::array<T>(built, name, size);
    return {raw.begin(), raw.end()};
}

// The button is the connection's context, so the connection ends with it. The target is held as a
// plain pointer and must outlive the button.
template <typename T> void connectClick(QPushButton* button, T* target, void (T::*click)()) {
    QObject::connect(button, &QPushButton::clicked, button, handler([target, click] { (target->*click)(); }));
}

} // namespace

frmPencere::frmPencere()
    : WindowObject(WindowNames::Step1), m_grid(Design::PictureWidth, Design::PictureHeight) {
    initLayoutsResources();
}

frmPencere::~frmPencere() = default;

// In these array accessors an index out of range throws std::out_of_range, while a control that is
// already destroyed gives nullptr.
QComboBox* frmPencere::Combo1(int index) const {
    return m_combo1.at(size_t(index)).data();
}

QLineEdit* frmPencere::Text1(int index) const {
    return m_text1.at(size_t(index)).data();
}

QLineEdit* frmPencere::Text4(int index) const {
    return m_text4.at(size_t(index)).data();
}

QCheckBox* frmPencere::Check1(int index) const {
    return m_check1.at(size_t(index)).data();
}

QPushButton* frmPencere::Command7(int index) const {
    return m_command7.at(size_t(index)).data();
}

QLabel* frmPencere::Label1(int index) const {
    return m_label1.at(size_t(index)).data();
}

QGroupBox* frmPencere::Frame1(int index) const {
    return m_frame1.at(size_t(index)).data();
}

// The named accessors look the control up at each call and give nullptr if it is of another class.
QComboBox* frmPencere::Combo2() const {
    return qobject_cast<QComboBox*>(control(QStringLiteral("Combo2")));
}

QLineEdit* frmPencere::Text2() const {
    return qobject_cast<QLineEdit*>(control(QStringLiteral("Text2")));
}

QLineEdit* frmPencere::Text3() const {
    return qobject_cast<QLineEdit*>(control(QStringLiteral("Text3")));
}

QLabel* frmPencere::Label4() const {
    return qobject_cast<QLabel*>(control(QStringLiteral("Label4")));
}

QGroupBox* frmPencere::Frame3() const {
    return qobject_cast<QGroupBox*>(control(QStringLiteral("Frame3")));
}

QLabel* frmPencere::Picture2() const {
    return qobject_cast<QLabel*>(control(QStringLiteral("Picture2")));
}

GridPreviewWidget* frmPencere::Picture1() const {
    return qobject_cast<GridPreviewWidget*>(control(QStringLiteral("Picture1")));
}

QPushButton* frmPencere::button(const QString& name) const {
    return qobject_cast<QPushButton*>(control(name));
}

// Builds the controls from the design table, collects the control arrays, sets the looks that need
// code, and connects the signals last.
FormWidget* frmPencere::createForm(QWidget* owner) {
    auto* form = new FormWidget(QStringLiteral("Pencereler - Adım 1"), Design::ClientWidth,
                                Design::ClientHeight, QColor(0, 128, 128), owner);
    // Picture1 needs its own factory so that the cast in Picture1() finds a GridPreviewWidget.
    const QHash<QString, ControlBuilder::Factory> custom{
        {QStringLiteral("Picture1"), [](QWidget* parent) { return new GridPreviewWidget(parent); }}};
    const QHash<QString, QWidget*> built = ControlBuilder::build(form, Design::table(), custom);

    // Emptied first, so no entry of a form built earlier remains.
    m_controls.clear();
    for (auto it = built.begin(); it != built.end(); ++it)
        m_controls.insert(it.key(), it.value());
    m_combo1 = collect<QComboBox>(built, QStringLiteral("Combo1"), TextRows + CodingRows);
    // Coding row r owns element 80 + 2 * r, so row 3 uses Text1(86).
    m_text1 = collect<QLineEdit>(built, QStringLiteral("Text1"), 80 + 2 * CodingRows);
    m_text4 = collect<QLineEdit>(built, QStringLiteral("Text4"), TextRows);
    m_check1 = collect<QCheckBox>(built, QStringLiteral("Check1"), CodingRows);
    m_command7 = collect<QPushButton>(built, QStringLiteral("Command7"), CodingRows);
    m_label1 = collect<QLabel>(built, QStringLiteral("Label1"), 29);
    m_frame1 = collect<QGroupBox>(built, QStringLiteral("Frame1"), 2);

    const QStringList& names = FieldKindList();
    for (int i = 0; i < TextRows + CodingRows; ++i) {
        // Coding rows are offered every field kind except the last one in the list.
        Combo1(i)->addItems(i < TextRows ? names : names.mid(0, names.size() - 1));
        // Adding items to an empty combo box selects the first, so the selection is removed to
        // start blank.
        Combo1(i)->setCurrentIndex(-1);
    }
    for (QLabel* label : form->findChildren<QLabel*>())
        label->setWordWrap(true);
    Label4()->setAlignment(Qt::AlignCenter);
    qobject_cast<QLabel*>(control(QStringLiteral("Label5")))->setAlignment(Qt::AlignCenter);
    QFont arrowFont(QStringLiteral("Arial"));
    arrowFont.setPointSizeF(14.25);
    arrowFont.setBold(true);
    arrowFont.setItalic(true);
    control(QStringLiteral("Label3"))->setFont(arrowFont);
    // Undoes the word wrap that the loop above gave to all labels.
    Picture2()->setWordWrap(false);
    Picture2()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Picture2()->setPixmap(QPixmap(HelpPicture));

    form->setDefaultButton(button(QStringLiteral("Command5")));
    form->setCancelButton(button(QStringLiteral("Command4")));
    // Connected only now, so that filling the combo boxes above does not run Combo1_Click and move
    // the row marker.
    connectControls(form);
    return form;
}

// Ties each signal or event to its handler. Events without a suitable signal, such as key releases
// and label clicks, go through relay().
void frmPencere::connectControls(FormWidget* form) {
    connectClick(button(QStringLiteral("Command1")), this, &frmPencere::Command1_Click);
    connectClick(button(QStringLiteral("Command2")), this, &frmPencere::Command2_Click);
    connectClick(button(QStringLiteral("Command3")), this, &frmPencere::Command3_Click);
    connectClick(button(QStringLiteral("Command4")), this, &frmPencere::Command4_Click);
    connectClick(button(QStringLiteral("Command5")), this, &frmPencere::Command5_Click);
    connectClick(button(QStringLiteral("Command6")), this, &frmPencere::Command6_Click);
    connectClick(button(QStringLiteral("Command9")), this, &frmPencere::Command9_Click);
    connectClick(button(QStringLiteral("Command10")), this, &frmPencere::Command10_Click);
    connectClick(button(QStringLiteral("Command11")), this, &frmPencere::Command11_Click);
    for (int r = 0; r < CodingRows; ++r)
        QObject::connect(Command7(r), &QPushButton::clicked, form, handler([this, r] { Command7_Click(r); }));

    // editTextChanged reports typing and changes made by code, while activated reports only a
    // choice by the user.
    QObject::connect(Combo2(), &QComboBox::editTextChanged, form, handler([this] { Combo2_Change(); }));
    QObject::connect(Combo2(), &QComboBox::activated, form, handler([this] { Combo2_Click(); }));
    QObject::connect(Text3(), &QLineEdit::textChanged, form, handler([this] { Text3_Change(); }));

    for (int i = 0; i < TextRows + CodingRows; ++i) {
        QComboBox* combo = Combo1(i);
        // This signal also fires when code changes the index, so clearing a coding row's selection
        // makes that row current too.
        QObject::connect(combo, &QComboBox::currentIndexChanged, form,
                         handler([this, i] { Combo1_Click(i); }));
        relay(combo, [this, i](QEvent* event) {
            if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
                return false;
            auto* key = static_cast<QKeyEvent*>(event);
            // Space clears the list instead of opening it.
            if (event->type() == QEvent::KeyPress)
                return key->key() == Qt::Key_Space;
            // A held key sends repeated releases; only the real one counts.
            if (!key->isAutoRepeat())
                Combo1_KeyUp(i, key->key(), int(key->modifiers()));
            return false;
        });
    }
    for (int i = 0; i < int(m_label1.size()); ++i)
        relay(Label1(i), [this, i](QEvent* event) {
            if (event->type() == QEvent::MouseButtonRelease &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                Label1_Click(i);
            // The click is not consumed, so the label still gets the event.
            return false;
        });

    GridPreviewWidget* picture = Picture1();
    // These are plain callbacks, not signals, so runHandler has to be called inside each one.
    picture->onMouseMove = [this](int b, int s, int x, int y) {
        runHandler([&] { Picture1_MouseMove(b, s, x, y); });
    };
    picture->onMouseUp = [this](int b, int s, int x, int y) {
        runHandler([&] { Picture1_MouseUp(b, s, x, y); });
    };
}

void frmPencere::Form_Load() {
    EnterProgramFolder();
    m_firstActivation = true;
    // Until this runs the pitch is 0 and a drawing would have no cells.
    m_grid.setConstants();
    m_currentCodingRow = 0;
    // The path box starts empty, so no window of an earlier file may be hovered or picked.
    m_fmtFile.WindowCount = 0;
    openDatabase();
    // Without a database the upgrade is skipped and the window still loads.
    if (m_database)
        SchemaUpgrade::run(*m_database);
    ShowCodingRowMarker();
}

// Runs for typed text and for setText alike. The old picture and window tables are cleared before
// the new file is read, so nothing of the former file shows through.
void frmPencere::Text3_Change() {
    Picture1()->picture().clear();
    Picture1()->update();
    FmtReader::resetWindows(runState());
    const QString path = Text3()->text();
    if (!path.isEmpty())
        ReadFmtFile(path);
    else
        m_fmtFile.WindowCount = 0;
}

void frmPencere::ReadFmtFile(const QString& path) {
    FmtReader::readFile(path, runState(), m_fmtFile);
    DrawWindowPreview();
}

void frmPencere::Command6_Click() {
    // Each filter entry is a description and a pattern, both ended by a null character, which is
    // why the string is put together with QChar(0).
    const QString filter =
        QStringLiteral("FMT Dosyaları (*.fmt)") + QChar(0) + QStringLiteral("*.fmt") + QChar(0);
    const QString path = m_dialog.ShowOpen(form(), QStringLiteral("Dosya Aç"), QString(), filter, 2048);
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).isFile()) {
        dialogs().message(form(), path + QStringLiteral(" isimli dosya bulunamadı"));
        return;
    }
    Text3()->setText(path);
    // setText signals only a real change, so this call rereads the file when the same path is
    // picked again. For a new path Text3_Change has read it already, and GridPicture::add drops
    // the second drawing if it equals the first.
    ReadFmtFile(path);
}

// Also renews the hit rectangles. The drawing is laid over the earlier ones; only Text3_Change
// clears them.
void frmPencere::DrawWindowPreview() {
    GridDrawing drawing =
        m_grid.DrawWindowPreview(runState(), m_fmtFile.WindowCount, m_fmtFile.TimingRowCount);
    Picture1()->picture().add(std::move(drawing));
    Picture1()->update();
}

void frmPencere::Picture1_MouseMove(int, int, int X, int Y) {
    const int k = m_grid.hitTest(X, Y, m_fmtFile.WindowCount);
    Label4()->setText(k ? QString::number(k) : QString());
    // Paints at once rather than waiting for the event loop, so the number keeps up with the
    // mouse.
    Label4()->repaint();
}

// Writes the window number into the current coding row and moves on. With row 2 current, a click
// on window 7 puts "7" into Text1(84) and makes row 3 current. On the last row the marker stays,
// so further clicks replace that row's number.
void frmPencere::Picture1_MouseUp(int, int, int X, int Y) {
    const int k = m_grid.hitTest(X, Y, m_fmtFile.WindowCount);
    if (k == 0)
        return;
    m_currentCodingRow = std::min(m_currentCodingRow, LastCodingRow);
    Text1(80 + 2 * m_currentCodingRow)->setText(QString::number(k));
    setCurrentCodingRow(std::min(m_currentCodingRow + 1, LastCodingRow));
}

void frmPencere::Label1_Click(int Index) {
    // Label1(6) to Label1(6 + LastCodingRow) stand for the coding rows: index 9 gives row 3. Other
    // labels are clamped to the nearest end, so index 2 gives row 0.
    setCurrentCodingRow(std::clamp(Index - 6, 0, LastCodingRow));
}

void frmPencere::Combo1_Click(int Index) {
    // Combo boxes below TextRows belong to no coding row and leave the marker alone.
    if (Index >= TextRows && Index < TextRows + CodingRows)
        setCurrentCodingRow(Index - TextRows);
}

void frmPencere::setCurrentCodingRow(int row) {
    m_currentCodingRow = row;
    ShowCodingRowMarker();
}

void frmPencere::ShowCodingRowMarker() {
    // All rows are reset first, so exactly one shows the arrow. The row must lie in
    // 0..LastCodingRow, which the callers ensure.
    for (int r = 0; r < CodingRows; ++r)
        Label1(6 + r)->setText(QStringLiteral("---"));
    Label1(6 + m_currentCodingRow)->setText(QStringLiteral("<-"));
}

void frmPencere::Command2_Click() {
    QPushButton* panelSwitch = button(QStringLiteral("Command2"));
    // The caption is the state: it names the panel that the next click opens. Changing this text
    // in one place only would break the switch.
    if (panelSwitch->text() != QStringLiteral("Kodlamalar")) {
        panelSwitch->setText(QStringLiteral("Kodlamalar"));
        Frame1(0)->show();
        Frame1(1)->hide();
        // Clicks on the picture fill coding rows, so it takes input only while the coding panel is
        // shown.
        Picture1()->setEnabled(false);
    } else {
        panelSwitch->setText(QStringLiteral("Metin"));
        moveTo(Frame1(1), Design::PanelLeft, Design::PanelTop);
        Frame1(1)->show();
        Frame1(0)->hide();
        Picture1()->setEnabled(true);
    }
    // Frame3 is closed by either switch, so its button must go back to the caption for opening.
    button(QStringLiteral("Command11"))->setText(QStringLiteral("Resim Bilgi Aç"));
    Frame3()->hide();
    setCurrentCodingRow(0);
}

void frmPencere::Command11_Click() {
    QPushButton* photoSwitch = button(QStringLiteral("Command11"));
    // isHidden reports the panel's own state, whereas isVisible would also depend on its parents.
    if (!Frame3()->isHidden()) {
        Frame3()->hide();
        photoSwitch->setText(QStringLiteral("Resim Bilgi Aç"));
    } else {
        moveTo(Frame3(), Design::PanelLeft, Design::PanelTop);
        Frame3()->show();
        // Frame3 opens at the same place as Frame1(1) and must be raised to cover it.
        Frame3()->raise();
        photoSwitch->setText(QStringLiteral("Resim Bilgi Kapa"));
    }
}

void frmPencere::Command9_Click() {
    QPushButton* helpSwitch = button(QStringLiteral("Command9"));
    if (!Picture2()->isHidden()) {
        Picture2()->hide();
        helpSwitch->setText(QStringLiteral("Yardım"));
    } else {
        moveTo(Picture2(), 0, Design::PictureTop);
        Picture2()->show();
        // The help picture lies over other controls, so it is brought to the front.
        Picture2()->raise();
        helpSwitch->setText(QStringLiteral("Yardım Kapat"));
    }
}

void frmPencere::Combo1_KeyUp(int Index, int KeyCode, int) {
    if (KeyCode == SpaceKey)
        Combo1(Index)->setCurrentIndex(-1);
}

void frmPencere::Command7_Click(int Index) {
    // If a kind was selected, this change also runs Combo1_Click and makes the row current; on a
    // blank row the marker does not move.
    Combo1(TextRows + Index)->setCurrentIndex(-1);
    Text1(80 + 2 * Index)->clear();
}

void frmPencere::Command10_Click() {
    // Whatever the folder dialog returns replaces the text, an empty string included.
    Text1(44)->setText(BrowseForFolder(QStringLiteral("Klasör seç")));
}

void frmPencere::Command4_Click() {
    unload();
}

} // namespace brelunda
