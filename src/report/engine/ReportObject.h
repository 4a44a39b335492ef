#pragma once

#include "FormattedPage.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

namespace brelunda {

class Report;

enum class ReportObjectKind { Text, Field, Picture };

// A font as a report design names it: a family (the Windows names Arial, Times New Roman and
// Courier New are drawn with their metric-compatible Liberation fonts), a size in points and a
// weight. The family "Wingdings" is not drawn as a font: its "l" is a filled circle and its "n" a
// filled square of the glyph's size.
struct ReportFont {
    QString family;
    double size = 10;
    bool bold = false;
};

// One object of a report section: a text, a field bound to a record column by position, or a
// picture. Frames are whole twips (a real number is rounded, halves to even, when set); font sizes
// are points. Setters throw ReportError (BadValue, WrongKind) and then leave the object unchanged.
class ReportObject {
public:
    ReportObject(const Report& report, ReportObjectKind kind, QString name, int column);
    ReportObject(const ReportObject&) = delete;
    ReportObject& operator=(const ReportObject&) = delete;

    ReportObjectKind kind() const { return m_kind; }
    const QString& Name() const { return m_name; }

    bool Suppress() const { return m_state.suppress; }
    void setSuppress(bool hidden) { m_state.suppress = hidden; }

    int Left() const { return m_state.frame.left(); }
    int Top() const { return m_state.frame.top(); }
    int Width() const { return m_state.frame.width(); }
    int Height() const { return m_state.frame.height(); }
    void setLeft(double twips);
    void setTop(double twips);
    void setWidth(double twips);  // BadValue below 0
    void setHeight(double twips); // BadValue below 0
    QRect frame() const { return m_state.frame; }

    // Text and field objects; WrongKind on a picture.
    const ReportFont& Font() const;
    void setFont(const ReportFont& font); // BadValue for a size outside (0, 1638] points
    void setFontSize(double points);

    // Text objects; WrongKind on the other kinds.
    QString Text() const;
    void SetText(const QString& text);

    // Field objects: the 0-based record column it shows, and its value in the record being
    // formatted (a null value reads as empty text). WrongKind on the other kinds; NoRecord outside
    // formatting; ColumnMissing when the record is shorter than the column.
    int column() const { return m_column; }
    QString Value() const;

    // Picture objects; WrongKind on the other kinds. A null image shows nothing.
    const QImage& picture() const;
    void setPicture(const QImage& image);
    void clearPicture();

    // The page item of this object for `record` (null when suppressed).
    bool compose(const std::vector<QString>& record, PageItem& item) const;

private:
    friend class Report;
    friend class ReportSection;

    // Everything a format handler can change; saved before and restored after each record.
    struct State {
        bool suppress = false;
        QRect frame;
        ReportFont font;
        QFont qfont; // resolved from font, pixel size in twips
        double ascent = 0;
        QString text;
        QImage picture;
    };

    void requireKind(bool ok, const char* member) const;
    void resolveFont();

    const Report& m_report;
    ReportObjectKind m_kind;
    QString m_name;
    int m_column = -1;
    State m_state;
};

} // namespace brelunda
