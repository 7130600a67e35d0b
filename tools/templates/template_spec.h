// The drawn geometry of one character template, as tools/templates/draw.py
// writes it ("spec.json" beside the picture): pixels of the template picture
// with y downwards.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace velmora {
namespace templates {

struct Point {
  float x, y;
};

struct TemplateSpec {
  std::string name;
  int width = 0, height = 0;
  int crop[4] = {0, 0, 0, 0};  // left, top, right, bottom
  Point rightEye{}, leftEye{}, mouth{};
  float mouthHalf = 0;
  Point discCentre{};
  float discRadius = 0, discLine = 0;
  float ratio = 0;
  std::vector<std::vector<Point>> groups;     // six, in the analysis' order
  std::vector<std::vector<int>> edges;        // {group, point, group, point}
  std::vector<std::string> flags;
  float skin[3] = {0, 0, 0};
  std::vector<std::string> expressions;       // faces of the rendered frames
  std::map<std::string, std::string> items;   // beard folder -> beard kind
};

// ensures: true with *out read from the file; false with *error set when
//          the file is missing, not JSON or lacks a field.
bool readTemplateSpec(const std::string& path, TemplateSpec* out, std::string* error);

// ensures: true and *names := the template folder names in table order.
bool readTemplateNames(const std::string& path, std::vector<std::string>* names,
                       std::string* error);

// The beard points (x right, y up, 0..1 of the beard picture) of items/points.json.
bool readBeardPoints(const std::string& path, std::vector<Point>* points, std::string* error);

}  // namespace templates
}  // namespace velmora
