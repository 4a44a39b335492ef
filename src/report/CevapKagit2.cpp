/*
 * Defines the report's data fields, sections and printed objects, then connects the details
 * section to the sheet layout. The constructor depends on member order: define() fills the report
 * first, the object references are then looked up by name, and the layout is created last.
 */
#include "CevapKagit2.h"

#include "RunState.h"
#include "SheetLayout.h"
#include "TableLayouts.h"

namespace brelunda {
namespace {

// The report's data field of an AnaKod column: the table's name, except for the cover flags
// (no inner space) and the barcode.
QString dataFieldName(const QString& column) {
    // Used for the data definition and for the printed fields alike, so both sides agree on the
    // name. A column "Kapama 1" would become "Kapama1".
    if (column.startsWith(u"Kapama "))
        return QString(column).remove(u' ');
    if (column == u"Barkod")
        return QStringLiteral("Barkodu");
    return column;
}

struct FieldDesign {
    int kind;
    ReportFont font;
    int width;
    int height;
};

// Font and box size by field kind; a kind no test catches, such as 9, gets the last line's bold
// Arial 10 in 4800 x 221.
FieldDesign fieldDesign(int kind) {
    const ReportFont arialBold{QStringLiteral("Arial"), 10, true};
    const ReportFont arial{QStringLiteral("Arial"), 10, false};
    if (kind == 6)
        return {kind, arialBold, 11160, 221};
    if (kind == 10)
        return {kind, arialBold, 2400, 238};
    if (kind >= 13 && kind <= 18)
        return {kind, ReportFont{QStringLiteral("Arial"), 9, true}, 1418, 216};
    if (kind >= 19 && kind <= 22)
        return {kind, arial, 4800, 221};
    if (kind == 31)
        return {kind, arialBold, 9600, 238};
    if (kind == 33)
        return {kind, ReportFont{QStringLiteral("Times New Roman"), 10, false}, 4080, 226};
    if (kind >= 34 && kind <= 39)
        return {kind, arial, 795, 221};
    // The family is the same text as BarcodeFont::Family, the name install() maps to the loaded
    // file; change both together.
    if (kind == 40)
        return {kind, ReportFont{QStringLiteral("Code 128"), 48, false}, 10800, 2820};
    return {kind, arialBold, 4800, 221};
}

void addField(ReportSection& section, int kind) {
    const FieldDesign d = fieldDesign(kind);
    // Kinds count from 1 and the list from 0: kind 40 reads entry 39 and becomes Field40.
    section.addField(QStringLiteral("Field%1").arg(kind), dataFieldName(FieldKindList().at(kind - 1)), d.font,
                     QRect(0, 0, d.width, d.height));
}

} // namespace

ReportSection& CevapKagit2::define(Report& report) {
    for (const ColumnDef& column : anaKodLayout())
        report.addDataField(dataFieldName(column.name), column.size + 1);

    report.addSection(QStringLiteral("Section1"), 600);
    report.addSection(QStringLiteral("Section2"), 226);
    // This reference is used after two more sections are added and is finally bound to Section3,
    // so the section must not move in memory.
    ReportSection& d = report.addDetailsSection(QStringLiteral("Section3"), QStringLiteral("D"), 11070);
    d.setOrigin(SheetDetailsOrigin);
    report.addSection(QStringLiteral("Section4"), 600);
    report.addSection(QStringLiteral("Section5"), 600);

    const ReportFont markFont{QStringLiteral("Wingdings"), 14, true};
    const ReportFont squareFont{QStringLiteral("Wingdings"), 96, true};
    const ReportFont boxFont{QStringLiteral("Courier New"), 11, true};

    addField(d, 40);
    for (int n = 166; n <= 315; ++n)
        d.addText(QStringLiteral("Text%1").arg(n), QStringLiteral("l"), markFont, QRect(0, 0, 240, 300));
    // The order is deliberate data, not a sorted range: 6 comes before 5, and 19 to 22 follow 27.
    // Together with the other calls, each kind from 1 to 40 is added once.
    for (int kind :
         {1, 2, 3, 4, 6, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 23, 24, 25, 26, 27, 19, 20, 21, 22})
        addField(d, kind);
    // Added suppressed, so these squares stay off the page unless suppression is lifted.
    for (int n : {36, 31, 32, 33, 34, 35})
        d.addText(QStringLiteral("Text%1").arg(n), QStringLiteral("n"), squareFont, QRect(0, 0, 1380, 1700))
            .setSuppress(true);
    for (int kind = 34; kind <= 39; ++kind)
        addField(d, kind);
    for (int n = 50; n <= 119; ++n)
        d.addText(QStringLiteral("Text%1").arg(n), QString(), boxFont, QRect(0, 0, 240, 221));
    addField(d, 33);
    for (int n : {1, 3, 4, 5, 6, 7})
        d.addPicture(QStringLiteral("Picture%1").arg(n), QRect(0, 0, 1380, 2400));
    for (int kind = 28; kind <= 32; ++kind)
        addField(d, kind);
    d.addPicture(QStringLiteral("Picture8"), QRect(0, 0, 2836, 2836));
    return d;
}

CevapKagit2::CevapKagit2()
    : Section3(define(*this)), Picture1(object(QStringLiteral("Picture1"))),
      Picture3(object(QStringLiteral("Picture3"))), Picture4(object(QStringLiteral("Picture4"))),
      Picture5(object(QStringLiteral("Picture5"))), Picture6(object(QStringLiteral("Picture6"))),
      Picture7(object(QStringLiteral("Picture7"))), Picture8(object(QStringLiteral("Picture8"))),
      Text31(object(QStringLiteral("Text31"))), Text32(object(QStringLiteral("Text32"))),
      Text33(object(QStringLiteral("Text33"))), Text34(object(QStringLiteral("Text34"))),
      Text35(object(QStringLiteral("Text35"))), Text36(object(QStringLiteral("Text36"))),
      m_layout(std::make_unique<SheetLayout>(*this)) {
    // Set last, when m_layout already exists.
    Section3.setFormatHandler([this](const FormattingInfo& info) { m_layout->Section3_Format(info); });
}

// Defined here because unique_ptr needs the complete SheetLayout type to delete it.
CevapKagit2::~CevapKagit2() = default;

} // namespace brelunda
