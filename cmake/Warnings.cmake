# Warnings and sanitizers apply to our own targets only (not to imported libraries).
add_library(plumbrix_options INTERFACE)
target_compile_options(plumbrix_options INTERFACE -Wall -Wextra)
if(PLUMBRIX_WERROR)
  target_compile_options(plumbrix_options INTERFACE -Werror)
endif()
if(PLUMBRIX_SANITIZE)
  target_compile_options(plumbrix_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                    -fno-sanitize-recover=undefined)
  target_link_options(plumbrix_options INTERFACE -fsanitize=address,undefined)
endif()
