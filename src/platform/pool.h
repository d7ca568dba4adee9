#pragma once
// Copies of a template made ahead and used again, so that firing a shell or showing an effect
// in play allocates nothing.
//
// A template object that carries a Pool has `size` copies of its tree made when its scene is
// built (inactive roots, never awake). World::instantiate of the template hands one out instead
// of copying the tree: it is placed, activated and so woken and started as a fresh copy is.
// Destroying it hands it back: its components are disabled and destroyed as a fresh copy's
// would be (delayed calls, routines and motions end with them), then take the template's values
// again (assigned, which reuses their storage) with references into the tree pointing at the
// copy's own objects, and the copy waits, inactive, for the next use. A copy whose tree no
// longer matches the template (a child or component added or removed) is destroyed for real,
// and so is one of a component type that cannot be assigned. When every copy is in use, a fresh
// copy is made as without a pool.
//
// A copy made ahead is one object for its whole life: a reference to it that outlived its
// destruction sees it inactive in the pool, or in its next use.

#include <vector>

#include "platform/behaviour.h"
#include "platform/object.h"

namespace platform {

class Pool : public Component {
 public:
  int size = 0;  // copies made ahead

  // Copies waiting for their next use.
  int ready() const { return static_cast<int>(free_.size()); }
  void on_destroy() override;
  static void reflect(TypeBuilder<Pool>& t);

 private:
  friend class World;
  std::vector<Object*> free_;
  int ready_ = 0;  // free_.size(), as the inspector reads it
};

}  // namespace platform
