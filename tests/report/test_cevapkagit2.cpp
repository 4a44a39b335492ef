/*
 * Pins down the structure of the answer sheet report and how records reach it. One group of tests
 * walks the details section by position and name, comparing fonts, sizes and visibility with a
 * table of expected values. The other binds record sets and reads the pages that format()
 * produces. Each test builds its own report, and the run state is reset before each one, so the
 * tests do not depend on their order. Positions inside a section count from 1, while sections,
 * pages and data columns count from 0.
 */
#include "CevapKagit2.h"
#include "ReportError.h"
#include "SheetFixture.h"

#include <QFontInfo>
#include <QTest>

using namespace brelunda;
using namespace sheetfixture;

namespace {

// Names in the order given, for runs that have gaps or are not ascending, such as Text36 followed
// by Text31 to Text35.
QStringList numbered(const QString& stem, std::initializer_list<int> numbers) {
    QStringList names;
    for (int n : numbers)
        names << stem + QString::number(n);
    return names;
}

// Both ends are included: range("Text", 166, 315) gives 150 names, filling positions 2 to 151.
QStringList range(const QString& stem, int first, int last) {
    QStringList names;
    for (int n = first; n <= last; ++n)
        names << stem + QString::number(n);
    return names;
}

} // namespace

class TestCevapKagit2 : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before every data row, so no row
    // inherits run state from the one before.
    void init() { resetRunState(); }
    void sectionsAndHeights();
    void detailsObjectsInCollectionOrder_data();
    void detailsObjectsInCollectionOrder();
    void markPoolIsTheOnlyTextAbove165();
    void namedMembersAreTheCollectionsObjects();
    void dataDefinitionFollowsAnaKod();
    void fieldNShowsKindN_data();
    void fieldNShowsKindN();
    void coverFlagsAndBarcodeBindByPosition();
    void oneSheetPerRecordInOrder();
    void emptyRecordSetGivesNoSheet();
    void unfilledBoxesAndSquaresPrintNothing();
};

void TestCevapKagit2::sectionsAndHeights() {
    CevapKagit2 report;
    QCOMPARE(report.sectionCount(), 5);
    const QStringList names{"Section1", "Section2", "Section3", "Section4", "Section5"};
    const QList<int> heights{600, 226, 11070, 600, 600};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(report.section(i).name(), names[i]);
        QCOMPARE(report.section(i).height(), heights[i]);
    }
    // The details section can be reached by index, by the name "D", through details() and as a
    // member. Comparing addresses shows that these lead to one object and not to equal copies.
    QCOMPARE(&report.section(QStringLiteral("D")), &report.Section3);
    QCOMPARE(&report.details(), &report.Section3);
    QCOMPARE(report.Section3.count(), CevapKagit2::DetailsObjectCount);
    for (int i : {0, 1, 3, 4})
        QCOMPARE(report.section(i).count(), 0);
}

// Each row describes a run of neighbouring objects that share kind, font, size and visibility;
// "from" is the position of the first one. The runs join without gaps from 1 to 273, so an object
// inserted or moved in the section shifts those after it and breaks the rows that follow.
void TestCevapKagit2::detailsObjectsInCollectionOrder_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("hidden");
    const int text = int(ReportObjectKind::Text);
    const int field = int(ReportObjectKind::Field);
    const int picture = int(ReportObjectKind::Picture);
    const QString arial = QStringLiteral("Arial");
    QTest::newRow("1 barcode") << 1 << QStringList{"Field40"} << field << ""
                               << "Code 128" << 48.0 << false << 10800 << 2820 << false;
    QTest::newRow("2-151 mark pool") << 2 << range("Text", 166, 315) << text << "l"
                                     << "Wingdings" << 14.0 << true << 240 << 300 << false;
    QTest::newRow("152-153") << 152 << numbered("Field", {1, 2}) << field << "" << arial << 10.0 << true
                             << 4800 << 221 << false;
    QTest::newRow("154-155") << 154 << numbered("Field", {3, 4}) << field << "" << arial << 10.0 << true
                             << 4800 << 221 << false;
    QTest::newRow("156 Kate1") << 156 << numbered("Field", {6}) << field << "" << arial << 10.0 << true
                               << 11160 << 221 << false;
    QTest::newRow("157 Cins") << 157 << numbered("Field", {5}) << field << "" << arial << 10.0 << true << 4800
                              << 221 << false;
    QTest::newRow("158-160 Kate2-4") << 158 << range("Field", 7, 9) << field << "" << arial << 10.0 << true
                                     << 4800 << 221 << false;
    QTest::newRow("161 Okul") << 161 << numbered("Field", {10}) << field << "" << arial << 10.0 << true
                              << 2400 << 238 << false;
    QTest::newRow("162-163 Salon Sira")
        << 162 << range("Field", 11, 12) << field << "" << arial << 10.0 << true << 4800 << 221 << false;
    QTest::newRow("164-169 Ders") << 164 << range("Field", 13, 18) << field << "" << arial << 9.0 << true
                                  << 1418 << 216 << false;
    QTest::newRow("170-174 Adres..rezerve3")
        << 170 << range("Field", 23, 27) << field << "" << arial << 10.0 << true << 4800 << 221 << false;
    QTest::newRow("175-178 Ders k") << 175 << range("Field", 19, 22) << field << "" << arial << 10.0 << false
                                    << 4800 << 221 << false;
    // Text36 comes before Text31 here, so this run cannot be written as a range. These six are the
    // only objects in the table that start out hidden.
    QTest::newRow("179-184 squares") << 179 << numbered("Text", {36, 31, 32, 33, 34, 35}) << text << "n"
                                     << "Wingdings" << 96.0 << true << 1380 << 1700 << true;
    QTest::newRow("185-190 cover flags")
        << 185 << range("Field", 34, 39) << field << "" << arial << 10.0 << false << 795 << 221 << false;
    QTest::newRow("191-260 character boxes") << 191 << range("Text", 50, 119) << text << ""
                                             << "Courier New" << 11.0 << true << 240 << 221 << false;
    QTest::newRow("261 rezerve9") << 261 << numbered("Field", {33}) << field << ""
                                  << "Times New Roman" << 10.0 << false << 4080 << 226 << false;
    // Pictures have no font to compare, so the empty family, size 0 and false are placeholders
    // that the test skips. Picture2 is missing from the numbering.
    QTest::newRow("262-267 covers") << 262 << numbered("Picture", {1, 3, 4, 5, 6, 7}) << picture << ""
                                    << "" << 0.0 << false << 1380 << 2400 << false;
    QTest::newRow("268-270 rezerve4-6")
        << 268 << range("Field", 28, 30) << field << "" << arial << 10.0 << true << 4800 << 221 << false;
    QTest::newRow("271 rezerve7") << 271 << numbered("Field", {31}) << field << "" << arial << 10.0 << true
                                  << 9600 << 238 << false;
    QTest::newRow("272 rezerve8") << 272 << numbered("Field", {32}) << field << "" << arial << 10.0 << true
                                  << 4800 << 221 << false;
    QTest::newRow("273 photo") << 273 << QStringList{"Picture8"} << picture << ""
                               << "" << 0.0 << false << 2836 << 2836 << false;
}

void TestCevapKagit2::detailsObjectsInCollectionOrder() {
    QFETCH(int, from);
    QFETCH(QStringList, names);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(double, size);
    QFETCH(bool, bold);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, hidden);
    CevapKagit2 report;
    for (int i = 0; i < names.size(); ++i) {
        // With from = 152 and i = 1 this reads position 153, which must be Field2.
        ReportObject& o = report.Section3.item(from + i);
        QCOMPARE(o.Name(), names[i]);
        QCOMPARE(int(o.kind()), kind);
        // Objects start at the section's corner with their design size; their place on the sheet
        // is set later.
        QCOMPARE(o.frame(), QRect(0, 0, width, height));
        QCOMPARE(o.Suppress(), hidden);
        if (o.kind() == ReportObjectKind::Picture)
            continue;
        QCOMPARE(o.Font().family, family);
        QCOMPARE(o.Font().size, size);
        QCOMPARE(o.Font().bold, bold);
        // Text is compared for text objects alone. The empty text in the field rows is a filler,
        // since a field takes its value from the bound record.
        if (o.kind() == ReportObjectKind::Text)
            QCOMPARE(o.Text(), text);
    }
}

void TestCevapKagit2::markPoolIsTheOnlyTextAbove165() {
    CevapKagit2 report;
    QCOMPARE(report.Section3.positionOf(QStringLiteral("Text166")), 2);
    QCOMPARE(report.Section3.positionOf(QStringLiteral("Text315")), 151);
    // Names just past the pool, far beyond it and just after the character boxes must be absent,
    // so a lookup by number cannot land on a stray object.
    QVERIFY(!report.Section3.find(QStringLiteral("Text316")));
    QVERIFY(!report.Section3.find(QStringLiteral("Text390")));
    QVERIFY(!report.Section3.find(QStringLiteral("Text120")));
    int fields = 0;
    for (int p = 1; p <= report.Section3.count(); ++p) {
        const QString name = report.Section3.item(p).Name();
        // The number starts after the four letters of "Text". The character boxes end at Text119,
        // so any text numbered 166 or more has to lie in positions 2 to 151.
        if (name.startsWith(u"Text") && name.mid(4).toInt() >= 166)
            QVERIFY2(p >= 2 && p <= 151, qPrintable(name));
        if (name.startsWith(u"Field")) {
            ++fields;
            QCOMPARE(report.Section3.item(p).kind(), ReportObjectKind::Field);
        }
    }
    // One field for each kind from 1 to 40, counted over the whole section so that a duplicate or
    // an extra field is noticed.
    QCOMPARE(fields, 40);
}

void TestCevapKagit2::namedMembersAreTheCollectionsObjects() {
    CevapKagit2 report;
    const std::vector<std::pair<ReportObject*, QString>> members{
        {&report.Picture1, "Picture1"}, {&report.Picture3, "Picture3"}, {&report.Picture4, "Picture4"},
        {&report.Picture5, "Picture5"}, {&report.Picture6, "Picture6"}, {&report.Picture7, "Picture7"},
        {&report.Picture8, "Picture8"}, {&report.Text31, "Text31"},     {&report.Text32, "Text32"},
        {&report.Text33, "Text33"},     {&report.Text34, "Text34"},     {&report.Text35, "Text35"},
        {&report.Text36, "Text36"}};
    for (const auto& [member, name] : members) {
        // Addresses are compared because setting a member such as Text31 must change the very
        // object the section formats.
        QCOMPARE(member, &report.Section3.item(name));
        QCOMPARE(member, &report.object(name));
    }
}

void TestCevapKagit2::dataDefinitionFollowsAnaKod() {
    CevapKagit2 report;
    const auto layout = anaKodLayout();
    QCOMPARE(report.dataFields().size(), std::size_t(45));
    QCOMPARE(layout.size(), std::size_t(45));
    for (std::size_t i = 0; i < layout.size(); ++i) {
        // Each report field is one longer than its AnaKod column: column 38 has size 1 and gives
        // length 2, and a length of 256 means a column of 255.
        QCOMPARE(report.dataFields()[i].length, layout[i].size + 1);
        // Columns 38 to 43 are named Kapama1 to Kapama6 from i - 37. The other names are checked
        // by sample below.
        if (i < 38 || i == 44)
            continue;
        QCOMPARE(report.dataFields()[i].name, QStringLiteral("Kapama%1").arg(i - 37));
    }
    QCOMPARE(report.dataFields()[27].name, QStringLiteral("Adres"));
    QCOMPARE(report.dataFields()[27].length, 256);
    QCOMPARE(report.dataFields()[28].length, 256);
    QCOMPARE(report.dataFields()[38].length, 2);
    QCOMPARE(report.dataFields()[44].name, QStringLiteral("Barkodu"));
    QCOMPARE(report.dataFields()[9].name, QStringLiteral("Kate5"));
}

void TestCevapKagit2::fieldNShowsKindN_data() {
    QTest::addColumn<int>("kind");
    for (int kind = 1; kind <= 40; ++kind)
        QTest::addRow("Field%d", kind) << kind;
}

void TestCevapKagit2::fieldNShowsKindN() {
    QFETCH(int, kind);
    CevapKagit2 report;
    std::vector<QString> row;
    // Every column gets a different value, c0 to c44, so a field bound to the wrong column shows
    // which one it took.
    for (int c = 0; c < 45; ++c)
        row.push_back(QStringLiteral("c%1").arg(c));
    report.bind(records({row}));
    const QString name = QStringLiteral("Field%1").arg(kind);
    QString value;
    // The value is read inside the format handler, which runs while format(0) works on the record.
    // The handler captures locals by reference, so it must not be called after this test returns.
    report.Section3.setFormatHandler(
        [&](const FormattingInfo&) { value = report.Section3.item(name).Value(); });
    const FormattedPage page = report.format(0);
    QCOMPARE(value, QStringLiteral("c%1").arg(columnOfKind(kind)));
    QVERIFY(page.find(name));
}

// The cover flags come from columns 38 to 43 and belong to kinds 34 to 39, while the barcode is
// kind 40 in column 44. Kind 35, for example, reads column 39, which holds 1.
void TestCevapKagit2::coverFlagsAndBarcodeBindByPosition() {
    CevapKagit2 report;
    std::vector<QString> row(45, QStringLiteral(" "));
    for (int i = 0; i < 6; ++i)
        row[38 + i] = QString::number(i % 2);
    row[44] = QStringLiteral("Ì123zÎ");
    report.bind(records({row}));
    const FormattedPage page = report.format(0);
    for (int kind = 34; kind <= 39; ++kind)
        QCOMPARE(page.find(QStringLiteral("Field%1").arg(kind))->text, QString::number((kind - 34) % 2));
    QCOMPARE(page.find(QStringLiteral("Field40"))->text, QStringLiteral("Ì123zÎ"));
    // Field33 asks for Times New Roman, and the page must carry a font that resolves to Liberation
    // Serif. The test therefore needs that font on the machine.
    QCOMPARE(QFontInfo(page.find(QStringLiteral("Field33"))->font).family(),
             QStringLiteral("Liberation Serif"));
}

void TestCevapKagit2::oneSheetPerRecordInOrder() {
    CevapKagit2 report;
    std::vector<std::vector<QString>> rows;
    for (int i = 1; i <= 30; ++i)
        rows.push_back(record({{3, QStringLiteral("Öğrenci %1").arg(i)}}));
    report.bind(records(rows));
    QCOMPARE(report.pageCount(), 30);
    // The first, a middle and the last page are sampled. Pages count from 0 and the names from 1,
    // so page 14 shows number 15.
    for (int i : {0, 14, 29})
        QCOMPARE(report.format(i).find(QStringLiteral("Field3"))->text,
                 QStringLiteral("Öğrenci %1").arg(i + 1));
}

void TestCevapKagit2::emptyRecordSetGivesNoSheet() {
    CevapKagit2 report;
    report.bind(records({}));
    QCOMPARE(report.pageCount(), 0);
}

// A record of blanks must leave no trace from objects that are present but unused. Text31 is moved
// away from the corner first, which shows that placing a hidden square does not make it visible.
void TestCevapKagit2::unfilledBoxesAndSquaresPrintNothing() {
    CevapKagit2 report;
    report.bind(records({record({})}));
    report.Text31.setLeft(1000);
    report.Text31.setTop(1000);
    const FormattedPage page = report.format(0);
    for (const PageItem& item : page.items) {
        // The prefix covers the squares Text31 to Text36 and also the marks numbered 300 to 315.
        QVERIFY2(!item.name.startsWith(u"Text3"), qPrintable(item.name));
        // Numbers below 120 that pass the check above are the character boxes, which may be on the
        // page as long as they hold no text.
        if (item.name.startsWith(u"Text") && item.name.mid(4).toInt() < 120)
            QVERIFY(item.text.isEmpty());
    }
}

QTEST_MAIN(TestCevapKagit2)
#include "test_cevapkagit2.moc"
