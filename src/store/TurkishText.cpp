/*
 * Replaces the two Turkish letters before calling toUpper, which ignores the locale and would turn
 * i into a dotless I.
 */
#include "TurkishText.h"

namespace brelunda {

QString turkishUpper(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c == QChar(u'i'))
            c = QChar(0x0130);
        else if (c == QChar(0x0131))
            c = QChar(u'I');
    }
    return out.toUpper();
}

bool equalsIgnoringCase(const QString& a, const QString& b) {
    return turkishUpper(a) == turkishUpper(b);
}

} // namespace brelunda
