# Avisos aplicados a todo alvo do projeto (nunca a código de terceiros).
add_library(rozidurevo_avisos INTERFACE)
target_compile_options(rozidurevo_avisos INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wcast-align
  -Wno-missing-field-initializers)
if(ROZIDUREVO_WERROR)
  target_compile_options(rozidurevo_avisos INTERFACE -Werror)
endif()
