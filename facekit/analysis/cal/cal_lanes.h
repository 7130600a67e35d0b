// Lane width of the samplers over many points: the SSE2 baseline (four
// points a step) or, where the processor has AVX2, eight points a step.
// Both give the same values bit for bit; the choice is made once at run
// time and tests can force the baseline to check one against the other.
#pragma once

// ensures: true when this build and processor can run the eight-point steps.
bool cal_wideLanesAvailable();

// ensures: true when the samplers take the eight-point steps now.
bool cal_wideLanesInUse();

// Tests and benchmarks: allow (when available) or forbid the eight-point
// steps, process-wide. ensures: returns cal_wideLanesInUse() afterwards.
bool cal_setWideLanes(bool allow);
