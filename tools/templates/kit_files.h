// The content of the kit's depth resources (written by depth_resources.h)
// and the file helpers of the packer. Every writer goes through a temporary
// file renamed into place, so a failure leaves no partial file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {
namespace templates {

// The depth images are kDepthSide square; the zmap holds kDepthSide x
// kDepthSide values.
constexpr int kDepthSide = 64;

// ensures: true and path := bytes (temporary file, then rename).
bool writeFileAtomically(const std::string& path, const unsigned char* bytes, size_t size);

// ensures: the head depth, kDepthSide x kDepthSide bytes, row 0 the bottom:
//          128 outside the head, a dome rising to about 230 inside.
std::vector<unsigned char> headDepth();

// requires: bottomUp holds w x h x channels bytes (a PngChannels count), row
//           0 the bottom of the picture.
// ensures:  true and path := the PNG (first PNG row the top).
bool writePng(const std::string& path, const std::vector<unsigned char>& bottomUp, unsigned w,
              unsigned h, int channels);

// requires: depth holds kDepthSide x kDepthSide bytes.
// ensures:  the zmap values of that depth, row by row (byte d as d x 64 - 8192).
std::vector<int16_t> zmapOf(const std::vector<unsigned char>& depth);

}  // namespace templates
}  // namespace velmora
