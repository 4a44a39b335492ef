/*
 * Converts between twips and pixels; lround takes halves away from zero, so 567 twips (37.8)
 * become 38 pixels.
 */
#include "Twips.h"

#include <cmath>

namespace brelunda::Twips {

int toPixels(double twips) {
    return static_cast<int>(std::lround(twips / PerPixel));
}

double fromPixels(double pixels) {
    return pixels * PerPixel;
}

QRect toPixels(double left, double top, double width, double height) {
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

} // namespace brelunda::Twips
