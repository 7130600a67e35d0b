// The shapes the finder's search expects of the four cascades.
//
// Face windows are 20 units (the search's root window of 20 units gives
// window sizes of 0.8 down to 0.1 of the short side). The face key point
// (10, 7) places the eye search: the eyes are expected at x = 14.5 / 19 and
// 4.5 / 19 of the face box and at y = 12 / 19 (memory rows, bottom-up), so a
// face window holds the eye midpoint at (0.5, 12 / 19) of its side and the
// eye distance at 10 / 19 of it. Eye windows are 16 units with the eye
// centre on the key point (8, 8), that is at 8.5 units from the corner.
#pragma once

namespace cascades {

constexpr int kFaceWin = 20;
constexpr int kFaceKeyX = 10;
constexpr int kFaceKeyY = 7;
constexpr float kEyeRow = 12.0f / 19.0f;
constexpr float kEyeSpan = 10.0f / 19.0f;
constexpr int kEyeWin = 16;
constexpr int kEyeKey = 8;
// The face box in the upright crop the eyes are searched in is about 131
// pixels wide (the crop's short side of 288 is 2.2 face widths).
constexpr float kCropEyeDistance = 288.0f / 2.2f * kEyeSpan;
constexpr float kPi = 3.14159265f;
// The finder shrinks the analysis square to this short side before it
// searches faces.
constexpr int kSearchShortSide = 200;

}  // namespace cascades
