#pragma once
// O único mapeamento de status (de job e de linha) para o tom da tag que o
// mostra: cada tela que exibe um status pede o papel da tag aqui, e a folha
// de estilo (telas/tema) dá a cor do papel. Sem Qt; funções puras.
#include <string_view>

enum class TomStatus { neutro, info, ok, alerta, erro };

// Jobs: "rascunho" neutro; "validando", "pronto", "executando" info;
// "concluido" ok; "pausado" alerta; "cancelado" neutro.
// Linhas: "pendente" neutro; "ok" ok; "duplicado" alerta; "erro" erro;
// "ignorado" neutro. Desconhecido: neutro.
TomStatus tomDoStatus(std::string_view status);

// Papel de QLabel da tag: "tag-neutro", "tag-info", "tag-ok", "tag-alerta", "tag-erro".
const char* papelTag(TomStatus tom);
