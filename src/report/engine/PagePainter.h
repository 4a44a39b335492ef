#pragma once

#include "FormattedPage.h"

class QPainter;

namespace brelunda {

// The one page painter: the screen viewer, PDF output, printers and tests all draw pages through
// it. It draws in twips from the paper's top-left corner, each item moved by its page's section
// origin; the caller puts the painter at the paper's corner, scaled by scaleFor(device DPI) times
// any zoom.
class PagePainter {
public:
    static void paint(const FormattedPage& page, QPainter* painter);
    static double scaleFor(double dotsPerInch) { return dotsPerInch / TwipsPerInch; }

    static constexpr double TwipsPerInch = 1440.0;
};

} // namespace brelunda
