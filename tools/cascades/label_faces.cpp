// Labeller of the training photos: finds faces with a HOG face detector and
// their eye centres and mouth centre with a 68-point landmark model, and
// converts every photo to a binary PPM that the trainer reads.
//
// Usage: cascade_label [--points <points.tsv>] <landmark-model> <out-dir> <labels.tsv> <photo>...
// A photo ending in ".npy" is an array of n x 25 x 25 grey faces (values
// 0..1, little-endian doubles) whose first half are faces: each becomes a
// photo of its own, "<stem>_<index>", enlarged 8 times.
// For each photo it writes <out-dir>/<stem>.ppm and, for each face found,
// a line "stem<TAB>rightX rightY leftX leftY mouthX mouthY" (pixels, rows
// from the top; "right" is the eye at the larger x of the image). With
// --points it also writes, for each face, "stem<TAB>x0 y0 ... x67 y67": all
// 68 landmarks in the same units, in the model's order.
#include <dlib/image_io.h>
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <fstream>
#include <iostream>
#include <string>

namespace {

std::string stemOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool writePpm(const std::string& path, const dlib::array2d<dlib::rgb_pixel>& img) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%ld %ld\n255\n", img.nc(), img.nr());
  for (long r = 0; r < img.nr(); ++r) {
    for (long c = 0; c < img.nc(); ++c) {
      const unsigned char px[3] = {img[r][c].red, img[r][c].green, img[r][c].blue};
      std::fwrite(px, 1, 3, f);
    }
  }
  return std::fclose(f) == 0;
}

dlib::dpoint meanOf(const dlib::full_object_detection& shape, int first, int last) {
  dlib::dpoint sum(0, 0);
  for (int i = first; i <= last; ++i) sum += dlib::dpoint(shape.part(i));
  return sum / double(last - first + 1);
}

constexpr int kGridSide = 25;
constexpr int kGridZoom = 8;

// Reads the face half of a grid array into enlarged photos; false when the
// file is not such an array.
bool readFaceGrid(const std::string& path, std::vector<dlib::array2d<dlib::rgb_pixel>>* out) {
  std::ifstream in(path, std::ios::binary);
  char magic[10];
  if (!in.read(magic, 10) || std::memcmp(magic, "\x93NUMPY\x01\x00", 8) != 0) return false;
  const int headerLen = (unsigned char)magic[8] | ((unsigned char)magic[9] << 8);
  std::string header(size_t(headerLen), ' ');
  if (!in.read(&header[0], headerLen)) return false;
  int count = 0;
  int rows = 0;
  int cols = 0;
  const size_t shape = header.find("'shape': (");
  if (header.find("'<f8'") == std::string::npos || shape == std::string::npos ||
      std::sscanf(header.c_str() + shape, "'shape': (%d, %d, %d)", &count, &rows, &cols) != 3 ||
      rows != kGridSide || cols != kGridSide || count < 2 || count > 100000) {
    return false;
  }
  std::vector<double> cell(size_t(rows) * size_t(cols));
  for (int i = 0; i < count / 2; ++i) {
    if (!in.read(reinterpret_cast<char*>(cell.data()), std::streamsize(cell.size() * 8))) {
      return false;
    }
    dlib::array2d<unsigned char> small(rows, cols);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        const double v = cell[size_t(r) * size_t(cols) + size_t(c)] * 255.0 + 0.5;
        small[r][c] = (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
    dlib::array2d<unsigned char> big(rows * kGridZoom, cols * kGridZoom);
    dlib::resize_image(small, big);
    out->emplace_back();
    dlib::assign_image(out->back(), big);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::ofstream points;
  if (argc > 2 && std::strcmp(argv[1], "--points") == 0) {
    points.open(argv[2]);
    if (!points) {
      std::cerr << "cascade_label: cannot write " << argv[2] << "\n";
      return 1;
    }
    argv += 2;
    argc -= 2;
  }
  if (argc < 4) {
    std::cerr << "usage: cascade_label [--points <points.tsv>] <landmark-model> <out-dir> <labels.tsv> <photo>...\n";
    return 2;
  }
  dlib::shape_predictor landmarks;
  try {
    dlib::deserialize(argv[1]) >> landmarks;
  } catch (const std::exception& e) {
    std::cerr << "cascade_label: cannot read " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  std::ofstream labels(argv[3]);
  if (!labels) {
    std::cerr << "cascade_label: cannot write " << argv[3] << "\n";
    return 1;
  }
  dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
  int faces = 0;
  std::vector<std::pair<std::string, dlib::array2d<dlib::rgb_pixel>>> photos;
  for (int i = 4; i < argc; ++i) {
    const std::string path = argv[i];
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".npy") == 0) {
      std::vector<dlib::array2d<dlib::rgb_pixel>> grid;
      if (!readFaceGrid(path, &grid)) {
        std::cerr << "cascade_label: skipped " << path << ": not a 25 x 25 face grid\n";
        continue;
      }
      for (size_t g = 0; g < grid.size(); ++g) {
        photos.emplace_back(stemOf(path) + "_" + std::to_string(g), std::move(grid[g]));
      }
      continue;
    }
    photos.emplace_back(stemOf(path), dlib::array2d<dlib::rgb_pixel>());
    try {
      dlib::load_image(photos.back().second, path);
    } catch (const std::exception& e) {
      std::cerr << "cascade_label: skipped " << path << ": " << e.what() << "\n";
      photos.pop_back();
    }
  }
  for (auto& [stem, img] : photos) {
    if (!writePpm(std::string(argv[2]) + "/" + stem + ".ppm", img)) {
      std::cerr << "cascade_label: cannot write the copy of " << stem << "\n";
      return 1;
    }
    // Small photos are searched at twice their size, so faces down to about
    // 40 pixels are found.
    dlib::array2d<dlib::rgb_pixel> search;
    double up = 1.0;
    if (img.nc() < 1000 && img.nr() < 1000) {
      dlib::pyramid_up(img, search, dlib::pyramid_down<2>());
      up = 2.0;
    } else {
      dlib::assign_image(search, img);
    }
    for (const dlib::rectangle& box : detector(search)) {
      const dlib::full_object_detection shape = landmarks(search, box);
      const dlib::dpoint right = meanOf(shape, 42, 47) / up;
      const dlib::dpoint left = meanOf(shape, 36, 41) / up;
      const dlib::dpoint mouth = meanOf(shape, 60, 67) / up;
      char line[256];
      std::snprintf(line, sizeof line, "%.2f %.2f %.2f %.2f %.2f %.2f", right.x(), right.y(),
                    left.x(), left.y(), mouth.x(), mouth.y());
      labels << stem << '\t' << line << '\n';
      if (points.is_open()) {
        points << stem << '\t';
        for (unsigned k = 0; k < shape.num_parts(); ++k) {
          std::snprintf(line, sizeof line, "%s%.2f %.2f", k ? " " : "", shape.part(k).x() / up,
                        shape.part(k).y() / up);
          points << line;
        }
        points << '\n';
      }
      ++faces;
    }
  }
  std::cerr << "cascade_label: " << faces << " faces in " << photos.size() << " photos\n";
  return labels && (!points.is_open() || points) ? 0 : 1;
}
