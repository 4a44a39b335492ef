/*
 * Checks that an exception thrown inside a window's load or activation step ends as one message to
 * the operator while the program keeps running. The test plants a throwing function in a
 * FailingWindow, triggers the step through a real click or a platform activation, and reads the
 * messages that ScriptedDialogs recorded. The window host is one shared instance, so it is reset
 * and given its window factories before a test, and reset again afterwards.
 */
#include "Ana.h"
#include "ControlBuilder.h"
#include "DbError.h"
#include "Dialogs.h"
#include "ScriptedDialogs.h"
#include "WindowHost.h"
#include "WindowNames.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <new>
#include <stdexcept>

using namespace brelunda;

namespace {

// A window whose load and activation steps throw what a test gives them, once each.
class FailingWindow : public WindowObject {
public:
    explicit FailingWindow(const QString& name) : WindowObject(name) {}
    // Set this after the object exists but before the step runs; an empty function means the step
    // succeeds.
    std::function<void()> failOnLoad;
    std::function<void()> failOnActivate;
    int loads = 0;
    int activations = 0;

protected:
    FormWidget* createForm(QWidget* owner) override {
        return new FormWidget(name(), 3000, 2000, QColor(0, 128, 128), owner);
    }
    void Form_Load() override {
        ++loads;
        // The exchange empties the member before the call. Clearing it after fail() would not
        // happen, because the throw leaves the method, and the next load would fail again. The
        // counter above rises first, so a failed attempt is counted too.
        if (auto fail = std::exchange(failOnLoad, nullptr))
            fail();
    }
    void Form_Activate() override {
        ++activations;
        if (auto fail = std::exchange(failOnActivate, nullptr))
            fail();
    }
};

using Failure = std::function<void()>;

void settle() {
    // Two rounds, because handling the first batch of events can queue more.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

// Lets the function type travel through a QVariant, which is how test columns are stored. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Failure)

class TestHandlerBoundary : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { WindowHost::instance().reset(); }
    void unexpectedFailureInAClick_data();
    void unexpectedFailureInAClick();
    void unexpectedFailureInAnActivation();

private:
    FailingWindow* step1() { return WindowHost::instance().objectAs<FailingWindow>(WindowNames::Step1); }
    ScriptedDialogs* m_dialogs = nullptr;
};

void TestHandlerBoundary::init() {
    WindowHost& host = WindowHost::instance();
    host.reset();
    host.registerWindow(WindowNames::Start, [] { return std::make_unique<Ana>(); });
    host.registerWindow(WindowNames::Step1,
                        [] { return std::make_unique<FailingWindow>(WindowNames::Step1); });
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // Keep the raw pointer before the move, since ownership goes to the dialog service and the
    // tests still need to read the messages.
    m_dialogs = dialogs.get();
    setDialogService(std::move(dialogs));
}

void TestHandlerBoundary::unexpectedFailureInAClick_data() {
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("message");
    // The expected text depends on the exception type. The runtime_error's own wording, "index out
    // of range", must not reach the operator, and neither must the "locked" detail of the DbError.
    QTest::newRow("out of memory") << Failure([] { throw std::bad_alloc(); })
                                   << "İşlem tamamlanamadı: bellek yetersiz.";
    QTest::newRow("a bug") << Failure([] { throw std::runtime_error("index out of range"); })
                           << "İşlem tamamlanamadı: beklenmeyen bir hata oluştu.";
    QTest::newRow("a store failure no step skipped")
        << Failure([] { throw DbError(DbErrorCode::Busy, QStringLiteral("locked")); })
        << "İşlem tamamlanamadı: veritabanı başka bir program tarafından kullanılıyor.";
}

// "Bilgi" opens Step 1, whose load step fails as nothing in it expected: the click ends with one
// message, the program goes on, and the next click opens Step 1.
void TestHandlerBoundary::unexpectedFailureInAClick() {
    QFETCH(Failure, failure);
    QFETCH(QString, message);
    WindowHost& host = WindowHost::instance();
    host.show(WindowNames::Start);
    // Asking for the object creates it without loading it, which leaves time to plant the failure
    // before the click triggers the load.
    step1()->failOnLoad = failure;
    auto* bilgi =
        host.object(WindowNames::Start)->form()->findChild<QPushButton*>(QStringLiteral("Command1"));
    QTest::mouseClick(bilgi, Qt::LeftButton);
    QCOMPARE(m_dialogs->messages, QStringList{message});

    bool loopRuns = false;
    // A zero timer fires only if the event loop still dispatches, so this shows that the exception
    // did not stop it.
    QTimer::singleShot(0, [&] { loopRuns = true; });
    QTRY_VERIFY(loopRuns);
    QVERIFY(!host.programEnded());

    QTest::mouseClick(bilgi, Qt::LeftButton);
    QVERIFY(step1()->isLoaded());
    QVERIFY(step1()->form()->isVisible());
    QCOMPARE(m_dialogs->messages.size(), 1);
}

// The platform's activation of a window runs its activation step inside the event loop too.
void TestHandlerBoundary::unexpectedFailureInAnActivation() {
    WindowHost& host = WindowHost::instance();
    host.show(WindowNames::Step1);
    host.show(WindowNames::Start);
    settle();
    // Planted after settle(), so that an activation still queued from the two shows cannot use up
    // the failure early.
    step1()->failOnActivate = [] { throw std::bad_alloc(); };
    step1()->form()->activateWindow();
    // The first activation came from showing Step 1, and the second is the one that throws.
    QTRY_COMPARE(step1()->activations, 2);
    QCOMPARE(m_dialogs->messages, QStringList{QStringLiteral("İşlem tamamlanamadı: bellek yetersiz.")});

    host.object(WindowNames::Start)->form()->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), host.object(WindowNames::Start)->form());
    step1()->form()->activateWindow();
    QTRY_COMPARE(step1()->activations, 3);
    // The failure was used up by the second activation, so the third passes and adds no message.
    QCOMPARE(m_dialogs->messages.size(), 1);
}

QTEST_MAIN(TestHandlerBoundary)
#include "test_handlerboundary.moc"
