#include "platform/routine.h"

#include <new>
#include <vector>

namespace platform::detail {

namespace {

constexpr std::size_t kClass = 64;      // frame sizes are rounded up to this
constexpr std::size_t kLargest = 4096;  // larger frames come and go on the heap

// Freed frames by size class; they go back to the heap with the thread. The first use makes
// kFramesAhead frames of each class up to kAheadUpTo bytes (a blink, a fade, a dialog's timer)
// and room for kKept of every class, so routines started in play allocate nothing.
constexpr std::size_t kFramesAhead = 4;
constexpr std::size_t kAheadUpTo = 1024;
constexpr std::size_t kKept = 16;

struct FreeFrames {
  std::vector<std::vector<void*>> by_class = std::vector<std::vector<void*>>(kLargest / kClass);
  FreeFrames() {
    for (std::size_t c = 0; c < by_class.size(); ++c) {
      by_class[c].reserve(kKept);
      if ((c + 1) * kClass <= kAheadUpTo)
        for (std::size_t i = 0; i < kFramesAhead; ++i)
          by_class[c].push_back(::operator new((c + 1) * kClass));
    }
  }
  ~FreeFrames() {
    for (auto& frames : by_class)
      for (void* f : frames) ::operator delete(f);
  }
};

FreeFrames& free_frames() {
  thread_local FreeFrames frames;
  return frames;
}

std::size_t class_of(std::size_t size) {
  return (size + kClass - 1) / kClass - 1;
}

}  // namespace

void* take_routine_frame(std::size_t size) {
  if (size == 0 || size > kLargest) return ::operator new(size);
  auto& frames = free_frames().by_class[class_of(size)];
  if (frames.empty()) return ::operator new((class_of(size) + 1) * kClass);
  void* f = frames.back();
  frames.pop_back();
  return f;
}

void give_routine_frame(void* frame, std::size_t size) noexcept {
  if (size == 0 || size > kLargest) return ::operator delete(frame);
  auto& frames = free_frames().by_class[class_of(size)];
  try {
    frames.push_back(frame);
  } catch (...) {
    ::operator delete(frame);
  }
}

}  // namespace platform::detail
