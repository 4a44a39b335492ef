#pragma once

#include <QString>
#include <optional>

namespace brelunda {

// The text a Code 128 barcode font draws as a complete code-set-B symbol: start character "Ì",
// the data unchanged, the check character, stop character "Î". Symbol value v is written as the
// character v + 32 below 95 and v + 100 from 95 on. Data holding a character that code set B
// cannot encode (outside codes 32-126, such as Turkish letters) gives no text at all, since no
// scanner would read the symbol.
std::optional<QString> barcodeText(const QString& data);

} // namespace brelunda
