// Lane width of the analysis' steps over many values (the samplers over
// many points, the edge ratio, the batched forward pass): the SSE2 baseline
// or, where the processor has AVX2, eight values a step. Both give the same
// values bit for bit; the choice is made once at run time and tests can
// force the baseline to check one against the other.
#pragma once

// ensures: true when this build and processor can run the eight-value steps.
bool cal_wideLanesAvailable();

// ensures: true when the eight-value steps are taken now.
bool cal_wideLanesInUse();

// Tests and benchmarks: allow (when available) or forbid the eight-value
// steps, process-wide. ensures: returns cal_wideLanesInUse() afterwards.
bool cal_setWideLanes(bool allow);
