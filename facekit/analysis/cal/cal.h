// The cal_ image library: plain functions over caller-owned buffers with
// explicit sizes, shared by the analysis stages and the model builder.
#pragma once

#include "facekit/analysis/cal/cal_convert.h"
#include "facekit/analysis/cal/cal_draw.h"
#include "facekit/analysis/cal/cal_filter.h"
#include "facekit/analysis/cal/cal_fisher.h"
#include "facekit/analysis/cal/cal_geometry.h"
#include "facekit/analysis/cal/cal_random.h"
#include "facekit/analysis/cal/cal_sample.h"
