#pragma once
// Modelo do catálogo de destinos: o catálogo, cada destino com suas rotas no
// servidor e cada campo com tipo e restrições. São registros simples, imutáveis
// depois de montados; ler de várias threads ao mesmo tempo é seguro.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Os 22 tipos de campo, na ordem de exibição. As chaves de texto ("texto_longo",
// "cpf_cnpj", "enum"...) são as de chaveTipo; os rótulos, os de rotuloTipo.
enum class TipoCampo {
    texto,
    textoLongo,   // "texto_longo"
    inteiro,
    decimal,
    moeda,
    percentual,
    data,
    hora,
    datahora,
    booleano,
    cpf,
    cnpj,
    cpfCnpj,      // "cpf_cnpj"
    cep,
    email,
    telefone,
    uf,
    enumeracao,   // "enum"
    lookup,
    url,
    json,
    lista,
};

struct DescricaoTipo {
    TipoCampo tipo;
    std::string_view chave;   // "texto_longo"
    std::string_view rotulo;  // "Texto longo"
};

// Todos os tipos com chave e rótulo, na ordem acima.
extern const std::array<DescricaoTipo, 22> rotulosTipo;

std::string_view chaveTipo(TipoCampo tipo);
std::string_view rotuloTipo(TipoCampo tipo);
// Chave exata ("cpf_cnpj") -> tipo; chave desconhecida dá nullopt.
std::optional<TipoCampo> tipoDeChave(std::string_view chave);

// O valor aponta um registro do sistema a vincular.
struct LookupCampo {
    std::string fonte;                   // nome da lista de registros do servidor
    std::optional<std::string> escopo;   // "turma": lista filtrada pela turma escolhida
};

// Valor usado quando a linha deixa o campo vazio: texto, número ou booleano.
using ValorPadrao = std::variant<std::string, double, bool>;

struct CampoDestino {
    std::string campo;                   // chave do valor no payload; única no destino
    std::string rotulo;
    TipoCampo tipo = TipoCampo::texto;
    bool obrigatorio = false;
    std::vector<std::string> aliases;    // sinônimos; no catálogo embutido o 1º é `campo`
    std::optional<int> tamanhoMax;       // em caracteres (unidades UTF-16)
    std::optional<double> min;           // faixa numérica inclusiva
    std::optional<double> max;
    std::optional<ValorPadrao> padrao;
    std::vector<std::string> enumValores;  // vazio: nenhum
    std::optional<std::string> regex;      // sintaxe ECMAScript
    std::optional<LookupCampo> lookup;
    bool auxiliar = false;               // só ajuda a localizar registro: fora do payload
    std::optional<std::string> ajuda;
    bool sensivel = false;               // dado pessoal ou confidencial; só carregado
    std::optional<std::string> grupoUi;  // grupo de exibição; só carregado
};

// Propriedades além das quatro básicas, mescladas sobre os padrões por
// campoOpcional/campoObrigatorio. Uso: {.tamanhoMax = 14, .sensivel = true}.
struct ExtrasCampo {
    std::optional<int> tamanhoMax;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<ValorPadrao> padrao;
    std::vector<std::string> enumValores;
    std::optional<std::string> regex;
    std::optional<LookupCampo> lookup;
    bool auxiliar = false;
    std::optional<std::string> ajuda;
    bool sensivel = false;
    std::optional<std::string> grupoUi;
};

CampoDestino campoOpcional(std::string campo, std::string rotulo, TipoCampo tipo,
                           std::vector<std::string> aliases, ExtrasCampo extras = {});
CampoDestino campoObrigatorio(std::string campo, std::string rotulo, TipoCampo tipo,
                              std::vector<std::string> aliases, ExtrasCampo extras = {});

// Rotas da API de importação; uma rota ausente retira a operação.
// Em `atualizar` e `excluir`, ":id" é trocado pelo identificador (rotaComId).
struct EndpointsDestino {
    std::string criar;                       // POST, sempre presente
    std::optional<std::string> lote;         // POST em lote
    std::optional<std::string> buscar;       // POST: chaves de de-duplicação existentes
    std::optional<std::string> valores;      // POST: valores atuais de registros existentes
    std::optional<std::string> atualizar;    // PUT
    std::optional<std::string> excluir;      // DELETE (rollback)
};

// Chaves de montarEndpoints; as não dadas valem true.
struct ChavesEndpoints {
    bool lote = true;
    bool buscar = true;
    bool valores = true;
    bool atualizar = true;
    bool excluir = true;
};

// Base "/api/admin/rozidurevo/{chave}"; `valores` some também sem `atualizar`.
EndpointsDestino montarEndpoints(std::string_view chave, ChavesEndpoints chaves = {});

// Troca ":id" da rota pelo identificador ("/x/:id", "7" -> "/x/7").
std::string rotaComId(std::string_view rota, std::string_view id);

enum class ExigenciaTurma { obrigatorio, opcional };

// Destino ligado a uma turma: o identificador da turma escolhida entra em todo
// payload sob `campoTurma` (que não precisa ser um campo listado).
struct EscopoDestino {
    ExigenciaTurma turma = ExigenciaTurma::obrigatorio;
    std::string campoTurma;
};

enum class NivelDestino { completo, basico };

struct Destino {
    std::string chave;       // minúsculas, dígitos e "_"; faz parte das rotas
    std::string nome;
    std::string grupo;       // módulo
    std::string descricao;
    NivelDestino nivel = NivelDestino::completo;
    EndpointsDestino endpoints;
    std::optional<EscopoDestino> escopo;
    // Chaves naturais alternativas, em ordem de preferência; vazio: sem de-duplicação.
    std::vector<std::vector<std::string>> chavesNaturais;
    std::vector<CampoDestino> campos;    // em ordem de exibição
    std::optional<std::string> aviso;
    std::optional<std::string> estrategia;  // estratégia especial do servidor; só carregada
};

struct Catalogo {
    std::string versao;      // "2.0.0"
    std::string geradoEm;    // AAAA-MM-DD
    std::vector<Destino> destinos;
};

// Os 30 módulos na ordem de listagem; módulo fora da lista vai depois de todos.
extern const std::array<std::string_view, 30> ordemModulos;

// Destino com a chave dada, ou nullptr. O ponteiro vale enquanto o catálogo viver.
const Destino* acharDestino(const Catalogo& catalogo, std::string_view chave);

// Campo com a chave dada (comparação exata), ou nullptr.
const CampoDestino* acharCampo(const Destino& destino, std::string_view campo);

std::string_view chaveNivel(NivelDestino nivel);          // "completo" | "basico"
std::string_view chaveExigencia(ExigenciaTurma exigencia);  // "obrigatorio" | "opcional"
