// The animation engine: advances a face's motion state to a caller-given
// time (milliseconds, no clock is read) and writes the pose the drawing
// pass reads. Eased blends towards API targets (expressions, eye closure),
// autonomous motions (random head channels, blinks, eye sway, idle sine
// motion) each behind a switch, and an idle speech state.
//
// Sides: 0 is the eye of character part 1 (the larger x of the face
// texture), 1 the eye of part 2.
#pragma once

#include "facekit/synth/model_record.h"

namespace velmora {

struct tag_vlFace;

constexpr int kBlinkCurveLength = 1024;
constexpr int kBlinkKinds = 3;
constexpr int kIdlePhases = 7;

struct vlBlendValue {
  float cur, from, to;
};

struct vlHeadChannel {
  int on, elapsed;
  long start;
  int duration;
  float value, from, to, amplitude, periodGain;
  int easing;  // 1 calTime, otherwise calTime2
};

// A blend's timer: start 0 means "starts at the next update".
struct vlBlendTimer {
  int elapsed;
  long start;
  int duration;
};

struct vlAnimData {
  long gainStart;
  int gainDuration;
  float gainFrom, gainTo;
  unsigned long last;
  vlHeadChannel head[3];
  struct {
    int on, elapsed;
    long start;
    int interval;
    float intervalGain;
    int kindWeights[3];
    float amplitude;
    int kind;
    float values[4], alphas[4];
    float gain;
  } blink;
  struct {
    int on, elapsed;
    long start;
    int interval;
    float x, smoothX, y, maxX, maxY, period;
    float outX, outY;
  } sway;
  struct {
    int on, weight4On;
    float phase[kMaxExpressions];
    float weight[kMaxExpressions];
    float scale[2];
    float multiplier[kMaxExpressions];
  } idle;
  vlBlendTimer neckTimer;
  vlBlendValue neck[4];  // rotation x, y, z, head-motion gain
  vlBlendTimer shiftTimer;
  vlBlendValue shift[4];  // translation x, y, z, unused
  vlBlendTimer lookTimer;
  vlBlendValue look[4];  // look x, y, lean x, y (linear)
  float leanZ;
  vlBlendValue motion;
  float lookUp;
  float lidFloor;
  vlBlendTimer exprTimer;
  float exprCur[kMaxExpressions], exprFrom[kMaxExpressions], exprTo[kMaxExpressions];
  vlBlendValue exprGain;
  int speechState;
  float speechMouth[3];
  float speechGain;
  vlBlendTimer closeTimer;
  float closeCur, closeFrom, closeTo, open;
};

// Written by the animator and the neck and eye-close setters, read by drawing.
struct vlPose {
  float look[2][3];
  float rotation[3];
  float translation[3];
  float blink[2][4];
  float alpha[2][4];
  float close[2];
  float weights[kMaxExpressions];
};

// Parameter ids of vlSetAnimParami.
enum vlAnimParam {
  kAnimHeadA = 0,
  kAnimHeadB = 1,
  kAnimHeadC = 2,
  kAnimBlink = 9,
  kAnimEyeSway = 13,
  kAnimIdle = 17,
  kAnimWeight4 = 21,
};

// 1 above 1, 0 below 0, else 0.5 + 0.5 sin(180 x - 90 degrees).
float calTime(float x);
float calTime2(float x);
// Builds the process-wide blink curves.
void initAnimEng();
float blinkCurve(int kind, int ms);
// ensures: the defaults of a freshly loaded face; 1.
int initAnim(vlAnimData* anim);

// ensures: 1 with the pose recomputed for time t when t is later than the
//          last update (unsigned comparison); 0 with nothing changed.
int vlAnimate(tag_vlFace* face, long t);
// Switches ids 0, 1, 2, 9, 13, 17, 21; other ids set error -2.
void vlSetAnimParami(tag_vlFace* face, int id, int value);
// requires: weights holds count values (count may be below the face's
//           expression count: the expressions without a weight blend to 0).
// ensures:  targets := weights clamped to 0..1, blend restarted with the
//           duration, gain target clamped to 0..1; a duration below 1 or a
//           negative count sets error -2 and changes nothing.
void vlExpress(tag_vlFace* face, int durationMs, const float* weights, int count, float gain);
void vlSetNeckRot(tag_vlFace* face, const float rotation[3]);
// Side 0 or 1: value clamped to 0..1 into the pose, pass alphas reset;
// another side sets error -2.
void vlSetEyeClose(tag_vlFace* face, int side, float value);

}  // namespace velmora
