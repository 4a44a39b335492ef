/*
 * Holds the program-wide state, the field name list and the checked 16-bit assignment; the state
 * and the list are built on first use and then shared.
 */
#include "RunState.h"

#include "Numbers.h"

namespace brelunda {

Int16Item& Int16Item::operator=(double v) {
    // toInt16 throws before the assignment happens, which is what keeps the old value.
    m_value = toInt16(v);
    return *this;
}

// The order is the numbering: "Okul" is 10, "Ders1" 13, "Adres" 23 and "Barkod" 40. Inserting a
// name shifts the kinds after it.
const QStringList& FieldKindList() {
    static const QStringList list = [] {
        QStringList l{QStringLiteral("TC"), QStringLiteral("Numara"), QStringLiteral("Ad"),
                      QStringLiteral("Soyad"), QStringLiteral("Cins")};
        for (int i = 1; i <= 4; ++i)
            l << QStringLiteral("Kate%1").arg(i);
        l << QStringLiteral("Okul") << QStringLiteral("Salon") << QStringLiteral("Sira");
        for (int i = 1; i <= 6; ++i)
            l << QStringLiteral("Ders%1").arg(i);
        for (int i = 1; i <= 4; ++i)
            l << QStringLiteral("Ders%1k").arg(i);
        l << QStringLiteral("Adres") << QStringLiteral("eposta");
        for (int i = 1; i <= 9; ++i)
            l << QStringLiteral("rezerve%1").arg(i);
        for (int i = 1; i <= 6; ++i)
            l << QStringLiteral("Kapama %1").arg(i);
        l << QStringLiteral("Barkod");
        return l;
    }();
    return list;
}

int fieldKindOf(const QString& name) {
    // indexOf gives -1 for an unknown name, which becomes 0.
    return static_cast<int>(FieldKindList().indexOf(name)) + 1;
}

RunState& runState() {
    static RunState state;
    return state;
}

} // namespace brelunda
