#pragma once
// Adaptador do assistente de importação: dono do estado do assistente (um por
// janela com sessão) e das threads que falam com o núcleo por ele: abrir e
// detectar a origem ("origem"), as chamadas ao servidor e ao banco local
// ("servidor") e a simulação do arquivo inteiro ("simulacao"). As telas dos
// passos só falam com ele; ele avisa por sinais.
//
// Respostas velhas nunca vencem: cada abertura da origem e cada resposta de
// disponibilidade, turmas e templates (e cada série de buscas dos registros
// do passo Tratativas) leva a geração do pedido que a fez, e só a da geração
// mais nova é publicada. Um pedido novo de abertura pede a
// parada dos anteriores (os ainda na fila nem começam). Campos de texto
// (intervalo, caminho do array, layout) reabrem depois de uma pausa na
// digitação (`alterarOpcoesAposPausa`), não a cada tecla.
//
// Pasta de trabalho grande: as primeiras linhas chegam ao estado como prévia
// (`EstadoAssistente::previaOrigem`) enquanto a aba ainda é lida e contada;
// a grade completa as substitui, e até lá o passo Arquivo não avança.
//
// Só a thread da interface chama os métodos; os sinais saem nela.
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/cliente_api.hpp"
#include "api/turmas.hpp"
#include "importacao/assistente.hpp"
#include "importacao/passo_tratativas.hpp"
#include "importacao/conferencia_servidor.hpp"
#include "origem/dica_leitura.hpp"
#include "telas/componentes.hpp"
#include "telas/trabalho_fora.hpp"

enum class EstadoTurmas { vazio, carregando, falhou, pronto };

// A prévia de uma abertura, com a geração que a pediu.
struct PreviaRecebida {
    std::uint64_t geracao = 0;
    std::shared_ptr<const PreviaOrigem> previa;
};

// Diálogos de arquivo do sistema (os nativos, pelo portal quando há), ou
// outros nos testes. Devolvem o caminho escolhido, ou vazio.
class DialogosArquivo {
public:
    virtual ~DialogosArquivo() = default;
    // Vários permitidos; só o primeiro é usado.
    virtual QString abrirArquivo(QWidget* pai, const QString& titulo, const QString& filtro) = 0;
    virtual QString salvarArquivo(QWidget* pai, const QString& titulo, const QString& nomeSugerido,
                                  const QString& filtro) = 0;
};
std::unique_ptr<DialogosArquivo> dialogosDoSistema();

// "Arquivos de dados (*.csv *.txt ...)" com as extensões aceitas.
QString filtroArquivosDados();

class AdaptadorAssistente : public QObject {
    Q_OBJECT
public:
    static constexpr int kPausaDigitacaoMs = 400;

    AdaptadorAssistente(std::shared_ptr<ClienteApi> cliente, const Catalogo& catalogo, QObject* dono = nullptr);
    ~AdaptadorAssistente() override;

    EstadoAssistente& estado() { return estado_; }
    const EstadoAssistente& estado() const { return estado_; }
    DialogosArquivo& dialogos() { return *dialogos_; }
    void definirDialogos(std::unique_ptr<DialogosArquivo> d) { dialogos_ = std::move(d); }

    // --- navegação (cada uma avisa `mudou`)
    void irPara(PassoAssistente p);  // nada quando o passo não é clicável
    void avancar();                  // nada com mensagem de bloqueio
    void voltar();
    // Recomeça do zero, desligado de qualquer área de conciliação.
    void novaImportacao();
    // Recomeça do zero ligado à área de conciliação dada: o passo de execução
    // prepara o job e o põe como a próxima carga dela, sem enviar.
    void novaImportacaoNaConciliacao(std::int64_t id, const std::string& nome);

    // --- passo Destino
    // Pergunta ao servidor quais destinos estão instalados (falha: todos disponíveis).
    void buscarDisponibilidade();
    bool indisponivel(const std::string& chave) const { return indisponiveis_.contains(chave); }
    // O mesmo destino de novo não muda nada. Destino com turma e lista vazia: busca as turmas.
    void escolherDestino(const Destino* d);
    void escolherTurma(const Turma* t);  // nullptr: nenhuma
    // Busca (ou busca de novo, em "Tentar de novo") as turmas.
    void carregarTurmas();
    EstadoTurmas estadoTurmas() const { return estadoTurmas_; }
    const std::vector<Turma>& turmas() const { return turmas_; }
    const std::vector<TemplateGuardado>& templates() const { return templates_; }
    void aplicarTemplate(const TemplateGuardado& t);
    // Os `n` primeiros templates de qualquer destino (favoritos, depois os
    // usados mais recentemente); uma falha dá a lista vazia.
    void templatesRecentes(QObject* ctx, std::size_t n, std::function<void(std::vector<TemplateGuardado>)> pronto);

    // --- passo Arquivo
    // Lê os fatos do arquivo, detecta o jeito de ler e abre (falha: aviso de erro).
    void escolherArquivo(const QString& caminho);
    // Mescla as mudanças nas opções e reabre já.
    void alterarOpcoes(const ConfigOrigem& mudancas);
    // O mesmo depois de uma pausa de kPausaDigitacaoMs sem outra mudança
    // (as opções já valem para a tela; a abertura espera a pausa).
    void alterarOpcoesAposPausa(const ConfigOrigem& mudancas);
    void formatoEscolhido(const std::string& formato);  // não detecta de novo nem relê as abas
    bool abrindo() const { return abrindo_; }
    const QString& erroOrigem() const { return erroOrigem_; }
    // "O separador parece ser ;" / "O cabeçalho parece estar na linha 3": a
    // leitura aberta parece errada e outra faz as linhas concordarem.
    const std::optional<DicaLeitura>& dica() const { return dica_; }
    // Um clique: aplica o separador e/ou a linha do cabeçalho da dica.
    void aceitarDica();
    const std::vector<std::string>& abas() const { return abas_; }
    std::uint64_t geracaoOrigem() const { return geracaoOrigem_; }

    // --- passo Mapeamento (cada mudança avisa `mapeamentoMudou` e `mudou`)
    // A proposta automática quando o passo encontra pela primeira vez o par
    // (destino, cabeçalhos) com a lista vazia (passo_mapeamento.hpp); chamado
    // ao entrar no passo e quando o arquivo muda com ele aberto.
    void preencherMapeamento();
    // "Remapear automaticamente": troca a lista inteira pela proposta.
    void remapear();
    bool propondo() const { return propondo_; }
    // Coluna escolhida na tabela (-1: " não importar ", que tira a entrada); a
    // escolha de uma coluna é lembrada como alias aprendido, sem esperar.
    void escolherColuna(const std::string& campo, std::int64_t indice);
    void alterarMapeamento(const std::string& campo, const std::function<void(Mapeamento&)>& mudar);
    void definirMapeamento(const Mapeamento& m);  // troca (ou cria) a entrada do campo
    void aceitarColunaParecida(const ColunaParecida& p);
    // "Template aplicado: …", a informação acima da tabela (vazio: nenhuma).
    const QString& informacaoMapeamento() const { return informacaoMapeamento_; }

    // --- passo Regras (cada mudança avisa `regrasMudaram` e `mudou`)
    // As regras passam pelos limites do estado (paralelismo 1..8, lote 10..500,
    // limite de erros >= 1); o aviso sai mesmo quando nada mudou, para a tela
    // mostrar o valor preso no lugar do digitado.
    void alterarRegras(const std::function<void(RegrasImportacao&)>& mudar);
    void definirFiltros(std::vector<FiltroLinha> filtros);  // troca a lista inteira
    // --- passo Tratativas (cada mudança avisa `vinculosMudou`)
    // Os registros de cada campo de lookup são buscados de novo toda vez que
    // o passo é mostrado, um campo depois do outro; ao terminar a série, os
    // campos ainda sem tabela recebem a proposta automática. Sair do passo
    // antes disso descarta as respostas. "Tentar de novo" repete a série.
    struct RegistrosVinculo {
        std::vector<RegistroSistema> registros;
        std::optional<std::string> erro;           // a busca falhou (mensagemFalhaBuscaLookup)
        std::vector<SugestaoVinculo> sugestoes;    // da última proposta automática
    };
    void buscarRegistrosVinculo();
    bool carregandoVinculos() const { return carregandoVinculos_; }
    bool relacionando(const std::string& campo) const { return relacionando_.contains(campo); }
    // nullptr antes da primeira resposta do campo.
    const RegistrosVinculo* registrosVinculo(const std::string& campo) const;
    // "Relacionar automaticamente": a proposta a partir da tabela atual do campo.
    void relacionarCampo(const std::string& campo);
    // Vínculo manual (id vazio: " sem vínculo "); descarta a simulação.
    void vincular(const std::string& campo, const std::string& valor, const std::string& id);
    // Liga o valor ao registro sugerido para ele.
    void aceitarSugestao(const std::string& campo, const std::string& valor);

    // --- modelo e templates
    // Gera a planilha-modelo do destino e grava em `caminho` (temporário e rename).
    void baixarModelo(const QString& caminho);
    void salvarTemplate(const QString& nome, const QString& descricao);
    bool salvandoTemplate() const { return salvando_; }

    // --- passo Simulação (cada mudança avisa `simulacaoMudou`)
    // Simula o arquivo inteiro fora da interface, com o contexto do estado (a
    // turma escolhida no escopo), e guarda o resultado no estado
    // (setSimulacao), limpando a conferência. Falha: aviso de erro. O
    // resultado de um estado que mudou enquanto rodava (outro arquivo,
    // mapeamento, vínculos, destino ou turma) é descartado. Nada sem destino
    // ou sem origem, nem com uma simulação em curso.
    void simular();
    bool simulando() const { return simulando_; }
    int percentualSimulado() const { return percentual_; }  // inteiro, das linhas a processar
    // Pede a parada da simulação em curso e espera ela largar a origem (no
    // máximo o bloco que estava lendo): quem fecha a origem chama antes.
    void pararSimulacao();
    // "Conferir agora": quantos registros já existem e o que mudaria neles.
    // Falha: erroConferencia ("Não foi possível comparar com o sistema: …") e
    // aviso de erro; nunca "nada existe".
    void conferir();
    bool conferindo() const { return conferindo_; }
    // A conferência da simulação guardada agora (nullptr antes da primeira,
    // depois de uma falha ou de outra simulação).
    const ConferenciaServidor* conferencia() const;
    const QString& erroConferencia() const { return erroConferencia_; }
    // Muda a cada conferência pedida e a cada simulação nova.
    std::uint64_t geracaoConferencia() const { return geracaoConferencia_; }
    // Marca ou desmarca o campo na coluna "Grava" (regras do estado).
    void alternarGrava(const std::string& campo);
    // "Exportar erros": pergunta onde salvar e grava, fora da interface, o
    // relatório de erros da simulação guardada.
    void exportarErrosSimulacao(QWidget* pai);

signals:
    void simulacaoMudou();      // simulando, percentual, resultado, conferência
    void mudou();               // passo, destino, turma, template, opções
    void disponibilidadeMudou();
    void turmasMudaram();
    void templatesMudaram();
    void origemMudou();         // abrindo, erro, grade, amostra
    void avisar(const QString& texto, TipoAviso tipo);
    void templateSalvo(bool ok);
    void mapeamentoMudou();
    void regrasMudaram();       // regras ou filtros
    void vinculosMudou();

private:
    void carregarOrigem(ConfigOrigem config);
    void mostrarPrevia(const PreviaRecebida& p);
    void listarTemplates();
    void usoDeTemplate(std::int64_t id);
    void propor(bool substituir);
    void avisarMapeamento();
    void passoMudou(PassoAssistente antes);

    // Constantes depois da construção.
    std::shared_ptr<ClienteApi> cliente_;

    // Só a thread da interface.
    EstadoAssistente estado_;
    std::unique_ptr<DialogosArquivo> dialogos_;
    std::set<std::string, std::less<>> indisponiveis_;
    std::vector<Turma> turmas_;
    EstadoTurmas estadoTurmas_ = EstadoTurmas::vazio;
    std::vector<TemplateGuardado> templates_;
    std::vector<std::string> linhasDeteccao_;  // para o layout posicional automático
    std::vector<std::string> abas_;
    std::vector<std::string> cabecalhosMapeados_;  // colunas sobre as quais o mapeamento foi feito
    bool abrindo_ = false;
    bool salvando_ = false;
    bool propondo_ = false;
    QString informacaoMapeamento_;
    std::uint64_t geracaoProposta_ = 0;
    QString erroOrigem_;
    std::optional<DicaLeitura> dica_;
    std::map<std::string, RegistrosVinculo, std::less<>> vinculos_;
    std::set<std::string, std::less<>> relacionando_;
    bool carregandoVinculos_ = false;
    std::uint64_t geracaoVinculos_ = 0;
    std::stop_source buscaVinculos_;
    std::uint64_t geracaoOrigem_ = 0, geracaoTurmas_ = 0, geracaoTemplates_ = 0, geracaoDisponibilidade_ = 0;
    std::stop_source aberturaAnterior_;
    QTimer pausa_;
    // A simulação: a geração do pedido mais novo, o que ela simula (para
    // descartar o resultado de um estado que mudou) e a trava que ela segura
    // enquanto lê a origem (pararSimulacao espera por ela).
    struct AssinaturaSimulacao {
        const Destino* destino = nullptr;
        std::optional<std::string> turmaId;
        const GradeOrigem* origem = nullptr;
        Json config;
        Lookups lookups;
        bool operator==(const AssinaturaSimulacao&) const = default;
    };
    AssinaturaSimulacao assinaturaSimulacao() const;
    bool simulando_ = false;
    int percentual_ = 0;
    std::uint64_t geracaoSimulacao_ = 0;
    std::stop_source simulacaoEmCurso_;
    std::shared_ptr<std::mutex> leituraSimulacao_;
    std::unique_ptr<ProgressoCoalescido<int>> progressoSimulacao_;
    bool conferindo_ = false;
    std::uint64_t geracaoConferencia_ = 0;
    std::optional<ConferenciaServidor> conferencia_;
    std::shared_ptr<const Simulacao> conferidaSobre_;  // a simulação que a conferência conferiu
    QString erroConferencia_;

    ProgressoCoalescido<PreviaRecebida> previa_{[this](const PreviaRecebida& p) { mostrarPrevia(p); }};

    // Por último: destruídos primeiro, pedem a parada e esperam as threads
    // antes que o estado acima deixe de existir.
    TrabalhoFora servidor_{"assistente-servidor"};
    TrabalhoFora origem_{"assistente-origem"};
    TrabalhoFora simulacao_{"assistente-simulacao"};
};
