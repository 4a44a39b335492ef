/*
 * Selects the first entry whose text matches, so among duplicates the lowest index wins.
 */
#include "ComboText.h"

#include "TurkishText.h"

#include <QComboBox>

namespace brelunda {

void selectByText(QComboBox* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i) {
        if (equalsIgnoringCase(list->itemText(i), text)) {
            list->setCurrentIndex(i);
            return;
        }
    }
}

} // namespace brelunda
