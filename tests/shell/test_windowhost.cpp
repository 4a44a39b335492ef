/*
 * Tests the life of the program's windows: created on demand, loaded at first show, activated on
 * each return, unloaded or discarded, and the end of the program. CountingWindow counts its steps,
 * and the tests compare the counts after driving the shared WindowHost and the platform's own
 * activation. An activation can reach a window twice, directly from the host's show and later as a
 * queued platform event, so many tests let the queue drain before counting. Object and form have
 * separate lives: a form goes at unload, while the object and its variables stay until discard or
 * reset.
 */
#include "Ana.h"
#include "ControlBuilder.h"
#include "WindowHost.h"
#include "WindowNames.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace brelunda;

namespace {

// A window kind that counts its steps and keeps one variable across closes.
class CountingWindow : public WindowObject {
public:
    explicit CountingWindow(const QString& name) : WindowObject(name) {}
    int loads = 0;
    int activations = 0;
    int unloads = 0;
    // Belongs to the object and not to the form, so it outlives an unload.
    QString kept;
    // The control pointers lead into the current form. createForm() sets them anew at each load,
    // so do not keep copies of them across an unload.
    QLineEdit* box = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    int okClicks = 0;
    int cancelClicks = 0;

protected:
    FormWidget* createForm(QWidget* owner) override {
        auto* form = new FormWidget(name(), 3000, 2000, QColor(0, 128, 128), owner);
        const DesignTable table{
            {QStringLiteral("Text1"), ControlKind::TextBox, QString(), 100, 100, 1200, 285, 0},
            {QStringLiteral("Command1"), ControlKind::Button, QStringLiteral("Tamam"), 100, 600, 1200, 375,
             1},
            {QStringLiteral("Command2"), ControlKind::Button, QStringLiteral("Vazgeç"), 1500, 600, 1200, 375,
             2},
        };
        const auto controls = ControlBuilder::build(form, table);
        // Controls are looked up by their design name; the cast gives null if the name or the
        // control type does not match.
        box = qobject_cast<QLineEdit*>(controls.value(QStringLiteral("Text1")));
        ok = qobject_cast<QPushButton*>(controls.value(QStringLiteral("Command1")));
        cancel = qobject_cast<QPushButton*>(controls.value(QStringLiteral("Command2")));
        // The handlers hold this object's address, so it has to outlive the form that owns the
        // buttons.
        QObject::connect(ok, &QPushButton::clicked, [this] { ++okClicks; });
        QObject::connect(cancel, &QPushButton::clicked, [this] { ++cancelClicks; });
        form->setDefaultButton(ok);
        form->setCancelButton(cancel);
        return form;
    }
    void Form_Load() override { ++loads; }
    void Form_Activate() override { ++activations; }
    void Form_Unload() override { ++unloads; }
};

// Lets the platform deliver what it has queued: the activations that showing a window causes.
void settle() {
    // The second round takes what the first one queued while it ran.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Makes `window` the active window the way the platform does when the operator clicks it, once
// the platform has delivered what it still had to tell.
bool clickOnto(QWidget* window) {
    settle();
    // Anything still queued from an earlier show was handled above; otherwise a late event could
    // take the focus away again after this request.
    window->activateWindow();
    // Activation may arrive later, so this waits while processing events and gives false if the
    // time runs out.
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == window; });
}

// The ways back to a window: a request to the platform, Qt's own call to set the active window, or
// a show by the host.
enum class Return { Click, SetActive, HostShow };

} // namespace

Q_DECLARE_METATYPE(Return)

class TestWindowHost : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { WindowHost::instance().reset(); }
    void showLoadsOnceAndBringsToFront();
    void everyReturnToAWindowRunsItsActivation_data();
    void everyReturnToAWindowRunsItsActivation();
    void oneActivationRunsItOnce();
    void aMessageBoxIsNoOtherWindow();
    void aHiddenModalWindowIsActivatedAgain();
    void closeKeepsVariablesAndNextShowLoadsAgain();
    void controlsComeBackFromDesignValues();
    void enterPressesDefaultAndEscCancel();
    void endProgramRunsNoClosingStep();
    void discardStartsFresh();
    void startWindowDesign();
    void lastWindowClosedEndsTheProgram();
};

void TestWindowHost::init() {
    WindowHost& host = WindowHost::instance();
    host.reset();
    // The factory runs later, when the object is first asked for, so it needs its own copy of the
    // name; the loop's list is gone by then.
    for (const QString& n : {QStringLiteral("A"), QStringLiteral("B")})
        host.registerWindow(n, [n] { return std::make_unique<CountingWindow>(n); });
}

void TestWindowHost::showLoadsOnceAndBringsToFront() {
    WindowHost& host = WindowHost::instance();
    auto* a = host.objectAs<CountingWindow>(QStringLiteral("A"));
    host.show(QStringLiteral("A"));
    // Checked without processing events: the load and the first activation happen inside show()
    // itself.
    QCOMPARE(a->loads, 1);
    QCOMPARE(a->activations, 1);
    host.show(QStringLiteral("B"));
    host.show(QStringLiteral("A"));
    // Showing a loaded window again activates it but does not load it a second time.
    QCOMPARE(a->loads, 1);
    QCOMPARE(a->activations, 2);
    QVERIFY(a->form()->isVisible());
    QCOMPARE(host.objectAs<CountingWindow>(QStringLiteral("A")), a);
}

void TestWindowHost::everyReturnToAWindowRunsItsActivation_data() {
    QTest::addColumn<Return>("back");
    QTest::newRow("a click on it") << Return::Click;
    QTest::newRow("made active by the application") << Return::SetActive;
    QTest::newRow("shown by the host") << Return::HostShow;
}

// The operator goes from A to B and back, and on to B again: each return runs the activation step
// of the window returned to, however it became active.
void TestWindowHost::everyReturnToAWindowRunsItsActivation() {
    QFETCH(Return, back);
    WindowHost& host = WindowHost::instance();
    auto* a = host.objectAs<CountingWindow>(QStringLiteral("A"));
    auto* b = host.objectAs<CountingWindow>(QStringLiteral("B"));
    host.show(QStringLiteral("A"));
    // Drain the queue after each show, so that the platform's late event for A is not mistaken for
    // a return to it.
    settle();
    host.show(QStringLiteral("B"));
    settle();
    QCOMPARE(a->activations, 1);
    QCOMPARE(b->activations, 1);

    switch (back) {
    case Return::Click:
        QVERIFY(clickOnto(a->form()));
        break;
    case Return::SetActive:
        QApplication::setActiveWindow(a->form());
        break;
    case Return::HostShow:
        host.show(QStringLiteral("A"));
        break;
    }
    settle();
    QCOMPARE(a->activations, 2);
    // Leaving B must not count as an activation of B.
    QCOMPARE(b->activations, 1);

    QVERIFY(clickOnto(b->form()));
    settle();
    QCOMPARE(b->activations, 2);
    QVERIFY(clickOnto(a->form()));
    settle();
    // A was activated by the first show, by the return under test and by this click, which makes
    // three. The loads stay at 1 throughout.
    QCOMPARE(a->activations, 3);
    QCOMPARE(a->loads, 1);
    QCOMPARE(b->loads, 1);
}

// The host's own activation right after showing and the platform's event that follows are one.
void TestWindowHost::oneActivationRunsItOnce() {
    WindowHost& host = WindowHost::instance();
    auto* a = host.objectAs<CountingWindow>(QStringLiteral("A"));
    host.show(QStringLiteral("A"));
    settle();
    QCOMPARE(QApplication::activeWindow(), a->form());
    QCOMPARE(a->activations, 1);
    // A is already active, so neither this nor the show that follows is a return from another
    // window, and the count stays at 1.
    QVERIFY(clickOnto(a->form()));
    host.show(QStringLiteral("A"));
    settle();
    QCOMPARE(a->activations, 1);
    auto* b = host.objectAs<CountingWindow>(QStringLiteral("B"));
    host.show(QStringLiteral("B"));
    // No settle() between the two shows: the platform's events for B and A arrive together
    // afterwards and must not be counted on top of the host's own activations.
    host.show(QStringLiteral("A"));
    settle();
    QCOMPARE(a->activations, 2);
    QCOMPARE(b->activations, 1);
}

// A message box or a file dialog that a window opens is no window of the program: returning from
// it is no new activation.
void TestWindowHost::aMessageBoxIsNoOtherWindow() {
    WindowHost& host = WindowHost::instance();
    auto* a = host.objectAs<CountingWindow>(QStringLiteral("A"));
    host.show(QStringLiteral("A"));
    settle();
    // A plain widget that is not registered with the host, as a message box would be. It really
    // takes the focus, so A is truly reactivated below.
    QWidget box;
    box.setWindowTitle(QStringLiteral("Brelunda"));
    box.show();
    QVERIFY(clickOnto(&box));
    box.close();
    QVERIFY(clickOnto(a->form()));
    settle();
    QCOMPARE(a->activations, 1);
}

void TestWindowHost::aHiddenModalWindowIsActivatedAgain() {
    WindowHost& host = WindowHost::instance();
    auto* a = host.objectAs<CountingWindow>(QStringLiteral("A"));
    auto* b = host.objectAs<CountingWindow>(QStringLiteral("B"));
    host.show(QStringLiteral("A"));
    settle();
    // The second round finds B loaded but hidden: it must be activated again without another load.
    for (int shown = 1; shown <= 2; ++shown) {
        // Queued beforehand because showModal() does not return until B is hidden. The form is
        // looked up when the timer fires, as in the first round it does not exist yet.
        QTimer::singleShot(0, [&] { b->form()->hide(); });
        host.showModal(QStringLiteral("B"), a->form());
        QCOMPARE(b->activations, shown);
        QCOMPARE(b->loads, 1);
    }
}

void TestWindowHost::closeKeepsVariablesAndNextShowLoadsAgain() {
    WindowHost& host = WindowHost::instance();
    auto* a = host.objectAs<CountingWindow>(QStringLiteral("A"));
    host.show(QStringLiteral("A"));
    a->kept = QStringLiteral("kalır");
    a->unload();
    // Deletions requested with deleteLater() are not carried out by an ordinary processEvents()
    // here, so they are delivered explicitly before the window is shown again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!a->isLoaded());
    QCOMPARE(a->unloads, 1);
    host.show(QStringLiteral("A"));
    // The next show builds a new form and runs the load step again, while the object and its
    // variable are the same as before.
    QCOMPARE(a->loads, 2);
    QCOMPARE(a->kept, QStringLiteral("kalır"));
}

void TestWindowHost::controlsComeBackFromDesignValues() {
    WindowHost& host = WindowHost::instance();
    auto* a = host.objectAs<CountingWindow>(QStringLiteral("A"));
    host.show(QStringLiteral("A"));
    a->box->setText(QStringLiteral("yazıldı"));
    QCOMPARE(a->form()->findChild<QLineEdit*>(QStringLiteral("Text1")), a->box);
    // Design values are divided by 15 and rounded to pixels: 100 becomes 7, 1200 becomes 80 and
    // 285 becomes 19.
    QCOMPARE(a->box->geometry(), QRect(7, 7, 80, 19));
    a->unload();
    host.show(QStringLiteral("A"));
    // Read through the member again, because the second load has pointed it at a new text box.
    // What was typed went with the old form.
    QCOMPARE(a->box->text(), QString());
}

void TestWindowHost::enterPressesDefaultAndEscCancel() {
    WindowHost& host = WindowHost::instance();
    auto* a = host.objectAs<CountingWindow>(QStringLiteral("A"));
    host.show(QStringLiteral("A"));
    a->box->setFocus();
    // The text box has the focus, so the key must find its way to the form's default button, and
    // Escape likewise to the cancel button.
    QTest::keyClick(a->box, Qt::Key_Return);
    QCOMPARE(a->okClicks, 1);
    QTest::keyClick(a->box, Qt::Key_Escape);
    QCOMPARE(a->cancelClicks, 1);
    // A focused button takes Enter itself.
    a->cancel->setFocus();
    QTest::keyClick(a->cancel, Qt::Key_Return);
    QCOMPARE(a->cancelClicks, 2);
    // The default button must not be pressed as well when another button handles the key.
    QCOMPARE(a->okClicks, 1);
}

void TestWindowHost::endProgramRunsNoClosingStep() {
    WindowHost& host = WindowHost::instance();
    auto* a = host.objectAs<CountingWindow>(QStringLiteral("A"));
    host.show(QStringLiteral("A"));
    host.endProgram();
    QVERIFY(host.programEnded());
    // Once the program has ended, an unload skips the closing step, so a window cannot count on
    // Form_Unload to run at exit.
    a->unload();
    QCOMPARE(a->unloads, 0);
}

void TestWindowHost::discardStartsFresh() {
    WindowHost& host = WindowHost::instance();
    auto* a = host.objectAs<CountingWindow>(QStringLiteral("A"));
    a->kept = QStringLiteral("eski");
    // Unlike unload(), this gives up the object itself, variables included; the old pointer must
    // not be used from here on.
    host.discard(QStringLiteral("A"));
    QCoreApplication::processEvents();
    auto* fresh = host.objectAs<CountingWindow>(QStringLiteral("A"));
    // Checks the content and not the address, since a new object may be given the memory of the
    // old one.
    QVERIFY(fresh->kept.isEmpty());
}

void TestWindowHost::startWindowDesign() {
    WindowHost& host = WindowHost::instance();
    // The real start window is paired with a counting Step 1, so that the effect of its button can
    // be measured.
    host.registerWindow(WindowNames::Start, [] { return std::make_unique<Ana>(); });
    host.registerWindow(WindowNames::Step1,
                        [] { return std::make_unique<CountingWindow>(WindowNames::Step1); });
    host.show(WindowNames::Start);
    FormWidget* form = host.object(WindowNames::Start)->form();
    QCOMPARE(form->windowTitle(), QStringLiteral("Brelunda 2.05"));
    QCOMPARE(form->size(), QSize(379, 352));
    QCOMPARE(form->palette().color(QPalette::Window), QColor(0, 128, 128));
    auto* bilgi = form->findChild<QPushButton*>(QStringLiteral("Command1"));
    auto* cikis = form->findChild<QPushButton*>(QStringLiteral("Command3"));
    QCOMPARE(bilgi->text(), QStringLiteral("Bilgi"));
    QCOMPARE(bilgi->geometry(), QRect(112, 40, 169, 33));
    QCOMPARE(cikis->text(), QStringLiteral("Çıkış"));
    QCOMPARE(cikis->geometry(), QRect(112, 168, 169, 33));
    // Also fixes the Tab order: the exit button comes right after "Bilgi".
    QCOMPARE(bilgi->nextInFocusChain(), cikis);

    // "Bilgi" opens Step 1 and leaves the start window open; a second press only activates it.
    QDir::setCurrent(QDir::tempPath());
    bilgi->click();
    // The current directory was moved away just before the click, so it must be the click that
    // brought it back to the program folder.
    QCOMPARE(QDir::currentPath(), QCoreApplication::applicationDirPath());
    auto* step1 = host.objectAs<CountingWindow>(WindowNames::Step1);
    QVERIFY(step1->isLoaded());
    bilgi->click();
    // The second press found Step 1 loaded and ran no second load.
    QCOMPARE(step1->loads, 1);
    QVERIFY(form->isVisible());

    cikis->click();
    QVERIFY(host.programEnded());
}

void TestWindowHost::lastWindowClosedEndsTheProgram() {
    WindowHost& host = WindowHost::instance();
    host.show(QStringLiteral("A"));
    host.show(QStringLiteral("B"));
    bool stillRunningAfterFirst = false;
    // The timers are set up before exec() and fire inside it, because the end of the program shows
    // only as the event loop returning.
    QTimer::singleShot(0, [&] {
        host.object(QStringLiteral("A"))->unload();
        // The pause gives the loop time to end wrongly after the first window. If it did, the flag
        // would stay false and the last check would fail.
        QTimer::singleShot(50, [&] {
            stillRunningAfterFirst = true;
            host.object(QStringLiteral("B"))->unload();
        });
    });
    // A guard against hanging: if closing B does not end the loop, it exits after five seconds
    // with code 1, and the comparison with 0 fails.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(stillRunningAfterFirst);
}

QTEST_MAIN(TestWindowHost)
#include "test_windowhost.moc"
