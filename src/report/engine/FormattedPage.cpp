/*
 * Searches in paint order by exact, case-sensitive name; the first match wins.
 */
#include "FormattedPage.h"

namespace brelunda {

const PageItem* FormattedPage::find(const QString& name) const {
    for (const PageItem& item : items)
        if (item.name == name)
            return &item;
    return nullptr;
}

} // namespace brelunda
