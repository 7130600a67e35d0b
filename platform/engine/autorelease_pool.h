// The autorelease pool: one reference per autorelease() call, released when
// the pool is cleared, and the parking place of objects whose destruction
// was deferred (see ref.h). The director clears it at the end of each tick;
// tests without a director clear it themselves.
#pragma once

#include <cstddef>
#include <vector>

namespace engine {

class Ref;

class AutoreleasePool {
 public:
  static AutoreleasePool* getInstance();

  void addObject(Ref* object);
  // Releases every pooled reference, then destroys every parked object that
  // is still unreferenced. Objects autoreleased during the clear are kept
  // for the next one.
  void clear();
  bool contains(const Ref* object) const;
  size_t size() const { return objects_.size(); }
  size_t parkedCount() const { return parked_.size(); }

 private:
  friend class Ref;
  void park(Ref* object);
  std::vector<Ref*> objects_;
  std::vector<Ref*> parked_;
};

}  // namespace engine
