# The OpenJDK 17 that the JNI and Android checks build and run against. Pinned to one folder:
# other JDKs may sit beside it, and javac on the PATH may belong to one of them. Debian names
# the folder after the machine's architecture.
if(NOT DEFINED CACHE{PLUMBRIX_JDK})
  file(GLOB _plumbrix_jdks LIST_DIRECTORIES true /usr/lib/jvm/java-17-openjdk-*)
  list(SORT _plumbrix_jdks)
  list(LENGTH _plumbrix_jdks _plumbrix_jdk_count)
  set(_plumbrix_jdk "")
  if(_plumbrix_jdk_count GREATER 0)
    list(GET _plumbrix_jdks 0 _plumbrix_jdk)
  endif()
  set(PLUMBRIX_JDK "${_plumbrix_jdk}" CACHE PATH "The OpenJDK 17 the JNI and Android checks use")
endif()

# Says loudly that `what` is left out: CI must not pass quietly without these checks.
function(plumbrix_jdk_missing what)
  message(WARNING "${what} not built: no usable OpenJDK 17 at '${PLUMBRIX_JDK}' (install "
                  "openjdk-17-jdk-headless, or set PLUMBRIX_JDK to an OpenJDK 17 folder)")
endfunction()
