/*
 * Derives window geometry from a screen description: the desktop rectangle, a default window
 * centred on it, the work area of the monitor a rectangle overlaps most, the fitting of a
 * rectangle into an area, and a reduced monitor aspect ratio. Widths, heights and overlaps are
 * computed in 64 bits, so subtracting 32-bit edges cannot overflow. A missing monitor, or one with
 * an empty rectangle, falls back to the 384 x 288 desktop.
 */
#include "settings/SettingsGeometry.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace {

constexpr RV_RECT kFallbackDesktop{0, 0, 384, 288};

std::int64_t Width(const RV_RECT& rc) { return std::int64_t{rc.right} - rc.left; }
std::int64_t Height(const RV_RECT& rc) { return std::int64_t{rc.bottom} - rc.top; }

// Touching or disjoint rectangles give 0, so they never win in RV_WorkAreaFor.
std::int64_t IntersectionArea(const RV_RECT& a, const RV_RECT& b) {
  const std::int64_t w = std::min<std::int64_t>(a.right, b.right) - std::max<std::int64_t>(a.left, b.left);
  const std::int64_t h = std::min<std::int64_t>(a.bottom, b.bottom) - std::max<std::int64_t>(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

} // namespace

RV_RECT RV_DesktopRect(const RV_SCREEN_INFO& screen) {
  if (screen.monitors.empty()) return kFallbackDesktop;
  const RV_RECT& rc = screen.monitors.front().rcMonitor;
  return Width(rc) > 0 && Height(rc) > 0 ? rc : kFallbackDesktop;
}

RV_RECT RV_DefaultWindowRect(const RV_SCREEN_INFO& screen) {
  const RV_RECT desk = RV_DesktopRect(screen);
  // Example: a 1920 x 1080 desktop at 0,0 gives {720, 380, 1200, 700}. On the 384 x 288 fallback
  // the offsets come out as -48 and -16, and the clipping returns the whole desktop.
  const std::int32_t left = desk.left + static_cast<std::int32_t>((Width(desk) - 480) / 2);
  const std::int32_t top = desk.top + static_cast<std::int32_t>((Height(desk) - 320) / 2);
  return RV_RECT{std::max(left, desk.left), std::max(top, desk.top), std::min(left + 480, desk.right),
                 std::min(top + 320, desk.bottom)};
}

bool RV_RectIsUsable(const RV_RECT& rc) { return Width(rc) >= 32 && Height(rc) >= 32; }

RV_RECT RV_WorkAreaFor(const RV_SCREEN_INFO& screen, const RV_RECT& rc) {
  const RV_MONITOR* best = nullptr;
  std::int64_t bestArea = 0;
  for (const RV_MONITOR& monitor : screen.monitors) {
    const std::int64_t area = IntersectionArea(rc, monitor.rcMonitor);
    // Strictly greater, so on a tie the earlier monitor wins.
    if (area > bestArea) {
      best = &monitor;
      bestArea = area;
    }
  }
  if (best == nullptr && !screen.monitors.empty()) best = &screen.monitors.front();
  if (best == nullptr) return kFallbackDesktop;
  const RV_RECT& work = best->rcWork;
  // A chosen monitor with an empty work area falls back to the desktop rect, which belongs to the
  // first monitor and not necessarily to the chosen one.
  return Width(work) > 0 && Height(work) > 0 ? work : RV_DesktopRect(screen);
}

RV_RECT RV_FitRectIntoArea(const RV_RECT& rc, const RV_RECT& area) {
  const std::int64_t width = std::min(Width(rc), Width(area));
  const std::int64_t height = std::min(Height(rc), Height(area));
  // Example: an 800 x 600 rect at left -100, in a 1024 x 768 area starting at 0, moves to left 0
  // and keeps its size. The upper bound area.right - width keeps the right edge inside.
  const std::int64_t left = std::clamp<std::int64_t>(rc.left, area.left, area.right - width);
  const std::int64_t top = std::clamp<std::int64_t>(rc.top, area.top, area.bottom - height);
  return RV_RECT{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                 static_cast<std::int32_t>(left + width), static_cast<std::int32_t>(top + height)};
}

void RV_AspectRatioFromResolution(int width, int height, int* horz, int* vert) {
  int h = 4, v = 3;
  if (width > 0 && height > 0) {
    // The ratio is truncated, so 1366 x 768 gives 177 and maps to 16:9. A size of 2560 x 1080
    // gives 237, misses every case and reduces by gcd 40 to 64:27. Non-positive sizes keep 4:3.
    switch (static_cast<int>(std::int64_t{width} * 100 / height)) {
      case 125: h = 5, v = 4; break;
      case 133: h = 4, v = 3; break;
      case 177: h = 16, v = 9; break;
      case 160: h = 16, v = 10; break;
      case 155: h = 14, v = 9; break;
      case 170: h = 17, v = 10; break;
      default: {
        const int divisor = std::gcd(width, height);
        h = width / divisor;
        v = height / divisor;
      }
    }
  }
  if (horz != nullptr) *horz = h;
  if (vert != nullptr) *vert = v;
}
