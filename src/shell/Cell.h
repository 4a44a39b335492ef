#pragma once

#include <QString>
#include <variant>

namespace brelunda {

// A variant cell of the run state: empty, a number or a text, remembering which.
// Comparison follows the old variant rules: empty equals 0 and equals ""; a number never equals a
// text; texts compare exactly.
class Cell {
public:
    Cell() = default;
    Cell(double number) : m_value(number) {}
    Cell(int number) : m_value(double(number)) {}
    Cell(const QString& text) : m_value(text) {}
    Cell(const char* text) : m_value(QString::fromUtf8(text)) {}

    bool isEmpty() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isNumber() const { return std::holds_alternative<double>(m_value); }
    bool isText() const { return std::holds_alternative<QString>(m_value); }

    // Empty -> 0; number -> itself; text -> its value when the whole text (blanks aside) is a
    // number, else throws RunStateError (a type mismatch).
    double toNumber() const;
    // Empty -> ""; number -> shortest decimal form ("850.5", "10"); text -> itself.
    QString toText() const;

    friend bool operator==(const Cell& a, const Cell& b);

private:
    std::variant<std::monostate, double, QString> m_value;
};

} // namespace brelunda
