#include "Dialogs.h"
#include "PrinterService.h"
#include "RunState.h"
#include "ScriptedDialogs.h"
#include "Twips.h"
#include "WindowHost.h"
#include "WindowNames.h"
#include "frmPrinterSetUp.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace brelunda;

namespace {

// Printers as a test lays them out; a printer named in `refusesLandscape` refuses orientation 2.
class FakePrinters : public PrinterService {
public:
    std::vector<PrinterEntry> list;
    QString defaultName;
    // Empty until select() succeeds; the default printer counts as current until then.
    QString selected;
    QStringList refusesLandscape;
    // 1 is portrait and 2 landscape, the same numbers as RunState's PrinterOrientation.
    int current = 1;

    std::vector<PrinterEntry> installedPrinters() override { return list; }
    // An explicit selection wins over the default. The result is empty when the name is not in
    // `list`, which is how a test gets a machine without a current printer: it clears the list or
    // the default name.
    std::optional<PrinterEntry> currentPrinter() override {
        const QString name = selected.isEmpty() ? defaultName : selected;
        for (const PrinterEntry& p : list)
            if (p.deviceName == name)
                return p;
        return std::nullopt;
    }
    // The name must match exactly, case included; an unknown name leaves the earlier selection in
    // place.
    bool select(const QString& deviceName) override {
        for (const PrinterEntry& p : list)
            if (p.deviceName == deviceName) {
                selected = deviceName;
                return true;
            }
        return false;
    }
    int orientation() override { return current; }
    bool setOrientation(int o) override {
        const auto printer = currentPrinter();
        // Refuses when there is no current printer, when that printer is listed as refusing
        // landscape, and for values other than 1 and 2. `current` keeps its value on refusal, so a
        // test can see what the printer was left with.
        if (!printer || (o == 2 && refusesLandscape.contains(printer->deviceName)) || (o != 1 && o != 2))
            return false;
        current = o;
        return true;
    }
    // The callback that would draw on the printer is never run, so a job here always fails without
    // output.
    JobResult print(const PrintJob&, const std::function<bool(QPrinter&)>&) override {
        return JobResult::Failed;
    }
};

// Derives driver and port from the name, so tests can work out the expected texts: "Beta" gives
// "Beta Driver" and "cups-pdf:/beta".
PrinterEntry printer(const QString& name) {
    return {name, name + QStringLiteral(" Driver"), QStringLiteral("cups-pdf:/") + name.toLower()};
}

// Controls are found by object name, with the index in the name for arrays, as in "optOrien(0)".
// Asking for QWidget accepts any kind of control. A miss ends the program, so the result needs no
// null check.
template <typename T> T* child(QWidget* form, const QString& name) {
    T* w = form->findChild<T*>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

} // namespace

class TestPrinterSetup : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    // Not owned: init() hands the object to setPrinterService() and keeps this pointer to arrange
    // and inspect it. It is replaced at the next init(), as is m_dialogs.
    FakePrinters* m_printers = nullptr;
    ScriptedDialogs* m_dialogs = nullptr;

    WindowHost& host() { return WindowHost::instance(); }
    // Null when the window has no object or no form. Ask again after an action rather than keep
    // the pointer, since printing and closing unload the form.
    FormWidget* dialogForm() {
        WindowObject* o = host().object(WindowNames::PrinterSetup);
        return o ? o->form() : nullptr;
    }

    // Replaces the whole store. An invalid QVariant leaves its key out, so writeSettings({}, {})
    // stands for a user who has saved nothing.
    void writeSettings(const QVariant& printerName, const QVariant& copies) {
        QSettings s(ApplicationTitle, ApplicationTitle);
        s.clear();
        if (printerName.isValid())
            s.setValue(QStringLiteral("Options/Printer"), printerName);
        if (copies.isValid())
            s.setValue(QStringLiteral("Options/Copies"), copies);
        // Written out at once, because the dialog reads the settings through an object of its own.
        s.sync();
    }

    // Shows the dialog modally; `act` runs once it is up and must end the modal call (by
    // "Yazdır", "İptal" or the close box). A dialog still open after `act` is cancelled, and the
    // test fails.
    void runDialog(const std::function<void(FormWidget*)>& act) {
        bool acted = false;
        bool leftOpen = false;
        // Queued before showModal(), which does not return until the dialog ends; the zero timer
        // then fires from the modal event loop, with the form already up.
        QTimer::singleShot(0, [&] {
            FormWidget* f = dialogForm();
            QVERIFY(f && f->isVisible());
            // Focus checks and key events in `act` depend on the window being active.
            QVERIFY(QTest::qWaitForWindowActive(f));
            // A failed QCOMPARE in `act` returns from `act` alone. The lines below then cancel a
            // dialog that is still open, so the modal call ends and the test run goes on.
            act(f);
            acted = true;
            // Looked up afresh, as `act` may have unloaded the form that `f` pointed to.
            f = dialogForm();
            if (f && f->isVisible()) {
                leftOpen = true;
                child<QPushButton>(f, QStringLiteral("cmdQuit"))->click();
            }
        });
        host().showModal(WindowNames::PrinterSetup, nullptr);
        QVERIFY(acted);
        QVERIFY2(!leftOpen, "the dialog stayed open");
    }

private slots:
    void initTestCase() {
        // setPath() affects only QSettings objects made later, so this comes before the first one.
        // Both formats are redirected to the temporary directory.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
        // Registered once for the whole run; the registration outlives the host().reset() in
        // init(). The factory makes a new form for each load.
        host().registerWindow(WindowNames::PrinterSetup, [] { return std::make_unique<frmPrinterSetUp>(); });
    }

    void init() {
        host().reset();
        // Forms are released through deferred deletion, which waits for the event loop. Sending
        // those events here destroys the last test's form before the services it used are
        // replaced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto p = std::make_unique<FakePrinters>();
        p->list = {printer(QStringLiteral("Alpha")), printer(QStringLiteral("Beta")),
                   printer(QStringLiteral("Gamma"))};
        p->defaultName = QStringLiteral("Beta");
        // Taken before the move, which leaves `p` empty.
        m_printers = p.get();
        setPrinterService(std::move(p));
        auto d = std::make_unique<ScriptedDialogs>();
        m_dialogs = d.get();
        setDialogService(std::move(d));
        writeSettings({}, {});
        // A plain RunState() is followed by portrait, the orientation most tests start from; a
        // test that needs landscape sets 2 itself.
        runState() = RunState();
        runState().PrinterOrientation = 1;
    }

    // Positions are in twips and relative to the container, where an empty container is the form
    // itself. The three orientation pictures share the corner 240, 405: the visible one is
    // imgPrinterOrien, and it changes size with the orientation.
    void design_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("twips");
        auto row = [](const char* name, const char* container, const char* caption, int l, int t, int w,
                      int h) {
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(container)
                                << QString::fromUtf8(caption) << QRect(l, t, w, h);
        };
        row("lblLabels(0)", "", "Printer:", 255, 240, 855, 375);
        row("cboPrinter", "", "", 1215, 240, 4845, 315);
        row("lblLabels(1)", "", "Type:", 255, 720, 855, 255);
        row("txtDriver", "", "", 1215, 720, 4860, 285);
        row("lblLabels(2)", "", "Port:", 255, 1080, 855, 255);
        row("txtPort", "", "", 1215, 1080, 4860, 285);
        row("fraOrientation", "", "Yönlendirme", 240, 1515, 3045, 1620);
        row("optOrien(0)", "fraOrientation", "Dikey", 1170, 375, 1590, 255);
        row("optOrien(1)", "fraOrientation", "Yatay", 1170, 705, 1590, 255);
        row("imgOrien(0)", "fraOrientation", "", 240, 405, 390, 480);
        row("imgOrien(1)", "fraOrientation", "", 240, 405, 480, 390);
        row("imgPrinterOrien", "fraOrientation", "", 240, 405, 390, 480);
        row("fraCopies", "", "Kopya Sayısı", 3360, 1515, 1710, 1620);
        row("txtCopies", "fraCopies", "1", 285, 435, 615, 285);
        row("VScroll", "fraCopies", "", 945, 375, 270, 390);
        row("imgCopies", "fraCopies", "", 105, 945, 1470, 450);
        row("Frame1", "", "Yazdırma Aralığı", 240, 3240, 3015, 1095);
        row("Option1(0)", "Frame1", "Tümü", 120, 360, 735, 255);
        row("Option1(1)", "Frame1", "Sayfalar", 120, 720, 975, 255);
        row("Label1(0)", "Frame1", "İlk", 1440, 360, 615, 255);
        row("Text1(0)", "Frame1", "", 2160, 360, 495, 285);
        row("Label1(1)", "Frame1", "Son", 1440, 720, 615, 255);
        row("Text1(1)", "Frame1", "", 2160, 720, 495, 285);
        row("cmdPrint", "", "Yazdır", 3960, 3240, 1140, 465);
        row("cmdQuit", "", "İptal", 3960, 3840, 1140, 465);
    }
    void design() {
        QFETCH(QString, name);
        QFETCH(QString, container);
        QFETCH(QString, caption);
        QFETCH(QRect, twips);
        // Without printers the driver and port boxes stay empty, as their rows expect. The "1" for
        // txtCopies comes from the empty settings.
        m_printers->list.clear();
        runDialog([&](FormWidget* f) {
            QCOMPARE(f->windowTitle(), QStringLiteral("Printer Setup"));
            // At 15 twips a pixel, 6510 by 4590 twips is 434 by 306 pixels.
            QCOMPARE(f->size(), QSize(Twips::toPixels(6510), Twips::toPixels(4590)));
            QWidget* w = child<QWidget>(f, name);
            QCOMPARE(w->parentWidget(),
                     container.isEmpty() ? static_cast<QWidget*>(f) : child<QWidget>(f, container));
            QCOMPARE(w->geometry(), Twips::toPixels(twips.x(), twips.y(), twips.width(), twips.height()));
            // Stays empty for controls that are none of the kinds below, such as the combo box and
            // the scroll bar, and for labels that hold only a picture.
            QString text;
            if (auto* l = qobject_cast<QLabel*>(w))
                text = l->text();
            else if (auto* b = qobject_cast<QAbstractButton*>(w))
                text = b->text();
            else if (auto* e = qobject_cast<QLineEdit*>(w))
                text = e->text();
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                text = g->title();
            QCOMPARE(text, caption);
            child<QPushButton>(f, QStringLiteral("cmdQuit"))->click();
        });
    }

    void startState() {
        runDialog([&](FormWidget* f) {
            QCOMPARE(QApplication::focusWidget(), child<QWidget>(f, QStringLiteral("cmdPrint")));
            QVERIFY(child<QRadioButton>(f, QStringLiteral("optOrien(0)"))->isChecked());
            QVERIFY(child<QRadioButton>(f, QStringLiteral("Option1(0)"))->isChecked());
            QVERIFY(!child<QWidget>(f, QStringLiteral("imgOrien(0)"))->isVisible());
            QVERIFY(child<QLineEdit>(f, QStringLiteral("txtDriver"))->isReadOnly());
            QCOMPARE(child<QScrollBar>(f, QStringLiteral("VScroll"))->minimum(), 1);
            QCOMPARE(child<QScrollBar>(f, QStringLiteral("VScroll"))->maximum(), 999);
            // The pictures fill their controls: 390 by 480 twips is 26 by 32 pixels, and 1470 by
            // 450 is 98 by 30.
            QCOMPARE(child<QLabel>(f, QStringLiteral("imgPrinterOrien"))->pixmap().size(), QSize(26, 32));
            QCOMPARE(child<QLabel>(f, QStringLiteral("imgCopies"))->pixmap().size(), QSize(98, 30));
            // The run counts as cancelled from the moment the dialog is up; printing alone turns
            // this to 0. A dialog ended in another way therefore needs no extra step.
            QCOMPARE(runState().PrintCancelled.value(), qint16(-1));
            child<QPushButton>(f, QStringLiteral("cmdQuit"))->click();
        });
    }

    // A saved name that is installed wins over the current printer; otherwise the current one is
    // taken, and -1 means that nothing is selected. Names compare with case, so "gamma" misses
    // "Gamma" and Alpha at 0 stays.
    void preselection_data() {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("defaultName");
        QTest::addColumn<QVariant>("saved");
        QTest::addColumn<int>("index");
        const QStringList abc{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
        QTest::newRow("no saved printer: current") << abc << "Beta" << QVariant() << 1;
        QTest::newRow("saved last, current first")
            << abc << "Alpha" << QVariant(QStringLiteral("Gamma")) << 2;
        QTest::newRow("saved first, current later")
            << abc << "Gamma" << QVariant(QStringLiteral("Alpha")) << 0;
        QTest::newRow("saved not installed") << abc << "Gamma" << QVariant(QStringLiteral("Omega")) << 2;
        QTest::newRow("saved name differs in case")
            << abc << "Alpha" << QVariant(QStringLiteral("gamma")) << 0;
        // With nothing saved, a printer that is itself called None is chosen over the current
        // printer Alpha.
        QTest::newRow("printer named None")
            << QStringList{QStringLiteral("Alpha"), QStringLiteral("None")} << "Alpha" << QVariant() << 1;
        // Two printers share the saved name at 0 and 2, and the later one is selected.
        QTest::newRow("saved name twice: the last")
            << QStringList{QStringLiteral("Dup"), QStringLiteral("Alpha"), QStringLiteral("Dup")} << "Alpha"
            << QVariant(QStringLiteral("Dup")) << 2;
        QTest::newRow("no default, nothing saved") << abc << "" << QVariant() << -1;
        QTest::newRow("no printer installed")
            << QStringList() << "" << QVariant(QStringLiteral("Alpha")) << -1;
    }
    void preselection() {
        QFETCH(QStringList, installed);
        QFETCH(QString, defaultName);
        QFETCH(QVariant, saved);
        QFETCH(int, index);
        m_printers->list.clear();
        for (const QString& n : installed)
            m_printers->list.push_back(printer(n));
        m_printers->defaultName = defaultName;
        writeSettings(saved, {});
        runDialog([&](FormWidget* f) {
            auto* combo = child<QComboBox>(f, QStringLiteral("cboPrinter"));
            QCOMPARE(combo->count(), installed.size());
            QCOMPARE(combo->currentIndex(), index);
            const QString expected = index >= 0 ? installed[index] : QString();
            QCOMPARE(combo->currentText(), expected);
            QCOMPARE(child<QLineEdit>(f, QStringLiteral("txtDriver"))->text(),
                     index >= 0 ? expected + QStringLiteral(" Driver") : QString());
            QCOMPARE(child<QLineEdit>(f, QStringLiteral("txtPort"))->text(),
                     index >= 0 ? QStringLiteral("cups-pdf:/") + expected.toLower() : QString());
            child<QPushButton>(f, QStringLiteral("cmdPrint"))->click();
        });
        // Printing is accepted even when nothing is selected; the device name is then empty.
        QCOMPARE(runState().PrintCancelled.value(), qint16(0));
        QCOMPARE(runState().PrinterDeviceName.toText(), index >= 0 ? installed[index] : QString());
    }

    // The number at the start of the stored text counts, and the result is kept within 1 to 999.
    // "12abc" gives 12, "-3" and "abc" give 1, and "1e9" is read with its exponent, so it ends at
    // 999 rather than 1.
    void copiesFromSettings_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("scroll");
        QTest::newRow("nothing stored") << QVariant() << "1" << 1;
        QTest::newRow("0") << QVariant(QStringLiteral("0")) << "1" << 1;
        QTest::newRow("-3") << QVariant(QStringLiteral("-3")) << "1" << 1;
        QTest::newRow("abc") << QVariant(QStringLiteral("abc")) << "1" << 1;
        QTest::newRow("5000") << QVariant(QStringLiteral("5000")) << "999" << 999;
        QTest::newRow("12") << QVariant(QStringLiteral("12")) << "12" << 12;
        QTest::newRow("stored as a number") << QVariant(7) << "7" << 7;
        QTest::newRow("12abc read as 12") << QVariant(QStringLiteral("12abc")) << "12" << 12;
        QTest::newRow("1e9") << QVariant(QStringLiteral("1e9")) << "999" << 999;
    }
    void copiesFromSettings() {
        QFETCH(QVariant, stored);
        QFETCH(QString, text);
        QFETCH(int, scroll);
        writeSettings({}, stored);
        runDialog([&](FormWidget* f) {
            QCOMPARE(child<QLineEdit>(f, QStringLiteral("txtCopies"))->text(), text);
            QCOMPARE(child<QScrollBar>(f, QStringLiteral("VScroll"))->value(), scroll);
            child<QPushButton>(f, QStringLiteral("cmdPrint"))->click();
        });
        QCOMPARE(runState().PrintCopies.value(), qint16(scroll));
        QSettings s(ApplicationTitle, ApplicationTitle);
        // Printing uses the copies for this run only: the stored value stays as it was, even an
        // unusable one such as "abc", and no printer name is added.
        QCOMPARE(s.value(QStringLiteral("Options/Copies")), stored);
        QVERIFY(!s.contains(QStringLiteral("Options/Printer")));
    }

    // Works on one box from step to step, so each expected text builds on the one before. The box
    // starts at "1", and the scroll bar and the text follow each other.
    void copiesKeys() {
        QApplication::clipboard()->setText(QStringLiteral("4x2"));
        runDialog([&](FormWidget* f) {
            auto* copies = child<QLineEdit>(f, QStringLiteral("txtCopies"));
            auto* scroll = child<QScrollBar>(f, QStringLiteral("VScroll"));
            copies->setFocus();
            copies->end(false);
            // Of these keys only the 2 gets through, and it lands after the "1" because the cursor
            // was moved to the end.
            QTest::keyClicks(copies, QStringLiteral("a2-,."));
            QCOMPARE(copies->text(), QStringLiteral("12"));
            QCOMPARE(scroll->value(), 12);
            // Backspace and Ctrl+V leave the text alone, while Shift+Insert and Delete do edit it.
            QTest::keyClick(copies, Qt::Key_Backspace);
            QCOMPARE(copies->text(), QStringLiteral("12"));
            QTest::keyClick(copies, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(copies->text(), QStringLiteral("12"));
            QTest::keyClick(copies, Qt::Key_Insert, Qt::ShiftModifier);
            QCOMPARE(copies->text(), QStringLiteral("999")); // "1242" is above the limit
            copies->selectAll();
            // An emptied box falls back to the lowest number of copies, 1.
            QTest::keyClick(copies, Qt::Key_Delete);
            QCOMPARE(copies->text(), QStringLiteral("1"));
            copies->selectAll();
            QTest::keyClicks(copies, QStringLiteral("5000"));
            QCOMPARE(copies->text(), QStringLiteral("999"));
            scroll->setValue(37);
            QCOMPARE(copies->text(), QStringLiteral("37"));
            // Text set from code is held to the same limits as typed text.
            copies->setText(QStringLiteral("0"));
            QCOMPARE(copies->text(), QStringLiteral("1"));
            QCOMPARE(scroll->value(), 1);
            child<QPushButton>(f, QStringLiteral("cmdQuit"))->click();
        });
    }

    // The editing keys as the window system delivers them: Delete carries the text "\x7f", the
    // arrows none.
    void copiesEditingKeys_data() {
        QTest::addColumn<QString>("copies");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        QTest::newRow("Delete removes the digit after the cursor")
            << "123" << 0 << int(Qt::Key_Delete) << int(Qt::NoModifier) << "\x7f"
            << "23";
        QTest::newRow("keypad Delete")
            << "123" << 1 << int(Qt::Key_Delete) << int(Qt::KeypadModifier) << "\x7f"
            << "13";
        // The box would be empty after this, so it goes back to 1, and the scroll bar with it.
        QTest::newRow("Delete of the last digit leaves 1")
            << "5" << 0 << int(Qt::Key_Delete) << int(Qt::NoModifier) << "\x7f"
            << "1";
        QTest::newRow("an arrow moves the cursor")
            << "123" << 0 << int(Qt::Key_Right) << int(Qt::NoModifier) << ""
            << "123";
    }
    void copiesEditingKeys() {
        QFETCH(QString, copies);
        QFETCH(int, cursor);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, after);
        // The starting text comes in through the settings, so the form loads with it.
        writeSettings({}, copies);
        runDialog([&](FormWidget* f) {
            auto* box = child<QLineEdit>(f, QStringLiteral("txtCopies"));
            box->setFocus();
            box->setCursorPosition(cursor);
            // Built by hand to control the text the event carries: a filter that looks only at the
            // characters would take "\x7f" for a non-digit and swallow the key.
            QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
            QApplication::sendEvent(box, &press);
            QCOMPARE(box->text(), after);
            QCOMPARE(child<QScrollBar>(f, QStringLiteral("VScroll"))->value(), after.toInt());
            // The text is the same before and after an arrow, so only the cursor shows that the
            // key got through.
            if (key == Qt::Key_Right)
                QCOMPARE(box->cursorPosition(), cursor + 1);
            child<QPushButton>(f, QStringLiteral("cmdQuit"))->click();
        });
    }

    // Ctrl+M carries a carriage return as its text. In the copies box it moves the focus on to the
    // scroll bar and leaves the dialog open, whereas the Return key prints, as keys() checks.
    void carriageReturnMovesOn() {
        runDialog([&](FormWidget* f) {
            auto* copies = child<QLineEdit>(f, QStringLiteral("txtCopies"));
            copies->setFocus();
            QKeyEvent cr(QEvent::KeyPress, Qt::Key_M, Qt::ControlModifier, QStringLiteral("\r"));
            QApplication::sendEvent(copies, &cr);
            QCOMPARE(copies->text(), QStringLiteral("1"));
            QCOMPARE(QApplication::focusWidget(), child<QWidget>(f, QStringLiteral("VScroll")));
            QVERIFY(f->isVisible());
            child<QPushButton>(f, QStringLiteral("cmdQuit"))->click();
        });
    }

    void pastedTextKeepsDigits() {
        QApplication::clipboard()->setText(QStringLiteral("  3 kopya 5"));
        runDialog([&](FormWidget* f) {
            auto* copies = child<QLineEdit>(f, QStringLiteral("txtCopies"));
            copies->selectAll();
            // Pasted over the selection, "  3 kopya 5" loses its blanks and letters and the digits
            // join up to 35.
            QTest::keyClick(copies, Qt::Key_Insert, Qt::ShiftModifier);
            QCOMPARE(copies->text(), QStringLiteral("35"));
            // The context menu's paste keeps the digits as well.
            copies->selectAll();
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2),
                                        copies->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(copies, &menuEvent);
            // The line edit opens its menu without waiting for a choice, so the menu is found as
            // the active popup once the event has been handled.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            auto* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
            QVERIFY(paste);
            paste->trigger();
            menu->close();
            QCOMPARE(copies->text(), QStringLiteral("35"));
            // The box already held 35 before the menu's paste, so a second round with different
            // text shows that the paste itself changes it.
            QApplication::clipboard()->setText(QStringLiteral("x8"));
            copies->selectAll();
            QApplication::sendEvent(copies, &menuEvent);
            // Fetched again, because opening the context menu a second time makes a new one.
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            menu->findChild<QAction*>(QStringLiteral("edit-paste"))->trigger();
            menu->close();
            QCOMPARE(copies->text(), QStringLiteral("8"));
            child<QPushButton>(f, QStringLiteral("cmdPrint"))->click();
        });
        QCOMPARE(runState().PrintCopies.value(), qint16(8));
    }

    // The leading number of each box counts. A last page that is empty, unreadable or below 1
    // takes the value of the first page. The first page must be a number from 1 to 32767, and the
    // last must not exceed 32767. For refused rows the two zeros are fillers that are not
    // compared.
    void pageRange_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<int>("lastPage");
        QTest::newRow("3 and empty: 3 to 3") << "3"
                                             << "" << false << 3 << 3;
        // A last page before the first is passed on as typed.
        QTest::newRow("5 and 2: no ordering") << "5"
                                              << "2" << false << 5 << 2;
        QTest::newRow("2 to 5") << "2"
                                << "5" << false << 2 << 5;
        QTest::newRow("last abc") << "2"
                                  << "abc" << false << 2 << 2;
        QTest::newRow("last -5") << "4"
                                 << "-5" << false << 4 << 4;
        QTest::newRow("last 32767") << "2"
                                    << "32767" << false << 2 << 32767;
        // 2.5 becomes 2 and not 3, as a half goes to the even neighbour.
        QTest::newRow("half rounds to even") << "2.5"
                                             << "" << false << 2 << 2;
        QTest::newRow("leading blanks") << " 7"
                                        << "9 pages" << false << 7 << 9;
        QTest::newRow("first empty") << ""
                                     << "5" << true << 0 << 0;
        QTest::newRow("first abc") << "abc"
                                   << "" << true << 0 << 0;
        QTest::newRow("first 0") << "0"
                                 << "3" << true << 0 << 0;
        QTest::newRow("first -5") << "-5"
                                  << "" << true << 0 << 0;
        // Rounding would make this 1, yet it is refused, so the lower limit applies to the number
        // as typed.
        QTest::newRow("first 0.9") << "0.9"
                                   << "" << true << 0 << 0;
        QTest::newRow("first 99999") << "99999"
                                     << "" << true << 0 << 0;
        QTest::newRow("last 99999") << "1"
                                    << "99999" << true << 0 << 0;
        // The upper limit applies after rounding: 32767.6 becomes 32768, one more than a qint16
        // can hold.
        QTest::newRow("first 32767.6 rounds beyond") << "32767.6"
                                                     << "" << true << 0 << 0;
        QTest::newRow("first 1e6") << "1e6"
                                   << "" << true << 0 << 0;
        QTest::newRow("1000 digits") << QString(1000, u'9') << "" << true << 0 << 0;
        // What follows the number is ignored whatever its length, so this is simply page 3.
        QTest::newRow("1000 characters after a number")
            << QStringLiteral("3") + QString(999, u'x') << "" << false << 3 << 3;
    }
    void pageRange() {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(bool, refused);
        QFETCH(int, firstPage);
        QFETCH(int, lastPage);
        // Values that no row expects, to show that a refused print followed by İptal writes none
        // of the three.
        runState().PrintFirstPage = 11;
        runState().PrintLastPage = 12;
        runState().PrintCopies = 13;
        runDialog([&](FormWidget* f) {
            auto* all = child<QRadioButton>(f, QStringLiteral("Option1(0)"));
            QVERIFY(all->isChecked());
            // Typing into a page box switches the choice from "Tümü" to "Sayfalar", which is
            // checked below.
            QTest::keyClicks(child<QLineEdit>(f, QStringLiteral("Text1(0)")), first);
            child<QLineEdit>(f, QStringLiteral("Text1(1)"))->setText(last);
            if (!first.isEmpty() || !last.isEmpty())
                QVERIFY(child<QRadioButton>(f, QStringLiteral("Option1(1)"))->isChecked());
            else
                child<QRadioButton>(f, QStringLiteral("Option1(1)"))->setChecked(true);
            child<QPushButton>(f, QStringLiteral("cmdPrint"))->click();
            // A refusal shows one message and keeps the dialog open and the run marked as
            // cancelled, so the test has to end the modal call itself.
            if (refused) {
                QCOMPARE(m_dialogs->messages, QStringList{QStringLiteral("Lütfen sayfa numarasını yazın")});
                QVERIFY(dialogForm() && dialogForm()->isVisible());
                QCOMPARE(runState().PrintCancelled.value(), qint16(-1));
                child<QPushButton>(f, QStringLiteral("cmdQuit"))->click();
            }
        });
        if (refused) {
            QCOMPARE(runState().PrintFirstPage.value(), qint16(11));
            QCOMPARE(runState().PrintLastPage.value(), qint16(12));
            QCOMPARE(runState().PrintCopies.value(), qint16(13));
            QCOMPARE(runState().PrintCancelled.value(), qint16(-1));
        } else {
            QVERIFY(m_dialogs->messages.isEmpty());
            QCOMPARE(runState().PrintFirstPage.value(), qint16(firstPage));
            QCOMPARE(runState().PrintLastPage.value(), qint16(lastPage));
            QCOMPARE(runState().PrintCancelled.value(), qint16(0));
        }
    }

    void allPagesAndSettings() {
        m_printers->current = 1;
        runDialog([&](FormWidget* f) {
            auto* combo = child<QComboBox>(f, QStringLiteral("cboPrinter"));
            combo->setCurrentIndex(2);
            // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by
            // the user, so the test emits it to stand for one.
            emit combo->activated(2);
            child<QRadioButton>(f, QStringLiteral("optOrien(1)"))->click();
            QCOMPARE(child<QLabel>(f, QStringLiteral("imgPrinterOrien"))->pixmap().size(), QSize(32, 26));
            child<QLineEdit>(f, QStringLiteral("txtCopies"))->setText(QStringLiteral("3"));
            child<QPushButton>(f, QStringLiteral("cmdPrint"))->click();
        });
        const RunState& rs = runState();
        QCOMPARE(rs.PrintCancelled.value(), qint16(0));
        // "Tümü" is stored as the widest range, 1 to 32767, rather than as a separate flag.
        QCOMPARE(rs.PrintFirstPage.value(), qint16(1));
        QCOMPARE(rs.PrintLastPage.value(), qint16(32767));
        QCOMPARE(rs.PrinterDeviceName.toText(), QStringLiteral("Gamma"));
        QCOMPARE(rs.PrinterDriverName, QStringLiteral("Gamma Driver"));
        QCOMPARE(rs.PrinterPort.toText(), QStringLiteral("cups-pdf:/gamma"));
        QCOMPARE(rs.PrinterOrientation.toNumber(), 2.0);
        QCOMPARE(rs.PrintCopies.value(), qint16(3));
        QCOMPARE(m_printers->selected, QStringLiteral("Gamma"));
        // "Yazdır" unloads the dialog and drops its instance.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The window object stays known to the host after the form has gone; only its loaded state
        // changes.
        QVERIFY(!host().object(WindowNames::PrinterSetup)->isLoaded());
    }

    void orientation() {
        m_printers->refusesLandscape = {QStringLiteral("Alpha")};
        runDialog([&](FormWidget* f) {
            auto* portrait = child<QRadioButton>(f, QStringLiteral("optOrien(0)"));
            auto* landscape = child<QRadioButton>(f, QStringLiteral("optOrien(1)"));
            auto* picture = child<QLabel>(f, QStringLiteral("imgPrinterOrien"));
            landscape->click();
            QVERIFY(landscape->isChecked());
            // The option is passed to the printer on the click, before anything is printed.
            QCOMPARE(m_printers->current, 2);
            QCOMPARE(picture->size(), Twips::toPixels(0, 0, 480, 390).size());
            // Another printer returns to the orientation the print action asked for.
            auto* combo = child<QComboBox>(f, QStringLiteral("cboPrinter"));
            combo->setCurrentIndex(2);
            emit combo->activated(2);
            // That orientation is the 1 which init() put into the run state, so landscape chosen
            // for Beta does not carry over to Gamma.
            QVERIFY(portrait->isChecked());
            QCOMPARE(m_printers->current, 1);
            QCOMPARE(picture->pixmap().size(), QSize(26, 32));
            // A printer that refuses landscape falls back to portrait.
            combo->setCurrentIndex(0);
            emit combo->activated(0);
            landscape->click();
            QVERIFY(portrait->isChecked());
            QCOMPARE(m_printers->current, 1);
            QCOMPARE(picture->pixmap().size(), QSize(26, 32));
            child<QPushButton>(f, QStringLiteral("cmdPrint"))->click();
        });
        // The run state receives what the printer accepted, not the landscape that was clicked
        // last.
        QCOMPARE(runState().PrinterOrientation.toNumber(), 1.0);
        QCOMPARE(runState().PrinterDeviceName.toText(), QStringLiteral("Alpha"));
    }

    // The orientation already in the run state decides the option when the form loads.
    void loadTakesRunOrientation() {
        runState().PrinterOrientation = 2;
        runDialog([&](FormWidget* f) {
            QVERIFY(child<QRadioButton>(f, QStringLiteral("optOrien(1)"))->isChecked());
            child<QPushButton>(f, QStringLiteral("cmdQuit"))->click();
        });
    }

    void noPrinterInstalled() {
        m_printers->list.clear();
        m_printers->defaultName.clear();
        runDialog([&](FormWidget* f) {
            QCOMPARE(child<QComboBox>(f, QStringLiteral("cboPrinter"))->count(), 0);
            // With no printer to accept it, landscape falls back to portrait as it does for a
            // printer that refuses it.
            child<QRadioButton>(f, QStringLiteral("optOrien(1)"))->click();
            QVERIFY(child<QRadioButton>(f, QStringLiteral("optOrien(0)"))->isChecked());
            child<QPushButton>(f, QStringLiteral("cmdPrint"))->click();
        });
        QCOMPARE(runState().PrintCancelled.value(), qint16(0));
        QCOMPARE(runState().PrinterDeviceName.toText(), QString());
        QCOMPARE(runState().PrinterOrientation.toNumber(), 1.0);
    }

    // A name typed into the printer box is stored as it stands. Typing selects no entry, so driver
    // and port remain those of Beta, the current printer.
    void typedPrinterName() {
        runDialog([&](FormWidget* f) {
            auto* combo = child<QComboBox>(f, QStringLiteral("cboPrinter"));
            combo->setEditText(QStringLiteral("Elsewhere"));
            child<QPushButton>(f, QStringLiteral("cmdPrint"))->click();
        });
        QCOMPARE(runState().PrinterDeviceName.toText(), QStringLiteral("Elsewhere"));
        QCOMPARE(runState().PrinterDriverName, QStringLiteral("Beta Driver"));
        QCOMPARE(runState().PrinterPort.toText(), QStringLiteral("cups-pdf:/beta"));
    }

    void cancelKeepsChoices() {
        writeSettings({}, QStringLiteral("4"));
        runDialog([&](FormWidget* f) {
            child<QRadioButton>(f, QStringLiteral("optOrien(1)"))->click();
            // Filling in a page box also selects "Sayfalar", which the second showing finds still
            // chosen.
            child<QLineEdit>(f, QStringLiteral("Text1(0)"))->setText(QStringLiteral("2"));
            child<QLineEdit>(f, QStringLiteral("txtCopies"))->setText(QStringLiteral("6"));
            child<QPushButton>(f, QStringLiteral("cmdQuit"))->click();
        });
        QCOMPARE(runState().PrintCancelled.value(), qint16(-1));
        // İptal hides the form but keeps it loaded, unlike "Yazdır" and the close box.
        FormWidget* hidden = dialogForm();
        QVERIFY(hidden && !hidden->isVisible());

        // Shown again without a load: the settings store is not read again, the choices stand.
        writeSettings({}, QStringLiteral("9"));
        // Differs from the landscape chosen in the form, so a form that read the run state again
        // would show portrait and fail below.
        runState().PrinterOrientation = 1;
        runDialog([&](FormWidget* f) {
            QCOMPARE(f, hidden);
            QCOMPARE(runState().PrintCancelled.value(), qint16(-1));
            QVERIFY(child<QRadioButton>(f, QStringLiteral("optOrien(1)"))->isChecked());
            QVERIFY(child<QRadioButton>(f, QStringLiteral("Option1(1)"))->isChecked());
            QCOMPARE(child<QLineEdit>(f, QStringLiteral("Text1(0)"))->text(), QStringLiteral("2"));
            QCOMPARE(child<QLineEdit>(f, QStringLiteral("txtCopies"))->text(), QStringLiteral("6"));
            child<QPushButton>(f, QStringLiteral("cmdPrint"))->click();
        });
        // The choices kept from the first showing are what gets printed: landscape, page 2 and 6
        // copies, not the 9 in the settings.
        QCOMPARE(runState().PrinterOrientation.toNumber(), 2.0);
        QCOMPARE(runState().PrintFirstPage.value(), qint16(2));
        QCOMPARE(runState().PrintCopies.value(), qint16(6));

        // After "Yazdır" the next showing starts afresh.
        runState().PrinterOrientation = 1;
        // A new form reads everything again: 9 copies from the settings written earlier, and
        // portrait from the line above, which was needed because printing had stored 2.
        runDialog([&](FormWidget* f) {
            QVERIFY(child<QRadioButton>(f, QStringLiteral("Option1(0)"))->isChecked());
            QCOMPARE(child<QLineEdit>(f, QStringLiteral("Text1(0)"))->text(), QString());
            QCOMPARE(child<QLineEdit>(f, QStringLiteral("txtCopies"))->text(), QStringLiteral("9"));
            QVERIFY(child<QRadioButton>(f, QStringLiteral("optOrien(0)"))->isChecked());
            child<QPushButton>(f, QStringLiteral("cmdQuit"))->click();
        });
    }

    // Closing by the title bar counts as cancelling: the run state keeps its earlier page and
    // printer. It also unloads the form, so the "2" typed here is gone at the next showing.
    void closeBox() {
        runState().PrintFirstPage = 4;
        runState().PrinterDeviceName = QStringLiteral("Old");
        runDialog([&](FormWidget* f) {
            child<QLineEdit>(f, QStringLiteral("Text1(0)"))->setText(QStringLiteral("2"));
            f->close();
        });
        QCOMPARE(runState().PrintCancelled.value(), qint16(-1));
        QCOMPARE(runState().PrintFirstPage.value(), qint16(4));
        QCOMPARE(runState().PrinterDeviceName.toText(), QStringLiteral("Old"));
        // The form goes away through deferred deletion, so the pending events are sent before its
        // state is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!host().object(WindowNames::PrinterSetup)->isLoaded());
        runDialog([&](FormWidget* f) {
            QCOMPARE(child<QLineEdit>(f, QStringLiteral("Text1(0)"))->text(), QString());
            child<QPushButton>(f, QStringLiteral("cmdQuit"))->click();
        });
    }

    // Return and the keypad's Enter print from the boxes and options listed here, and only on
    // İptal does Return cancel. Escape cancels from the two boxes tried.
    void keys_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("printed");
        QTest::newRow("Enter on Yazdır") << "cmdPrint" << int(Qt::Key_Return) << true;
        QTest::newRow("Enter in the copies box") << "txtCopies" << int(Qt::Key_Return) << true;
        QTest::newRow("Enter in a page box") << "Text1(0)" << int(Qt::Key_Enter) << true;
        QTest::newRow("Enter in the printer box") << "cboPrinter" << int(Qt::Key_Return) << true;
        QTest::newRow("Enter on an orientation option") << "optOrien(0)" << int(Qt::Key_Return) << true;
        QTest::newRow("Enter on İptal") << "cmdQuit" << int(Qt::Key_Return) << false;
        QTest::newRow("Escape in the copies box") << "txtCopies" << int(Qt::Key_Escape) << false;
        QTest::newRow("Escape in the printer box") << "cboPrinter" << int(Qt::Key_Escape) << false;
    }
    void keys() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, printed);
        runDialog([&](FormWidget* f) {
            QWidget* w = child<QWidget>(f, focus);
            w->setFocus();
            // Sent to the widget that actually holds the focus, which need not be the one asked
            // for.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        });
        QCOMPARE(runState().PrintCancelled.value(), qint16(printed ? 0 : -1));
        // Both outcomes count as closed: printing leaves no form or a hidden one, and cancelling
        // leaves a hidden one.
        QCOMPARE(dialogForm() != nullptr && dialogForm()->isVisible(), false);
    }
};

QTEST_MAIN(TestPrinterSetup)
#include "test_printersetup.moc"
