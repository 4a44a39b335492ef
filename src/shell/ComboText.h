#pragma once

#include <QString>

class QComboBox;

namespace brelunda {

// Sets a drop-down list of field names by its text: the entry with that text (letter case
// ignored, Turkish letters included) becomes selected; a text that names no entry leaves the
// choice unchanged.
void selectByText(QComboBox* list, const QString& text);

} // namespace brelunda
