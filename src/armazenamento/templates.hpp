#pragma once
// Templates (configurações de importação salvas com um nome) e aliases
// aprendidos (nome de coluna dos arquivos do usuário -> campo do destino).
// Cada operação devolve a falha do banco sem mudá-la; seguras entre threads.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "armazenamento/banco.hpp"

// Template a salvar: com id atualiza o existente, sem id cria um novo.
// config é a configuração do template, guardada como texto JSON.
struct TemplateSalvo {
    std::optional<std::int64_t> id;
    std::string nome;
    std::string destino;
    std::optional<std::int64_t> tenantId;
    std::optional<std::string> descricao;
    std::optional<std::string> versaoCatalogo;
    Json config = Json::object();
};

// Templates do destino (todos quando nullopt): favoritos primeiro, depois os
// usados mais recentemente (os nunca usados por último no grupo), depois nome
// em ordem de texto simples.
Resultado<Registros> listarTemplates(Banco& banco, const std::optional<std::string>& destino = std::nullopt);

// Atualiza (com id: favorito, usos, usado_em e criado_em ficam) ou cria o
// template; devolve seu id (0 quando a inserção não informa nenhum).
Resultado<std::int64_t> salvarTemplate(Banco& banco, const TemplateSalvo& modelo);

// A linha do template com este id, ou nullopt quando não existe.
Resultado<std::optional<Registro>> buscarTemplate(Banco& banco, std::int64_t id);

Resultado<void> excluirTemplate(Banco& banco, std::int64_t id);
Resultado<void> marcarFavorito(Banco& banco, std::int64_t id, bool favorito);
// usos + 1 e usado_em = agora.
Resultado<void> registrarUsoTemplate(Banco& banco, std::int64_t id);

// Guarda que a coluna (aparada e em caixa baixa) foi mapeada para o campo;
// uma coluna já conhecida passa ao novo campo e soma uma ocorrência. Coluna
// vazia após aparar, ou campo vazio: nada é gravado.
Resultado<void> registrarAliasAprendido(Banco& banco, const std::string& destino, const std::string& coluna,
                                        const std::string& campo);

// Coluna guardada (aparada, caixa baixa) -> campo, dos aliases do destino.
Resultado<std::map<std::string, std::string>> carregarAliasesAprendidos(Banco& banco, const std::string& destino);

// Um alias aprendido, como está guardado.
struct AliasAprendido {
    std::string destino;
    std::string coluna;  // aparada, em caixa baixa
    std::string campo;
    std::int64_t ocorrencias = 0;
    std::string atualizadoEm;
};

// Os aliases do destino (de todos quando nullopt), por destino e coluna.
Resultado<std::vector<AliasAprendido>> listarAliasesAprendidos(Banco& banco,
                                                               const std::optional<std::string>& destino = {});

// Esquece o alias da coluna (comparada na forma guardada: aparada, em caixa
// baixa) no destino. Devolve se havia um para esquecer.
Resultado<bool> esquecerAliasAprendido(Banco& banco, const std::string& destino, const std::string& coluna);
