# Avisos aplicados a todo alvo do projeto (nunca a código de terceiros).
add_library(rozidurevo_avisos INTERFACE)
# -Wshadow=local é do GCC; o clang (builds dos sanitizers) não o conhece e
# avisaria a cada arquivo.
target_compile_options(rozidurevo_avisos INTERFACE
  -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor -Wcast-align
  -Wno-missing-field-initializers)
if(ROZIDUREVO_WERROR)
  target_compile_options(rozidurevo_avisos INTERFACE -Werror)
endif()
