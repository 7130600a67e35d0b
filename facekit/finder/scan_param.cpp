// Window sizes and positions of a scan, and the cascades a scan uses.
#include "facekit/finder/scan_param.h"

#include "facekit/finder/finder_assert.h"
#include "facekit/finder/st_image.h"

namespace velmora {

// Turns window sizes and a rectangle of anchor positions into the grid of a scan, and attaches the
// cascades to it. Scales must be calculated before positions, because the position code reads
// scale and halfScale back from the same records. It also needs both window dimensions, though
// scaling reads only one.
void calcScaleParams(int n, scaleParam* t, int winW, int useHeight, float stepRatio) {
  VL_REQUIRE(n >= 0 && (n == 0 || t) && winW >= 1, "n %d winW %d", n, winW);
  for (int i = 0; i < n; ++i) {
    scaleParam& p = t[i];
    const int size = useHeight ? p.winHeight : p.winWidth;
    p.scale = float(size) / float(winW);
    p.side = cal4s5n(p.scale);
    p.step = cal4s5n(stepRatio * p.scale);
    if (p.step < 1) p.step = 1;
    p.halfScale = p.scale * 0.5f;
    p.area = p.side * p.side;
    p.stretch = 1.0f;
    p.spare[0] = p.spare[1] = p.spare[2] = -1.0f;
  }
}

void rectToLeftBottom(int n, scaleParam* t, const int* rect, int ax, int ay, int imageWidth,
                      int imageHeight) {
  VL_REQUIRE(n >= 0 && (n == 0 || t) && rect, "n %d", n);
  for (int i = 0; i < n; ++i) {
    scaleParam& p = t[i];
    const float s = p.scale;
    const int u = int(float(rect[0]) - s * float(ax) - p.halfScale);
    const int v = int(float(rect[1]) - s * float(ay) - p.halfScale);
    p.x = u > 0 ? u : 0;
    p.y = v > 0 ? v : 0;
    // The end is taken from u before clamping, so a start cut at 0 shortens the sweep: u = -10 and
    // width 50 give x = 0 and xRange = 40. A window too large for the image gives a negative
    // range.
    int ex = u + rect[2];
    if (ex + p.winWidth >= imageWidth) ex = imageWidth - 1 - p.winWidth;
    p.xRange = ex - p.x;
    int ey = v + rect[3];
    if (ey + p.winHeight >= imageHeight) ey = imageHeight - 1 - p.winHeight;
    p.yRange = ey - p.y;
  }
}

void setMachine(scanParam* r, machineParam* const* m, int mode, int mirror, int count) {
  VL_REQUIRE(r && m, "records");
  r->mirror = mirror != 0 ? 1 : 0;
  r->machine[0] = m[0];
  // Counts 1 and 2 both read m[1] and m[2]. Entries not passed keep their former pointers, as
  // rotMode keeps its value for a mode outside 0 to 3.
  if (count > 0) {
    r->machine[1] = m[1];
    r->machine[2] = m[2];
  }
  if (count > 2) r->machine[3] = m[3];
  if (mode >= 0 && mode <= 3) r->rotMode = mode;
}

}  // namespace velmora
