# Compilação instrumentada, numa pasta de build à parte (make test-sanitizers,
# make fuzz, make test-tsan): ROZIDUREVO_SANITIZERS liga AddressSanitizer e
# UndefinedBehaviorSanitizer em todo o projeto (qualquer achado derruba o
# teste); ROZIDUREVO_FUZZ acrescenta a instrumentação de cobertura do libFuzzer
# e os alvos de fuzz/ (só com clang; o GCC não tem libFuzzer).
option(ROZIDUREVO_SANITIZERS "Compila com AddressSanitizer e UndefinedBehaviorSanitizer" OFF)
option(ROZIDUREVO_FUZZ "Compila os alvos de fuzzing de fuzz/ (libFuzzer; exige clang)" OFF)
# ThreadSanitizer (make test-tsan, outra pasta de build): não convive com o
# AddressSanitizer no mesmo binário.
option(ROZIDUREVO_TSAN "Compila com ThreadSanitizer" OFF)

if(ROZIDUREVO_TSAN AND (ROZIDUREVO_SANITIZERS OR ROZIDUREVO_FUZZ))
  message(FATAL_ERROR "ROZIDUREVO_TSAN não combina com ROZIDUREVO_SANITIZERS nem ROZIDUREVO_FUZZ: "
                      "o ThreadSanitizer e o AddressSanitizer não vão no mesmo binário")
endif()
if(ROZIDUREVO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(ROZIDUREVO_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ROZIDUREVO_FUZZ exige o clang (o GCC não tem libFuzzer): "
                      "-DCMAKE_CXX_COMPILER=clang++-19 -DCMAKE_C_COMPILER=clang-19")
endif()

if(ROZIDUREVO_SANITIZERS OR ROZIDUREVO_FUZZ)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # -fsanitize=undefined do clang inclui "vptr", que confere tipos dinâmicos
    # também dentro das bibliotecas do sistema compiladas pelo GCC.
    list(APPEND _san -fno-sanitize=vptr)
  endif()
  add_compile_options(${_san})
  add_link_options(-fsanitize=address,undefined)
endif()
if(ROZIDUREVO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
