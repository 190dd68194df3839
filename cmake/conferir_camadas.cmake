# Confere a ordem das camadas do núcleo nos #include "pasta/arquivo" de src/.
#   cmake -DRAIZ=<src> -DCAMADAS=comum,nativo,... -DFRENTES=cli,telas,... -P conferir_camadas.cmake
# CAMADAS vai de baixo para cima: um arquivo de RAIZ/<camada> só inclui
# cabeçalhos da própria camada e das anteriores; nunca os de uma frente
# (FRENTES), que ficam acima de todas. Uma pasta de RAIZ que não é camada nem
# frente também é acusada: o núcleo não a compilaria. Includes sem pasta
# ("local.hpp") e de pastas que RAIZ não tem (<...> do sistema) ficam de fora.
# Sai com erro, listando arquivo e include, a cada inclusão fora da ordem.
cmake_minimum_required(VERSION 3.25)

foreach(v RAIZ CAMADAS FRENTES)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "conferir_camadas: falta -D${v}=...")
  endif()
endforeach()
string(REPLACE "," ";" camadas "${CAMADAS}")
string(REPLACE "," ";" frentes "${FRENTES}")

set(achados)
file(GLOB pastas LIST_DIRECTORIES true RELATIVE ${RAIZ} ${RAIZ}/*)
list(SORT pastas)
foreach(p IN LISTS pastas)
  if(IS_DIRECTORY ${RAIZ}/${p} AND NOT p IN_LIST camadas AND NOT p IN_LIST frentes)
    list(APPEND achados "${p}/: pasta fora das camadas do núcleo e das frentes")
  endif()
endforeach()

set(conferidos 0)
set(posicao 0)
foreach(camada IN LISTS camadas)
  file(GLOB_RECURSE arquivos RELATIVE ${RAIZ}
       ${RAIZ}/${camada}/*.hpp ${RAIZ}/${camada}/*.cpp ${RAIZ}/${camada}/*.h ${RAIZ}/${camada}/*.c)
  list(SORT arquivos)
  foreach(a IN LISTS arquivos)
    math(EXPR conferidos "${conferidos} + 1")
    file(STRINGS ${RAIZ}/${a} linhas REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(linha IN LISTS linhas)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" incluido "${linha}")
      if(NOT incluido MATCHES "^([^/]+)/")
        continue()
      endif()
      set(alvo ${CMAKE_MATCH_1})
      list(FIND camadas ${alvo} posicaoAlvo)
      if(posicaoAlvo GREATER posicao)
        list(APPEND achados "${a}: ${camada} inclui \"${incluido}\", de uma camada acima (${alvo})")
      elseif(alvo IN_LIST frentes)
        list(APPEND achados "${a}: ${camada} inclui \"${incluido}\", de uma frente (${alvo}/)")
      endif()
    endforeach()
  endforeach()
  math(EXPR posicao "${posicao} + 1")
endforeach()

string(REPLACE ";" " → " ordem "${camadas}")
list(LENGTH achados n)
if(n GREATER 0)
  list(JOIN achados "\n  " texto)
  message(FATAL_ERROR "Ordem das camadas: ${ordem}\n"
                      "${n} inclusões fora da ordem das camadas:\n  ${texto}\n")
endif()
if(conferidos EQUAL 0)
  message(FATAL_ERROR "conferir_camadas: nenhum arquivo em ${RAIZ} (RAIZ errada?)")
endif()
message(STATUS "${conferidos} arquivos conferidos na ordem ${ordem}")
