/*
 * Builds the text for a Code 128 font by checking and summing the characters in one pass, then
 * framing them with the start, check and stop characters.
 */
#include "BarcodeText.h"

namespace brelunda {

namespace {

constexpr int StartB = 104;
constexpr char16_t StartChar = u'\u00CC';
constexpr char16_t StopChar = u'\u00CE';

QChar symbolChar(int value) {
    return QChar(char16_t(value < 95 ? value + 32 : value + 100));
}

} // namespace

std::optional<QString> barcodeText(const QString& data) {
    int sum = StartB % 103;
    for (qsizetype p = 0; p < data.size(); ++p) {
        const int c = data[p].unicode();
        if (c < 32 || c > 126)
            return std::nullopt;
        // Reducing at each step keeps long data from overflowing. For "A" the sum is 1 + 1 * 33 =
        // 34, written as "B".
        sum = (sum + int((p + 1) % 103) * (c - 32)) % 103;
    }
    QString text;
    text.reserve(data.size() + 3);
    text.append(QChar(StartChar)).append(data).append(symbolChar(sum)).append(QChar(StopChar));
    return text;
}

} // namespace brelunda
