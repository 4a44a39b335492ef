/*
 * Builds the column lists, each a name with a size, from which the program's tables are created or
 * extended. Every call returns a fresh vector and no state is shared. Runs of numbered columns
 * mostly come from addNumbered, and the order of the calls fixes each column's position. Columns
 * added by an upgrade have their own lists; only anaKodLayout takes its upgrade list in as well.
 */
#include "TableLayouts.h"

namespace brelunda {
namespace {

// Both ends are included: first 21 and last 35 add 15 columns. A first above last adds none.
void addNumbered(std::vector<ColumnDef>& out, const QString& stem, int first, int last, int size) {
    for (int i = first; i <= last; ++i)
        out.push_back({stem + QString::number(i), size});
}

} // namespace

std::vector<ColumnDef> kodLayout() {
    return {{QStringLiteral("Sec_Kod"), 3}, {QStringLiteral("Sec_Ad"), 255}};
}

std::vector<ColumnDef> sabitDeliveredLayout() {
    std::vector<ColumnDef> c{{QStringLiteral("Sec_Kod"), 3}};
    addNumbered(c, QStringLiteral("TextFieldName"), 1, 20, 50);
    addNumbered(c, QStringLiteral("TextFieldLeft"), 1, 20, 50);
    addNumbered(c, QStringLiteral("TextFieldTop"), 1, 20, 50);
    addNumbered(c, QStringLiteral("CodingFieldName"), 1, 18, 50);
    addNumbered(c, QStringLiteral("CodingWindowNo"), 1, 18, 50);
    addNumbered(c, QStringLiteral("CodingSpare"), 1, 18, 50);
    // Sec_Kod, three runs of 20 and three of 18 come before this: 1 + 60 + 54 = 115, the position
    // of Ust. Changing any run above shifts everything from here on.
    c.push_back({QStringLiteral("Ust"), 50});
    c.push_back({QStringLiteral("Sol"), 50});
    c.push_back({QStringLiteral("FMT"), 255});
    addNumbered(c, QStringLiteral("Reserved"), 1, 18, 50);
    addNumbered(c, QStringLiteral("ColumnTarget"), 1, 20, 50);
    return c;
}

std::vector<ColumnDef> sabitExtraColumns() {
    std::vector<ColumnDef> c;
    // Appended behind the 156 delivered columns, Y21 takes position 156 and Y35 position 170.
    addNumbered(c, QStringLiteral("Y"), 21, 35, 50);
    return c;
}

std::vector<ColumnDef> sabit2CreateLayout() {
    std::vector<ColumnDef> c{{QStringLiteral("Sec_Kod"), 3}};
    addNumbered(c, QStringLiteral("cek"), 1, 20, 1);
    return c;
}

std::vector<ColumnDef> sabit2FontColumns() {
    std::vector<ColumnDef> c;
    // Sec_Kod and the 20 cek columns fill positions 0 to 20, so font1 lands at 21, as
    // Sabit2Pos::Font1 expects.
    addNumbered(c, QStringLiteral("font"), 1, 20, 2);
    return c;
}

std::vector<ColumnDef> sabit3CreateLayout() {
    return {{QStringLiteral("Sec_Kod"), 3},    {QStringLiteral("ResimKlasor"), 255},
            {QStringLiteral("ResimSol"), 10},  {QStringLiteral("ResimUst"), 10},
            {QStringLiteral("ResimGen"), 10},  {QStringLiteral("ResimYuk"), 10},
            {QStringLiteral("ResimExc"), 255}, {QStringLiteral("ResimAln"), 50}};
}

std::vector<ColumnDef> sabit3BarcodeColumns() {
    return {{QStringLiteral("BarkodSol"), 10},  {QStringLiteral("BarkodUst"), 10},
            {QStringLiteral("BarkodGen"), 10},  {QStringLiteral("BarkodYuk"), 10},
            {QStringLiteral("BarkodExc"), 255}, {QStringLiteral("BarkodAln"), 50}};
}

std::vector<ColumnDef> anaKodUpgradeColumns() {
    std::vector<ColumnDef> c;
    for (int i = 1; i <= 6; ++i)
        c.push_back({QStringLiteral("Kapama %1").arg(i), 1});
    c.push_back({QStringLiteral("Barkod"), 50});
    return c;
}

std::vector<ColumnDef> anaKodLayout() {
    std::vector<ColumnDef> c;
    for (const char* n : {"TC", "Numara", "Ad", "Soyad", "Cins"})
        c.push_back({QString::fromLatin1(n), 50});
    addNumbered(c, QStringLiteral("Kate"), 1, 7, 50);
    for (const char* n : {"Okul", "Salon", "Sira"})
        c.push_back({QString::fromLatin1(n), 50});
    addNumbered(c, QStringLiteral("Ders"), 1, 6, 50);
    for (int i = 1; i <= 6; ++i)
        c.push_back({QStringLiteral("Ders%1k").arg(i), 50});
    c.push_back({QStringLiteral("Adres"), 255});
    c.push_back({QStringLiteral("eposta"), 255});
    addNumbered(c, QStringLiteral("rezerve"), 1, 9, 50);
    // Taken from the upgrade list so that both agree in names, sizes and order. The 38 columns
    // above plus these 7 make 45.
    for (const ColumnDef& d : anaKodUpgradeColumns())
        c.push_back(d);
    return c;
}

} // namespace brelunda
