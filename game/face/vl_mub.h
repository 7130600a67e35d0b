// The game's single entry into the face kit. The capture scene gives it a
// photo, asks it to find the face, to build a face model onto a character
// template and to render that model with given parameters into an RGBA
// picture. Detection and synthesis run on the scene's worker threads,
// rendering on the GL thread; the scene never calls it from two threads at
// once, and it has no locks.
//
// VlMub forwards every operation to its kit, the implementation behind the
// seam VlMub::Kit: the adapter over the real face kit (vl_mub_x.h) unless
// the process's kit maker was replaced (tests use a stub kit). Results are
// 0 for success or negative: -1 not ready or a path refused, -2 the model,
// the expression file or an item did not load, -3 the off-screen frame
// buffer is not usable, -4 it is incomplete after the render.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class VlMub {
 public:
  // The photo: packed 24-bit RGB, rows from the top. Owns its pixels (malloc);
  // moved, never copied, so they are freed once.
  struct Img {
    int width = 0;
    int height = 0;
    unsigned char* pixels = nullptr;
    Img() = default;
    Img(int w, int h, unsigned char* p) : width(w), height(h), pixels(p) {}
    ~Img();
    Img(const Img&) = delete;
    Img& operator=(const Img&) = delete;
  };

  // A rendered picture: 8-bit RGBA, rows from the top. Owns its pixels.
  struct MubImg {
    int width = 0;
    int height = 0;
    unsigned char* pixels = nullptr;
    MubImg() = default;
    ~MubImg();
    MubImg(const MubImg&) = delete;
    MubImg& operator=(const MubImg&) = delete;
    // Frees the old pixels and takes the new ones.
    void reset(int w, int h, unsigned char* p);
  };

#pragma pack(push, 1)
  // Render parameters, 34 bytes, copied byte for byte.
  struct MubParam {
    int32_t size = 256;  // side of the square picture in pixels
    int32_t expression = 0;  // 1 to 31 weighted; 0 none
    float weight = 1.0f;
    float neckRotation[3] = {0, 0, 0};
    float eyeCloseSide0 = 0;  // 0..1
    float eyeCloseSide1 = 0;
    uint8_t lens = 0;  // non-zero: the contact-lens item
    uint8_t item = 0;  // non-zero: the item under the item path
  };
#pragma pack(pop)
  static_assert(sizeof(MubParam) == 34, "render parameters are 34 bytes");

  // What VlMub forwards to.
  class Kit {
   public:
    virtual ~Kit() = default;
    virtual int Init(const char* resourceDir, const char* commonPartsDir, bool unpremultiply) = 0;
    // Keeps a view of the photo (not its pixels); the caller keeps it alive
    // until the next SetImage or the kit's end.
    virtual int SetImage(const Img& photo) = 0;
    virtual int SetTemplate(const char* path) = 0;
    virtual int SetExpression(const char* path) = 0;
    virtual int SetItemPath(const char* path) = 0;
    virtual int Detect() = 0;
    virtual int Synth() = 0;
    virtual int SetParameter(const MubParam& param) = 0;
    virtual int Render(MubImg& out) = 0;
  };
  using KitMaker = std::function<std::unique_ptr<Kit>()>;

  // The kit the process's kit maker makes.
  VlMub();
  explicit VlMub(std::unique_ptr<Kit> kit);
  virtual ~VlMub();
  VlMub(const VlMub&) = delete;
  VlMub& operator=(const VlMub&) = delete;

  int Init(const char* resourceDir, const char* commonPartsDir, bool unpremultiply);
  int SetImage(const Img& photo);
  int SetTemplate(const char* path);
  int SetExpression(const char* path);
  int SetItemPath(const char* path);
  int Detect();
  int Synth();
  int SetParameter(const MubParam& param);
  int Render(MubImg& out);

  // Replaces the kit maker (null: the adapter over the real kit again).
  static void setKitMaker(KitMaker maker);

 private:
  std::unique_ptr<Kit> kit_;
};
