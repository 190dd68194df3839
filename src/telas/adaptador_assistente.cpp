#include "telas/adaptador_assistente.hpp"

#include "origem/config_resolvida.hpp"
#include "origem/dica_leitura.hpp"

#include <QFileDialog>

#include <filesystem>

#include "armazenamento/banco.hpp"
#include "armazenamento/templates.hpp"
#include "catalogo/planilha_modelo.hpp"
#include "importacao/assistente_origem.hpp"
#include "importacao/passo_mapeamento.hpp"
#include "importacao/preparo_importacao.hpp"
#include "importacao/relatorio.hpp"
#include "mapeamento/sugestao.hpp"
#include "nativo/arquivos.hpp"
#include "origem/deteccao.hpp"
#include "origem/formato.hpp"
#include "origem/grade.hpp"
#include "origem/texto_posicional.hpp"
#include "api/catalogo_servidor.hpp"
#include "catalogo/consulta.hpp"
#include "importacao/configuracao_regras.hpp"
#include "telas/assistente/textos_simulacao.hpp"

namespace {

class DialogosSistema : public DialogosArquivo {
public:
    QString abrirArquivo(QWidget* pai, const QString& titulo, const QString& filtro) override {
        const QStringList escolhidos = QFileDialog::getOpenFileNames(pai, titulo, QString(), filtro);
        return escolhidos.isEmpty() ? QString() : escolhidos.front();
    }
    QString salvarArquivo(QWidget* pai, const QString& titulo, const QString& nomeSugerido,
                          const QString& filtro) override {
        return QFileDialog::getSaveFileName(pai, titulo, nomeSugerido, filtro);
    }
};

// O que a escolha de um arquivo prepara fora da interface.
struct ArquivoPreparado {
    ConfigOrigem config;
    std::vector<std::string> linhasDeteccao;
    std::optional<std::string> aviso;  // as opções do template não valem para este formato
};

struct OrigemAberta {
    std::optional<DicaLeitura> dica;  // quando a leitura parece errada (outro separador ou cabeçalho)
    std::shared_ptr<GradeOrigem> grade;
    BlocoGrade amostra;  // com as marcas de escrita dos números
};

}  // namespace

std::unique_ptr<DialogosArquivo> dialogosDoSistema() { return std::make_unique<DialogosSistema>(); }

QString filtroArquivosDados() {
    QStringList padroes;
    for (auto e : extensoesArquivosDados()) padroes << QStringLiteral("*.") + QString::fromUtf8(e.data(), static_cast<int>(e.size()));
    return QStringLiteral("Arquivos de dados (%1)").arg(padroes.join(' '));
}

AdaptadorAssistente::AdaptadorAssistente(std::shared_ptr<ClienteApi> cliente, const Catalogo& catalogo, QObject* dono)
    : QObject(dono), cliente_(std::move(cliente)), estado_(catalogo), dialogos_(dialogosDoSistema()) {
    pausa_.setSingleShot(true);
    pausa_.setInterval(kPausaDigitacaoMs);
    connect(&pausa_, &QTimer::timeout, this, [this] {
        if (estado_.configOrigem) carregarOrigem(*estado_.configOrigem);
    });
    progressoSimulacao_ = std::make_unique<ProgressoCoalescido<int>>([this](const int& p) {
        if (!simulando_ || p == percentual_) return;
        percentual_ = p;
        emit simulacaoMudou();
    });
}

AdaptadorAssistente::~AdaptadorAssistente() {
    servidor_.pararTodos();
    origem_.pararTodos();
    simulacao_.pararTodos();
}

void AdaptadorAssistente::irPara(PassoAssistente p) {
    if (!estado_.passoClicavel(p)) return;
    const auto antes = estado_.passo;
    estado_.irPara(p);
    passoMudou(antes);
    emit mudou();
    preencherMapeamento();
}

void AdaptadorAssistente::avancar() {
    if (estado_.mensagemBloqueio()) return;
    const auto antes = estado_.passo;
    estado_.avancar();
    passoMudou(antes);
    emit mudou();
    preencherMapeamento();
}

void AdaptadorAssistente::voltar() {
    const auto antes = estado_.passo;
    estado_.voltar();
    passoMudou(antes);
    emit mudou();
}

void AdaptadorAssistente::novaImportacao() {
    pararSimulacao();  // antes de fechar a origem que ela lê
    aberturaAnterior_.request_stop();
    pausa_.stop();
    ++geracaoOrigem_;
    ++geracaoTemplates_;
    estado_.reiniciar();
    ++geracaoVinculos_;
    vinculos_.clear();
    relacionando_.clear();
    carregandoVinculos_ = false;
    templates_.clear();
    linhasDeteccao_.clear();
    abas_.clear();
    cabecalhosMapeados_.clear();
    abrindo_ = false;
    propondo_ = false;
    ++geracaoProposta_;
    informacaoMapeamento_.clear();
    erroOrigem_.clear();
    emit templatesMudaram();
    emit origemMudou();
    emit mudou();
}

void AdaptadorAssistente::novaImportacaoNaConciliacao(std::int64_t id, const std::string& nome) {
    novaImportacao();
    estado_.definirConciliacao(id, nome);
    emit mudou();
}

// ---------------------------------------------------------------- Destino

void AdaptadorAssistente::buscarDisponibilidade() {
    const auto geracao = ++geracaoDisponibilidade_;
    auto cliente = cliente_;
    servidor_.rodar(this, [cliente](std::stop_token parar) {
        return destinosIndisponiveisNoServidor(*cliente, std::move(parar));
    }, [this, geracao](std::set<std::string, std::less<>> fora) {
        if (geracao != geracaoDisponibilidade_) return;
        indisponiveis_ = std::move(fora);
        emit disponibilidadeMudou();
    });
}

void AdaptadorAssistente::escolherDestino(const Destino* d) {
    if (d == estado_.destino) return;
    estado_.selecionarDestino(d);
    cabecalhosMapeados_.clear();
    vinculos_.clear();
    if (d && d->escopo && turmas_.empty() && estadoTurmas_ != EstadoTurmas::carregando) carregarTurmas();
    listarTemplates();
    emit mudou();
}

void AdaptadorAssistente::escolherTurma(const Turma* t) {
    if (t) estado_.definirTurma(std::to_string(t->id), t->nome);  // o nome já vem limpo
    else estado_.definirTurma({}, {});
    emit mudou();
}

void AdaptadorAssistente::carregarTurmas() {
    const auto geracao = ++geracaoTurmas_;
    estadoTurmas_ = EstadoTurmas::carregando;
    emit turmasMudaram();
    auto cliente = cliente_;
    servidor_.rodar(this, [cliente](std::stop_token parar) { return listarTurmas(*cliente, std::move(parar)); },
                    [this, geracao](Resultado<std::vector<Turma>> r) {
                        if (geracao != geracaoTurmas_) return;
                        if (r) {
                            turmas_ = std::move(*r);
                            estadoTurmas_ = turmas_.empty() ? EstadoTurmas::vazio : EstadoTurmas::pronto;
                        } else {
                            turmas_.clear();
                            estadoTurmas_ = EstadoTurmas::falhou;
                        }
                        emit turmasMudaram();
                    });
}

void AdaptadorAssistente::listarTemplates() {
    const auto geracao = ++geracaoTemplates_;
    if (!estado_.destino) {
        templates_.clear();
        emit templatesMudaram();
        return;
    }
    std::string chave = estado_.destino->chave;
    servidor_.rodar(this, [chave]() -> Resultado<std::vector<TemplateGuardado>> {
        return listarTemplatesGuardados(abrirBanco(), chave);
    }, [this, geracao](Resultado<std::vector<TemplateGuardado>> r) {
        if (geracao != geracaoTemplates_) return;
        templates_ = r ? std::move(*r) : std::vector<TemplateGuardado>{};
        emit templatesMudaram();
    });
}

void AdaptadorAssistente::aplicarTemplate(const TemplateGuardado& t) {
    const Destino* antes = estado_.destino;
    pararSimulacao();  // o template recomeça o estado e fecha a origem
    auto r = ::aplicarTemplate(estado_, t, nullptr);
    if (!r.aplicado) return;
    informacaoMapeamento_.clear();
    // O estado recomeçou: a origem aberta antes foi fechada.
    aberturaAnterior_.request_stop();
    ++geracaoOrigem_;
    abrindo_ = false;
    erroOrigem_.clear();
    linhasDeteccao_.clear();
    abas_.clear();
    cabecalhosMapeados_.clear();
    usoDeTemplate(t.id);
    if (estado_.destino != antes) listarTemplates();
    emit origemMudou();
    emit mudou();
    if (r.configIlegivel) emit avisar(QStringLiteral("A configuração do template não pôde ser lida."), TipoAviso::error);
}

void AdaptadorAssistente::templatesRecentes(QObject* ctx, std::size_t n,
                                            std::function<void(std::vector<TemplateGuardado>)> pronto) {
    servidor_.rodar(ctx, [n] {
        auto r = listarTemplatesGuardados(abrirBanco());
        if (!r) return std::vector<TemplateGuardado>{};
        if (r->size() > n) r->resize(n);
        return std::move(*r);
    }, std::move(pronto));
}

void AdaptadorAssistente::usoDeTemplate(std::int64_t id) {
    servidor_.rodar(this, [id]() -> Resultado<void> { return registrarUsoTemplate(abrirBanco(), id); },
                    [](Resultado<void>) {});
}

// ---------------------------------------------------------------- Arquivo

void AdaptadorAssistente::escolherArquivo(const QString& caminho) {
    if (caminho.isEmpty()) return;
    // A informação do template aplicado vale para o arquivo em que ele foi religado.
    if (!estado_.mapeamentosPendentes) informacaoMapeamento_.clear();
    std::string c = caminho.toStdString();
    // As opções de leitura do template aplicado valem como "salva" num arquivo do mesmo formato.
    std::optional<ConfigOrigem> doTemplate = estado_.leituraTemplate;
    origem_.rodar(this, [c, doTemplate]() -> Resultado<ArquivoPreparado> {
        std::error_code erro;
        const auto tamanho = std::filesystem::file_size(c, erro);
        if (erro) {
            auto info = arquivoInfo(c);  // a mensagem do host para o usuário
            if (!info) return std::unexpected(info.error());
            return falha("Arquivo inacessível: " + erro.message());
        }
        ArquivoPreparado p;
        p.config = configInicial(c, static_cast<std::int64_t>(tamanho));
        auto amostra = lerAmostraDeteccao(p.config);
        if (!amostra) return std::unexpected(amostra.error());
        if (doTemplate) {
            auto t = resolverConfigComTemplate(c, static_cast<std::int64_t>(tamanho), ConfigOrigem{}, *doTemplate);
            if (!t) return std::unexpected(t.error());
            p.config = t->resolvida.config;
            p.aviso = std::move(t->aviso);
        } else {
            mesclarConfig(p.config, detectarConfiguracaoDeAmostra(p.config, *amostra));
        }
        p.linhasDeteccao = std::move(*amostra);
        return p;
    }, [this](Resultado<ArquivoPreparado> r) {
        if (!r) {
            emit avisar(QString::fromStdString(r.error().mensagem), TipoAviso::error);
            return;
        }
        if (r->aviso) emit avisar(QString::fromStdString(*r->aviso), TipoAviso::info);
        linhasDeteccao_ = std::move(r->linhasDeteccao);
        abas_.clear();
        estado_.setConfigOrigem(r->config);
        carregarOrigem(std::move(r->config));
    });
}

void AdaptadorAssistente::alterarOpcoes(const ConfigOrigem& mudancas) {
    pausa_.stop();
    ConfigOrigem c = estado_.configOrigem.value_or(ConfigOrigem{});
    mesclarConfig(c, mudancas);
    estado_.setConfigOrigem(c);
    carregarOrigem(std::move(c));
}

void AdaptadorAssistente::alterarOpcoesAposPausa(const ConfigOrigem& mudancas) {
    ConfigOrigem c = estado_.configOrigem.value_or(ConfigOrigem{});
    mesclarConfig(c, mudancas);
    estado_.setConfigOrigem(std::move(c));
    pausa_.start();
}

void AdaptadorAssistente::aceitarDica() {
    if (!dica_) return;
    const ConfigOrigem ajuste = dica_->ajuste;
    dica_.reset();
    alterarOpcoes(ajuste);
}

void AdaptadorAssistente::formatoEscolhido(const std::string& formato) {
    ConfigOrigem m;
    m.formato = formato;
    alterarOpcoes(m);
}

void AdaptadorAssistente::carregarOrigem(ConfigOrigem config) {
    // Layout automático: largura fixa sem colunas, com amostra para detectar.
    if (config.formato == kFormatoTxtPosicional &&
        (!config.colunasPosicionais || config.colunasPosicionais->empty()) && !linhasDeteccao_.empty()) {
        config.colunasPosicionais = detectarLayoutPosicional(linhasDeteccao_, 60);
        estado_.setConfigOrigem(config);
    }
    aberturaAnterior_.request_stop();
    pararSimulacao();  // a origem nova fecha a que ela lê
    const auto geracao = ++geracaoOrigem_;
    abrindo_ = true;
    erroOrigem_.clear();
    emit origemMudou();
    emit mudou();
    aberturaAnterior_ = origem_.rodar(this, [config, geracao, postar = previa_.postar()](
                                                std::stop_token parar) -> Resultado<OrigemAberta> {
        if (parar.stop_requested()) return falha("cancelado");
        AcompanhamentoAbertura acompanhamento;
        acompanhamento.linhasPrevia = kLinhasAmostraAssistente;
        acompanhamento.aoTerPrevia = [&](PreviaOrigem p) {
            postar({geracao, std::make_shared<const PreviaOrigem>(std::move(p))});
        };
        acompanhamento.parar = parar;
        auto grade = abrirOrigem(config, acompanhamento);
        if (!grade) return std::unexpected(grade.error());
        OrigemAberta o;
        auto amostra = (*grade)->lerBlocoMarcado(0, kLinhasAmostraAssistente);
        if (!amostra) return std::unexpected(amostra.error());
        o.amostra = std::move(*amostra);
        o.grade = std::shared_ptr<GradeOrigem>(std::move(*grade));
        // A dica só lê a amostra; uma falha nela não impede a abertura.
        if (auto dica = dicaLeitura(config); dica && *dica) o.dica = std::move(**dica);
        return o;
    }, [this, geracao, config](Resultado<OrigemAberta> r) {
        if (geracao != geracaoOrigem_) return;
        abrindo_ = false;
        dica_.reset();
        if (!r) {
            erroOrigem_ = QString::fromStdString(r.error().mensagem);
            publicarFalhaOrigem(estado_, config);
        } else {
            dica_ = std::move(r->dica);
            if (abas_.empty()) abas_ = r->grade->info().abas;
            const bool doTemplate = estado_.mapeamentosPendentes.has_value();
            auto religacao = publicarOrigem(estado_, config, r->grade, std::move(r->amostra), cabecalhosMapeados_);
            cabecalhosMapeados_ = estado_.cabecalhos();
            if (doTemplate && religacao)
                informacaoMapeamento_ = QString::fromStdString(mensagemTemplateAplicado(*religacao));
            if (religacao) {
                const std::string aviso = avisoReligacao(*religacao, estado_.destino);
                if (!aviso.empty()) emit avisar(QString::fromStdString(aviso), TipoAviso::info);
            }
        }
        emit origemMudou();
        emit mudou();
        emit mapeamentoMudou();
        preencherMapeamento();
    });
}

// As primeiras linhas de uma pasta ainda em leitura: só a da abertura em curso.
void AdaptadorAssistente::mostrarPrevia(const PreviaRecebida& p) {
    if (p.geracao != geracaoOrigem_ || !abrindo_ || !p.previa) return;
    estado_.previaOrigem = p.previa;
    if (abas_.empty()) abas_ = p.previa->info.abas;
    emit origemMudou();
    emit mudou();
}

// ---------------------------------------------------------------- Mapeamento

void AdaptadorAssistente::avisarMapeamento() {
    emit mapeamentoMudou();
    emit mudou();
}

void AdaptadorAssistente::preencherMapeamento() {
    if (estado_.passo != PassoAssistente::mapeamento || abrindo_) return;
    if (encontrarParMapeamento(estado_)) propor(false);
}

void AdaptadorAssistente::remapear() {
    if (!estado_.destino || estado_.cabecalhos().empty()) return;
    estado_.parPreenchido = chaveParMapeamento(estado_);
    informacaoMapeamento_.clear();
    propor(true);
}

// A proposta sai fora da interface (lê os aliases aprendidos no banco local);
// só a do pedido mais novo, para o mesmo par, é publicada. No preenchimento,
// uma lista que o usuário já mexeu enquanto isso não é trocada.
void AdaptadorAssistente::propor(bool substituir) {
    const auto geracao = ++geracaoProposta_;
    propondo_ = true;
    emit mapeamentoMudou();
    const Destino* destino = estado_.destino;
    const std::string par = chaveParMapeamento(estado_);
    servidor_.rodar(this, [destino, cab = estado_.cabecalhos(), amostra = estado_.amostra,
                           marcas = estado_.marcasAmostra]() {
        auto aprendidos = carregarAliasesAprendidos(abrirBanco(), destino->chave);
        return mapearAutomaticamente(*destino, cab, amostra, aprendidos ? *aprendidos : AliasesAprendidos{}, &marcas);
    }, [this, geracao, par, substituir](std::vector<Mapeamento> proposta) {
        if (geracao != geracaoProposta_) return;
        propondo_ = false;
        if (par == chaveParMapeamento(estado_) && (substituir || estado_.mapeamentos.empty())) {
            estado_.setMapeamentos(std::move(proposta));
            estado_.setSimulacao(std::nullopt);
        }
        avisarMapeamento();
    });
}

void AdaptadorAssistente::escolherColuna(const std::string& campo, std::int64_t indice) {
    const auto& cab = estado_.cabecalhos();
    if (indice < 0 || static_cast<std::size_t>(indice) >= cab.size()) {
        estado_.removerMapeamento(campo);
        avisarMapeamento();
        return;
    }
    estado_.escolherColuna(campo, indice);
    if (estado_.destino) {
        // O alias aprendido nunca bloqueia nem avisa.
        servidor_.rodar(this, [chave = estado_.destino->chave, coluna = cab[static_cast<std::size_t>(indice)], campo] {
            (void)registrarAliasAprendido(abrirBanco(), chave, coluna, campo);
            return 0;
        }, [](int) {});
    }
    avisarMapeamento();
}

void AdaptadorAssistente::alterarMapeamento(const std::string& campo, const std::function<void(Mapeamento&)>& mudar) {
    estado_.alterarMapeamento(campo, mudar);
    avisarMapeamento();
}

void AdaptadorAssistente::alterarRegras(const std::function<void(RegrasImportacao&)>& mudar) {
    estado_.alterarRegras(mudar);
    emit regrasMudaram();
    emit mudou();
}

void AdaptadorAssistente::definirFiltros(std::vector<FiltroLinha> filtros) {
    estado_.setFiltros(std::move(filtros));
    emit regrasMudaram();
    emit mudou();
}

void AdaptadorAssistente::definirMapeamento(const Mapeamento& m) {
    auto lista = estado_.mapeamentos;
    bool achou = false;
    for (auto& e : lista)
        if (e.campo == m.campo) {
            e = m;
            achou = true;
        }
    if (!achou) lista.push_back(m);
    estado_.setMapeamentos(std::move(lista));
    estado_.setSimulacao(std::nullopt);
    avisarMapeamento();
}

void AdaptadorAssistente::aceitarColunaParecida(const ColunaParecida& p) {
    estado_.aceitarColunaParecida(p);
    avisarMapeamento();
}

// ---------------------------------------------------------------- Tratativas

// Entrar no passo busca os registros; sair dele descarta a série em voo.
void AdaptadorAssistente::passoMudou(PassoAssistente antes) {
    const bool nele = estado_.passo == PassoAssistente::tratativas;
    if (nele && antes != PassoAssistente::tratativas) {
        buscarRegistrosVinculo();
    } else if (!nele && antes == PassoAssistente::tratativas) {
        ++geracaoVinculos_;
        buscaVinculos_.request_stop();
        carregandoVinculos_ = false;
        relacionando_.clear();
        emit vinculosMudou();
    }
}

void AdaptadorAssistente::buscarRegistrosVinculo() {
    const auto geracao = ++geracaoVinculos_;
    buscaVinculos_.request_stop();
    relacionando_.clear();
    auto pedidos = pedidosDoPasso(estado_);
    if (pedidos.empty()) {
        carregandoVinculos_ = false;
        emit vinculosMudou();
        return;
    }
    carregandoVinculos_ = true;
    emit vinculosMudou();
    auto cliente = cliente_;
    buscaVinculos_ = servidor_.rodar(this, [cliente, pedidos = std::move(pedidos)](std::stop_token parar) {
        return buscarRegistrosDoPasso(*cliente, pedidos, std::move(parar));
    }, [this, geracao](std::vector<RespostaVinculo> respostas) {
        if (geracao != geracaoVinculos_) return;
        carregandoVinculos_ = false;
        auto antigos = std::move(vinculos_);
        vinculos_.clear();
        Lookups lookups = estado_.lookups;
        for (auto& r : respostas) {
            RegistrosVinculo v;
            if (r.registros) v.registros = std::move(*r.registros);
            else v.erro = r.registros.error().mensagem;
            // A proposta entra sozinha só no campo que ainda não tem tabela.
            if (r.proposta && !lookups.contains(r.campo)) {
                lookups[r.campo] = std::move(r.proposta->tabela);
                v.sugestoes = std::move(r.proposta->sugestoes);
            } else if (auto a = antigos.find(r.campo); a != antigos.end() && !v.erro) {
                v.sugestoes = std::move(a->second.sugestoes);
            }
            vinculos_[r.campo] = std::move(v);
        }
        estado_.setLookups(std::move(lookups));
        emit vinculosMudou();
        emit mudou();
    });
}

const AdaptadorAssistente::RegistrosVinculo* AdaptadorAssistente::registrosVinculo(const std::string& campo) const {
    const auto it = vinculos_.find(campo);
    return it == vinculos_.end() ? nullptr : &it->second;
}

void AdaptadorAssistente::relacionarCampo(const std::string& campo) {
    const RegistrosVinculo* v = registrosVinculo(campo);
    if (!v || v->registros.empty() || carregandoVinculos_ || relacionando_.contains(campo)) return;
    std::vector<ValorAmostra> valores;
    for (auto& p : pedidosDoPasso(estado_))
        if (p.campo == campo) valores = std::move(p.valores);
    const auto t = estado_.lookups.find(campo);
    TabelaVinculos base = t == estado_.lookups.end() ? TabelaVinculos{} : t->second;
    relacionando_.insert(campo);
    emit vinculosMudou();
    const auto geracao = geracaoVinculos_;
    servidor_.rodar(this, [base, valores = std::move(valores), registros = v->registros] {
        return relacionarAutomaticamente(base, valores, registros);
    }, [this, geracao, campo, base](ResultadoRelacionamento r) {
        if (geracao != geracaoVinculos_) return;
        relacionando_.erase(campo);
        Lookups lookups = estado_.lookups;
        lookups[campo] = juntarProposta(lookups[campo], base, r.tabela);
        estado_.setLookups(std::move(lookups));
        vinculos_[campo].sugestoes = std::move(r.sugestoes);
        emit vinculosMudou();
        emit mudou();
    });
}

void AdaptadorAssistente::vincular(const std::string& campo, const std::string& valor, const std::string& id) {
    estado_.vincular(campo, valor, id);
    emit vinculosMudou();
    emit mudou();
}

void AdaptadorAssistente::aceitarSugestao(const std::string& campo, const std::string& valor) {
    const RegistrosVinculo* v = registrosVinculo(campo);
    if (!v) return;
    if (const SugestaoVinculo* s = sugestaoDoValor(v->sugestoes, valor)) vincular(campo, valor, std::string(s->id));
}

// ---------------------------------------------------------------- Modelo e templates

void AdaptadorAssistente::baixarModelo(const QString& caminho) {
    if (!estado_.destino || caminho.isEmpty()) return;
    const Destino* destino = estado_.destino;
    std::string c = caminho.toStdString();
    servidor_.rodar(this, [destino, c]() -> Resultado<void> {
        auto bytes = gerarModelo(*destino);
        if (!bytes) return std::unexpected(bytes.error());
        return arquivoSalvarBytes(c, *bytes);
    }, [this](Resultado<void> r) {
        if (r) emit avisar(QStringLiteral("Modelo salvo"), TipoAviso::success);
        else emit avisar(QString::fromStdString(r.error().mensagem), TipoAviso::error);
    });
}

void AdaptadorAssistente::salvarTemplate(const QString& nome, const QString& descricao) {
    if (salvando_) return;
    salvando_ = true;
    EstadoAssistente copia = estado_;
    std::optional<std::int64_t> tenant;
    if (auto s = cliente_->sessao(); s && s->tenantId) tenant = s->tenantId;
    std::string n = nome.toStdString(), d = descricao.toStdString();
    servidor_.rodar(this, [copia = std::move(copia), n, d, tenant]() mutable -> Resultado<std::pair<std::int64_t, std::string>> {
        auto id = salvarComoTemplate(copia, abrirBanco(), n, d, tenant);
        if (!id) return std::unexpected(id.error());
        return std::pair{*id, copia.templateNome.value_or(n)};
    }, [this](Resultado<std::pair<std::int64_t, std::string>> r) {
        salvando_ = false;
        if (r) {
            estado_.definirTemplate(r->first, r->second);
            emit avisar(QStringLiteral("Template salvo"), TipoAviso::success);
            listarTemplates();
            emit mudou();
        } else {
            emit avisar(QString::fromStdString(r.error().mensagem), TipoAviso::error);
        }
        emit templateSalvo(r.has_value());
    });
}

// ---------------------------------------------------------------- Simulação

AdaptadorAssistente::AssinaturaSimulacao AdaptadorAssistente::assinaturaSimulacao() const {
    RegrasImportacao regras = estado_.regras;
    // O que só diz como entregar ou o que a atualização grava não muda as linhas simuladas.
    regras.paralelismo = RegrasImportacao{}.paralelismo;
    regras.usarLote = RegrasImportacao{}.usarLote;
    regras.tamanhoLote = RegrasImportacao{}.tamanhoLote;
    regras.camposAtualizaveis.reset();
    regras.camposNaoAtualizaveis.clear();
    ConfiguracaoImportacao config = estado_.config();
    config.regras = regras;
    return {estado_.destino, estado_.turmaId, estado_.origem.get(), paraJson(config), estado_.lookups};
}

void AdaptadorAssistente::simular() {
    if (simulando_ || !estado_.destino || !estado_.origem) return;
    const auto geracao = ++geracaoSimulacao_;
    std::optional<Json> turma;
    if (estado_.turmaId) turma = idTurmaDeTexto(*estado_.turmaId);
    OpcoesSimulacao base;
    if (estado_.origem->info().estimado && estado_.configOrigem && estado_.configOrigem->caminho)
        base.caminhoVigiado = *estado_.configOrigem->caminho;
    auto lendo = std::make_shared<std::mutex>();
    leituraSimulacao_ = lendo;
    simulando_ = true;
    percentual_ = 0;
    emit simulacaoMudou();
    simulacaoEmCurso_ = simulacao_.rodar(
        this,
        [grade = estado_.origem, contexto = contextoDoAssistente(estado_, turma), base, lendo,
         postar = progressoSimulacao_->postar()](std::stop_token parar) -> Resultado<Simulacao> {
            std::lock_guard trava(*lendo);
            if (parar.stop_requested()) return falha("A simulação foi interrompida.");
            OpcoesSimulacao opcoes = base;
            opcoes.cancelar = parar;
            opcoes.onProgresso = [postar](std::int64_t feitas, std::int64_t total) {
                postar(percentualSimulacao(feitas, total));
            };
            return simularImportacao(*grade, contexto, opcoes);
        },
        [this, geracao, assinatura = assinaturaSimulacao()](Resultado<Simulacao> r) {
            if (geracao != geracaoSimulacao_) return;
            simulando_ = false;
            if (!r) {
                emit avisar(qtexto(r.error().mensagem), TipoAviso::error);
            } else if (assinatura == assinaturaSimulacao()) {
                auto sim = std::make_shared<const Simulacao>(std::move(*r));
                estado_.setSimulacao(SimulacaoAssistente{sim->validas, sim});
                ++geracaoConferencia_;
                conferindo_ = false;
                conferencia_.reset();
                conferidaSobre_.reset();
                erroConferencia_.clear();
            }
            emit simulacaoMudou();
            emit mudou();
        });
}

void AdaptadorAssistente::pararSimulacao() {
    if (!simulando_) return;
    ++geracaoSimulacao_;
    simulando_ = false;
    simulacaoEmCurso_.request_stop();
    // A simulação só confere o pedido entre blocos: espera ela soltar a origem.
    if (leituraSimulacao_) std::lock_guard espera(*leituraSimulacao_);
    emit simulacaoMudou();
}

const ConferenciaServidor* AdaptadorAssistente::conferencia() const {
    if (!conferencia_ || !estado_.simulacao || estado_.simulacao->resultado != conferidaSobre_) return nullptr;
    return &*conferencia_;
}

void AdaptadorAssistente::conferir() {
    if (conferindo_ || !estado_.destino || !estado_.simulacao || !estado_.simulacao->resultado) return;
    const auto geracao = ++geracaoConferencia_;
    conferindo_ = true;
    erroConferencia_.clear();
    emit simulacaoMudou();
    auto sim = estado_.simulacao->resultado;
    servidor_.rodar(this, [cliente = cliente_, destino = estado_.destino, regras = estado_.regras,
                           sim](std::stop_token parar) {
        return conferirSimulacaoNoServidor(*cliente, *destino, regras, *sim, std::move(parar));
    }, [this, geracao, sim](Resultado<ConferenciaServidor> r) {
        if (geracao != geracaoConferencia_) return;
        conferindo_ = false;
        if (r) {
            conferencia_ = std::move(*r);
            conferidaSobre_ = sim;
        } else {
            conferencia_.reset();
            conferidaSobre_.reset();
            erroConferencia_ = qtexto(mensagemFalhaComparacao(r.error().mensagem));
            emit avisar(erroConferencia_, TipoAviso::error);
        }
        emit simulacaoMudou();
    });
}

void AdaptadorAssistente::alternarGrava(const std::string& campo) {
    if (!estado_.destino) return;
    const Destino* destino = estado_.destino;
    estado_.alterarRegras([&](RegrasImportacao& r) { ::alternarGrava(r, *destino, campo); });
    emit simulacaoMudou();
    emit mudou();
}

void AdaptadorAssistente::exportarErrosSimulacao(QWidget* pai) {
    if (!estado_.simulacao || !estado_.simulacao->resultado) return;
    const QString nome = qtexto(nomeRelatorioSimulacao(estado_.destino ? estado_.destino->chave : std::string()));
    const QString caminho =
        dialogos_->salvarArquivo(pai, QStringLiteral("Exportar erros"), nome, QStringLiteral("Planilha do Excel (*.xlsx)"));
    if (caminho.isEmpty()) return;
    servidor_.rodar(this, [sim = estado_.simulacao->resultado, c = caminho.toStdString()]() -> Resultado<void> {
        auto bytes = gerarRelatorioSimulacao(*sim);
        if (!bytes) return std::unexpected(bytes.error());
        return arquivoSalvarBytes(c, *bytes);
    }, [this](Resultado<void> r) {
        if (r) emit avisar(QStringLiteral("Relatório de erros salvo"), TipoAviso::success);
        else emit avisar(qtexto(r.error().mensagem), TipoAviso::error);
    });
}
