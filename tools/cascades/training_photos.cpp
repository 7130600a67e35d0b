/*
 * Converts between binary PPM files, whose rows run from the top, and bottom-up images of packed
 * colour words, and turns text tables into labelled photos. readLabelledPhotos joins the two: it
 * parses the table, loads each stem's picture through readPpm and flips the label rows by that
 * picture's height, so pixels and labels share one coordinate system. identityOf and
 * isValidationIdentity give the grouping that keeps related photos on one side of the split. No
 * state is kept between calls.
 */
#include "tools/cascades/training_photos.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace cascades {

bool readPpm(const std::string& path, Photo* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int w = 0;
  int h = 0;
  int maxv = 0;
  // fscanf stops right after the maximum value, so fgetc takes the one whitespace byte before the
  // pixels; without it every colour byte would shift by one.
  const bool header = std::fscanf(f, "P6 %d %d %d", &w, &h, &maxv) == 3 && std::fgetc(f) != EOF;
  // The bounds are checked before the buffer is sized, which caps it at 8192 * 8192 * 3 =
  // 201326592 bytes.
  if (!header || w < 1 || h < 1 || w > 8192 || h > 8192 || maxv != 255) {
    std::fclose(f);
    return false;
  }
  std::vector<unsigned char> rgb(size_t(w) * size_t(h) * 3);
  const bool full = std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
  std::fclose(f);
  // Nothing has been written to out up to here, so a failed read leaves the caller's photo as it
  // was.
  if (!full) return false;
  out->width = w;
  out->height = h;
  out->pixels.assign(size_t(w) * size_t(h), 0);
  for (int r = 0; r < h; ++r) {
    // With h = 3, memory row 0 takes file row 2, the bottom of the picture.
    const unsigned char* src = rgb.data() + size_t(h - 1 - r) * size_t(w) * 3;
    int* dst = out->pixels.data() + size_t(r) * size_t(w);
    for (int c = 0; c < w; ++c) {
      const int v[3] = {src[3 * c], src[3 * c + 1], src[3 * c + 2]};
      dst[c] = velmora::setrgb(v);
    }
  }
  return true;
}

bool writePpmRegion(const std::string& path, const int* words, int stride, int x0, int y0, int x1, int y1) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", x1 - x0, y1 - y0);
  std::vector<unsigned char> row(size_t(x1 - x0) * 3);
  // Counts down because the highest memory row is the top of the picture, which a PPM stores
  // first.
  for (int y = y1 - 1; y >= y0; --y) {
    for (int x = x0; x < x1; ++x) {
      int v[3];
      velmora::getrgb(words[size_t(y) * size_t(stride) + size_t(x)], v);
      for (int c = 0; c < 3; ++c) row[size_t(x - x0) * 3 + size_t(c)] = static_cast<unsigned char>(v[c]);
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0;
}

std::vector<unsigned char> topDownRgb(const Photo& photo) {
  std::vector<unsigned char> rgb(size_t(photo.width) * size_t(photo.height) * 3);
  for (int r = 0; r < photo.height; ++r) {
    for (int c = 0; c < photo.width; ++c) {
      int v[3];
      velmora::getrgb(photo.pixels[size_t(photo.height - 1 - r) * size_t(photo.width) + size_t(c)], v);
      for (int k = 0; k < 3; ++k) {
        rgb[(size_t(r) * size_t(photo.width) + size_t(c)) * 3 + size_t(k)] = static_cast<unsigned char>(v[k]);
      }
    }
  }
  return rgb;
}

std::vector<LabelledPhoto> readLabelledPhotos(const std::string& labels, const std::string& dir) {
  std::ifstream in(labels);
  std::map<std::string, std::vector<FaceLabel>> byStem;
  std::vector<std::string> order;
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string stem = line.substr(0, tab);
    FaceLabel l{};
    if (std::sscanf(line.c_str() + tab + 1, "%f %f %f %f %f %f", &l.rightX, &l.rightY, &l.leftX,
                    &l.leftY, &l.mouthX, &l.mouthY) != 6) {
      continue;
    }
    // The map iterates in sorted order, so order keeps the stems as they first appear in the
    // table. Repeated stems add faces to one photo.
    if (!byStem.count(stem)) order.push_back(stem);
    byStem[stem].push_back(l);
  }
  std::vector<LabelledPhoto> photos;
  for (const std::string& stem : order) {
    LabelledPhoto p;
    if (!readPpm(dir + "/" + stem + ".ppm", &p.photo)) {
      std::fprintf(stderr, "train: no copy of %s, skipped\n", stem.c_str());
      continue;
    }
    p.photo.stem = stem;
    // Rows count from 0, hence height - 1: in a photo 100 rows high, a label at y = 30 moves to
    // 69.
    const float flip = float(p.photo.height - 1);
    for (FaceLabel l : byStem[stem]) {
      l.rightY = flip - l.rightY;
      l.leftY = flip - l.leftY;
      l.mouthY = flip - l.mouthY;
      p.faces.push_back(l);
    }
    photos.push_back(std::move(p));
  }
  return photos;
}

std::string identityOf(const std::string& stem) {
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  if (stem.rfind("clm_franck_", 0) == 0) return "clm_franck";
  if (stem.rfind("clmdoc_emotions", 0) == 0) return "clmdoc_emotions";
  if (stem.rfind("clmdoc_poisson_face", 0) == 0) return "clmdoc_poisson_face";
  if (stem.rfind("clmdoc_post_deform", 0) == 0) return "clmdoc_post_deform";
  return stem;
}

bool isValidationIdentity(const std::string& identity, const std::vector<std::string>& held) {
  for (const std::string& h : held) {
    if (identity == h) return true;
  }
  return false;
}

std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    const size_t hash = line.find('#');
    // A '#' cuts the line wherever it stands, so no value can contain one. A file that cannot be
    // opened yields an empty list.
    if (hash != std::string::npos) line.resize(hash);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> listPpmStems(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".ppm") == 0) names.push_back(n.substr(0, n.size() - 4));
    }
    closedir(d);
  }
  // readdir promises no order; sorting makes runs over the same folder repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace cascades
