#pragma once

#include "ControlSpec.h"

namespace brelunda {

// Design values of the Step 1 window, twips.
namespace frmPencereDesign {
inline constexpr int ClientWidth = 13110;
inline constexpr int ClientHeight = 10140;
inline constexpr int PanelLeft = 120; // where a left-panel frame stands when shown
inline constexpr int PanelTop = 840;
inline constexpr int PictureWidth = 5440;
inline constexpr int PictureHeight = 7693;
inline constexpr int PictureTop = 240;

// Every control in tab order, containers before what they hold, later controls above earlier.
const DesignTable& table();
} // namespace frmPencereDesign

} // namespace brelunda
