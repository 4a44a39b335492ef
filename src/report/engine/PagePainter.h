#pragma once

#include "FormattedPage.h"

class QPainter;

namespace brelunda {

// The one page painter: the screen viewer, PDF output, printers and tests all draw pages through
// it. It draws in twips; the caller scales the painter by scaleFor(device DPI), times any zoom.
class PagePainter {
public:
    static void paint(const FormattedPage& page, QPainter* painter);
    static double scaleFor(double dotsPerInch) { return dotsPerInch / TwipsPerInch; }

    static constexpr double TwipsPerInch = 1440.0;
};

} // namespace brelunda
