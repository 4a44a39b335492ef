/*
 * Sorts number formats into number, date, date with time or time. Built-in formats are told by
 * index alone. A custom code is read in two passes: the first boils it down to its date and time
 * letters, the second judges each letter by its neighbours there, so separators between them no
 * longer matter.
 */
#include "NumberFormat.h"

#include <QString>

namespace brelunda {

FormatKind builtinFormatKind(int index) {
    if (index >= 14 && index <= 17)
        return FormatKind::Date;
    if (index == 22)
        return FormatKind::DateTime;
    if ((index >= 18 && index <= 21) || (index >= 45 && index <= 47))
        return FormatKind::Time;
    return FormatKind::Number;
}

FormatKind formatKind(QStringView code) {
    // The code's date and time letters in order, lower case; "p" stands for an AM/PM part and "t"
    // for elapsed minutes.
    QString parts;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i].toLower();
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            // An unclosed quote takes the rest of the code with it: the index lands at the end and
            // the loop stops.
            i = close < 0 ? code.size() : close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            const QStringView inside = code.mid(i + 1, close < 0 ? -1 : close - i - 1);
            const QChar first = inside.isEmpty() ? QChar() : inside[0].toLower();
            // Elapsed when the bracket holds one of these letters repeated, as in [hh]; [Magenta]
            // starts with m, but its next letter differs.
            bool elapsed = first == u'h' || first == u'm' || first == u's';
            for (QChar k : inside)
                elapsed = elapsed && k.toLower() == first;
            if (elapsed)
                parts += first == u'm' ? QChar(u't') : first; // elapsed minutes are no month
            i = close < 0 ? code.size() : close;
        } else if (code.mid(i, 7).compare(u"general", Qt::CaseInsensitive) == 0) {
            i += 6;
        } else if (code.mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0) {
            // Taken whole before the single letters are tried, or the m's of AM/PM would be read
            // as a month or minutes.
            parts += u'p';
            i += 4;
        } else if (code.mid(i, 3).compare(u"a/p", Qt::CaseInsensitive) == 0) {
            parts += u'p';
            i += 2;
        } else if (c == u'y' || c == u'm' || c == u'd' || c == u'h' || c == u's') {
            parts += c;
        }
    }
    bool date = false;
    bool time = false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QChar c = parts[i];
        if (c == u'm') {
            // A run of m's is one part: minutes after an hour or before a second.
            qsizetype end = i;
            while (end + 1 < parts.size() && parts[end + 1] == u'm')
                ++end;
            // "d/m/yyyy h:mm" gives "dmyyyyhmm": the first m follows d and precedes y, so it is a
            // month; the last two follow h, so they are minutes, and the result is DateTime.
            const bool minutes =
                (i > 0 && parts[i - 1] == u'h') || (end + 1 < parts.size() && parts[end + 1] == u's');
            (minutes ? time : date) = true;
            i = end;
        } else if (c == u'y' || c == u'd') {
            date = true;
        } else {
            time = true;
        }
    }
    if (date && time)
        return FormatKind::DateTime;
    if (date)
        return FormatKind::Date;
    return time ? FormatKind::Time : FormatKind::Number;
}

} // namespace brelunda
