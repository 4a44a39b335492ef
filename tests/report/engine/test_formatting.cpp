/*
 * Checks how a Report turns bound records into pages, one page per record. MarkReport is the
 * report under test: its handler runs inside format(), reads the current record through the
 * section's items and shows, moves or hides objects for that page. The tests bind a VectorSource
 * and check that these changes are undone after each page, even when the handler throws, that a
 * page comes out the same in whatever order pages are formatted, and which errors bad pages, rows
 * and columns give.
 */
#include "Report.h"
#include "ReportError.h"
#include "VectorSource.h"

#include <QTest>

using namespace brelunda;

namespace {

// Details section: a field on column 2 and a mark pool of three Wingdings circles that the format
// handler shows and moves for the characters of column 1.
struct MarkReport : Report {
    // item() counts from 1 in the order objects are added: Name is 1, the marks are 2 to 4, Code
    // is 5. An object added before the marks would shift the 2 + i used here and in the tests.
    MarkReport() {
        addDataField(QStringLiteral("Id"), 10);
        addDataField(QStringLiteral("Code"), 10);
        addDataField(QStringLiteral("Name"), 10);
        ReportSection& d = addDetailsSection(QStringLiteral("Section3"), QStringLiteral("D"), 11070);
        d.addField(QStringLiteral("Name"), QStringLiteral("Name"), {QStringLiteral("Arial"), 10, true},
                   QRect(1000, 1000, 4800, 221));
        for (int i = 0; i < 3; ++i)
            d.addText(QStringLiteral("Mark%1").arg(i), QStringLiteral("l"),
                      {QStringLiteral("Wingdings"), 14, true}, QRect(0, 0, 240, 300));
        // The handler captures this, so a copy of the report would still count into the original.
        d.setFormatHandler([this](const FormattingInfo& info) {
            ++formats;
            seen.push_back(info.recordIndex);
            ReportSection& s = details();
            const QString code = s.item(QStringLiteral("Code")).Value();
            // One mark per digit, at most three. Code 45 puts Mark0 at left 240 * 5 = 1200, top
            // 240, and Mark1 at left 240 * 6 = 1440, top 480; Mark2 stays hidden.
            for (int i = 0; i < code.size() && i < 3; ++i) {
                ReportObject& mark = s.item(2 + i);
                mark.setSuppress(false);
                mark.setLeft(240.0 * (code[i].digitValue() + 1));
                mark.setTop(240.0 * (i + 1));
            }
            s.item(QStringLiteral("Name")).setSuppress(code.isEmpty());
            // Thrown last, after marks have been shown and moved, so that a failing run has
            // changes to undo.
            if (throwAt == info.recordIndex)
                throw ReportError(ReportErrorCode::BadValue, QStringLiteral("handler failed"));
        });
        // The code column is read through a hidden field object.
        d.addField(QStringLiteral("Code"), QStringLiteral("Code"), {QStringLiteral("Arial"), 10, false},
                   QRect(0, 0, 100, 100))
            .setSuppress(true);
        for (int i = 0; i < 3; ++i)
            d.item(2 + i).setSuppress(true);
    }
    int formats = 0;
    // Record index at which the handler throws; -1 matches no record.
    int throwAt = -1;
    std::vector<int> seen;
};

std::shared_ptr<VectorSource> records() {
    // The codes call for three marks, none, one and two. The empty code comes right after the
    // longest, so marks left over from the first record would show on the second page.
    return std::make_shared<VectorSource>(std::vector<std::vector<QString>>{
        {"1", "123", "Ayşe"}, {"2", "", "Ömer"}, {"3", "9", "Işıl"}, {"4", "45", "İlker"}});
}

// What a page shows, as comparable text: one line per item.
QStringList describe(const FormattedPage& page) {
    QStringList lines;
    for (const PageItem& item : page.items)
        lines << QStringLiteral("%1 %2 %3,%4 %5 [%6,%7]")
                     .arg(item.name)
                     .arg(int(item.kind))
                     .arg(item.frame.left())
                     .arg(item.frame.top())
                     .arg(item.text)
                     .arg(item.shape.left())
                     .arg(item.shape.top());
    return lines;
}

} // namespace

class TestFormatting : public QObject {
    Q_OBJECT
private slots:
    void onePagePerRecordInOrder();
    void fieldsMeetColumnsByPosition();
    void handlerRunsOncePerFormattedRecord();
    void handlerChangesLastForTheirRecordOnly();
    void changesMadeOutsideFormattingStay();
    void randomAccessEqualsSequentialRun();
    void failingHandlerLeavesObjectsAsTheyWere();
    void unreadableRecordFailsThePageOnly();
    void pagesOutsideTheRecordsFail();
    void shortRecordShowsEmptyField();
    void bindingReplacesEarlierRecords();
    void noRecordsNoPages();
};

void TestFormatting::onePagePerRecordInOrder() {
    MarkReport report;
    report.bind(records());
    QCOMPARE(report.pageCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const FormattedPage page = report.format(i);
        QCOMPARE(page.pageIndex, i);
        QCOMPARE(page.recordIndex, i);
        QCOMPARE(qRound(page.paperSize.width()), 11906);
        QCOMPARE(qRound(page.paperSize.height()), 16838);
    }
}

void TestFormatting::fieldsMeetColumnsByPosition() {
    MarkReport report;
    // Column names of the source play no part: position 3 is the name whatever it is called.
    report.bind(records());
    QCOMPARE(report.format(2).find(QStringLiteral("Name"))->text, QStringLiteral("Işıl"));
}

void TestFormatting::handlerRunsOncePerFormattedRecord() {
    MarkReport report;
    report.bind(records());
    report.format(3);
    report.format(0);
    report.format(3);
    // Page 3 is asked for twice and the handler runs both times, so a page is formatted anew on
    // each call.
    QCOMPARE(report.formats, 3);
    QCOMPARE(report.seen, (std::vector<int>{3, 0, 3}));
    QVERIFY(!report.formatting());
}

void TestFormatting::handlerChangesLastForTheirRecordOnly() {
    MarkReport report;
    report.bind(records());
    const FormattedPage first = report.format(0);
    QVERIFY(first.find(QStringLiteral("Mark0")));
    // The third character of 123 gives left 240 * (3 + 1) = 960 and top 240 * (2 + 1) = 720.
    QCOMPARE(first.find(QStringLiteral("Mark2"))->frame.topLeft(), QPoint(960, 720));
    // After formatting, every object is as it was before.
    for (int i = 0; i < 3; ++i) {
        ReportObject& mark = report.details().item(2 + i);
        QVERIFY(mark.Suppress());
        QCOMPARE(mark.frame(), QRect(0, 0, 240, 300));
    }
    // The record without a code shows no mark of the record before it.
    const FormattedPage second = report.format(1);
    for (const PageItem& item : second.items)
        QVERIFY2(!item.name.startsWith(u"Mark"), qPrintable(item.name));
    QVERIFY(!second.find(QStringLiteral("Name")));
}

void TestFormatting::changesMadeOutsideFormattingStay() {
    MarkReport report;
    report.bind(records());
    ReportObject& name = report.details().item(QStringLiteral("Name"));
    name.setLeft(850.5);
    name.setFontSize(12);
    report.format(0);
    report.format(1);
    // 850.5 reads back as 850, not rounded up to 851. Formatting restores the state from just
    // before each page, not the one the constructor set, so the new position and font size
    // survive.
    QCOMPARE(name.Left(), 850);
    QCOMPARE(name.Font().size, 12.0);
    QCOMPARE(report.format(2).find(QStringLiteral("Name"))->frame.left(), 850);
}

void TestFormatting::randomAccessEqualsSequentialRun() {
    MarkReport sequential;
    sequential.bind(records());
    std::vector<QStringList> inOrder;
    for (int i = 0; i < 4; ++i)
        inOrder.push_back(describe(sequential.format(i)));

    MarkReport random;
    random.bind(records());
    // Pages 3 and 0 come up twice and out of order, so anything carried over from an earlier page
    // would differ from the sequential run.
    for (int i : {3, 1, 0, 2, 3, 0})
        QCOMPARE(describe(random.format(i)), inOrder[i]);
}

void TestFormatting::failingHandlerLeavesObjectsAsTheyWere() {
    MarkReport report;
    report.bind(records());
    report.throwAt = 0;
    QVERIFY_THROWS_EXCEPTION(ReportError, report.format(0));
    QVERIFY(!report.formatting());
    // Mark0 had been shown and moved to left 480, top 240 when the handler threw; it must be
    // hidden and back in place.
    QVERIFY(report.details().item(2).Suppress());
    QCOMPARE(report.details().item(2).frame(), QRect(0, 0, 240, 300));
    report.throwAt = -1;
    QVERIFY(report.format(0).find(QStringLiteral("Mark0")));
}

void TestFormatting::unreadableRecordFailsThePageOnly() {
    MarkReport report;
    auto source = records();
    source->failingRow = 1;
    report.bind(source);
    QVERIFY_THROWS_EXCEPTION(ReportError, report.format(1));
    // The row is read before the handler is called, so the handler did not run for the failed
    // page.
    QCOMPARE(report.formats, 0);
    QVERIFY(!report.formatting());
    QCOMPARE(report.format(2).find(QStringLiteral("Name"))->text, QStringLiteral("Işıl"));
}

void TestFormatting::pagesOutsideTheRecordsFail() {
    MarkReport report;
    report.bind(records());
    // Valid pages are 0 to 3: this tries one below, the first past the end and one far beyond. The
    // exception is caught by hand because its code is checked, not just its type.
    for (int page : {-1, 4, 1000}) {
        try {
            report.format(page);
            QFAIL("formatted a page that does not exist");
        } catch (const ReportError& e) {
            QCOMPARE(e.code(), ReportErrorCode::PageMissing);
        }
    }
}

void TestFormatting::shortRecordShowsEmptyField() {
    MarkReport report;
    report.bind(std::make_shared<VectorSource>(std::vector<std::vector<QString>>{{"1", "5"}}));
    // Replaces the handler MarkReport set. The record has two values for three declared fields:
    // reading the third with Value() throws, while the page shows it as empty text.
    report.details().setFormatHandler([&](const FormattingInfo&) {
        try {
            report.details().item(QStringLiteral("Name")).Value();
            QFAIL("read a column the record does not have");
        } catch (const ReportError& e) {
            QCOMPARE(e.code(), ReportErrorCode::ColumnMissing);
        }
    });
    const FormattedPage page = report.format(0);
    QCOMPARE(page.find(QStringLiteral("Name"))->text, QString());
}

void TestFormatting::bindingReplacesEarlierRecords() {
    MarkReport report;
    report.bind(records());
    // A page is formatted first, so that values kept from the old records would show up after the
    // second bind.
    report.format(0);
    report.bind(std::make_shared<VectorSource>(std::vector<std::vector<QString>>{{"9", "7", "Yeni"}}));
    QCOMPARE(report.pageCount(), 1);
    QCOMPARE(report.format(0).find(QStringLiteral("Name"))->text, QStringLiteral("Yeni"));
}

void TestFormatting::noRecordsNoPages() {
    MarkReport report;
    // A report with nothing bound and one bound to an empty source both have zero pages.
    QCOMPARE(report.pageCount(), 0);
    report.bind(std::make_shared<VectorSource>(std::vector<std::vector<QString>>{}));
    QCOMPARE(report.pageCount(), 0);
    QVERIFY_THROWS_EXCEPTION(ReportError, report.format(0));
}

QTEST_MAIN(TestFormatting)
#include "test_formatting.moc"
