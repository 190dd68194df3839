#pragma once
// O catálogo embutido na aplicação: versão "2.0.0" de "2026-08-16", 94 destinos
// em 30 módulos. Montado uma única vez, no primeiro uso (seguro entre threads),
// a partir das tabelas de dados/ e das regras de rótulo e sinônimo; depois disso
// é só leitura e vive até o fim do processo.
#include "catalogo/modelo.hpp"

const Catalogo& catalogoEmbutido();

// Monta uma cópia nova a partir das tabelas (o que catalogoEmbutido faz uma vez).
Catalogo montarCatalogoEmbutido();

// Definição compartilhada do campo "observacoes" (texto longo de até 2000
// caracteres, grupo "Outros", sinônimos próprios).
CampoDestino campoObservacoes();

// Texto de ajuda de todo campo auxiliar do catálogo embutido.
inline constexpr std::string_view ajudaCampoAuxiliar =
    "Usado para localizar o registro relacionado no sistema.";
