/*
 * Runs the print dialog and leaves the operator's choices in the shared run state. createForm
 * builds and connects the controls; Form_Load then fills them from the saved options, the
 * installed printers and the run state's orientation. Picking a printer or an orientation acts on
 * the printer service at once, whereas the page range, copies and printer names reach the run
 * state only in cmdPrint_Click. PrintCancelled is -1 from the time the dialog is shown and becomes
 * 0 only when a print is accepted.
 */
#include "frmPrinterSetUp.h"

#include "Attempt.h"
#include "ControlBuilder.h"
#include "Dialogs.h"
#include "EventHook.h"
#include "Handler.h"
#include "Numbers.h"
#include "PrinterService.h"
#include "ReportPictures.h"
#include "RunState.h"
#include "WindowHost.h"
#include "WindowNames.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QWindow>

namespace brelunda {
namespace {

// Shown when the first page is missing or below 1, or when either page is beyond the 16-bit range.
const QString PageNumberMessage = QStringLiteral("Lütfen sayfa numarasını yazın");

// createForm looks the controls up by the exact names in this table, so a renamed row must be
// renamed there too. The two imgOrien pictures lie at the same place as imgPrinterOrien and serve
// as its sources: optOrien_Click copies the picture and size of the chosen one into it.
const DesignTable& design() {
    const QString orientation = QStringLiteral("fraOrientation");
    const QString copies = QStringLiteral("fraCopies");
    const QString range = QStringLiteral("Frame1");
    static const DesignTable table{
        {QStringLiteral("lblLabels(0)"), ControlKind::Label, QStringLiteral("Printer:"), 255, 240, 855, 375},
        {QStringLiteral("cboPrinter"), ControlKind::DropDownEdit, QString(), 1215, 240, 4845, 315, 4},
        {QStringLiteral("lblLabels(1)"), ControlKind::Label, QStringLiteral("Type:"), 255, 720, 855, 255},
        {QStringLiteral("txtDriver"), ControlKind::TextBox, QString(), 1215, 720, 4860, 285},
        {QStringLiteral("lblLabels(2)"), ControlKind::Label, QStringLiteral("Port:"), 255, 1080, 855, 255},
        {QStringLiteral("txtPort"), ControlKind::TextBox, QString(), 1215, 1080, 4860, 285},
        {orientation, ControlKind::Frame, QStringLiteral("Yönlendirme"), 240, 1515, 3045, 1620},
        {QStringLiteral("optOrien(0)"), ControlKind::OptionButton, QStringLiteral("Dikey"), 1170, 375, 1590,
         255, 2, orientation},
        {QStringLiteral("optOrien(1)"), ControlKind::OptionButton, QStringLiteral("Yatay"), 1170, 705, 1590,
         255, 3, orientation},
        {QStringLiteral("imgOrien(0)"), ControlKind::PictureBox, QString(), 240, 405, 390, 480, -1,
         orientation, false},
        {QStringLiteral("imgOrien(1)"), ControlKind::PictureBox, QString(), 240, 405, 480, 390, -1,
         orientation, false},
        {QStringLiteral("imgPrinterOrien"), ControlKind::PictureBox, QString(), 240, 405, 390, 480, -1,
         orientation},
        {copies, ControlKind::Frame, QStringLiteral("Kopya Sayısı"), 3360, 1515, 1710, 1620},
        {QStringLiteral("txtCopies"), ControlKind::TextBox, QStringLiteral("1"), 285, 435, 615, 285, 5,
         copies},
        {QStringLiteral("VScroll"), ControlKind::VScrollBar, QString(), 945, 375, 270, 390, 6, copies},
        {QStringLiteral("imgCopies"), ControlKind::PictureBox, QString(), 105, 945, 1470, 450, -1, copies},
        {range, ControlKind::Frame, QStringLiteral("Yazdırma Aralığı"), 240, 3240, 3015, 1095},
        {QStringLiteral("Option1(0)"), ControlKind::OptionButton, QStringLiteral("Tümü"), 120, 360, 735, 255,
         7, range},
        {QStringLiteral("Option1(1)"), ControlKind::OptionButton, QStringLiteral("Sayfalar"), 120, 720, 975,
         255, 8, range},
        {QStringLiteral("Label1(0)"), ControlKind::Label, QStringLiteral("İlk"), 1440, 360, 615, 255, -1,
         range},
        {QStringLiteral("Text1(0)"), ControlKind::TextBox, QString(), 2160, 360, 495, 285, 9, range},
        {QStringLiteral("Label1(1)"), ControlKind::Label, QStringLiteral("Son"), 1440, 720, 615, 255, -1,
         range},
        {QStringLiteral("Text1(1)"), ControlKind::TextBox, QString(), 2160, 720, 495, 285, 10, range},
        {QStringLiteral("cmdPrint"), ControlKind::Button, QStringLiteral("Yazdır"), 3960, 3240, 1140, 465, 0},
        {QStringLiteral("cmdQuit"), ControlKind::Button, QStringLiteral("İptal"), 3960, 3840, 1140, 465, 1},
    };
    return table;
}

// QChar::isDigit would also accept the decimal digits of other scripts, which the [0-9]* validator
// of the copies box refuses.
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The copies box takes digits only: every other character is dropped (Backspace and the control
// characters of cut, copy and paste included), a carriage return moves on like Tab, and text
// pasted without a character key is reduced to its digits. Delete edits as the arrows do, though
// the window system gives it the text "\x7f". Enter and Escape go on to the dialog's default and
// cancel buttons.
class CopiesEdit : public QLineEdit {
public:
    explicit CopiesEdit(QWidget* parent) : QLineEdit(parent) {
        // Dropped text passes through neither keyPressEvent nor pasteDigits, so drops are turned
        // off.
        setAcceptDrops(false);
        setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    }

    void pasteDigits() {
        QString digits;
        for (QChar c : QGuiApplication::clipboard()->text())
            if (isAsciiDigit(c))
                digits.append(c);
        // insert() deletes the selected text first, so calling it with no digits would erase the
        // selection. A clipboard holding "1a2" inserts "12".
        if (!digits.isEmpty())
            insert(digits);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            event->ignore();
            return;
        }
        // This must come before the text test below, which would drop Delete because of its
        // "\x7f".
        if (key == Qt::Key_Delete) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        const QString text = event->text();
        // The Return and Enter keys have already left above; this meets a carriage return made by
        // another key, such as Ctrl+M where the window system gives it that text.
        if (text == QStringLiteral("\r")) {
            focusNextChild();
            return;
        }
        if (!text.isEmpty()) {
            if (std::all_of(text.begin(), text.end(), isAsciiDigit))
                QLineEdit::keyPressEvent(event);
            return;
        }
        // Only keys without text get this far. Ctrl+V normally carries a control character and is
        // dropped above, while Shift+Insert carries none and pastes here.
        if (event->matches(QKeySequence::Paste)) {
            pasteDigits();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = createStandardContextMenu();
        // popup() returns while the menu is still open, so the menu has to delete itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The standard menu names its entries only in their text, which ends in the shortcut.
        const QString pasteKey =
            QStringLiteral("\t") + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        for (QAction* action : menu->actions()) {
            if (!action->text().endsWith(pasteKey))
                continue;
            action->setObjectName(QStringLiteral("edit-paste"));
            // The standard paste has to be cut off, or it would run beside pasteDigits. It would
            // hand the clipboard text to the validator as it is, without picking out the digits.
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            QObject::connect(action, &QAction::triggered, this, handler([this] { pasteDigits(); }));
        }
        menu->popup(event->globalPos());
    }
};

void showAsDisplayOnly(QLineEdit* box) {
    box->setReadOnly(true);
    // Tab skips the box, but a click still gives it the focus, so its text can be selected and
    // copied.
    box->setFocusPolicy(Qt::ClickFocus);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    pal.setColor(QPalette::Text, pal.color(QPalette::ButtonText));
    box->setPalette(pal);
}

// The orientation the print action asked for, as the printer takes it (1 or 2).
int orientationOf(const Cell& cell) {
    return static_cast<int>(roundHalfEven(cell.toNumber()));
}

} // namespace

frmPrinterSetUp::frmPrinterSetUp() : WindowObject(WindowNames::PrinterSetup) {}

FormWidget* frmPrinterSetUp::createForm(QWidget* owner) {
    // The dialog is a window of its own that stays above its owner, so that a dialog hidden by
    // "İptal" keeps its choices even when the preview that opened it is closed meanwhile.
    auto* form = new FormWidget(QStringLiteral("Printer Setup"), 6510, 4590, QColor(), nullptr);
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    form->setFixedSize(form->size());
    if (owner && owner->window()->windowHandle()) {
        // windowHandle() is null until the native window exists; winId() creates it, so that the
        // transient parent can be set before the dialog is shown.
        form->winId();
        form->windowHandle()->setTransientParent(owner->window()->windowHandle());
    }

    const QHash<QString, ControlBuilder::Factory> custom{
        {QStringLiteral("txtCopies"), [](QWidget* parent) -> QWidget* { return new CopiesEdit(parent); }}};
    const auto controls = ControlBuilder::build(form, design(), custom);
    auto control = [&controls](const QString& name) { return controls.value(name); };

    m_cboPrinter = qobject_cast<QComboBox*>(control(QStringLiteral("cboPrinter")));
    // The combo box is editable, and by default Enter would add the typed text to the list as if
    // it were an installed printer.
    m_cboPrinter->setInsertPolicy(QComboBox::NoInsert);
    m_txtDriver = qobject_cast<QLineEdit*>(control(QStringLiteral("txtDriver")));
    m_txtPort = qobject_cast<QLineEdit*>(control(QStringLiteral("txtPort")));
    showAsDisplayOnly(m_txtDriver);
    showAsDisplayOnly(m_txtPort);
    m_optOrien = {qobject_cast<QRadioButton*>(control(QStringLiteral("optOrien(0)"))),
                  qobject_cast<QRadioButton*>(control(QStringLiteral("optOrien(1)")))};
    m_imgOrien = {qobject_cast<QLabel*>(control(QStringLiteral("imgOrien(0)"))),
                  qobject_cast<QLabel*>(control(QStringLiteral("imgOrien(1)")))};
    m_imgPrinterOrien = qobject_cast<QLabel*>(control(QStringLiteral("imgPrinterOrien")));
    m_txtCopies = qobject_cast<QLineEdit*>(control(QStringLiteral("txtCopies")));
    m_vScroll = qobject_cast<QScrollBar*>(control(QStringLiteral("VScroll")));
    // A QScrollBar takes no focus by default; with this it can be reached by Tab and moved with
    // the arrow keys.
    m_vScroll->setFocusPolicy(Qt::StrongFocus);
    m_option1 = {qobject_cast<QRadioButton*>(control(QStringLiteral("Option1(0)"))),
                 qobject_cast<QRadioButton*>(control(QStringLiteral("Option1(1)")))};
    m_text1 = {qobject_cast<QLineEdit*>(control(QStringLiteral("Text1(0)"))),
               qobject_cast<QLineEdit*>(control(QStringLiteral("Text1(1)")))};
    m_cmdPrint = qobject_cast<QPushButton*>(control(QStringLiteral("cmdPrint")));
    auto* cmdQuit = qobject_cast<QPushButton*>(control(QStringLiteral("cmdQuit")));

    const QPixmap portrait = reportPicture(QStringLiteral("portrait"));
    m_imgOrien[0]->setPixmap(portrait);
    m_imgOrien[1]->setPixmap(reportPicture(QStringLiteral("landscape")));
    m_imgPrinterOrien->setPixmap(portrait);
    qobject_cast<QLabel*>(control(QStringLiteral("imgCopies")))
        ->setPixmap(reportPicture(QStringLiteral("copies")));
    for (QLabel* picture : {m_imgOrien[0], m_imgOrien[1], m_imgPrinterOrien})
        picture->setAutoFillBackground(false);
    qobject_cast<QLabel*>(control(QStringLiteral("imgCopies")))->setAutoFillBackground(false);
    m_optOrien[0]->setChecked(true);
    m_option1[0]->setChecked(true);

    form->setDefaultButton(m_cmdPrint);
    form->setCancelButton(cmdQuit);
    m_cmdPrint->setFocus();

    // activated and clicked are emitted for the operator's actions only, not for setCurrentIndex
    // or setChecked. Code that changes the printer or the orientation itself must therefore call
    // cboPrinter_Click or optOrien_Click as well.
    QObject::connect(m_cboPrinter, &QComboBox::activated, form, handler([this] { cboPrinter_Click(); }));
    for (int i = 0; i < 2; ++i) {
        QObject::connect(m_optOrien[i], &QRadioButton::clicked, form,
                         handler([this, i] { optOrien_Click(i); }));
        QObject::connect(m_text1[i], &QLineEdit::textChanged, form, handler([this] { Text1_Change(); }));
    }
    // These two signals also fire on changes made by code, so the copies box and the scroll bar
    // update each other. The exchange ends because setting an unchanged text or value emits
    // nothing.
    QObject::connect(m_txtCopies, &QLineEdit::textChanged, form, handler([this] { txtCopies_Change(); }));
    QObject::connect(m_vScroll, &QScrollBar::valueChanged, form, handler([this] { VScroll_Change(); }));
    QObject::connect(m_cmdPrint, &QPushButton::clicked, form, handler([this] { cmdPrint_Click(); }));
    QObject::connect(cmdQuit, &QPushButton::clicked, form, handler([this] { cmdQuit_Click(); }));
    // Being shown means being painted: the rule holds even before the first paint arrives.
    new EventHook(form, {QEvent::Show, QEvent::Paint}, [this] { Form_Paint(); });
    return form;
}

void frmPrinterSetUp::Form_Load() {
    FormWidget* f = form();
    if (const QScreen* screen = f->screen()) {
        const QRect area = screen->geometry();
        f->move(area.left() + (area.width() - f->frameGeometry().width()) / 2,
                area.top() + (area.height() - f->frameGeometry().height()) / 2);
    }

    // The range must be set before the saved copies are loaded. A scroll bar's default range ends
    // at 99, so a saved 150 would be clamped, and VScroll_Change would write 99 back into the box.
    m_vScroll->setMaximum(999);
    m_vScroll->setMinimum(1);

    QSettings settings(ApplicationTitle, ApplicationTitle);
    settings.beginGroup(QStringLiteral("Options"));
    m_savedPrinter = settings.value(QStringLiteral("Printer"), QStringLiteral("None")).toString();
    m_txtCopies->setText(settings.value(QStringLiteral("Copies"), QStringLiteral("1")).toString());

    PrinterService& service = printers();
    const std::optional<PrinterEntry> current = service.currentPrinter();
    int preselection = -1;
    const std::vector<PrinterEntry> installed = service.installedPrinters();
    for (int i = 0; i < static_cast<int>(installed.size()); ++i) {
        const QString& name = installed[i].deviceName;
        m_cboPrinter->addItem(name);
        // The saved printer wins wherever it stands in the list. With the current printer at 0 and
        // the saved one at 2, preselection goes from 0 to 2; the other way round it stays at 0,
        // because the current printer is taken only while nothing is chosen. When neither is
        // installed it remains -1.
        if (name == m_savedPrinter)
            preselection = i;
        else if (preselection < 0 && current && name == current->deviceName)
            preselection = i;
    }
    // Filling the list chooses nothing by itself.
    m_cboPrinter->setCurrentIndex(-1);
    if (preselection >= 0) {
        m_cboPrinter->setCurrentIndex(preselection);
        cboPrinter_Click();
    }

    // cboPrinter_Click has done this already when a printer was preselected; the call here covers
    // the case where none was.
    applyRunOrientation();
}

void frmPrinterSetUp::Form_Activate() {
    // Override cursors form a stack and each restore removes one, so the loop runs until the
    // normal cursor is back.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void frmPrinterSetUp::Form_Unload() {
    WindowHost::instance().discard(name());
}

void frmPrinterSetUp::Form_Paint() {
    if (form() && !form()->isActiveWindow())
        form()->raise();
    // Showing or repainting the dialog marks the print as cancelled, so closing it in any way
    // other than printing counts as a cancel.
    runState().PrintCancelled = -1;
}

void frmPrinterSetUp::applyRunOrientation() {
    PrinterService& service = printers();
    attempt([&] { service.setOrientation(orientationOf(runState().PrinterOrientation)); });
    // The orientation is read back from the service, so the buttons show what it holds even when
    // the request was refused. Orientations 1 and 2 map to buttons 0 and 1; another value leaves
    // the buttons as they are.
    const int index = service.orientation() - 1;
    if (index == 0 || index == 1)
        selectOrientation(index);
}

void frmPrinterSetUp::cboPrinter_Click() {
    const QString text = m_cboPrinter->currentText();
    PrinterService& service = printers();
    // The list is searched for the exact device name. Text that matches no printer changes
    // nothing, and the driver and port boxes keep what they showed.
    for (const PrinterEntry& printer : service.installedPrinters()) {
        if (printer.deviceName != text)
            continue;
        service.select(printer.deviceName);
        m_txtDriver->setText(printer.driverName);
        m_txtPort->setText(printer.port);
        // The run state's orientation is applied again after each switch, now to the newly
        // selected printer.
        applyRunOrientation();
        return;
    }
}

void frmPrinterSetUp::selectOrientation(int index) {
    m_optOrien[index]->setChecked(true);
    optOrien_Click(index);
}

void frmPrinterSetUp::optOrien_Click(int index) {
    // A refused landscape falls back to portrait through selectOrientation. The index != 0 test
    // ends the recursion: if portrait is refused too, the call goes on and shows the portrait
    // picture instead of calling itself again.
    if (!printers().setOrientation(index + 1) && index != 0) {
        selectOrientation(0);
        return;
    }
    m_imgPrinterOrien->setPixmap(m_imgOrien[index]->pixmap());
    m_imgPrinterOrien->resize(m_imgOrien[index]->size());
}

void frmPrinterSetUp::Text1_Change() {
    // Typing in either page box switches the range from all pages to the typed ones.
    m_option1[1]->setChecked(true);
}

void frmPrinterSetUp::txtCopies_Change() {
    const double n = leadingNumber(m_txtCopies->text());
    // Each setText here re-enters this method through textChanged. For 1500, the inner call sees
    // 999 and moves the scroll bar; back in the outer call, setValue(999) then finds nothing to
    // change.
    if (n > 999)
        m_txtCopies->setText(QStringLiteral("999"));
    else if (n < 1)
        m_txtCopies->setText(QStringLiteral("1"));
    attempt([&] { m_vScroll->setValue(toInt16(leadingNumber(m_txtCopies->text()))); });
}

void frmPrinterSetUp::VScroll_Change() {
    m_txtCopies->setText(QString::number(m_vScroll->value()));
}

void frmPrinterSetUp::cmdPrint_Click() {
    RunState& rs = runState();
    if (m_option1[1]->isChecked()) {
        const double first = leadingNumber(m_text1[0]->text());
        const double typedLast = leadingNumber(m_text1[1]->text());
        // An empty or zero last page means a single page: first 5 with no last prints 5 to 5.
        const double last = typedLast >= 1 ? typedLast : first;
        // A page number beyond the 16-bit page range is refused like a missing one.
        if (first < 1 || !attempt([&] {
                // The converted values are dropped, as only the range check matters. Both pages
                // are tested before either is stored, so a refusal leaves the run state's range as
                // it was.
                toInt16(first);
                toInt16(last);
            })) {
            dialogs().message(form(), PageNumberMessage);
            return;
        }
        rs.PrintLastPage = last;
        rs.PrintFirstPage = first;
    } else {
        rs.PrintFirstPage = 1;
        // The largest 16-bit number stands for an open end, since the dialog does not ask how many
        // pages the report has.
        rs.PrintLastPage = 32767;
    }
    // A paint of the form would set this back to -1, so nothing that handles window events, such
    // as a message box, may come between here and unload().
    rs.PrintCancelled = 0;

    PrinterService& service = printers();
    const std::optional<PrinterEntry> current = service.currentPrinter();
    // Without a current printer, the driver name and port in the run state keep their earlier
    // values.
    if (current) {
        rs.PrinterDriverName = current->driverName;
        rs.PrinterPort = current->port;
    }
    rs.PrinterDeviceName = m_cboPrinter->currentText();
    rs.PrinterOrientation = service.orientation();
    const double copies = leadingNumber(m_txtCopies->text());
    attempt([&] { rs.PrintCopies = copies < 1 ? 1.0 : copies; });
    // Unloading comes last because the lines above still read the form's controls.
    unload();
}

void frmPrinterSetUp::cmdQuit_Click() {
    // Only this flag is written. The run state's page range, copies and printer names stay as they
    // were, but a printer or orientation picked in the dialog has already gone to the printer
    // service.
    runState().PrintCancelled = -1;
    form()->hide();
}

} // namespace brelunda
