#pragma once
// Estado do assistente de importação (os sete passos, do destino à execução)
// e suas operações: navegar, escolher destino, mexer no mapeamento, nas regras
// e nos filtros, recomeçar, a mensagem que bloqueia "Continuar" em cada passo
// e os templates (aplicar, salvar, listar, favoritar, excluir).
//
// Desenho: um registro com operações, sem Qt; as telas e o CLI são duas
// frentes deste mesmo modelo. O catálogo é apontado (vive mais que o
// estado); a origem aberta é compartilhada com quem a lê e fechada ao ser
// trocada ou ao recomeçar. O resultado da simulação é guardado opaco (a
// simulação é de outro módulo) com o número de linhas válidas.
// Erros: operações do banco devolvem a falha do banco sem mudar o estado.
// Threads: um estado por janela, usado por uma thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "armazenamento/templates.hpp"
#include "catalogo/modelo.hpp"
#include "importacao/configuracao.hpp"
#include "importacao/simulacao.hpp"
#include "mapeamento/mudanca_layout.hpp"
#include "mapeamento/religar.hpp"
#include "origem/grade.hpp"
#include "vinculos/vinculos.hpp"

enum class PassoAssistente { destino, arquivo, mapeamento, tratativas, regras, simulacao, execucao };

std::string_view chavePasso(PassoAssistente passo);   // "destino", ...
std::string_view tituloPasso(PassoAssistente passo);  // "Destino", ..., "Simulação", "Execução"
std::optional<PassoAssistente> passoDeChave(std::string_view chave);
inline constexpr int kTotalPassos = 7;

// O que o assistente guarda da simulação: o resultado, imutável e
// compartilhado com a tela que o mostra, e quantas linhas válidas ela achou.
struct SimulacaoAssistente {
    std::int64_t linhasValidas = 0;
    std::shared_ptr<const Simulacao> resultado;
};

// Uma linha da tabela `templates`, tipada.
struct TemplateGuardado {
    std::int64_t id = 0;
    std::string nome;
    std::string destino;
    std::optional<std::int64_t> tenantId;
    std::optional<std::string> descricao;
    std::optional<std::string> versaoCatalogo;
    std::string configJson;
    bool favorito = false;
    std::int64_t usos = 0;
    std::optional<std::string> usadoEm;
    std::string criadoEm;
    std::string atualizadoEm;
};

TemplateGuardado templateDeRegistro(const Registro& r);
// Favoritos primeiro, depois os mais recentes (ordem do banco).
Resultado<std::vector<TemplateGuardado>> listarTemplatesGuardados(Banco& banco,
                                                                  const std::optional<std::string>& destino = {});
// O template de nome exato (o de menor id quando há vários), do destino dado
// ou de qualquer um; nullopt quando não há.
Resultado<std::optional<TemplateGuardado>> acharTemplatePorNome(Banco& banco, std::string_view nome,
                                                                const std::optional<std::string>& destino = {});

inline constexpr const char* kVersaoCatalogoTemplate = "2.0.0";

struct EstadoAssistente {
    explicit EstadoAssistente(const Catalogo& catalogo);

    const Catalogo* catalogo;
    PassoAssistente passo = PassoAssistente::destino;
    PassoAssistente passoMaximo = PassoAssistente::destino;
    const Destino* destino = nullptr;
    std::optional<std::string> turmaId, turmaNome;
    std::optional<ConfigOrigem> configOrigem;
    std::shared_ptr<GradeOrigem> origem;
    LinhasGrade amostra;
    std::vector<std::vector<SeparadorDecimal>> marcasAmostra;  // as marcas de escrita de número da amostra
    // As primeiras linhas de uma pasta de trabalho ainda em leitura (a contagem
    // das linhas segue). Só para mostrar: enquanto há uma, o passo Arquivo
    // espera a grade completa, que é a que os passos seguintes usam.
    std::shared_ptr<const PreviaOrigem> previaOrigem;
    std::vector<Mapeamento> mapeamentos;
    std::vector<FiltroLinha> filtros;
    RegrasImportacao regras;
    Lookups lookups;
    std::optional<SimulacaoAssistente> simulacao;
    std::optional<std::int64_t> jobId;
    std::optional<std::int64_t> templateId;
    std::optional<std::string> templateNome;
    std::optional<std::int64_t> conciliacaoId;
    std::optional<std::string> conciliacaoNome;
    // Mapeamentos de um template aplicado, à espera de uma origem para religar.
    std::optional<std::vector<Mapeamento>> mapeamentosPendentes;
    // Os cabeçalhos guardados no template aplicado (vazio nos antigos), e os
    // mapeamentos dele como estavam antes de religar.
    std::vector<std::string> cabecalhosTemplate;
    std::vector<Mapeamento> mapeamentosTemplate;
    // Preenchida por consumirPendentes quando o cabeçalho do arquivo mudou
    // desde o template (o quadro de informação acima da tabela do mapeamento).
    std::optional<MudancaLayout> mudancaLayout;
    // O par (destino, cabeçalhos) que o preenchimento automático do passo
    // Mapeamento já viu (chaveParMapeamento): ele não roda de novo nele.
    std::optional<std::string> parPreenchido;
    // Opções de leitura do template aplicado, à espera do arquivo: valem
    // como "salva" só num arquivo do mesmo formato (resolverConfigComTemplate).
    std::optional<ConfigOrigem> leituraTemplate;

    // --- navegação
    void irPara(PassoAssistente p);   // passoMaximo fica o mais adiante dos dois
    void avancar();                   // próximo passo (nada no último)
    void voltar();                    // passo anterior; passoMaximo não muda
    // Um passo da barra pode ser clicado quando não passa de passoMaximo e
    // nenhum passo do atual até ele (exclusive) tem mensagem de bloqueio:
    // voltar é sempre possível; pular um passo bloqueado, não.
    bool passoClicavel(PassoAssistente p) const;

    // --- destino e escolhas
    // Troca o destino: limpa mapeamento, vínculos, simulação, job e
    // mapeamentos pendentes, e traz as regras para o que o novo destino permite.
    // A turma escolhida sai quando o novo destino não tem escopo de turma.
    // Escolher o destino que já está escolhido não muda nada.
    void selecionarDestino(const Destino* novo);
    // Outra turma descarta a simulação (a mesma turma não muda nada).
    void definirTurma(std::optional<std::string> id, std::optional<std::string> nome);
    void definirTemplate(std::optional<std::int64_t> id, std::optional<std::string> nome);
    void definirConciliacao(std::optional<std::int64_t> id, std::optional<std::string> nome);

    // --- mapeamento
    // `mudar` altera a entrada do campo, ou uma nova {campo, "vazio", sem
    // cadeia, ativa} quando não há; o campo da entrada não muda. Limpa a simulação.
    void alterarMapeamento(const std::string& campo, const std::function<void(Mapeamento&)>& mudar);
    void removerMapeamento(const std::string& campo);
    // Coluna escolhida na tabela do mapeamento: origem coluna, sem confiança,
    // ativa, e a cadeia padrão do tipo quando a entrada não tem passos.
    void escolherColuna(const std::string& campo, std::int64_t indice);
    // O mesmo, lembrando a escolha como alias aprendido (cabeçalho da coluna ->
    // campo). A falha ao gravar o alias não desfaz a escolha: volta como erro.
    Resultado<void> escolherColunaEAprender(Banco& banco, const std::string& campo, std::int64_t indice);
    // "Remapear automaticamente": lê os aliases aprendidos do destino e troca a
    // lista inteira pela proposta. Sem destino, ou se os aliases não puderem
    // ser lidos, nada muda e devolve false.
    bool remapearAutomaticamente(Banco& banco);

    // --- setters simples
    // A simulação guardada descreve o que vai rodar: trocar o que muda o seu
    // resultado (mapeamento, filtros, vínculos, turma, regras que não são só
    // de entrega) a descarta. Paralelismo e lotes não mudam linha nenhuma.
    // `mudar` altera as regras; depois valem os limites (paralelismo de 1 a 8,
    // lote de 10 a 500, limite de erros), como numa configuração lida.
    void alterarRegras(const std::function<void(RegrasImportacao&)>& mudar);
    // A mesma lista de novo não descarta a simulação.
    void setFiltros(std::vector<FiltroLinha> f);
    void setMapeamentos(std::vector<Mapeamento> m);
    void setLookups(Lookups l);
    // Vínculo manual de um valor (id vazio remove) no campo; descarta a simulação.
    void vincular(const std::string& campo, std::string_view valor, std::string_view id);
    void setSimulacao(std::optional<SimulacaoAssistente> s) { simulacao = std::move(s); }
    void setJobId(std::optional<std::int64_t> id) { jobId = id; }
    // Troca a origem: a anterior é fechada.
    void setOrigem(std::shared_ptr<GradeOrigem> nova);
    void setConfigOrigem(std::optional<ConfigOrigem> c) { configOrigem = std::move(c); }
    void setAmostra(LinhasGrade a) {
        amostra = std::move(a);
        marcasAmostra.clear();
    }
    // A amostra com as marcas de escrita de número (GradeOrigem::lerBlocoMarcado).
    void setAmostra(BlocoGrade b) {
        amostra = std::move(b.linhas);
        marcasAmostra = std::move(b.separadores);
    }
    void setCatalogo(const Catalogo& c) { catalogo = &c; }

    // Volta ao primeiro passo, fecha a origem e restaura tudo menos o catálogo.
    void reiniciar();

    ConfiguracaoImportacao config() const { return {mapeamentos, filtros, regras}; }
    const std::vector<std::string>& cabecalhos() const;

    // Prévia do editor de campo: nas primeiras 60 linhas da amostra, os até 4
    // primeiros valores distintos não vazios da origem da entrada do campo (linha
    // cuja fórmula falha fica de fora), cada um com o resultado da cadeia de
    // tratativas seguida da forma normal do tipo; dePara e vínculos não entram. O
    // valor que é uma célula de número marcada é lido pela sua escrita, como na
    // preparação. Vazio sem destino, sem o campo ou sem entrada para ele.
    struct ValorPrevia {
        std::string origem;
        std::string resultado;
    };
    std::vector<ValorPrevia> previaDoCampo(const std::string& campo) const;

    // Mensagem que bloqueia "Continuar" no passo atual (ou no passo dado), ou nullopt.
    std::optional<std::string> mensagemBloqueio() const;
    std::optional<std::string> mensagemBloqueio(PassoAssistente p) const;

    // Consome os mapeamentos pendentes de um template religando-os às colunas
    // da origem atual, e religa pelo nome os filtros do template; nullopt
    // quando não há pendentes.
    std::optional<ResultadoReligacao> consumirPendentes();

    // O clique numa coluna parecida: os campos do template que liam a coluna
    // antiga passam a ler a nova (o resto do mapeamento fica) e a parecida sai
    // de mudancaLayout. Devolve os campos religados.
    std::vector<std::string> aceitarColunaParecida(const ColunaParecida& parecida);
};

// Aplica um template guardado: falso (e nada muda) quando o destino não está
// no catálogo. Conta um uso no banco (a falha da contagem não impede a
// aplicação e volta em `erroUso`). config_json ilegível vale como objeto vazio.
// As opções de leitura guardadas ficam em `leituraTemplate`, para o arquivo;
// os filtros, com o nome de suas colunas, são religados com os mapeamentos.
// A área de conciliação (conciliacaoId/conciliacaoNome) é mantida.
struct ResultadoAplicacao {
    bool aplicado = false;
    bool configIlegivel = false;          // config_json não era um objeto JSON
    std::optional<std::string> erroUso;
};
ResultadoAplicacao aplicarTemplate(EstadoAssistente& estado, const TemplateGuardado& modelo, Banco* banco);

// Salva a configuração do assistente como template; o estado passa a ter o id
// e o nome. Atualiza no lugar (favorito e usos ficam): o template aplicado ou
// salvo antes, quando é do mesmo destino; senão, o do destino com esse nome;
// senão cria um novo (trocar de destino depois de aplicar cria outro).
// Nome vazio depois de aparar, ou sem destino, falha com mensagem.
Resultado<std::int64_t> salvarComoTemplate(EstadoAssistente& estado, Banco& banco, std::string_view nome,
                                           std::string_view descricao, std::optional<std::int64_t> tenantId);

// Os avisos de uma religação de template, para mostrar a quem importa: campos
// que perderam a coluna, entradas presas a posições e filtros retirados.
std::vector<std::string> avisosReligacao(const ResultadoReligacao& religacao);

// Nome proposto no diálogo: o do template atual, ou "{destino}  {arquivo}"
// aparado ("Importação" sem destino).
std::string nomeSugeridoTemplate(const EstadoAssistente& estado);
