/*
 * Checks the object model of a report: finding sections and objects, setting their properties, and
 * turning them into the page items that get drawn. SmallReport provides a fixed layout that the
 * tests address by position, so its order of creation matters. Tests of properties change or read
 * objects directly; tests of drawing bind a one-row source, call format(0) and examine the
 * resulting item. Expected errors are passed as callables through failureOf(), which turns a
 * ReportError into a comparable code.
 */
#include "Report.h"
#include "ReportError.h"
#include "VectorSource.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QTest>
#include <cmath>
#include <functional>
#include <limits>

using namespace brelunda;

// QtTest keeps column values as QVariant, so the callables used as test data are registered as
// metatypes.
Q_DECLARE_METATYPE(std::function<void(ReportObject&)>)
Q_DECLARE_METATYPE(std::function<void(Report&)>)

namespace {

// Returns nothing when the step succeeds, so comparing with an expected code fails both for a
// missing error and for a wrong one. Exceptions other than ReportError pass through and fail the
// test.
std::optional<ReportErrorCode> failureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const ReportError& e) {
        return e.code();
    }
    return std::nullopt;
}

// A small report: data fields A, B, C; a details section "Body" (key "D") with a text, a field on
// B and a picture; a page header with one label.
struct SmallReport : Report {
    SmallReport() {
        // The order gives the column numbers, counted from 0: A is 0, B is 1 and C is 2.
        addDataField(QStringLiteral("A"), 10);
        addDataField(QStringLiteral("B"), 10);
        addDataField(QStringLiteral("C"), 10);
        ReportSection& header = addSection(QStringLiteral("Head"), 226);
        header.addText(QStringLiteral("Label"), QStringLiteral("x"), {QStringLiteral("Arial"), 10, false},
                       QRect(0, 0, 500, 221));
        ReportSection& body = addDetailsSection(QStringLiteral("Body"), QStringLiteral("D"), 11070);
        // Objects take positions in the order they are added: Caption is 1, Value is 2 and Photo
        // is 3. The tests below rely on these numbers.
        body.addText(QStringLiteral("Caption"), QStringLiteral("Ad"), {QStringLiteral("Arial"), 10, true},
                     QRect(100, 200, 2000, 221));
        body.addField(QStringLiteral("Value"), QStringLiteral("B"),
                      {QStringLiteral("Times New Roman"), 12, false}, QRect(300, 400, 4800, 265));
        body.addPicture(QStringLiteral("Photo"), QRect(500, 600, 1000, 1200));
    }
};

} // namespace

class TestReportObjects : public QObject {
    Q_OBJECT
private slots:
    void collectionByPositionAndName();
    void missingObjectsAndSectionsFail_data();
    void missingObjectsAndSectionsFail();
    void positionsRoundHalfToEven_data();
    void positionsRoundHalfToEven();
    void refusedValuesLeaveTheObjectUnchanged_data();
    void refusedValuesLeaveTheObjectUnchanged();
    void membersOfTheWrongKindFail_data();
    void membersOfTheWrongKindFail();
    void valueOutsideFormattingFails();
    void windowsFontsAreDrawnWithLiberation_data();
    void windowsFontsAreDrawnWithLiberation();
    void wingdingsGlyphsBecomeShapes_data();
    void wingdingsGlyphsBecomeShapes();
    void textWiderThanItsFrameIsCut();
    void designPictureIsBlankWhite();
    void namesAreUniqueInTheReport();
};

void TestReportObjects::collectionByPositionAndName() {
    SmallReport report;
    ReportSection& body = report.section(QStringLiteral("D"));
    // Addresses are compared, not contents: key, name and details() must lead to the same section
    // object.
    QCOMPARE(&body, &report.section(QStringLiteral("Body")));
    QCOMPARE(&body, &report.details());
    QCOMPARE(body.height(), 11070);
    QCOMPARE(report.section(QStringLiteral("Head")).height(), 226);
    QCOMPARE(body.count(), 3);
    QCOMPARE(body.item(1).Name(), QStringLiteral("Caption"));
    QCOMPARE(body.item(2).Name(), QStringLiteral("Value"));
    QCOMPARE(body.item(3).Name(), QStringLiteral("Photo"));
    QCOMPARE(&body.item(QStringLiteral("Value")), &body.item(2));
    QCOMPARE(&report.object(QStringLiteral("Photo")), &body.item(3));
    QCOMPARE(body.positionOf(QStringLiteral("Photo")), 3);
    // Label exists, but in the page header. Seen from this section it is absent, and positionOf
    // answers 0, which is never a valid position because counting starts at 1. find() gives null
    // in the same case, while item() throws.
    QCOMPARE(body.positionOf(QStringLiteral("Label")), 0);
    QVERIFY(body.find(QStringLiteral("Label")) == nullptr);
    QCOMPARE(body.item(2).kind(), ReportObjectKind::Field);
    QCOMPARE(body.item(2).column(), 1);
    QCOMPARE(body.item(2).frame(), QRect(300, 400, 4800, 265));
}

void TestReportObjects::missingObjectsAndSectionsFail_data() {
    QTest::addColumn<std::function<void(Report&)>>("step");
    QTest::addColumn<int>("code");
    // The codes travel through the table as int and are cast back in the test.
    const int missing = int(ReportErrorCode::ObjectMissing);
    QTest::newRow("position 0") << std::function<void(Report&)>([](Report& r) { r.details().item(0); })
                                << missing;
    // The section has three objects, so 4 is the first position past the end.
    QTest::newRow("position past the end")
        << std::function<void(Report&)>([](Report& r) { r.details().item(4); }) << missing;
    QTest::newRow("name of another section")
        << std::function<void(Report&)>([](Report& r) { r.details().item(QStringLiteral("Label")); })
        << missing;
    QTest::newRow("name nowhere") << std::function<void(Report&)>([](Report& r) {
        r.object(QStringLiteral("Text120"));
    }) << missing;
    QTest::newRow("section") << std::function<void(Report&)>([](Report& r) {
        r.section(QStringLiteral("Section9"));
    }) << int(ReportErrorCode::SectionMissing);
}

void TestReportObjects::missingObjectsAndSectionsFail() {
    QFETCH(std::function<void(Report&)>, step);
    QFETCH(int, code);
    SmallReport report;
    QCOMPARE(failureOf([&] { step(report); }), std::optional(ReportErrorCode(code)));
}

// A half goes to the even neighbour: 850.5 falls to 850 while 851.5 rises to 852. Plain rounding
// up of halves would give 851 for the first. The other rows show ordinary rounding and a negative
// half.
void TestReportObjects::positionsRoundHalfToEven_data() {
    QTest::addColumn<double>("set");
    QTest::addColumn<int>("stored");
    QTest::newRow("850.5 -> 850") << 850.5 << 850;
    QTest::newRow("851.5 -> 852") << 851.5 << 852;
    QTest::newRow("991.4 -> 991") << 991.4 << 991;
    QTest::newRow("680.6 -> 681") << 680.6 << 681;
    QTest::newRow("-567.5 -> -568") << -567.5 << -568;
}

void TestReportObjects::positionsRoundHalfToEven() {
    QFETCH(double, set);
    QFETCH(int, stored);
    SmallReport report;
    ReportObject& o = report.details().item(1);
    o.setLeft(set);
    o.setTop(set);
    QCOMPARE(o.Left(), stored);
    QCOMPARE(o.Top(), stored);
    // Left and top may be negative, but width and height refuse negative values, so the -567.5 row
    // stops here.
    if (set >= 0) {
        o.setWidth(set);
        o.setHeight(set);
        QCOMPARE(o.Width(), stored);
        QCOMPARE(o.Height(), stored);
    }
}

void TestReportObjects::refusedValuesLeaveTheObjectUnchanged_data() {
    QTest::addColumn<std::function<void(ReportObject&)>>("step");
    using Step = std::function<void(ReportObject&)>;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("left NaN") << Step([=](ReportObject& o) { o.setLeft(nan); });
    // HUGE_VAL is positive infinity.
    QTest::newRow("top infinite") << Step([](ReportObject& o) { o.setTop(HUGE_VAL); });
    // 1e12 is finite but does not fit a 32-bit int, so the range has to be checked before the
    // value is converted.
    QTest::newRow("left 1e12") << Step([](ReportObject& o) { o.setLeft(1e12); });
    QTest::newRow("negative width") << Step([](ReportObject& o) { o.setWidth(-1); });
    QTest::newRow("negative height") << Step([](ReportObject& o) { o.setHeight(-240); });
    QTest::newRow("font size 0") << Step([](ReportObject& o) { o.setFontSize(0); });
    QTest::newRow("font size -10") << Step([](ReportObject& o) { o.setFontSize(-10); });
    QTest::newRow("font size 5000") << Step([](ReportObject& o) { o.setFontSize(5000); });
}

void TestReportObjects::refusedValuesLeaveTheObjectUnchanged() {
    QFETCH(std::function<void(ReportObject&)>, step);
    SmallReport report;
    // Object 2 is the field, which has both a frame and a font, so the same two comparisons serve
    // each row. A setter has to check its value before storing it, or the frame or size would
    // differ here.
    ReportObject& o = report.details().item(2);
    QCOMPARE(failureOf([&] { step(o); }), std::optional(ReportErrorCode::BadValue));
    QCOMPARE(o.frame(), QRect(300, 400, 4800, 265));
    QCOMPARE(o.Font().size, 12.0);
}

// Positions select the kind: 1 is the text, 2 the field, 3 the picture. The arguments are
// otherwise acceptable, for example font size 12, so that the kind is the reason for the error.
void TestReportObjects::membersOfTheWrongKindFail_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<std::function<void(ReportObject&)>>("step");
    using Step = std::function<void(ReportObject&)>;
    QTest::newRow("SetText on a field") << 2 << Step([](ReportObject& o) { o.SetText(QStringLiteral("x")); });
    QTest::newRow("SetText on a picture")
        << 3 << Step([](ReportObject& o) { o.SetText(QStringLiteral("x")); });
    QTest::newRow("Value of a text") << 1 << Step([](ReportObject& o) { o.Value(); });
    QTest::newRow("Font of a picture") << 3 << Step([](ReportObject& o) { o.setFontSize(12); });
    QTest::newRow("picture of a text") << 1 << Step([](ReportObject& o) { o.setPicture(QImage()); });
}

void TestReportObjects::membersOfTheWrongKindFail() {
    QFETCH(int, position);
    QFETCH(std::function<void(ReportObject&)>, step);
    SmallReport report;
    QCOMPARE(failureOf([&] { step(report.details().item(position)); }),
             std::optional(ReportErrorCode::WrongKind));
}

void TestReportObjects::valueOutsideFormattingFails() {
    SmallReport report;
    report.bind(std::make_shared<VectorSource>(std::vector<std::vector<QString>>{{"a", "b", "c"}}));
    // A bound source with a record is not enough: Value() has a record to read only while a page
    // is being formatted.
    QCOMPARE(failureOf([&] { report.details().item(2).Value(); }), std::optional(ReportErrorCode::NoRecord));
}

void TestReportObjects::windowsFontsAreDrawnWithLiberation_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("drawn");
    QTest::newRow("Arial") << "Arial"
                           << "Liberation Sans";
    QTest::newRow("Times New Roman") << "Times New Roman"
                                     << "Liberation Serif";
    QTest::newRow("Courier New") << "Courier New"
                                 << "Liberation Mono";
}

void TestReportObjects::windowsFontsAreDrawnWithLiberation() {
    QFETCH(QString, family);
    QFETCH(QString, drawn);
    SmallReport report;
    ReportObject& caption = report.details().item(1);
    caption.setFont({family, 11, true});
    report.bind(std::make_shared<VectorSource>(std::vector<std::vector<QString>>{{"a", "b", "c"}}));
    const FormattedPage page = report.format(0);
    const PageItem* item = page.find(QStringLiteral("Caption"));
    QVERIFY(item);
    // QFontInfo reports the family really used, not the one asked for, so this needs the
    // Liberation fonts on the machine.
    QCOMPARE(QFontInfo(item->font).family(), drawn);
    QCOMPARE(item->font.pixelSize(), 220); // 11 pt in twips
    QVERIFY(item->font.bold());
    QCOMPARE(item->origin.x(), 100.0);
    // Text items are placed by their baseline, so the font's ascent is added to the frame's top of
    // 200.
    QCOMPARE(item->origin.y(), 200 + QFontMetricsF(item->font).ascent());
}

void TestReportObjects::wingdingsGlyphsBecomeShapes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QRectF>("shape");
    // Circle: 0.6 em across, square: 0.7 em, centred 0.375 em right of and 0.5 em below the corner.
    QTest::newRow("l, 14 pt") << "l" << 14.0 << int(PageItem::Kind::Circle) << QRectF(1021, 2056, 168, 168);
    // With an em of 1920 the side is 1344 and the centre (1720, 2960), hence the corner (1048,
    // 2288). The frame is only 221 high, so the shape follows the font size and is not cut to its
    // frame.
    QTest::newRow("n, 96 pt") << "n" << 96.0 << int(PageItem::Kind::Square) << QRectF(1048, 2288, 1344, 1344);
    // Kind -1 stands for no item at all; the empty rectangle is not compared.
    QTest::newRow("other letter draws nothing") << "x" << 14.0 << -1 << QRectF();
}

void TestReportObjects::wingdingsGlyphsBecomeShapes() {
    QFETCH(QString, text);
    QFETCH(double, points);
    QFETCH(int, kind);
    QFETCH(QRectF, shape);
    SmallReport report;
    ReportObject& caption = report.details().item(1);
    caption.setFont({QStringLiteral("Wingdings"), points, true});
    caption.SetText(text);
    caption.setLeft(1000);
    caption.setTop(2000);
    report.bind(std::make_shared<VectorSource>(std::vector<std::vector<QString>>{{"a", "b", "c"}}));
    const FormattedPage page = report.format(0);
    const PageItem* item = page.find(QStringLiteral("Caption"));
    // A letter without a shape must leave no item on the page, not an item with empty content.
    if (kind < 0) {
        QVERIFY(!item);
        return;
    }
    QVERIFY(item);
    QCOMPARE(int(item->kind), kind);
    QCOMPARE(item->shape, shape);
}

void TestReportObjects::textWiderThanItsFrameIsCut() {
    SmallReport report;
    ReportObject& caption = report.details().item(1);
    caption.SetText(QString(1000, u'W'));
    report.bind(std::make_shared<VectorSource>(std::vector<std::vector<QString>>{{"a", "kısa", "c"}}));
    const FormattedPage page = report.format(0);
    const PageItem* cut = page.find(QStringLiteral("Caption"));
    QVERIFY(cut);
    const QFontMetricsF metrics(cut->font);
    QVERIFY(cut->text.size() > 0 && cut->text.size() < 1000);
    // The frame is 2000 twips wide, and the item's font is sized in twips, so the metrics compare
    // directly. The kept text must fit and one more W must not, which makes it the longest
    // beginning that fits.
    QVERIFY(metrics.horizontalAdvance(cut->text) <= 2000);
    QVERIFY(metrics.horizontalAdvance(cut->text + u'W') > 2000);
    // Text that fits stays whole, here the value from column B.
    QCOMPARE(page.find(QStringLiteral("Value"))->text, QStringLiteral("kısa"));
}

// A picture object that was given no picture holds one white pixel. Clearing is different: it
// leaves a null image and does not bring the white pixel back.
void TestReportObjects::designPictureIsBlankWhite() {
    SmallReport report;
    const QImage& design = report.details().item(3).picture();
    QCOMPARE(design.size(), QSize(1, 1));
    QCOMPARE(design.pixel(0, 0), qRgb(255, 255, 255));
    report.details().item(3).clearPicture();
    QVERIFY(report.details().item(3).picture().isNull());
}

void TestReportObjects::namesAreUniqueInTheReport() {
    SmallReport report;
    // Label belongs to the page header and is added to the details here, so names must be unique
    // across the report, not just within a section. Such layout errors are std::invalid_argument,
    // which failureOf() would not catch.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             report.details().addPicture(QStringLiteral("Label"), QRect(0, 0, 10, 10)));
    // The object name Z is free, but no data field Nope was declared.
    QVERIFY_THROWS_EXCEPTION(
        std::invalid_argument,
        report.details().addField(QStringLiteral("Z"), QStringLiteral("Nope"), {}, QRect()));
}

QTEST_MAIN(TestReportObjects)
#include "test_reportobjects.moc"
