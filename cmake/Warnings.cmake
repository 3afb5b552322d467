# Warnings and sanitizers apply to our own targets only (not to imported libraries).
add_library(plumbrix_options INTERFACE)
# -Wshadow: a name that hides another is how a member or a parameter gets lost in a lambda.
target_compile_options(plumbrix_options INTERFACE -Wall -Wextra -Wshadow)
if(PLUMBRIX_WERROR)
  target_compile_options(plumbrix_options INTERFACE -Werror)
endif()
# GCC 12 at -O2 and above warns of overlapping copies inside libstdc++'s own string code
# (GCC bug 105329), a false alarm that warnings-as-errors would turn into a broken build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(plumbrix_options INTERFACE -Wno-restrict)
endif()
if(PLUMBRIX_SANITIZE)
  target_compile_options(plumbrix_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                    -fno-sanitize-recover=undefined)
  target_link_options(plumbrix_options INTERFACE -fsanitize=address,undefined)
endif()
