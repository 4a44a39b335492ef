/*
 * Tests the file and folder dialogs, the change to the program folder and the lookup of a form
 * type code by name. Dialog answers come from a ScriptedDialogs that init() installs and cleanup()
 * replaces with the earlier service, so no real dialog opens. The lookup tests build small
 * databases in temporary folders and reach them through the process's current directory, which
 * therefore has to be set before the lookup is called.
 */
#include "Database.h"
#include "Dialogs.h"
#include "FileDialog.h"
#include "LookupFormTypeCode.h"
#include "ProgramFolder.h"
#include "ScriptedDialogs.h"
#include "TableLayouts.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace brelunda;

namespace {

// Label and pattern are separate parts, each ended by a NUL character. The scripted dialog is
// expected to receive just the label part.
const QString FmtFilter =
    QStringLiteral("FMT Dosyaları (*.fmt)") + QChar(u'\0') + QStringLiteral("*.fmt") + QChar(u'\0');

} // namespace

class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showOpenRemembersTheChosenFile();
    void showOpenCancelKeepsTheRememberedFile();
    void showOpenRefusesAPathLongerThanItsBuffer_data();
    void showOpenRefusesAPathLongerThanItsBuffer();
    void browseForFolderCancelGivesEmpty();
    void enterProgramFolder();
    void lookupFormTypeCode_data();
    void lookupFormTypeCode();
    void lookupFormTypeCodeOnEmptyTable();
    void lookupFormTypeCodeWithoutDatabase();

private:
    // Not owned: it points into the installed service and may be used only between init() and
    // cleanup().
    ScriptedDialogs* m_dialogs = nullptr;
    std::unique_ptr<DialogService> m_previous;
    // Lives as long as the test object, so the rows of lookupFormTypeCode share one database file.
    QTemporaryDir m_dir;
};

void TestHelpers::init() {
    auto scripted = std::make_unique<ScriptedDialogs>();
    m_dialogs = scripted.get();
    // The call hands back the service that was installed before, which has to be kept so that
    // cleanup() can restore it.
    m_previous = setDialogService(std::move(scripted));
}

void TestHelpers::cleanup() {
    setDialogService(std::move(m_previous));
}

void TestHelpers::showOpenRemembersTheChosenFile() {
    clsDialog dialog;
    // Two scripted answers, used in order, one for each ShowOpen call below.
    m_dialogs->files = {QStringLiteral("/data/sinav/kagit.fmt"), QStringLiteral("/data/sinav/ikinci.fmt")};
    QCOMPARE(dialog.ShowOpen(nullptr, QStringLiteral("Dosya Aç"), QString(), FmtFilter, 2048),
             QStringLiteral("/data/sinav/kagit.fmt"));
    QCOMPARE(dialog.ShowOpen(nullptr, QStringLiteral("Dosya Aç"), QString(), FmtFilter, 2048),
             QStringLiteral("/data/sinav/ikinci.fmt"));
    QCOMPARE(m_dialogs->questions.size(), 2);
    QCOMPARE(m_dialogs->questions[0].startPath, QString());
    // The second question starts at the file chosen in the first, which is how the remembered name
    // takes effect.
    QCOMPARE(m_dialogs->questions[1].startPath, QStringLiteral("/data/sinav/kagit.fmt"));
    QCOMPARE(m_dialogs->questions[0].filter, QStringLiteral("FMT Dosyaları (*.fmt)"));
    QVERIFY(m_dialogs->questions[0].pathMustExist);
    QCOMPARE(dialog.RememberedFileName, QStringLiteral("/data/sinav/ikinci.fmt"));
}

void TestHelpers::showOpenCancelKeepsTheRememberedFile() {
    clsDialog dialog;
    m_dialogs->files = {QStringLiteral("/data/liste.xls")};
    dialog.ShowOpen(nullptr, QStringLiteral("Dosya Aç"), QString(), FmtFilter, 2048);
    // The one scripted answer is used up by the call above, so this call plays an operator who
    // cancels. The remembered name must survive it.
    QCOMPARE(dialog.ShowOpen(nullptr, QStringLiteral("Dosya Aç"), QString(), FmtFilter, 2048), QString());
    QCOMPARE(dialog.RememberedFileName, QStringLiteral("/data/liste.xls"));
}

void TestHelpers::showOpenRefusesAPathLongerThanItsBuffer_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("returned");
    // The limit lies between these two rows: 254 is the longest path returned and 255 is the first
    // one refused.
    QTest::newRow("254 characters fit") << 254 << true;
    QTest::newRow("255 characters do not") << 255 << false;
    QTest::newRow("far too long") << 4000 << false;
}

// The dialog's file-name buffer holds 254 characters: a longer choice fails like a cancel.
void TestHelpers::showOpenRefusesAPathLongerThanItsBuffer() {
    QFETCH(int, length);
    QFETCH(bool, returned);
    const QString earlier = QStringLiteral("/data/onceki.fmt");
    const QString prefix = QStringLiteral("/data/");
    // The prefix takes 6 characters and the suffix 4, so a length of 254 needs 244 fillers. The
    // filler is a letter of two bytes in UTF-8, which makes that path 498 bytes long; the limit
    // must therefore count characters, not bytes.
    const QString chosen = prefix + QString(length - prefix.size() - 4, QChar(u'ş')) + QStringLiteral(".fmt");
    QCOMPARE(chosen.size(), length);
    clsDialog dialog;
    m_dialogs->files = {earlier, chosen};
    dialog.ShowOpen(nullptr, QStringLiteral("Dosya Aç"), QString(), FmtFilter, 2048);
    QCOMPARE(dialog.ShowOpen(nullptr, QStringLiteral("Dosya Aç"), QString(), FmtFilter, 2048),
             returned ? chosen : QString());
    // A refused path must not replace the remembered one, so the name from the first call is still
    // there.
    QCOMPARE(dialog.RememberedFileName, returned ? chosen : earlier);
}

void TestHelpers::browseForFolderCancelGivesEmpty() {
    // No folder is scripted yet, which stands for a cancel.
    QCOMPARE(BrowseForFolder(QStringLiteral("Klasör seç")), QString());
    m_dialogs->folders = {QStringLiteral("/data/resimler")};
    QCOMPARE(BrowseForFolder(QStringLiteral("Klasör seç")), QStringLiteral("/data/resimler"));
}

void TestHelpers::enterProgramFolder() {
    // Move somewhere else first, or the check could pass merely because the test was started from
    // the program folder.
    QDir::setCurrent(QDir::tempPath());
    EnterProgramFolder();
    QCOMPARE(QDir::currentPath(), QCoreApplication::applicationDirPath());
}

void TestHelpers::lookupFormTypeCode_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // Names match without regard to letter case, but by Turkish rules: i pairs with İ and ı with
    // I. Plain case folding would miss "istanbul" against "İSTANBUL".
    QTest::newRow("exact") << "VİZE"
                           << "001";
    QTest::newRow("letter case") << "vize"
                                 << "001";
    QTest::newRow("turkish dotted i") << "istanbul"
                                      << "002";
    QTest::newRow("turkish dotless i") << "ıspARTA"
                                       << "003";
    // An apostrophe is part of the name. It has to be found when stored, and must not change the
    // meaning of the search when it is not.
    QTest::newRow("apostrophe stored") << "O'NEIL SINAVI"
                                       << "004";
    QTest::newRow("apostrophe not stored") << "VİZE' OR '1'='1"
                                           << "";
    // No stored name is a bare percent sign, so a result here would mean that it was taken as a
    // wildcard.
    QTest::newRow("percent is literal") << "%"
                                        << "";
    QTest::newRow("empty code counts as none") << "KODSUZ"
                                               << "";
    QTest::newRow("unknown") << "FİNAL"
                             << "";
}

void TestHelpers::lookupFormTypeCode() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(DatabaseFileName);
    // The first data row creates the file and later rows reuse it. The table handle and the
    // database go out of scope with this block, before the lookup opens the file itself.
    if (!QFile::exists(path)) {
        auto db = Database::create(path);
        db->createTable(KodTable, kodLayout());
        auto rs = db->openTable(KodTable);
        const QList<QPair<QString, QString>> rows{{"001", "VİZE"},
                                                  {"002", "İSTANBUL"},
                                                  {"003", "ISPARTA"},
                                                  {"004", "O'NEIL SINAVI"},
                                                  {"", "KODSUZ"}};
        for (const auto& [code, n] : rows) {
            // A record is written by addNew(), then its values by column index (0 the code, 1 the
            // name), then update().
            rs->addNew();
            rs->setValue(0, code);
            rs->setValue(1, n);
            rs->update();
        }
    }
    // The lookup receives a table name but no path, so the current directory decides which
    // database it reads.
    QDir::setCurrent(m_dir.path());
    QCOMPARE(LookupFormTypeCode(KodTable, name), expected);
}

void TestHelpers::lookupFormTypeCodeOnEmptyTable() {
    QTemporaryDir dir;
    // The database is a temporary of this statement, so it is gone before the lookup runs.
    Database::create(dir.filePath(DatabaseFileName))->createTable(KodTable, kodLayout());
    QDir::setCurrent(dir.path());
    QCOMPARE(LookupFormTypeCode(KodTable, QStringLiteral("VİZE")), QString());
}

void TestHelpers::lookupFormTypeCodeWithoutDatabase() {
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QVERIFY_THROWS_EXCEPTION(DbError, LookupFormTypeCode(KodTable, QStringLiteral("VİZE")));
    // A failed lookup must not leave a new, empty database behind.
    QVERIFY(!QFile::exists(dir.filePath(DatabaseFileName)));
}

QTEST_MAIN(TestHelpers)
#include "test_helpers.moc"
