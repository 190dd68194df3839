#pragma once
// Para testes da preparação de linhas: contexto montado de pares (campo,
// coluna) com a cadeia padrão de cada campo, e grades em memória.
#include <string>
#include <utility>
#include <vector>

#include "apoio_servidor.hpp"
#include "importacao/processar_linha.hpp"
#include "mapeamento/sugestao.hpp"
#include "origem/grade.hpp"

namespace teste {

// Entradas de coluna com a cadeia padrão de tratativas de cada campo.
inline std::vector<Mapeamento> colunas(const Destino& d, const std::vector<std::pair<std::string, int>>& pares) {
    std::vector<Mapeamento> r;
    for (const auto& [campo, indice] : pares) {
        Mapeamento m;
        m.campo = campo;
        m.origem = OrigemValor::coluna(indice);
        if (const CampoDestino* c = acharCampo(d, campo)) m.transformacoes = tratativasPadrao(*c);
        r.push_back(std::move(m));
    }
    return r;
}

inline ContextoProcessamento contexto(const Destino& d, std::vector<std::string> cabecalhos,
                                      std::vector<Mapeamento> mapeamentos) {
    ContextoProcessamento c;
    c.destino = &d;
    c.cabecalhos = std::move(cabecalhos);
    c.config.mapeamentos = std::move(mapeamentos);
    return c;
}

// Formandos com as colunas cpf, nome e email, turma 12 escolhida e o e-mail
// sem a cadeia padrão (que já trocaria o domínio digitado errado).
inline ContextoProcessamento contextoFormandos() {
    const Destino& d = destino("formandos");
    auto c = contexto(d, {"cpf", "nome", "email"}, colunas(d, {{"cpf", 0}, {"nome_completo", 1}, {"email_pessoal", 2}}));
    c.escopo = montarEscopo(d, Json(12));
    acharMapeamento(c.config.mapeamentos, "email_pessoal")->transformacoes.clear();
    return c;
}

inline std::unique_ptr<GradeOrigem> grade(std::vector<std::string> cabecalhos, LinhasGrade linhas) {
    return gradeEmMemoria(ConfigOrigem{}, std::move(cabecalhos), std::move(linhas), InfoExtra{});
}

}  // namespace teste
