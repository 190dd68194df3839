# Catálogo embutido: as tabelas de dados/ viram um .cpp com literais de texto
# bruto, refeito sempre que uma tabela muda.
set(_catalogo_tabelas
    ${CMAKE_CURRENT_LIST_DIR}/dados/destinos.txt
    ${CMAKE_CURRENT_LIST_DIR}/dados/campos.txt)
set(_catalogo_saida ${CMAKE_CURRENT_BINARY_DIR}/catalogo/dados_embutidos.cpp)
add_custom_command(
  OUTPUT ${_catalogo_saida}
  COMMAND ${CMAKE_COMMAND}
          -DDESTINOS=${CMAKE_CURRENT_LIST_DIR}/dados/destinos.txt
          -DCAMPOS=${CMAKE_CURRENT_LIST_DIR}/dados/campos.txt
          -DSAIDA=${_catalogo_saida}
          -P ${CMAKE_CURRENT_LIST_DIR}/embutir_dados.cmake
  DEPENDS ${_catalogo_tabelas} ${CMAKE_CURRENT_LIST_DIR}/embutir_dados.cmake
  COMMENT "Embutindo as tabelas do catálogo"
  VERBATIM)
list(APPEND FONTES_NUCLEO ${_catalogo_saida})
