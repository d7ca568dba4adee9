#pragma once
// Counts heap allocations, for the tests that show a stretch of frames makes none: a test program
// linked with this counter has the global operator new replaced by one that counts (every
// thread's allocations, in one atomic).

namespace alloc_counter {

// Allocations made so far by the program.
long count();

}  // namespace alloc_counter
