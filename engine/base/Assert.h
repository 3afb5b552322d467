#pragma once
// Checks for programming errors at entry points: a wrong argument that no player or packager
// can cause (a null node, an id outside its enum). Active in debug and sanitizer builds, where
// a broken check prints what was expected and stops the run; compiled out of release builds.
#include <cstdio>
#include <cstdlib>

#ifdef NDEBUG
#define ENG_ASSERT(condition, message) ((void)0)
#else
#define ENG_ASSERT(condition, message)                                                            \
    ((condition) ? (void)0                                                                        \
                 : (std::fprintf(stderr, "%s:%d: %s: expected %s\n", __FILE__, __LINE__, message, \
                                 #condition),                                                     \
                    std::abort()))
#endif
