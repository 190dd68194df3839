# Gera dados_embutidos.cpp com as tabelas do catálogo como literais brutos.
# Uso: cmake -DDESTINOS=... -DCAMPOS=... -DSAIDA=... -P embutir_dados.cmake
set(_delim "tabela")
set(_corpo "// Gerado a partir de src/catalogo/dados/; não edite.\n#include \"catalogo/dados_embutidos.hpp\"\n")

function(embutir nome arquivo)
  file(READ "${arquivo}" _texto)
  string(FIND "${_texto}" ")${_delim}\"" _colide)
  if(NOT _colide EQUAL -1)
    message(FATAL_ERROR "${arquivo} contém o delimitador )${_delim}\"")
  endif()
  string(APPEND _corpo "\nconst std::string_view ${nome} = R\"${_delim}(${_texto})${_delim}\";\n")
  set(_corpo "${_corpo}" PARENT_SCOPE)
endfunction()

embutir(textoDestinosEmbutidos "${DESTINOS}")
embutir(textoCamposEmbutidos "${CAMPOS}")

file(WRITE "${SAIDA}.tmp" "${_corpo}")
file(COPY_FILE "${SAIDA}.tmp" "${SAIDA}" ONLY_IF_DIFFERENT)
file(REMOVE "${SAIDA}.tmp")
