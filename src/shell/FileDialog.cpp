#include "FileDialog.h"

#include "Dialogs.h"

#include <QStringList>

namespace brelunda {
namespace {

constexpr quint32 PathMustExist = 2048;
// The dialog's file-name buffer: a longer choice does not fit, and the dialog fails as on cancel.
constexpr qsizetype FileNameCapacity = 254;

// "desc\0pattern\0desc2\0pattern2\0" -> "desc (pattern);;desc2 (pattern2)" for Qt. A description
// that already names its pattern in parentheses is kept as it is.
QString toQtFilter(const QString& filter) {
    QStringList parts = filter.split(QChar(u'\0'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString& pattern = parts[i + 1];
        if (description.isEmpty() && pattern.isEmpty())
            continue;
        QString patterns = pattern;
        patterns.replace(u';', u' ');
        out << (description.contains(u'(') ? description
                                           : QStringLiteral("%1 (%2)").arg(description, patterns));
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace

QString clsDialog::ShowOpen(QWidget* Form_hWnd, const QString& Title, const QString& InitDir,
                            const QString& Filter, quint32 Flags) {
    const QString start = InitDir.isEmpty() ? RememberedFileName : InitDir;
    QString chosen =
        dialogs().openFile(Form_hWnd, Title, start, toQtFilter(Filter), (Flags & PathMustExist) != 0);
    if (chosen.size() > FileNameCapacity)
        chosen.clear();
    chosen = chosen.trimmed();
    if (!chosen.isEmpty())
        RememberedFileName = chosen;
    return chosen;
}

QString BrowseForFolder(const QString& title) {
    return dialogs().browseFolder(nullptr, title);
}

} // namespace brelunda
