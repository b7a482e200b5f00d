// Callgrind's collection toggle around a benchmark's measured part. valgrind's header comes with
// the test tools, not with what building and playing needs, so without it the toggle does nothing
// (and callgrind runs of that build count the whole program).
#pragma once

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif
