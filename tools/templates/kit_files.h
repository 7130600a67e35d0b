// Writers of the kit's fixed resources that have no writer in the kit
// itself: the depth resources of the resource directory and the beard mesh
// of a beard item. Every writer goes through a temporary file renamed into
// place, so a failure leaves no partial file.
//
// "zm_data", "zm2_data": 8-bit grey PNGs (a head depth, kDepthSide square).
// "zmap_data": kZmapBytes bytes: the side twice as big-endian 16-bit words,
//   then kDepthSide x kDepthSide big-endian signed 16-bit depth values, row
//   by row from the top.
// "hige_mesh.bin": twelve signed 16-bit little-endian integers, each the
//   value times 4096: x0..x5 then y0..y5 of the six beard points.
#pragma once

#include <string>
#include <vector>

#include "tools/templates/template_spec.h"

namespace velmora {
namespace templates {

constexpr int kDepthSide = 64;
constexpr int kZmapBytes = 4 + 2 * kDepthSide * kDepthSide;
constexpr int kBeardPoints = 6;
constexpr int kBeardMeshBytes = 2 * 2 * kBeardPoints;

// ensures: true and path := bytes (temporary file, then rename).
bool writeFileAtomically(const std::string& path, const unsigned char* bytes, size_t size);

// ensures: the head depth, kDepthSide x kDepthSide bytes, row 0 the top:
//          128 outside the head, a dome rising to about 230 inside.
std::vector<unsigned char> headDepth();

// requires: bottomUp holds w x h x channels bytes (a PngChannels count), row
//           0 the bottom of the picture.
// ensures:  true and path := the PNG (first PNG row the top).
bool writePng(const std::string& path, const std::vector<unsigned char>& bottomUp, unsigned w,
              unsigned h, int channels);

// requires: pixels hold w x h grey bytes, row 0 the top.
// ensures:  true and path := the grey PNG.
bool writeGreyPng(const std::string& path, const std::vector<unsigned char>& pixels, unsigned w,
                  unsigned h);

// requires: depth holds kDepthSide x kDepthSide bytes, row 0 the top.
// ensures:  true and path := the zmap file of that depth (byte d as d x 64 - 8192).
bool writeZmap(const std::string& path, const std::vector<unsigned char>& depth);

// requires: points holds kBeardPoints points within -7.99..7.99.
// ensures:  true and path := the beard mesh.
bool writeBeardMesh(const std::string& path, const std::vector<Point>& points);

}  // namespace templates
}  // namespace velmora
