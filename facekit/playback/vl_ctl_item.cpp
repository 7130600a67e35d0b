// VlCtlItem: beard and contact-lens items over the C layer. An item record
// is a zero-filled block of 360 bytes owned by the caller from Create to
// Destroy.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "facekit/playback/contact_lens.h"
#include "facekit/playback/hige.h"
#include "facekit/playback/texture.h"
#include "facekit/playback/vl_impl.h"
#include "facekit/synth/log.h"

namespace velmora {
namespace {

// Creates, sets, unsets and destroys beard and contact-lens items on the face that owns the
// controller. A beard is built in Create and handed to the face by SetItem; for a lens Create only
// keeps the path, and SetItem passes it on. The lens also changes the face's eye colour, so bind
// saves that colour at each load and restoreLens puts it back. Records belong to the caller and
// must go through Destroy while the controller still exists.
constexpr size_t kItemRecordBytes = 360;
constexpr size_t kLensPathBytes = 256;

struct ItemRecord {
  // The value 1 only marks the record as valid and must not be dereferenced or freed.
  void* object;          // the beard, or 1 for a loaded contact lens
  vlTexture* texture;    // the beard's texture
  char path[kLensPathBytes];
};
static_assert(sizeof(ItemRecord) <= kItemRecordBytes, "an item record fits its 360 bytes");

const float kWhite[3] = {1.0f, 1.0f, 1.0f};

}  // namespace

void VlCtlItemImpl::bind() {
  if (face->face) vlGetEyeColor(face->face, eyeColour);
}

// Takes no item, so unsetting or destroying one lens record removes the lens in force and resets
// the colour, even if that record was never set.
void VlCtlItemImpl::restoreLens() {
  if (face->face) vlSetEyeColor(face->face, eyeColour);
  vluUnsetContactLens();
}

void* VlCtlItemImpl::Create(const char* path) {
  ItemRecord* r = static_cast<ItemRecord*>(std::calloc(1, kItemRecordBytes));
  if (r && path) {
    struct stat info;
    if (type == VlFace::kBeard) {
      r->object = vluCreateHige(path, &r->texture);
    } else if (type == VlFace::kContactLens && std::strlen(path) < kLensPathBytes && stat(path, &info) == 0) {
      std::memcpy(r->path, path, std::strlen(path) + 1);
      r->object = reinterpret_cast<void*>(1);
    }
  }
  // The types without a branch above leave object null, so Create fails for them too.
  if (!r || !r->object) {
    std::free(r);
    Log::e("Failed to load item: %s\n", path ? path : "(null)");
    return nullptr;
  }
  return r;
}

int VlCtlItemImpl::SetItem(void* item, int order) {
  ItemRecord* r = static_cast<ItemRecord*>(item);
  tag_vlFace* f = face->face;
  if (!r || !f) return 0;
  if (type == VlFace::kBeard) {
    vlSetHige(f, static_cast<tag_vlHige*>(r->object), order);
  } else if (type == VlFace::kContactLens) {
    // The colour turns white only once the lens is accepted; a failure keeps the old colour, yet
    // SetItem still returns 0.
    if (vluSetContactLens(f, r->path, face->textures) >= 0) vlSetEyeColor(f, kWhite);
  }
  return 0;
}

int VlCtlItemImpl::UnsetItem(void* item) {
  ItemRecord* r = static_cast<ItemRecord*>(item);
  if (!r) return 0;
  if (type == VlFace::kBeard) {
    if (face->face) vlUnsetHige(face->face, static_cast<tag_vlHige*>(r->object));
  } else if (type == VlFace::kContactLens) {
    restoreLens();
  }
  return 0;
}

int VlCtlItemImpl::Destroy(void* item) {
  // On this path the record is not freed.
  if (type < 0 || type > 4) return -2;
  ItemRecord* r = static_cast<ItemRecord*>(item);
  if (!r) return 0;
  if (type == VlFace::kBeard) {
    tag_vlHige* beard = static_cast<tag_vlHige*>(r->object);
    // A beard still set must leave the face's list before it is freed.
    if (face->face) vlUnsetHige(face->face, beard);
    vluCloseHige(beard, &r->texture);
  } else if (type == VlFace::kContactLens) {
    restoreLens();
  }
  std::free(r);
  return 0;
}

VlCtlItem::VlCtlItem(VlFaceImpl* face, int type) : impl_(new VlCtlItemImpl(face, type)) {}
VlCtlItem::~VlCtlItem() { delete impl_; }
void* VlCtlItem::Create(const char* path) { return impl_->Create(path); }
int VlCtlItem::SetItem(void* item, int order) { return impl_->SetItem(item, order); }
int VlCtlItem::UnsetItem(void* item) { return impl_->UnsetItem(item); }
int VlCtlItem::Destroy(void* item) { return impl_->Destroy(item); }

}  // namespace velmora
