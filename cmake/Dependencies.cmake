# All from Debian packages; tools/setup installs them.

# A missing package stops the configure with the one command that fixes it.
macro(plumbrix_require name)
  find_package(${name} ${ARGN})
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR "${name} was not found. Run tools/setup to install the build packages.")
  endif()
endmacro()

plumbrix_require(SDL2 CONFIG)
plumbrix_require(SDL2_image CONFIG)
plumbrix_require(SDL2_mixer CONFIG)
plumbrix_require(SDL2_ttf CONFIG)
plumbrix_require(pugixml CONFIG)
# Pictures decode through libspng, which enforces image and chunk limits; gzip through zlib.
plumbrix_require(ZLIB)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(SPNG IMPORTED_TARGET spng)
endif()
if(NOT SPNG_FOUND)
  message(FATAL_ERROR "libspng was not found. Run tools/setup to install the build packages.")
endif()
if(PLUMBRIX_TESTS)
  plumbrix_require(GTest)
  include(GoogleTest)
  # The host-bridge tests run a real JVM through JNI::JVM; tools/setup installs the JDK.
  find_package(Java 17 COMPONENTS Development QUIET)
  if(Java_FOUND AND NOT JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
    # Debian has no default-java link without default-jdk: find the JDK that javac belongs to.
    file(REAL_PATH ${Java_JAVAC_EXECUTABLE} _javac)
    cmake_path(GET _javac PARENT_PATH _jdk_bin)
    cmake_path(GET _jdk_bin PARENT_PATH JAVA_HOME)
  endif()
  find_package(JNI COMPONENTS JVM QUIET)
endif()
if(PLUMBRIX_BENCH)
  plumbrix_require(benchmark)
endif()

# The asset generator labels placeholders with a Debian font and encodes MP3 with lame.
find_file(PLUMBRIX_FONT DejaVuSans.ttf
  PATHS /usr/share/fonts/truetype/dejavu /usr/share/fonts/dejavu
  DOC "TrueType font for the placeholder asset labels")
find_program(LAME_EXECUTABLE lame DOC "MP3 encoder for the placeholder sounds")
if(NOT PLUMBRIX_FONT OR NOT LAME_EXECUTABLE)
  message(FATAL_ERROR "fonts-dejavu-core or lame is missing. Run tools/setup to install them.")
endif()
