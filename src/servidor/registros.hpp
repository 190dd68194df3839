#pragma once
// Registros por destino do catálogo no servidor local: validação do payload,
// chaves naturais calculadas como o cliente as calcula (valores aparados e em
// caixa baixa, campos unidos por "+", valores por "|") e as operações de
// gravação, consulta e exclusão. Quem chama segura a trava do banco e abre a
// transação; nada aqui lança por dado do cliente: erros voltam como resposta.
#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "catalogo/modelo.hpp"
#include "comum/json.hpp"

struct RespostaJson {
    int status = 200;
    Json corpo = Json::object();
};

// Texto de um valor para a chave natural: aparado e em caixa baixa.
std::string textoParaChave(const Json& valor);

// Todas as chaves naturais completas do registro, na ordem de preferência do
// destino; a primeira é a que o cliente calcula para a mesma linha. Todas
// servem para achar o registro; só a primeira decide se um novo é repetido.
std::vector<std::string> chavesNaturais(const Destino& destino, const Json& registro);

// Erros por campo ({campo: [mensagens]}); objeto vazio quando o payload serve.
// Com `completo`, campos obrigatórios ausentes contam (criação); sem, não (atualização).
Json validarRegistro(const Destino& destino, const Json& registro, bool completo);

// Só os campos que o destino grava (campos não auxiliares e o campo da turma).
Json camposGravaveis(const Destino& destino, const Json& registro);

class RepositorioRegistros {
public:
    RepositorioRegistros(SQLite::Database& db, std::int64_t tenantId, const Destino& destino)
        : db_(db), tenantId_(tenantId), destino_(destino) {}

    // 201 {id, ...}; 409 {message, id} quando uma chave natural já existe; 422 com errors.
    RespostaJson criar(const Json& corpo);
    // 200 {resultados: [{indice, ok, id, duplicado?, erro?}]}; 400 para corpo fora do formato.
    RespostaJson criarLote(const Json& corpo);
    // 200 {existentes: {chave: id}}.
    RespostaJson existentes(const Json& corpo);
    // 200 {valores: {"id": {campo: valor}}}; 400 quando um id não é inteiro.
    RespostaJson valores(const Json& corpo);
    // 200 {id, ...}; 404 sem o registro (também o de outro tenant); 409 chave de outro registro.
    RespostaJson atualizar(std::int64_t id, const Json& corpo);
    // 200 {id, removido: true}; 404 sem o registro (também o de outro tenant).
    RespostaJson excluir(std::int64_t id);

    // Registros do destino deste tenant, em ordem de id (listas de vínculo, turmas).
    std::vector<std::pair<std::int64_t, Json>> listar();

private:
    struct Criacao {
        int status;
        std::int64_t id = 0;
        Json erros;
    };
    Criacao inserir(const Json& registro);
    // Menor id com a chave natural (entre todas as chaves guardadas); 0 sem nenhum.
    std::int64_t donoDaChave(const std::string& chave);
    std::int64_t outroDonoDaChave(const std::string& chave, std::int64_t id);
    // Registro `id` deste tenant e destino (com os dados em `dados`); false sem ele.
    bool achar(std::int64_t id, Json* dados);
    void gravarChaves(std::int64_t id, const std::vector<std::string>& chaves);

    SQLite::Database& db_;
    std::int64_t tenantId_;
    const Destino& destino_;
};
