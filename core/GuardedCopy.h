// Copying out of a memory-mapped file that another program may shorten: the
// pages past the new end raise a bus error, which here ends the copy instead of
// the process.
#pragma once

#include <cstddef>

// Copies `count` bytes from `source` (inside a mapping) to `target`. Answers
// false when the source could not be read because its file has become shorter.
// Nothing but the copy runs while the guard is up, so leaving it by a jump
// skips no destructor.
bool guardedCopy(void *target, const void *source, std::size_t count);
