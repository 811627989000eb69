// Screen geometry of the settings defaults and of the window validation.
#pragma once

#include "settings/SettingsEnvironment.h"

// The primary screen, or 384 x 288 when no screen is known.
RV_RECT RV_DesktopRect(const RV_SCREEN_INFO& screen);
// 480 x 320 centred on the desktop and clipped to it.
RV_RECT RV_DefaultWindowRect(const RV_SCREEN_INFO& screen);
// At least 32 pixels wide and high.
bool RV_RectIsUsable(const RV_RECT& rc);
// The work area of the screen the rectangle lies on most, else of the primary
// screen, else the 384 x 288 desktop.
RV_RECT RV_WorkAreaFor(const RV_SCREEN_INFO& screen, const RV_RECT& rc);
// Shrunk to fit the area and moved into it.
RV_RECT RV_FitRectIntoArea(const RV_RECT& rc, const RV_RECT& area);
// The monitor's aspect ratio from its pixel size: the usual ratios by
// width * 100 / height (125 5:4, 133 4:3, 177 16:9, 160 16:10, 155 14:9,
// 170 17:10), any other one reduced by the greatest common divisor.
void RV_AspectRatioFromResolution(int width, int height, int* horz, int* vert);
