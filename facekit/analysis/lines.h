// Line chains: points joined by straight segments, bent to follow a bright
// ridge of a square grey image (the inverted face grey, where the dark line
// between the lips is bright). Coordinates are normalised 0..1 with y
// growing downward; the fitting members scale them by the image side.
#pragma once

namespace velmora {

struct NODE {
  float x = 0.0f;
  float y = 0.0f;
};

struct LINE {
  void setNode(NODE* a, NODE* b) {
    first = a;
    second = b;
  }

  // requires: edge holds size * size bytes.
  // ensures:  the moved node's best vertical offset -range .. range found
  //           (side < 0 moves the first node, else the second) and its
  //           fitted position recorded; rows and columns outside the image
  //           read the nearest border pixel.
  void ax_fitFromCenter1(int side, const unsigned char* edge, int range, int size);

  NODE* first = nullptr;
  NODE* second = nullptr;
  float fittedFirstX = 0.0f;
  float fittedSecondX = 0.0f;
  float fittedFirstY = 0.0f;
  float fittedSecondY = 0.0f;
};

struct LINES {
  static constexpr int kCapacity = 1024;
  static constexpr int kShrinkCapacity = 128;

  LINES() = default;
  LINES(const LINES&) = delete;
  LINES& operator=(const LINES&) = delete;
  ~LINES();

  // Inserts the node (the chain takes it): where -1 first, -2 last, 0 .. n-1
  // after node where. Returns the new node count, or -1 for any other where
  // or a full chain (nothing changes; the node is not taken).
  int add(int where, NODE* node);
  // As above with a new node; on -1 the node is deleted again.
  int add(int where, float x, float y);
  // Inserts every line's midpoint: n nodes become 2n - 1. A chain whose
  // result would exceed the capacity is left unchanged.
  void subdivide();

  void copy_(LINES* other) const;     // appends copies of the nodes to other
  void copy_value(LINES* other) const;  // node i's coordinates into other's node i
  void makeBackup();
  void backMyselfUp();
  void justCopyValuesToBackup();
  void deleteBackup();

  // One half (side < 0 left, else right) pulled toward the centre node by
  // factor, each moved node kept on the chain as it was. Chains of more
  // than 128 nodes are left unchanged.
  void ax_shrinkAtCenter(int side, float factor);

  // requires: edge holds size * size bytes.
  // ensures:  the nodes bent from the centre outward to the brightest ridge.
  void ax_fitFromCenter1(const unsigned char* edge, int range, int size);

  // requires: edge holds size * size bytes; from <= to.
  // ensures:  each half narrowed or widened about the centre to where the
  //           ridge ends, judged for factors from .. to in steps of 0.01.
  void ax_fitByShrink1(const unsigned char* edge, float from, float to, int size);

  int axis = 0;
  int lineCount = 0;
  int nodeCount = 0;
  NODE* nodes[kCapacity] = {};
  LINE* lines[kCapacity] = {};
  LINES* backup = nullptr;

 private:
  void relink();
};

}  // namespace velmora
