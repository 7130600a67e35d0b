// Graph segmentation of small colour images of the face region and the
// passes that turn its regions into segment records and move them between
// three classes in a mask (0 outside, 128 undecided, 255 face).
//
// Two label images, never one: a root label image holds each pixel's forest
// root (select_piece_1 writes it; find_isolation0 and select_piece_2 read
// it), a segment label image holds each pixel's segment index
// (make_segments writes it; update_segment_character and
// erase_segment_isolation read it). Pixels are indexed y * width + x.
#pragma once

#include "facekit/analysis/forest.h"
#include "facekit/analysis/image.h"

namespace velmora {

struct edge {
  float weight;
  int a;
  int b;
};

struct segment {
  int count;
  unsigned char* r;
  unsigned char* g;
  unsigned char* b;
  int* x;
  int* y;
  int character;       // 0, 128 or 255
  int root;            // the forest root the region came from
  float covariance[9]; // colour covariance over r, g, b, divided by count
  float meanR, meanG, meanB;
  float meanX, meanY;  // centroid in pixels
};

namespace graph {

// requires: edges holds count >= 0 edges.
// ensures:  edges in the order std::sort by ascending weight leaves them,
//           equal weights included (that order decides the regions).
void sortEdgesByWeight(edge* edges, int count);

// requires: edges holds edgeCount edges over the image's pixels.
// ensures:  a new forest of the merged regions (edges sorted in place), or
//           null when it cannot be allocated.
forest* segment_graph(const Image<rgb>* image, int edgeCount, edge* edges, float k);

// requires: image not null; sigma is accepted and not used.
// ensures:  a new image of each region's mean colour, *regionCount and
//           *forestOut set (both owned by the caller); null on allocation
//           failure with the outputs unchanged.
Image<rgb>* segment_image(const Image<rgb>* image, float sigma, float k, int minSize, int* regionCount,
                          forest** forestOut);

// requires: labels holds width * height ints (a segment label image).
// ensures:  returns the segment count; *out a new malloc'd array of records
//           (close_segments frees it); labels[p] = p's segment index. On
//           allocation failure returns 0 with *out null.
int make_segments(const Image<rgb>* image, forest* f, segment*** out, int* labels, int width, int height);

// ensures: every record with its arrays freed, then the array; *segments null.
void close_segments(segment*** segments, int count);

// requires: mask width * height bytes; labels a segment label image;
//           count the number of segments.
// ensures:  each segment's character = the mask value of its last pixel in
//           scan order; labels outside 0 .. count - 1 are skipped.
void update_segment_character(int width, int height, const unsigned char* mask, const int* labels, int count,
                              segment** segments);

// requires: maskIn (0/128/255) and maskOut width * height bytes, distinct;
//           rootLabels width * height ints.
// ensures:  rootLabels = each pixel's root; maskOut and the returned new image
//           (the region colours where maskOut is not 0) by the ratio rule.
Image<rgb>* select_piece_1(const Image<rgb>* regionImage, const unsigned char* maskIn, unsigned char* maskOut,
                           int* rootLabels, forest* f);

// requires: masks width * height bytes; rootLabels from select_piece_1.
// ensures:  maskOut = maskIn; counters 16..19 of the roots count the
//           neighbours of the 128 pixels by class and colour distance. 0.
int select_piece_2(int width, int height, float distance, const Image<rgb>* image, const unsigned char* maskIn,
                   unsigned char* maskOut, const int* rootLabels, forest* f);

// requires: masks width * height bytes; rootLabels from select_piece_1.
// ensures:  whole undecided regions switched to 255 or 0 by their
//           neighbours' classes (more than 70 %). 0.
int find_isolation0(int width, int height, const unsigned char* maskIn, unsigned char* maskOut,
                    const int* rootLabels, forest* f);

// ensures: undecided segments in rows yc..yd set by whether face segments
//          of rows ya..yb share their colour bin (mode < 0: to 0 when none
//          does; mode >= 0: to 255 when one does). The second form also
//          counts the six neighbouring bins.
void modify_segment_character0(int mode, int ya, int yb, int yc, int yd, int count, segment** segments);
void modify_segment_character1(int mode, int ya, int yb, int yc, int yd, int count, segment** segments);

// requires: labels a segment label image of width * height.
// ensures:  segments surrounded (more than 70 %) by face (mode != 0) or by
//           outside (mode 0) segments take that character, in index order.
void erase_segment_isolation(int mode, int count, segment** segments, const int* labels, int width, int height);

}  // namespace graph
}  // namespace velmora
