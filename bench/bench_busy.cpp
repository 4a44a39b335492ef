// Times what a locked database costs the Step 1 window: ten keystrokes into "Form çeşidi"
// (Combo2; each one loads the form type typed so far) and then the lower "Kaydet", first on a free
// file, then while another process holds the write lock (BEGIN IMMEDIATE: reads go on, writes
// wait) and while it holds an exclusive lock (BEGIN EXCLUSIVE: reads wait as well). Prints every
// keystroke's time beside the same keystroke on the free file.

#include "LockHolder.h"
#include "LockWait.h"
#include "ScriptedDialogs.h"
#include "Step2Fixture.h"
#include "TableLayouts.h"
#include "WindowHost.h"
#include "WindowNames.h"
#include "frmPencere.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

using namespace brelunda;

namespace {

const QString Typed = QStringLiteral("yilsonu10b");
constexpr int RegisteredFormTypes = 10;

struct Timings {
    std::vector<double> keystrokesMs;
    double saveMs = 0;
    qsizetype messages = 0;
};

QString databasePath() {
    return QCoreApplication::applicationDirPath() + u'/' + DatabaseFileName;
}

void makeDatabase() {
    QFile::remove(databasePath());
    std::shared_ptr<Database> db = makeFormTypeDatabase(databasePath());
    std::unique_ptr<Recordset> kod = db->openTable(KodTable);
    db->beginTransaction();
    for (int k = 1; k <= RegisteredFormTypes; ++k) {
        const QString code = QStringLiteral("%1").arg(k, 3, 10, QChar(u'0'));
        kod->addNew();
        kod->setValue(0, code);
        kod->setValue(1, QStringLiteral("SINAV %1").arg(k));
        kod->update();
        writeSabitRow(*db, code, {{QStringLiteral("Ad"), QStringLiteral("2,5"), QStringLiteral("3")}},
                      {{QStringLiteral("TC"), QStringLiteral("1")}});
    }
    db->commit();
}

double msSince(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

// The window is opened on the free file, as the operator had it before the other program
// took its lock.
Timings typeAndSave(ScriptedDialogs& dialogs, std::optional<LockHolder::Kind> lock, int keys) {
    WindowHost& host = WindowHost::instance();
    host.show(WindowNames::Step1);
    auto* step1 = host.objectAs<frmPencere>(WindowNames::Step1);
    QComboBox* names = step1->Combo2();
    names->setFocus();
    QApplication::processEvents();

    std::unique_ptr<LockHolder> holder;
    if (lock) {
        holder = std::make_unique<LockHolder>(databasePath(), *lock);
        if (!holder->isHeld()) {
            std::fprintf(stderr, "no lock: %s\n", qPrintable(holder->error()));
            std::exit(1);
        }
    }
    const qsizetype messagesBefore = dialogs.messages.size();
    Timings out;
    for (QChar c : Typed.left(keys)) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(names, c.toLatin1());
        out.keystrokesMs.push_back(msSince(timer));
    }
    if (names->currentText() != Typed.left(keys)) {
        std::fprintf(stderr, "typed \"%s\"\n", qPrintable(names->currentText()));
        std::exit(1);
    }
    QElapsedTimer timer;
    timer.start();
    step1->button(QStringLiteral("Command3"))->click();
    out.saveMs = msSince(timer);
    out.messages = dialogs.messages.size() - messagesBefore;
    holder.reset();
    step1->unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return out;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double total(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum;
}

} // namespace

// bench_busy [keystrokes]: fewer than ten keystrokes keep a run short where every one waits long.
int main(int argc, char** argv) {
    const int keys = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, int(Typed.size())) : int(Typed.size());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto scripted = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs& dialogs = *scripted;
    setDialogService(std::move(scripted));
    WindowHost::instance().registerWindow(WindowNames::Step1, [] { return std::make_unique<frmPencere>(); });

    struct Case {
        const char* title;
        std::optional<LockHolder::Kind> lock;
    };
    const Case cases[] = {{"free file", std::nullopt},
                          {"write lock held (BEGIN IMMEDIATE)", LockHolder::Kind::Write},
                          {"exclusive lock held (BEGIN EXCLUSIVE)", LockHolder::Kind::Exclusive}};
    std::vector<Timings> results;
    for (const Case& c : cases) {
        // No case may find the file still refused from the one before.
        std::this_thread::sleep_for(LockWait::HoldOff * 2);
        makeDatabase();
        results.push_back(typeAndSave(dialogs, c.lock, keys));
    }
    QFile::remove(databasePath());

    std::printf("Step 1, %d form types registered: %d keystrokes into Combo2 (\"%s\"), then \"Kaydet\"\n",
                RegisteredFormTypes, keys, qPrintable(Typed.left(keys)));
    std::printf("  key  ");
    for (const Case& c : cases)
        std::printf("  %-38s", c.title);
    std::printf("\n");
    for (int k = 0; k < keys; ++k) {
        std::printf("  %c    ", Typed[k].toLatin1());
        for (const Timings& t : results)
            std::printf("  %10.1f ms%26s", t.keystrokesMs[size_t(k)], "");
        std::printf("\n");
    }
    std::printf("  median");
    for (const Timings& t : results)
        std::printf(" %10.1f ms%27s", median(t.keystrokesMs), "");
    std::printf("\n  total ");
    for (const Timings& t : results)
        std::printf(" %10.1f ms%27s", total(t.keystrokesMs), "");
    std::printf("\n  Kaydet");
    for (const Timings& t : results)
        std::printf(" %10.1f ms, %lld message(s)%13s", t.saveMs, static_cast<long long>(t.messages), "");
    std::printf("\n");
    return 0;
}
