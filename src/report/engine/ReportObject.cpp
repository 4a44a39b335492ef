/*
 * Checks and stores one report object's design values and turns them into a page item. Setters
 * test the object's kind and the new value before they write m_state, so a throw leaves the object
 * as it was. A font change also resolves the drawing font and its ascent, which compose later
 * reads to cut the text and place its baseline. compose works on the record handed to it, while
 * Value asks the report for the current one and so depends on formatting being under way.
 */
#include "ReportObject.h"

#include "Report.h"
#include "ReportError.h"

#include <QFontMetricsF>
#include <cmath>

namespace brelunda {
namespace {

// Beyond this a position is no page position at all (about 7 km).
constexpr double MaxTwips = 1.0e7;
constexpr double MaxFontPoints = 1638;
constexpr double TwipsPerPoint = 20;

// Wingdings glyph geometry as a fraction of the em: the circle of "l" and the square of "n"
// stand centred 0.375 em from the glyph's left edge (its advance is three quarters of an em) and
// half an em below its top.
constexpr double CircleDiameterEm = 0.6;
constexpr double SquareSideEm = 0.7;
constexpr double SymbolCentreXEm = 0.375;
constexpr double SymbolCentreYEm = 0.5;

int toTwips(double value, bool allowNegative) {
    // NaN compares false with everything, so without the isfinite test it would pass the limit and
    // reach the int cast, which is undefined for it. A negative size is refused before rounding,
    // so -0.4 throws instead of becoming 0. Ties go to the even number: 2.5 gives 2, 3.5 gives 4.
    if (!std::isfinite(value) || std::fabs(value) > MaxTwips || (!allowNegative && value < 0))
        throw ReportError(ReportErrorCode::BadValue, QStringLiteral("position out of range: %1").arg(value));
    return static_cast<int>(std::nearbyint(value));
}

// The swap touches only the drawing font; m_state.font keeps the family as set, so Font() returns
// the name the design used.
QString drawnFamily(const QString& family) {
    if (family.compare(u"Arial", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    if (family.compare(u"Times New Roman", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Serif");
    if (family.compare(u"Courier New", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Mono");
    return family;
}

bool isSymbolFont(const ReportFont& font) {
    return font.family.compare(u"Wingdings", Qt::CaseInsensitive) == 0;
}

// The longest start of `text` whose advance fits `width`: what does not fit the frame is cut.
QString fittingText(const QString& text, const QFont& font, double width) {
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    qsizetype fits = 0;
    qsizetype over = text.size();
    // The first `fits` characters fit and the first `over` do not, and the loop narrows the gap to
    // one. With 10 characters of which 6 fit, it tries 5 (fits), 7 (too long) and 6 (fits), then
    // stops at 6. At width 0 nothing with an advance fits and the result is empty.
    while (over - fits > 1) {
        const qsizetype mid = (fits + over) / 2;
        if (metrics.horizontalAdvance(text.left(mid)) <= width)
            fits = mid;
        else
            over = mid;
    }
    // A cut between the two halves of a surrogate pair would leave half a character, so the pair
    // goes as a whole.
    if (fits > 0 && text[fits - 1].isHighSurrogate())
        --fits;
    return text.left(fits);
}

} // namespace

ReportObject::ReportObject(const Report& report, ReportObjectKind kind, QString name, int column)
    : m_report(report), m_kind(kind), m_name(std::move(name)), m_column(column) {
    if (m_kind == ReportObjectKind::Picture) {
        m_state.picture = QImage(1, 1, QImage::Format_RGB32);
        m_state.picture.fill(Qt::white);
    }
    resolveFont();
}

void ReportObject::requireKind(bool ok, const char* member) const {
    if (!ok)
        throw ReportError(ReportErrorCode::WrongKind,
                          QStringLiteral("%1 has no member %2").arg(m_name, QLatin1String(member)));
}

void ReportObject::setLeft(double twips) {
    // moveLeft shifts the whole rectangle; QRect::setLeft would hold the right edge and change the
    // width instead.
    m_state.frame.moveLeft(toTwips(twips, true));
}

void ReportObject::setTop(double twips) {
    m_state.frame.moveTop(toTwips(twips, true));
}

void ReportObject::setWidth(double twips) {
    m_state.frame.setWidth(toTwips(twips, false));
}

void ReportObject::setHeight(double twips) {
    m_state.frame.setHeight(toTwips(twips, false));
}

const ReportFont& ReportObject::Font() const {
    requireKind(m_kind != ReportObjectKind::Picture, "Font");
    return m_state.font;
}

void ReportObject::setFont(const ReportFont& font) {
    requireKind(m_kind != ReportObjectKind::Picture, "Font");
    if (!std::isfinite(font.size) || font.size <= 0 || font.size > MaxFontPoints)
        throw ReportError(ReportErrorCode::BadValue,
                          QStringLiteral("font size out of range: %1").arg(font.size));
    m_state.font = font;
    resolveFont();
}

void ReportObject::setFontSize(double points) {
    // Working on a copy keeps the old size when setFont refuses the new one; Font() has already
    // turned a picture away.
    ReportFont font = Font();
    font.size = points;
    setFont(font);
}

void ReportObject::resolveFont() {
    // A new text or field has no family until setFont is called, so the constructor's call ends
    // here.
    if (m_kind == ReportObjectKind::Picture || m_state.font.family.isEmpty())
        return;
    QFont qfont(drawnFamily(m_state.font.family));
    // One pixel stands for one twip: 10 points become 200 pixels, and the metrics can be compared
    // with frame widths directly. A size of 0.01 points rounds to 0, which QFont does not accept
    // as a pixel size, hence the minimum of 1.
    qfont.setPixelSize(std::max(1, static_cast<int>(std::lround(m_state.font.size * TwipsPerPoint))));
    qfont.setBold(m_state.font.bold);
    qfont.setHintingPreference(QFont::PreferNoHinting);
    qfont.setStyleStrategy(QFont::ForceOutline);
    m_state.qfont = qfont;
    m_state.ascent = QFontMetricsF(qfont).ascent();
}

QString ReportObject::Text() const {
    requireKind(m_kind == ReportObjectKind::Text, "Text");
    return m_state.text;
}

void ReportObject::SetText(const QString& text) {
    requireKind(m_kind == ReportObjectKind::Text, "SetText");
    m_state.text = text;
}

QString ReportObject::Value() const {
    requireKind(m_kind == ReportObjectKind::Field, "Value");
    const std::vector<QString>& record = m_report.currentRecord();
    if (m_column < 0 || m_column >= static_cast<int>(record.size()))
        throw ReportError(ReportErrorCode::ColumnMissing,
                          QStringLiteral("%1: the record has no column %2").arg(m_name).arg(m_column + 1));
    return record[m_column];
}

const QImage& ReportObject::picture() const {
    requireKind(m_kind == ReportObjectKind::Picture, "picture");
    return m_state.picture;
}

void ReportObject::setPicture(const QImage& image) {
    requireKind(m_kind == ReportObjectKind::Picture, "picture");
    m_state.picture = image;
}

void ReportObject::clearPicture() {
    setPicture(QImage());
}

// On false the caller must not use `item`: its name and frame may already have been written. A
// field whose column is absent from the record composes as empty text, where Value would throw.
bool ReportObject::compose(const std::vector<QString>& record, PageItem& item) const {
    if (m_state.suppress)
        return false;
    item.name = m_name;
    item.frame = m_state.frame;
    if (m_kind == ReportObjectKind::Picture) {
        item.kind = PageItem::Kind::Picture;
        item.image = m_state.picture;
        return true;
    }
    const QString text =
        m_kind == ReportObjectKind::Text
            ? m_state.text
            : (m_column >= 0 && m_column < static_cast<int>(record.size()) ? record[m_column] : QString());
    if (isSymbolFont(m_state.font)) {
        const bool circle = text == u"l";
        if (!circle && text != u"n")
            return false;
        // At 10 points the em is 200 twips, so a circle is 120 across and centred 75 right of and
        // 100 below the frame's corner: its box starts at 15, 40.
        const double em = m_state.font.size * TwipsPerPoint;
        const double side = em * (circle ? CircleDiameterEm : SquareSideEm);
        item.kind = circle ? PageItem::Kind::Circle : PageItem::Kind::Square;
        item.shape = QRectF(m_state.frame.left() + em * SymbolCentreXEm - side / 2,
                            m_state.frame.top() + em * SymbolCentreYEm - side / 2, side, side);
        return true;
    }
    item.kind = PageItem::Kind::Text;
    item.font = m_state.qfont;
    item.text = fittingText(text, m_state.qfont, m_state.frame.width());
    item.origin = QPointF(m_state.frame.left(), m_state.frame.top() + m_state.ascent);
    return true;
}

} // namespace brelunda
