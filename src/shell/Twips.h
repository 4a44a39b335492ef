#pragma once

#include <QRect>

namespace brelunda {

// The one owner of unit conversions. Inside, everything is twips (1440 per inch, 567 per cm).
// Window geometry: twips to logical pixels at 96 DPI, 15 twips per pixel.
namespace Twips {
inline constexpr double PerInch = 1440.0;
inline constexpr double PerCentimetre = 567.0;
inline constexpr double PerPixel = 15.0;

int toPixels(double twips);
double fromPixels(double pixels);
QRect toPixels(double left, double top, double width, double height);
} // namespace Twips

} // namespace brelunda
